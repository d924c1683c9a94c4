#pragma once
// The programs find their data folder through the suite key's "SaveDir" value: a test that starts a
// built program points it at its own folder and puts the value back as it was afterwards.
#include <windows.h>

#include <string>

namespace TestSupport
{

class SuiteSaveDir
{
  public:
    SuiteSaveDir() = default;
    SuiteSaveDir(const SuiteSaveDir &) = delete;
    SuiteSaveDir &operator=(const SuiteSaveDir &) = delete;
    ~SuiteSaveDir()
    {
        Restore();
    }

    void Point(const std::wstring &folder)
    {
        if (!suite_)
        {
            RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VantrelTools\\Ombrelay", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &suite_, nullptr);
            wchar_t old[1024];
            DWORD size = sizeof(old), type = 0;
            had_ = RegQueryValueExW(suite_, L"SaveDir", nullptr, &type, reinterpret_cast<BYTE *>(old), &size) ==
                   ERROR_SUCCESS;
            if (had_)
                old_ = old;
        }
        Set(folder);
    }
    void Restore()
    {
        if (!suite_)
            return;
        if (had_)
            Set(old_);
        else
            RegDeleteValueW(suite_, L"SaveDir");
        RegCloseKey(suite_);
        suite_ = nullptr;
    }

  private:
    void Set(const std::wstring &v)
    {
        RegSetValueExW(suite_, L"SaveDir", 0, REG_SZ, reinterpret_cast<const BYTE *>(v.c_str()),
                       static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
    }

    HKEY suite_ = nullptr;
    bool had_ = false;
    std::wstring old_;
};

} // namespace TestSupport
