/*
 * Gathers configuration files, logs, a process list and registry exports into one zip archive.
 * BackupSystem drives the work: it picks a free archive name, has CreateProcessList and
 * BackupRegistry write their files into the log folder, then adds files folder by folder, the logs
 * last. All threads share one BuildState, whose build mutex lets one build run at a time and whose
 * guard mutex protects the fields. CancelBackupSystem sets a flag that the build checks between
 * steps and files, and also cancels the zip that ZipRegistration has made reachable.
 */
#include "Service/BugReport.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string_view>
#include <vector>

#include "Common/FileTools.h"
#include "Common/Logger.h"
#include "Common/QozRegistry.h"
#include "Common/Settings.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Files.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/RegKey.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"

namespace
{

constexpr const wchar_t *BackupTag = L"BackupSystem";
constexpr const wchar_t *AddTag = L"AddToZip";
constexpr const wchar_t *RegistryTag = L"BackupRegistryKey";
constexpr const wchar_t *SuiteKey = L"Software\\VantrelTools";
constexpr uint32_t ZipBufferSize = 0x100000;

// The state shared between the build and CancelBackupSystem, which comes from another thread.
struct BuildState
{
    std::mutex build; // one build at a time
    std::mutex guard; // the fields below
    std::wstring archivePath;
    std::wstring dataFolder; // tests only
    bool running = false;
    // Stays set after a cancelled build ends; the next BackupSystem clears it.
    bool cancelled = false;
    // Not owned: it points to a local of BackupSystem and is set only while a ZipRegistration
    // lives.
    TZip *zip = nullptr;
};

BuildState &State()
{
    // Created on the first call; the language makes that initialisation safe between threads.
    static BuildState state;
    return state;
}

bool Cancelled()
{
    auto &st = State();
    std::lock_guard lock(st.guard);
    return st.cancelled;
}

// The test folder wins when it is set. The inner block releases the guard before GetDataFolder
// runs.
std::wstring DataFolder()
{
    {
        auto &st = State();
        std::lock_guard lock(st.guard);
        if (!st.dataFolder.empty())
            return st.dataFolder;
    }
    return GetDataFolder();
}

std::wstring LogFolder()
{
    return DataFolder() + LogFolderName;
}

// AddToZip joins folder and mask with a backslash of its own, so "C:\Data\Log\" has to arrive as
// "C:\Data\Log". Only one backslash is removed.
std::wstring WithoutTrailingBackslash(std::wstring path)
{
    if (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

// Whether the name stands free for a new file: nothing there, or a file deleted now. A folder of
// that name is in the way like a locked file.
bool FreeFileName(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES || DeleteFileW(path.c_str());
}

// The first of base + ext, base + "1" + ext, base + "2" + ext, ... that is free.
std::wstring FirstFreeName(const std::wstring &base, const std::wstring &ext)
{
    // With "bug-report.zip" locked the loop tries "bug-report1.zip", then "bug-report2.zip". A
    // leftover file that can be deleted is removed on the way, so its name is used again. The new
    // file itself is not created here.
    std::wstring path = base + ext;
    for (unsigned n = 1; !FreeFileName(path); ++n)
        path = base + std::to_wstring(n) + ext;
    return path;
}

// ".", "..", folders, "desktop.ini" and programs never go into the archive.
bool SkippedEntry(const WIN32_FIND_DATAW &found)
{
    const std::wstring_view name = found.cFileName;
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == L"." || name == L".." ||
           Rtl::SameText(name, L"desktop.ini") || Rtl::EndsText(L".exe", name);
}

// Adds the files in one folder that match the mask, without going into sub-folders. A missing
// folder or a mask with no match adds nothing, and a file whose Add throws is logged and passed
// over, so one bad file does not end the archive.
void AddToZip(TZip &zip, const std::wstring &folder, const std::wstring &mask)
{
    XLog::Info(AddTag, L"Path=" + folder + L"\\" + mask);
    if (folder == L"\\" || !Rtl::DirectoryExists(folder))
    {
        XLog::Info(AddTag, L"Incorrect path");
        return;
    }
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\" + mask).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
    {
        // Checked before each file. The break still reaches FindClose below.
        if (Cancelled())
        {
            XLog::Info(AddTag, L"Terminated by user");
            break;
        }
        // In a do loop, continue jumps to the condition, so FindNextFileW still moves on to the
        // next entry.
        if (SkippedEntry(found))
            continue;
        const std::wstring path = folder + L"\\" + found.cFileName;
        XLog::Info(AddTag, L"Adding: Path=" + path);
        try
        {
            zip.Add(path);
        }
        catch (const std::exception &)
        {
            XLog::Error(AddTag, L"Add fail", L"Path=" + path + L": " + Rtl::ExceptionMessage(std::current_exception()));
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// Runs the zip on this thread and makes it reachable for CancelBackupSystem meanwhile.
class ZipRegistration
{
  public:
    explicit ZipRegistration(TZip &zip)
    {
        auto &st = State();
        std::lock_guard lock(st.guard);
        st.zip = &zip;
        // A cancel that came before this point found no zip to stop, so it is passed on here. Both
        // sides hold the guard: a cancel either sees the zip or has its flag seen here.
        if (st.cancelled)
            zip.CancelThread();
    }
    ~ZipRegistration()
    {
        auto &st = State();
        std::lock_guard lock(st.guard);
        // Cleared under the guard while the zip still exists, so CancelBackupSystem cannot reach a
        // zip that is gone.
        st.zip = nullptr;
    }
    ZipRegistration(const ZipRegistration &) = delete;
    ZipRegistration &operator=(const ZipRegistration &) = delete;
};

// --- the .reg writer ------------------------------------------------------------------------------

// The names under which the suite keeps what must never leave the machine.
bool SecretValueName(std::wstring_view name)
{
    // Only whole value names are compared; the data is not looked at. A new value that must stay
    // private has to be added to this list.
    for (const wchar_t *secret : {L"ProxyPassword", L"ProxyName", L"UserEmail", L"uid"})
        if (Rtl::SameText(name, secret))
            return true;
    return false;
}

// A name or a text in double quotes: backslash, quote and line breaks escaped; ends at a null.
std::wstring QuotedRegText(std::wstring_view text)
{
    // For example, C:\a"b becomes "C:\\a\"b". Stopping at a null drops the terminator that string
    // data in the registry usually carries.
    std::wstring out = L"\"";
    for (wchar_t c : text)
    {
        if (c == L'\0')
            break;
        switch (c)
        {
        case L'\\':
            out += L"\\\\";
            break;
        case L'"':
            out += L"\\\"";
            break;
        case L'\r':
            out += L"\\r";
            break;
        case L'\n':
            out += L"\\n";
            break;
        default:
            out += c;
        }
    }
    return out + L"\"";
}

// Bytes as "xx,xx,..."; a line is continued with ",\" and two blanks once it reaches the 77th
// column, so no line is wider than 80. lineLength is what the line holds before the first byte.
std::wstring HexBytes(const std::vector<BYTE> &data, size_t lineLength)
{
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring out;
    // With 8 characters already on the line, 23 bytes bring it to 8 + 69 = 77 and it is continued;
    // a continued line starts at 2 and takes 25 bytes. A line at 76 may still take one byte, which
    // gives 79 and the backslash as the 80th column. The last byte gets no comma, and empty data
    // gives an empty text.
    for (size_t i = 0; i < data.size(); ++i)
    {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
        if (i + 1 == data.size())
            break;
        out += L',';
        lineLength += 3;
        if (lineLength >= 77)
        {
            out += L"\\\r\n  ";
            lineLength = 2;
        }
    }
    return out;
}

std::wstring RegValueLine(const TRegValue &v)
{
    // Tested before any data is read, so a secret leaves only its name in the file, as in ";
    // UserEmail removed".
    if (SecretValueName(v.Name))
        return L"; " + v.Name + L" removed\r\n";
    std::wstring line = v.Name.empty() ? L"@=" : QuotedRegText(v.Name) + L"=";
    if (v.Type == REG_SZ)
    {
        // The division drops an odd last byte: 5 bytes give 2 characters. The copy goes into a
        // string because the raw bytes need not end with a null.
        std::wstring text(v.Data.size() / sizeof(wchar_t), L'\0');
        if (!text.empty())
            memcpy(text.data(), v.Data.data(), text.size() * sizeof(wchar_t));
        return line + QuotedRegText(text) + L"\r\n";
    }
    // A REG_DWORD that is not four bytes long falls through to the hex form and is written as
    // "hex(4):" with the bytes it has. A proper one holding 26 becomes "dword:0000001a".
    if (v.Type == REG_DWORD && v.Data.size() == sizeof(DWORD))
    {
        DWORD value;
        memcpy(&value, v.Data.data(), sizeof(value));
        return line + L"dword:" + Rtl::LowerCase(Rtl::IntToHex(value, 8)) + L"\r\n";
    }
    // Other types carry their number, so REG_EXPAND_SZ gives "hex(2):" and REG_MULTI_SZ "hex(7):".
    // The name and this prefix count towards the length at which HexBytes continues the line.
    line += v.Type == REG_BINARY ? std::wstring(L"hex:") : L"hex(" + Rtl::LowerCase(Rtl::IntToHex(v.Type, 1)) + L"):";
    return line + HexBytes(v.Data, line.size()) + L"\r\n";
}

// Every value of the key, the default value first, the others in the registry's order.
std::vector<TRegValue> ValuesDefaultFirst(HKEY key)
{
    std::vector<TRegValue> values;
    ReadRegValues(key, values);
    // The partition has to be the stable one, or the named values could lose the registry's order.
    std::stable_partition(values.begin(), values.end(), [](const TRegValue &v) { return v.Name.empty(); });
    return values;
}

// The key's block (its line, its values, an empty line), then its sub-keys' blocks.
void ExportRegKey(HKEY key, const std::wstring &path, REGSAM view, std::wstring &out)
{
    out += L"[" + path + L"]\r\n";
    for (const TRegValue &v : ValuesDefaultFirst(key))
        out += RegValueLine(v);
    out += L"\r\n";
    // A key name has at most 255 characters, so 256 leaves room for the null.
    std::vector<wchar_t> name(256);
    for (DWORD i = 0;; ++i)
    {
        // RegEnumKeyExW overwrites length with the length of the name it found, so the full buffer
        // size is set again on each round.
        DWORD length = static_cast<DWORD>(name.size());
        if (RegEnumKeyExW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const std::wstring subName(name.data(), length);
        Rtl::UniqueRegKey sub;
        // The view is passed on at each level, so sub-keys are read from the same registry view as
        // the root. A sub-key that cannot be opened is left out and the export goes on.
        if (RegOpenKeyExW(key, subName.c_str(), 0, KEY_READ | view, sub.Put()) == ERROR_SUCCESS)
            ExportRegKey(sub.Get(), path + L"\\" + subName, view, out);
    }
}

} // namespace

// Reads the whole key into memory first and writes the file in one go, so no file is touched when
// the key cannot be opened.
std::wstring BackupRegistryKey(const std::wstring &key, const std::wstring &saveTo, bool currentUser, bool view64)
{
    XLog::Info(RegistryTag, L"Key=" + key + L", SaveTo=" + saveTo);
    if (key.empty() || saveTo.empty())
        return {};
    const REGSAM view = view64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    Rtl::UniqueRegKey root;
    const LSTATUS rc = RegOpenKeyExW(currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, key.c_str(), 0,
                                     KEY_READ | view, root.Put());
    if (rc != ERROR_SUCCESS)
    {
        XLog::Info(RegistryTag, L"No key: " + key + L" (" + std::to_wstring(rc) + L")");
        return {};
    }
    // The text starts with the byte order mark that identifies the file as UTF-16. The escape ends
    // before the "W", which is no hexadecimal digit.
    std::wstring text = L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n";
    ExportRegKey(root.Get(), std::wstring(currentUser ? L"HKEY_CURRENT_USER\\" : L"HKEY_LOCAL_MACHINE\\") + key, view,
                 text);
    const std::wstring target = FirstFreeName(saveTo, L".reg");
    if (!Rtl::WriteFileBytes(
            target, std::string_view(reinterpret_cast<const char *>(text.data()), text.size() * sizeof(wchar_t))))
    {
        // The error code is read before DeleteFileW can change it. The delete removes a partly
        // written file, which the "*.reg" mask in BackupSystem would otherwise pick up.
        XLog::Error(RegistryTag, L"Write fail", target, GetLastError());
        DeleteFileW(target.c_str());
        return {};
    }
    XLog::Info(RegistryTag, L"All done");
    return target;
}

// Both files land in the log folder, where the "*.reg" mask of BackupSystem finds them. They stay
// there, so a later build without registry exports still packs them.
void BackupRegistry()
{
    const std::wstring logFolder = LogFolder();
    BackupRegistryKey(SuiteKey, logFolder + L"cur_opt", true, false);
    BackupRegistryKey(SuiteKey, logFolder + L"all_opt", false, false);
}

void CreateProcessList()
{
    Rtl::StringList lines;
    lines.Add(std::wstring(60, L'-'));
    uint64_t totalGdi = 0, totalUser = 0, totalHandles = 0;
    Rtl::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set beforehand.
    entry.dwSize = sizeof(entry);
    if (!snapshot)
        XLog::Error(L"CreateProcessList", L"CreateToolhelp32Snapshot fail", {}, GetLastError());
    else if (Process32FirstW(snapshot.Get(), &entry))
        do
        {
            const std::wstring id = std::to_wstring(entry.th32ProcessID);
            Rtl::UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, entry.th32ProcessID));
            if (!process)
            {
                // A process that cannot be opened is listed by name and id only and adds nothing
                // to the totals.
                lines.Add(std::wstring(entry.szExeFile) + L" ; " + id + L" ; started");
                continue;
            }
            const DWORD gdi = GetGuiResources(process.Get(), GR_GDIOBJECTS);
            const DWORD user = GetGuiResources(process.Get(), GR_USEROBJECTS);
            // Starts at 0, so a failed query adds nothing to the total.
            DWORD handles = 0;
            GetProcessHandleCount(process.Get(), &handles);
            totalGdi += gdi;
            totalUser += user;
            totalHandles += handles;
            lines.Add(std::wstring(entry.szExeFile) + L" " + id + L" GDI: " + std::to_wstring(gdi) + L" USER: " +
                      std::to_wstring(user) + L" Handles: " + std::to_wstring(handles));
        } while (Process32NextW(snapshot.Get(), &entry));
    lines.Add(L"Total GDI: " + std::to_wstring(totalGdi) + L" USER: " + std::to_wstring(totalUser) + L" Handles: " +
              std::to_wstring(totalHandles));
    const std::wstring file = LogFolder() + L"processes.log";
    if (!lines.SaveToFile(file, Rtl::TextEncoding::Utf16))
        XLog::Error(L"CreateProcessList", L"SaveToFile fail", file, GetLastError());
}

bool BackupSystem(bool registry)
{
    auto &st = State();
    // A second caller waits here until the running build has ended.
    std::lock_guard build(st.build);
    {
        std::lock_guard lock(st.guard);
        st.running = true;
        // Cleared so that a cancel of an earlier build does not stop this one.
        st.cancelled = false;
    }
    // Clears running on every way out. It is declared after the build lock and so is destroyed
    // before that lock is released: a waiting build cannot set running and then have it cleared by
    // this one.
    struct Finish
    {
        ~Finish()
        {
            auto &st = State();
            std::lock_guard lock(st.guard);
            st.running = false;
        }
    } finish;

    const std::wstring dataFolder = DataFolder();
    Rtl::ForceDirectories(dataFolder);
    const std::wstring archive = FirstFreeName(dataFolder + L"bug-report", L".zip");
    {
        std::lock_guard lock(st.guard);
        // Set before the archive exists, so BugReportArchivePath also names an archive whose build
        // failed or was cancelled. Callers have to check that the file is there.
        st.archivePath = archive;
    }
    XLog::Info(BackupTag, L"begin: " + archive);

    try
    {
        CreateProcessList();
    }
    catch (...)
    {
        // The list is a help, not the report: the archive goes on without it.
    }
    if (registry && !Cancelled())
        BackupRegistry();

    try
    {
        TZip zip(archive, dataFolder, ZipBufferSize);
        XLog::Info(BackupTag, L"PBase=" + zip.PBase);
        {
            // The registration ends with this block, before Close. A cancel during Close therefore
            // only sets the flag, and the check after the try block deletes the archive.
            ZipRegistration running(zip);
            const std::wstring logFolder = WithoutTrailingBackslash(dataFolder + LogFolderName);
            struct Source
            {
                std::wstring folder, mask;
            };
            std::vector<Source> sources;
            // The dialog writes this file just before it builds the archive for an upload and
            // deletes it afterwards; for other builds it is normally absent.
            if (Rtl::FileExists(dataFolder + L"bug-report.txt"))
                sources.push_back({WithoutTrailingBackslash(dataFolder), L"bug-report.txt"});
            if (CurrentProgramIndex == ixZivuvuru)
                sources.push_back({WithoutTrailingBackslash(dataFolder + ZivuvuruConfigurationFolderName), L"*.ini"});
            sources.push_back({WithoutTrailingBackslash(dataFolder + FolderConfigurationFolderName), L"*.ini"});
            for (const wchar_t *mask : {L"*.reg", L"*.jpg", L"*.dmp"})
                sources.push_back({logFolder, mask});
            for (const Source &source : sources)
                if (!Cancelled())
                    AddToZip(zip, source.folder, source.mask);
            if (!Cancelled())
            {
                // The logs are saved and added last, so they can still tell of the steps above.
                // The "*.log" mask also takes in "processes.log".
                XLog::SaveAllLogs(false);
                AddToZip(zip, logFolder, L"*.log");
            }
        }
        zip.Close();
    }
    catch (const std::exception &)
    {
        // After a cancel an exception is no error of its own: control goes on to the clean-up
        // below.
        if (!Cancelled())
        {
            XLog::Error(BackupTag, L"Common error", Rtl::ExceptionMessage(std::current_exception()));
            return false;
        }
    }
    if (Cancelled())
    {
        // A cancelled archive is cut short: nobody is to send or open it, and it may be large.
        if (!DeleteFileW(archive.c_str()) && GetFileAttributesW(archive.c_str()) != INVALID_FILE_ATTRIBUTES)
            XLog::Error(BackupTag, L"DeleteFile fail", archive, GetLastError());
        XLog::Info(BackupTag, L"Terminated by user");
        return false;
    }
    return true;
}

std::wstring BugReportArchivePath()
{
    auto &st = State();
    std::lock_guard lock(st.guard);
    return st.archivePath;
}

void CancelBackupSystem()
{
    auto &st = State();
    std::lock_guard lock(st.guard);
    // Without a running build there is nothing to stop.
    if (!st.running)
        return;
    st.cancelled = true;
    // The guard is held during the call, so the zip cannot be unregistered and destroyed halfway
    // through it.
    if (st.zip)
        st.zip->CancelThread();
}

namespace BugReportTesting
{

// A build reads the folder at its start, but CreateProcessList and BackupRegistry look it up
// again, so it should not change while a build runs.
void SetDataFolder(const std::wstring &folder)
{
    auto &st = State();
    std::lock_guard lock(st.guard);
    st.dataFolder = folder;
}

} // namespace BugReportTesting
