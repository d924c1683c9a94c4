#include "Common/XFile.h"

#include <shlobj.h>
#include <shellapi.h>

#include <vector>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Platform/Runtime/ComInit.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Files.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Strings.h"

namespace
{

std::wstring WindowsFolder()
{
    wchar_t buf[MAX_PATH + 1] = {};
    UINT n = GetWindowsDirectoryW(buf, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH)
        return L"C:\\Windows\\";
    return XFile::WithTrailingBackslash(buf);
}

} // namespace

namespace XFile
{

std::wstring GetFileVersion(const std::wstring &path)
{
    try
    {
        DWORD handle = 0;
        DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
        if (size == 0)
            return {};
        std::vector<BYTE> info(size * 2 + 2);
        if (!GetFileVersionInfoW(path.c_str(), 0, size, info.data()))
            return {};
        void *value = nullptr;
        UINT len = 0;
        std::wstring translation;
        if (VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &len) && value && len >= 4)
        {
            const WORD *pair = static_cast<const WORD *>(value);
            translation = Rtl::IntToHex(pair[0], 4) + Rtl::IntToHex(pair[1], 4);
        }
        std::wstring query = L"\\StringFileInfo\\" + translation + L"\\FileVersion";
        value = nullptr;
        len = 0;
        if (!VerQueryValueW(info.data(), query.c_str(), &value, &len) || !value || len <= 1)
            return {};
        const wchar_t *text = static_cast<const wchar_t *>(value);
        size_t n = 0;
        while (n < len && text[n] != L'\0')
            ++n;
        return std::wstring(text, n);
    }
    catch (...)
    {
        // Not logged: the error report asks for versions, and a log line here would feed it again.
        return {};
    }
}

bool GetFileCreatedDate(const std::wstring &path, SYSTEMTIME &created)
{
    if (path.starts_with(L"\\\\") || !FileExists(path))
        return false;
    Rtl::UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    created = SYSTEMTIME{};
    if (!file)
    {
        XLog::Error(L"XFile.GetFileCreatedDate", L"Error opening", path, 0);
        return false;
    }
    try
    {
        FILETIME lastWrite{};
        if (!GetFileTime(file.Get(), nullptr, nullptr, &lastWrite))
        {
            XLog::Error(L"XFile.GetFileCreatedDate", L"GetFileTime fail", L"NameApp=" + path, GetLastError());
            return false;
        }
        created = FileTimeToLocalDateTime(lastWrite);
        return true;
    }
    catch (...)
    {
        XLog::Error(L"XFile.GetFileCreatedDate", L"Error getting file time", L"NameApp=" + path, GetLastError());
        return false;
    }
}

bool OpenFileLocation(const std::wstring &path)
{
    PIDLIST_ABSOLUTE pidl = ILCreateFromPathW(path.c_str());
    if (pidl)
    {
        HRESULT hr = SHOpenFolderAndSelectItems(pidl, 0, nullptr, 0);
        DWORD err = GetLastError();
        ILFree(pidl);
        if (SUCCEEDED(hr))
            return true;
        XLog::Error(L"XFile.OpenFileLocation", L"SHOpenFolderAndSelectItems fail", path, err);
    }
    else
        XLog::Error(L"XFile.OpenFileLocation", L"ILCreateFromPath fail", path, GetLastError());

    // The file manager by its full path: a bare name would be looked up in the current folder first.
    std::wstring explorer = WindowsFolder() + L"explorer.exe";
    std::wstring params = L"/select, \"" + path + L"\"";
    HINSTANCE r = ShellExecuteW(nullptr, nullptr, explorer.c_str(), params.c_str(), nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(r) > 32)
        return true;
    XLog::Error(L"XFile.OpenFileLocation", L"ShellExecute fail", path, GetLastError());
    return false;
}

bool CreateShortcut(const std::wstring &target, const std::wstring &name, const std::wstring &folder,
                    const std::wstring &arguments, const std::wstring &workingDir, int windowState, int iconIndex)
{
    const wchar_t tag[] = L"XFile.CreateShortcut";
    Rtl::ComApartment apartment;
    if (FAILED(apartment.Result()))
        XLog::Error(tag, L"CoInitializeEx fail", XLog::HResultText(apartment.Result()), GetLastError());
    std::wstring linkPath = WithTrailingBackslash(folder) + name + L".lnk";
    try
    {
        Rtl::ComPtr<IShellLinkW> link;
        HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid());
        if (FAILED(hr) || !link)
        {
            XLog::Error(tag, L"PFile.Save fail", L"PathLink=" + WithTrailingBackslash(folder) + name, GetLastError());
            return false;
        }
        link->SetPath(target.c_str());
        int showCmd = SW_SHOWNORMAL;
        switch (windowState)
        {
        case 2:
            showCmd = SW_SHOWNORMAL;
            break;
        case 3:
            showCmd = SW_SHOWMINNOACTIVE;
            break;
        case 4:
            showCmd = SW_SHOWMAXIMIZED;
            break;
        default:
            XLog::Error(tag, L"Unsupported WindowState", L"WindowState=" + Rtl::IntToStr(windowState), 0);
            break;
        }
        link->SetShowCmd(showCmd);
        link->SetWorkingDirectory(workingDir.empty() ? Rtl::ExtractFilePath(target).c_str() : workingDir.c_str());
        link->SetArguments(arguments.c_str());
        if (iconIndex >= 0)
            link->SetIconLocation(target.c_str(), iconIndex);

        if (GetFileAttributesW(linkPath.c_str()) != INVALID_FILE_ATTRIBUTES && !DeleteFileW(linkPath.c_str()))
            XLog::Error(tag, L"Exists and cannot be deleted", linkPath, 0);

        Rtl::ComPtr<IPersistFile> file;
        hr = link->QueryInterface(IID_IPersistFile, file.PutVoid());
        if (SUCCEEDED(hr) && file)
            hr = file->Save(linkPath.c_str(), TRUE);
        if (FAILED(hr))
        {
            XLog::Error(tag, L"Save fail", linkPath, GetLastError());
            return false;
        }
        return true;
    }
    catch (...)
    {
        XLog::Error(tag, L"PFile.Save fail", L"PathLink=" + WithTrailingBackslash(folder) + name, GetLastError());
        return false;
    }
}

void DeleteFolder(const std::wstring &dir)
{
    if (dir.empty() || !DirectoryExists(dir))
    {
        XLog::Error(L"XFile.DeleteFolder", L"Path not exists", L"Dir=" + dir, GetLastError());
        return;
    }
    std::wstring path = dir;
    if (path.back() == L'\\')
        path.pop_back();
    // The source list ends with two zeros; sized to the path, so no length limit of our own.
    std::vector<wchar_t> from(path.begin(), path.end());
    from.push_back(L'\0');
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.data();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    int r = SHFileOperationW(&op);
    if (r != 0 && r != 5 && r != 32)
        XLog::Error(L"XFile.DeleteFolder", L"SHFileOperation fail: " + Rtl::IntToHex(static_cast<unsigned>(r), 6),
                    L"Path=" + path, GetLastError());
}

bool DiskSleep(const std::wstring &path)
{
    if (!IsFixedDrivePath(path) || path.find(L':') == std::wstring::npos)
        return false;
    std::wstring device = L"\\\\.\\" + path.substr(0, 1) + L":";
    Rtl::UniqueHandle h(
        CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!h)
    {
        DWORD err = GetLastError();
        if (err != ERROR_FILE_NOT_FOUND && err != ERROR_ACCESS_DENIED)
            XLog::Error(L"XFile.DiskSleep", L"CreateFile failed", path, err);
        return false;
    }
    BOOL on = TRUE;
    if (!GetDevicePowerState(h.Get(), &on))
    {
        DWORD err = GetLastError();
        if (err != ERROR_INVALID_FUNCTION)
            XLog::Error(L"XFile.DiskSleep", L"GetDevicePowerState failed", path, err);
        return false;
    }
    return !on;
}

HANDLE AssignFileW(const std::wstring &fileName, bool rewrite, bool append)
{
    return Rtl::OpenUtf16TextFile(fileName, rewrite, append,
                                  [](const wchar_t *message, const std::wstring &param, DWORD error) {
                                      XLog::Error(L"XFile.AssignFileW", message, param, error);
                                  });
}

bool WriteLnW(HANDLE handle, std::wstring_view text)
{
    return Rtl::WriteUtf16Line(handle, text, [](const wchar_t *message, const std::wstring &param, DWORD error) {
        XLog::Error(L"XFile.WriteLnW", message, param, error);
    });
}

} // namespace XFile

SYSTEMTIME FileTimeToLocalDateTime(const FILETIME &fileTime)
{
    TIME_ZONE_INFORMATION tz{};
    LONG bias = 0;
    switch (GetTimeZoneInformation(&tz))
    {
    case TIME_ZONE_ID_STANDARD:
        bias = tz.Bias + tz.StandardBias;
        break;
    case TIME_ZONE_ID_DAYLIGHT:
        bias = tz.Bias + tz.DaylightBias;
        break;
    case TIME_ZONE_ID_UNKNOWN:
        bias = tz.Bias;
        break;
    default:
        break;
    }
    ULARGE_INTEGER t;
    t.LowPart = fileTime.dwLowDateTime;
    t.HighPart = fileTime.dwHighDateTime;
    const long long ticksPerMinute = 600000000LL;
    long long local = static_cast<long long>(t.QuadPart) - static_cast<long long>(bias) * ticksPerMinute;
    if (local < 0)
        local = 0;
    t.QuadPart = static_cast<unsigned long long>(local);
    FILETIME shifted;
    shifted.dwLowDateTime = t.LowPart;
    shifted.dwHighDateTime = t.HighPart;
    SYSTEMTIME st{};
    FileTimeToSystemTime(&shifted, &st);
    return st;
}

UINT GetPathDriveType(const std::wstring &path)
{
    if (path.starts_with(L"\\\\"))
        return DRIVE_REMOTE;
    if (path.size() < 2 || path[1] != L':')
        return DRIVE_NO_ROOT_DIR;
    std::wstring root = path.substr(0, 2) + L"\\";
    return GetDriveTypeW(root.c_str());
}

bool IsFixedDrivePath(const std::wstring &path)
{
    return Rtl::StartsText(L"c:", path) || GetPathDriveType(path) == DRIVE_FIXED;
}

bool IsExistingDrivePath(const std::wstring &path)
{
    return Rtl::StartsText(L"c:", path) || GetPathDriveType(path) != DRIVE_NO_ROOT_DIR;
}

bool IsCDROMPath(const std::wstring &path)
{
    return !Rtl::StartsText(L"c:", path) && GetPathDriveType(path) == DRIVE_CDROM;
}
