/*
 * Gives the running test a key of its own, named after suite and test, and reads and writes there
 * with plain Windows calls. The constructor clears the path and opens the key, and the destructor
 * closes and deletes it. Set and Get open the wanted subkey afresh on each call, relative to the
 * held handle; the shorter helpers pass an empty subkey, which means the key itself.
 * CollectRegistryValues needs no test key: it walks an open key recursively into a map.
 */
#pragma once
// A registry key of one test under HKCU\Software\QuorvelleTests, removed with everything in it when
// the test ends, and raw access to its values that bypasses the class under test.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport
{

struct RawValue
{
    DWORD type = REG_NONE;
    std::vector<BYTE> data;

    // Takes the bytes as UTF-16 whatever type says. An odd last byte is dropped (5 bytes give 2
    // characters), and stored nulls stay: "ab" written by SetString comes back as 3 characters.
    std::wstring Text() const
    {
        std::wstring s(data.size() / 2, L'\0');
        memcpy(s.data(), data.data(), s.size() * 2);
        return s;
    }
};

class RegistryTestKey
{
  public:
    // Two keys in one test need different suffixes, or the second would wipe the first.
    explicit RegistryTestKey(const std::wstring &suffix = L"")
    {
        // Null outside a running test, so the object belongs in a test body or its fixture, not in
        // a global.
        const auto *info = testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::wstring(L"Software\\QuorvelleTests\\") + Wide(info->test_suite_name()) + L"_" +
                Wide(info->name()) + suffix;
        // Parameterized tests have slashes in their names: Reads/0 becomes Reads_0.
        for (wchar_t &c : path_)
            if (c == L'/')
                c = L'_';
        // A run that died before its destructor may have left values that this test would take for
        // its own.
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
        RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    }
    ~RegistryTestKey()
    {
        // Closed before the deletion, because a key deleted under an open handle lingers until
        // that handle is closed.
        if (key_)
            RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, path_.c_str());
    }
    RegistryTestKey(const RegistryTestKey &) = delete;
    RegistryTestKey &operator=(const RegistryTestKey &) = delete;

    // The key below HKEY_CURRENT_USER, without a leading backslash.
    const std::wstring &Path() const
    {
        return path_;
    }

    // Creates sub when it is missing; size counts bytes. A failed ASSERT_EQ marks the test as
    // failed but leaves only this function, so the caller runs on.
    void Set(const std::wstring &sub, const std::wstring &name, DWORD type, const void *data, DWORD size) const
    {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(key_, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(k, name.c_str(), 0, type, static_cast<const BYTE *>(data), size), ERROR_SUCCESS);
        RegCloseKey(k);
    }
    void SetString(const std::wstring &name, const std::wstring &value, DWORD type = REG_SZ) const
    {
        // The terminating null is stored too: "abc" takes 8 bytes.
        Set(L"", name, type, value.c_str(), DWORD((value.size() + 1) * 2));
    }
    void SetDword(const std::wstring &name, DWORD value) const
    {
        Set(L"", name, REG_DWORD, &value, 4);
    }

    // Asks for the size first, then reads into a buffer of that size. A missing subkey or value
    // gives nullopt, whereas an empty value gives a RawValue without data.
    std::optional<RawValue> Get(const std::wstring &sub, const std::wstring &name) const
    {
        HKEY k = nullptr;
        if (RegOpenKeyExW(key_, sub.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return std::nullopt;
        RawValue v;
        DWORD size = 0;
        LSTATUS rc = RegQueryValueExW(k, name.c_str(), nullptr, &v.type, nullptr, &size);
        if (rc == ERROR_SUCCESS)
        {
            v.data.resize(size);
            rc = RegQueryValueExW(k, name.c_str(), nullptr, &v.type, v.data.empty() ? nullptr : v.data.data(), &size);
            v.data.resize(size);
        }
        RegCloseKey(k);
        if (rc != ERROR_SUCCESS)
            return std::nullopt;
        return v;
    }
    std::optional<RawValue> Get(const std::wstring &name) const
    {
        return Get(L"", name);
    }
    // A string value up to its first null, or "<missing>".
    std::wstring Stored(const std::wstring &name) const
    {
        auto v = Get(name);
        if (!v)
            return L"<missing>";
        std::wstring text = v->Text();
        // The search is bounded because stored data need not contain a null. Of a multi-string
        // value only the first string is returned.
        return text.substr(0, wcsnlen(text.c_str(), text.size()));
    }

    bool SubKeyExists(const std::wstring &sub) const
    {
        HKEY k = nullptr;
        if (RegOpenKeyExW(key_, sub.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return false;
        RegCloseKey(k);
        return true;
    }

  private:
    static std::wstring Wide(const char *s)
    {
        return std::wstring(s, s + strlen(s));
    }

    std::wstring path_;
    HKEY key_ = nullptr;
};

// Every string value below a key, as "subkey\\...|name" -> data (trailing zeros dropped), for diffs.
inline void CollectRegistryValues(HKEY key, const std::wstring &prefix, std::map<std::wstring, std::wstring> &out)
{
    wchar_t name[512];
    BYTE data[4096];
    for (DWORD i = 0;; ++i)
    {
        // The call overwrites the lengths with what it found, so each round must start again from
        // the full buffer sizes.
        DWORD nameLength = 512, size = sizeof(data), type = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        std::wstring text(reinterpret_cast<wchar_t *>(data), size / 2);
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        // A value Size in subkey A\B is filed as "A\B|Size", one in the starting key with an empty
        // prefix as "|Size".
        out[prefix + L"|" + name] = text;
    }
    for (DWORD i = 0;; ++i)
    {
        DWORD nameLength = 512;
        if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS)
        {
            CollectRegistryValues(sub, prefix.empty() ? name : prefix + L"\\" + name, out);
            RegCloseKey(sub);
        }
    }
}

} // namespace TestSupport
