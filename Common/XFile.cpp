#include "Common/XFile.h"

#include <shlobj.h>
#include <shellapi.h>

#include <functional>
#include <vector>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Platform/Runtime/ComInit.h"
#include "Platform/Runtime/Clock.h"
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

// The long form of a folder's full path ("\\?\C:\..." or "\\?\UNC\server\share\..."), without a
// trailing backslash, so that no length limit of the old paths applies; empty on failure.
std::wstring LongFolderPath(const std::wstring &dir)
{
    if (dir.rfind(L"\\\\?\\", 0) == 0)
        return Rtl::WithoutTrailingBackslashes(dir);
    DWORD size = GetFullPathNameW(dir.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return {};
    std::wstring full(size, L'\0');
    size = GetFullPathNameW(dir.c_str(), size, full.data(), nullptr);
    if (size == 0 || size >= full.size())
        return {};
    full.resize(size);
    if (full.size() > 3 || !Rtl::IsDriveRoot(full))
        full = Rtl::WithoutTrailingBackslashes(full);
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The path in its ordinary form, compared with the system's folders.
std::wstring ShortForm(const std::wstring &longPath)
{
    if (longPath.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\\\" + longPath.substr(8);
    if (longPath.rfind(L"\\\\?\\", 0) == 0)
        return longPath.substr(4);
    return longPath;
}

// The folders whose whole deletion could only be a mistake: a drive or share root, the user's
// profile, Documents, the Windows folder, or a folder that holds one of them. The reason, or null.
const wchar_t *RefusedFolder(const std::wstring &longPath)
{
    const std::wstring path = Rtl::WithoutTrailingBackslashes(ShortForm(longPath));
    if (path.size() <= 3 && (path.empty() || Rtl::IsDriveRoot(path) || Rtl::HasDriveLetter(path)))
        return L"a drive root";
    if (path.rfind(L"\\\\", 0) == 0)
    {
        // "\\server\share" is the root of a share; a folder must lie below it.
        const size_t server = path.find(L'\\', 2);
        if (server == std::wstring::npos || path.find(L'\\', server + 1) == std::wstring::npos)
            return L"a share root";
    }
    struct Protected
    {
        std::wstring folder;
        const wchar_t *why;
    };
    const Protected protectedFolders[] = {
        {XFile::ShGetFolderPath(CSIDL_PROFILE), L"the user's profile"},
        {XFile::ShGetFolderPath(CSIDL_PERSONAL), L"Documents"},
        {WindowsFolder(), L"the Windows folder"},
    };
    for (const Protected &p : protectedFolders)
    {
        const std::wstring folder = Rtl::WithoutTrailingBackslashes(p.folder);
        if (folder.empty())
            continue;
        if (Rtl::SameText(folder, path) || Rtl::StartsText(path + L"\\", folder))
            return p.why;
    }
    return nullptr;
}

// Removes one entry: a file, an empty folder, or a link as the link itself. A failure is logged and
// the caller goes on with the rest.
void RemoveEntry(const std::wstring &path, DWORD attributes)
{
    // A link's attributes are left alone: setting them could reach what it points at.
    if ((attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str()))
        return;
    XLog::Error(L"XFile.DeleteFolder", folder ? L"RemoveDirectory fail" : L"DeleteFile fail",
                L"Path=" + ShortForm(path), GetLastError());
}

// An entry opened as itself (a link as the link), for its true place and its deletion.
Rtl::UniqueHandle OpenEntry(const std::wstring &path)
{
    return Rtl::UniqueHandle(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Where the open entry really lies, as its path below its volume's root ("\\folder\\name"); empty when
// the system cannot tell. (The name the system keeps for the open file, not the one it was opened by.)
std::wstring FinalPath(HANDLE entry)
{
    std::vector<BYTE> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
    auto *info = reinterpret_cast<FILE_NAME_INFO *>(buffer.data());
    if (!GetFileInformationByHandleEx(entry, FileNameInfo, info, static_cast<DWORD>(buffer.size())))
        return {};
    return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
}

// Deletes the file the handle holds (the entry that was checked, not whatever its name names by now).
bool DeleteOpenFile(HANDLE entry, DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_READONLY)
    {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = attributes & ~DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);
        if (basic.FileAttributes == 0)
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof(basic));
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof(disposition));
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
        // The link object answers a target it will not take with S_FALSE and keeps no path: only
        // the path it holds afterwards tells a taken target from a refused one.
        hr = link->SetPath(target.c_str());
        wchar_t taken[MAX_PATH] = {};
        if (FAILED(hr) || FAILED(link->GetPath(taken, MAX_PATH, nullptr, 0)) || !taken[0])
        {
            XLog::Error(tag, L"SetPath refused", L"Target=" + target + L" PathLink=" + linkPath, 0);
            return false;
        }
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
        const std::wstring directory = workingDir.empty() ? Rtl::ExtractFilePath(target) : workingDir;
        const struct
        {
            const wchar_t *Step;
            HRESULT Result;
        } steps[] = {
            {L"SetShowCmd fail", link->SetShowCmd(showCmd)},
            {L"SetWorkingDirectory fail", link->SetWorkingDirectory(directory.c_str())},
            {L"SetArguments fail", link->SetArguments(arguments.c_str())},
            {L"SetIconLocation fail", iconIndex >= 0 ? link->SetIconLocation(target.c_str(), iconIndex) : S_OK},
        };
        for (const auto &step : steps)
            if (FAILED(step.Result))
            {
                // A link that would start the program otherwise than asked is not made at all.
                XLog::Error(tag, step.Step, XLog::HResultText(step.Result) + L" PathLink=" + linkPath, 0);
                return false;
            }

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
    constexpr wchar_t tag[] = L"XFile.DeleteFolder";
    const std::wstring longPath = dir.empty() ? std::wstring() : LongFolderPath(dir);
    const DWORD attributes = longPath.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(longPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        XLog::Error(tag, L"Path not exists", L"Dir=" + dir, GetLastError());
        return;
    }
    if (const wchar_t *why = RefusedFolder(longPath))
    {
        XLog::Error(tag, L"Refused", std::wstring(why) + L": Dir=" + dir, 0);
        return;
    }
    // A link is removed as itself: what it points at belongs to somebody else.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    {
        RemoveEntry(longPath, attributes);
        return;
    }
    // Folders are taken depth first from a list of our own, so no depth of nesting runs out of stack.
    // Each entry is checked to lie where its name says: under Wine a Unix link to a file lists as a
    // plain file, and deleting it by name would delete what it points at.
    struct Pending
    {
        std::wstring path;
        std::wstring finalPath;
        DWORD attributes;
        bool listed;
    };
    std::wstring topFinal;
    if (Rtl::UniqueHandle top = OpenEntry(longPath))
        topFinal = FinalPath(top.Get());
    if (topFinal.empty())
    {
        XLog::Error(tag, L"Open fail", L"Dir=" + dir, GetLastError());
        return;
    }
    std::vector<Pending> pending{{longPath, Rtl::WithoutTrailingBackslashes(topFinal), attributes, false}};
    while (!pending.empty())
    {
        if (pending.back().listed)
        {
            RemoveEntry(pending.back().path, pending.back().attributes);
            pending.pop_back();
            continue;
        }
        pending.back().listed = true;
        const std::wstring folder = pending.back().path;
        const std::wstring folderFinal = pending.back().finalPath;
        WIN32_FIND_DATAW found{};
        HANDLE search =
            FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE)
        {
            XLog::Error(tag, L"FindFirstFile fail", L"Path=" + ShortForm(folder), GetLastError());
            continue;
        }
        do
        {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            {
                RemoveEntry(path, found.dwFileAttributes);
                continue;
            }
            Rtl::UniqueHandle entry = OpenEntry(path);
            if (!entry)
            {
                XLog::Error(tag, L"Open fail", L"Path=" + ShortForm(path), GetLastError());
                continue;
            }
            if (!Rtl::SameText(FinalPath(entry.Get()), folderFinal + L"\\" + name))
            {
                XLog::Error(tag, L"A link, not followed", L"Path=" + ShortForm(path), 0);
                continue;
            }
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                pending.push_back({path, folderFinal + L"\\" + name, found.dwFileAttributes, false});
            else if (!DeleteOpenFile(entry.Get(), found.dwFileAttributes))
                XLog::Error(tag, L"DeleteFile fail", L"Path=" + ShortForm(path), GetLastError());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
}

namespace
{

// Whether a drive's device reports itself powered down; false where it cannot tell.
bool AskDevicePowerDown(wchar_t drive)
{
    const wchar_t device[] = {L'\\', L'\\', L'.', L'\\', drive, L':', 0};
    Rtl::UniqueHandle h(CreateFileW(device, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!h)
    {
        DWORD err = GetLastError();
        if (err != ERROR_FILE_NOT_FOUND && err != ERROR_ACCESS_DENIED)
            XLog::Error(L"XFile.DiskSleep", L"CreateFile failed", std::wstring(1, drive) + L":", err);
        return false;
    }
    BOOL on = TRUE;
    if (!GetDevicePowerState(h.Get(), &on))
    {
        DWORD err = GetLastError();
        if (err != ERROR_INVALID_FUNCTION)
            XLog::Error(L"XFile.DiskSleep", L"GetDevicePowerState failed", std::wstring(1, drive) + L":", err);
        return false;
    }
    return !on;
}

std::function<bool(wchar_t drive)> devicePowerDownOverride;

// A menu of many entries on one disk asks for each of them; the device is opened once a second per
// drive at most. A disk that falls asleep meanwhile is read once more than it had to be; one that
// wakes keeps its entries' remembered answers a moment longer.
constexpr uint64_t PowerStateKeptMs = 1000;

struct TDrivePowerState
{
    bool known = false;
    bool asleep = false;
    uint64_t askedAt = 0;
};

SRWLOCK powerStatesLock = SRWLOCK_INIT;
TDrivePowerState powerStates[26];

} // namespace

bool DiskSleep(const std::wstring &path)
{
    if (path.size() < 2 || path[1] != L':' || !IsFixedDrivePath(path))
        return false;
    const wchar_t drive = static_cast<wchar_t>(towupper(path[0]));
    if (drive < L'A' || drive > L'Z')
        return false;
    TDrivePowerState &state = powerStates[drive - L'A'];
    const uint64_t now = Rtl::TickCount64();
    AcquireSRWLockShared(&powerStatesLock);
    const TDrivePowerState kept = state;
    ReleaseSRWLockShared(&powerStatesLock);
    if (kept.known && now - kept.askedAt < PowerStateKeptMs)
        return kept.asleep;
    const bool asleep = devicePowerDownOverride ? devicePowerDownOverride(drive) : AskDevicePowerDown(drive);
    AcquireSRWLockExclusive(&powerStatesLock);
    state = {true, asleep, now};
    ReleaseSRWLockExclusive(&powerStatesLock);
    return asleep;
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

namespace XFileTesting
{

void SetDevicePowerDown(std::function<bool(wchar_t drive)> asleep)
{
    XFile::devicePowerDownOverride = std::move(asleep);
    AcquireSRWLockExclusive(&XFile::powerStatesLock);
    for (auto &state : XFile::powerStates)
        state = {};
    ReleaseSRWLockExclusive(&XFile::powerStatesLock);
}

} // namespace XFileTesting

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
