/*
 * Makes this program the default handler for folders, drives and .zip files in the registry, or
 * takes that back, and reports whether it currently is. UpdateZivuvuruIntegration does the
 * registry work directly on the calling thread, then queues the elevated regsvr32 runs for the
 * hook libraries, which a single background worker carries out in toggle order. The worker shares
 * the job queue with the main thread under a mutex and reports failures back on the main thread,
 * where they are checked against latestToggle. Disabling checks ownership first, so folder verbs
 * and a .zip default that now belong to another program are left alone.
 */
#include "Zivuvuru/Shell/Integration.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Autoplay/Main.h"
#include "Common/Logger.h"
#include "Common/Settings.h"
#include "Platform/Runtime/ComInit.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/RegKey.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Runtime/Wow64.h"
#include "Platform/Ui/AskUser.h"
#include "Zivuvuru/Settings/ViewCodes.h"

namespace
{

constexpr wchar_t kTag[] = L"UpdateZivuvuruIntegration";
constexpr wchar_t kUpdateTag[] = L"UpdateZivuvuruIntegration.Update";
constexpr wchar_t kApplicationKey[] = L"Software\\Classes\\Applications\\QuorvelleZivuvuru.exe";
// The %WinDir% part is expanded only in a REG_EXPAND_SZ value, so every write of this path passes
// that type.
constexpr wchar_t kZipIcon[] = L"%WinDir%\\System32\\zipfldr.dll";
constexpr wchar_t kProgId[] = L"QuorvelleZivuvuru.zip";
constexpr wchar_t kApplicationName[] = L"Quorvelle Zivuvuru";
constexpr wchar_t kApplicationDescription[] =
    L"Quorvelle Zivuvuru allows you to handle your file management requirements.";
constexpr wchar_t kRegisteredApplications[] = L"Software\\RegisteredApplications";
constexpr wchar_t kFileExtsProgIds[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.zip\\OpenWithProgids";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kHooksKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellExecuteHooks";
constexpr wchar_t kHookClsid[] = L"{81C01F94-8569-4923-94A6-5C5D12195759}";
// The ".zip" default we replaced, so that disabling can give it back.
constexpr wchar_t kPreviousZipValue[] = L"PreviousZipProgID";
// A DWORD under the program's own key: 1 after enabling, 0 after disabling or after the latest
// registration failed.
constexpr wchar_t kReplaceValue[] = L"ReplaceZivuvuru";

// Empty means the real path of the running program; tests set it through SetProgramPath.
std::wstring programPathOverride;
// Used in place of RunElevated when set. Each job takes its own copy when it is queued.
IntegrationTesting::TElevatedRunner elevatedRunner;
// Jobs queued or running, not threads. It is raised under the queue's lock but lowered outside it,
// hence atomic.
std::atomic<int> registrationsRunning{0};

std::wstring ProgramPath()
{
    return programPathOverride.empty() ? Rtl::ProgramFilePath() : programPathOverride;
}

std::wstring ProgramFolder()
{
    // The trailing backslash is kept so that a file name can be appended directly: C:\Apps\Q.exe
    // gives C:\Apps\. A path without a backslash gives an empty folder, which leaves the appended
    // name relative.
    std::wstring path = ProgramPath();
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Before Vista the classes live in HKEY_CLASSES_ROOT itself; from Vista on the user's own classes.
HKEY ClassRoot()
{
    return WindowsMajorVersion() < 6 ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER;
}

std::wstring ClassPrefix()
{
    return WindowsMajorVersion() < 6 ? L"" : L"Software\\Classes\\";
}

LSTATUS SetText(HKEY key, const wchar_t *name, const std::wstring &value, DWORD type = REG_SZ)
{
    // The registry wants the size in bytes with the terminating null included: "open" is (4 + 1) *
    // 2 = 10 bytes. A null name sets the key's default value.
    return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE *>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Creates (or opens) root\path and sets one text value; logs and answers false on failure.
bool WriteText(HKEY root, const std::wstring &path, const wchar_t *name, const std::wstring &value, DWORD type = REG_SZ)
{
    Rtl::UniqueRegKey key;
    LSTATUS rc = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(), nullptr);
    if (rc != ERROR_SUCCESS)
    {
        XLog::Error(kTag, L"OpenKey fail", path, rc);
        return false;
    }
    rc = SetText(key.Get(), name, value, type);
    key.Reset();
    if (rc != ERROR_SUCCESS)
    {
        XLog::Error(kTag, L"WriteString fail", path, rc);
        return false;
    }
    return true;
}

// The text of a value; false when the key or value is missing or is no text.
bool ReadText(HKEY root, const std::wstring &path, const wchar_t *name, std::wstring &value)
{
    Rtl::UniqueRegKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS)
        return false;
    DWORD type = REG_NONE, size = 0;
    // The first query asks only for type and size, so a value that is not text is turned down
    // before anything is read.
    LSTATUS rc = RegQueryValueExW(key.Get(), name, nullptr, &type, nullptr, &size);
    if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ))
    {
        // One character more than the stored data needs, because registry text may lack its
        // terminating null. For a stored "open" of 10 bytes the buffer holds 6 characters, the
        // second query reports 10 bytes again, and wcsnlen cuts the result to 4 characters.
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        rc = RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE *>(text.data()), &size);
        text.resize(wcsnlen(text.c_str(), size / sizeof(wchar_t)));
        value = text;
    }
    return rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ);
}

bool KeyExists(HKEY root, const std::wstring &path)
{
    Rtl::UniqueRegKey key;
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

void DeleteValueIfPresent(HKEY root, const std::wstring &path, const wchar_t *name)
{
    Rtl::UniqueRegKey key;
    // A key that cannot be opened, most often because it does not exist, is passed over without a
    // log entry; a missing value further down counts as success too.
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE, key.Put()) != ERROR_SUCCESS)
        return;
    LSTATUS rc = RegDeleteValueW(key.Get(), name);
    key.Reset();
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        XLog::Error(kTag, L"DeleteValue fail", path + L"\\" + name, rc);
}

void DeleteTree(HKEY root, const std::wstring &path, const wchar_t *tag)
{
    // RegDeleteTreeW empties the key and RegDeleteKeyW removes the key itself. Either one finding
    // nothing left is the wanted end state and is not logged.
    LSTATUS rc = RegDeleteTreeW(root, path.c_str());
    if (rc == ERROR_SUCCESS)
        rc = RegDeleteKeyW(root, path.c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        XLog::Error(tag, L"DeleteKey fail", path, rc);
}

std::wstring VerbCommand()
{
    // The path is quoted because it may contain spaces. IsOpenVerbOurs later looks for this same
    // path inside the stored command, so the two have to stay in step.
    return L"\"" + ProgramPath() + L"\" %1";
}

// Points key's default verb at verb and its command at the program, or sets "none" and removes verb.
void Update(bool enable, HKEY root, const std::wstring &key, const std::wstring &verb, const std::wstring &noneValue)
{
    Rtl::UniqueRegKey handle;
    LSTATUS rc = RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, handle.Put(), nullptr);
    if (rc != ERROR_SUCCESS)
        XLog::Error(kUpdateTag, L"OpenKey 1 fail", key, rc);
    else
    {
        // Every call here passes "open" as verb, so the default set here names the verb whose
        // command is written below. When disabling, the default becomes noneValue before the
        // verb's key is deleted.
        SetText(handle.Get(), nullptr, enable ? std::wstring(L"open") : noneValue);
        handle.Reset();
    }
    if (enable)
    {
        // For .zip's own class this ends up as QuorvelleZivuvuru.zip\shell\open\command under the
        // classes key; its default value is the command line the shell runs.
        std::wstring command = key + L"\\" + verb + L"\\command";
        rc = RegCreateKeyExW(root, command.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, handle.Put(), nullptr);
        if (rc != ERROR_SUCCESS)
            XLog::Error(kUpdateTag, L"OpenKey 2 fail", command, rc);
        else
        {
            SetText(handle.Get(), nullptr, VerbCommand());
            handle.Reset();
        }
    }
    else
        DeleteTree(root, key + L"\\" + verb, kUpdateTag);
}

// key's default verb is verb and its open command names this program (wherever it now lies).
bool IsOpenVerbOurs(HKEY root, const std::wstring &key, const std::wstring &verb)
{
    std::wstring value;
    // Both conditions must hold: an open command of ours does not count while another verb is the
    // default.
    if (!ReadText(root, key, nullptr, value) || value != verb)
        return false;
    if (!ReadText(root, key + L"\\open\\command", nullptr, value))
        return false;
    // Compared in lower case, since Windows paths ignore case, and as a substring, since the
    // stored command also carries quotes and an argument. "C:\Apps\Q.exe" %1 matches a program
    // path of c:\apps\q.exe.
    return Rtl::LowerCase(value).find(Rtl::LowerCase(ProgramPath())) != std::wstring::npos;
}

IntegrationTesting::TElevatedResult RunElevated(const std::wstring &file, const std::wstring &parameters)
{
    // The result holds a start error and an exit code: {error, 0} when the process never started,
    // {0, code} once it has run. RunRegsvr takes a run as successful only when both are zero.
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // We report failures ourselves, after the run.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    // The "runas" verb makes the shell ask for administrator rights; if the user declines, the
    // call fails with ERROR_CANCELLED.
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    if (!ShellExecuteExW(&info))
    {
        DWORD error = GetLastError();
        // A failed start must not carry error 0, which the caller would read as started, so a
        // missing error code is replaced by a general one.
        return {error ? error : DWORD(ERROR_GEN_FAILURE), 0};
    }
    if (!info.hProcess)
    {
        XLog::Error(kTag, L"No process", file + L" " + parameters);
        return {};
    }
    // Waits without a limit, through as long as regsvr32 takes, so this belongs on the worker
    // thread and not on the one that serves the windows.
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    // If the exit code cannot be read, the error of that call takes its place, so the run is
    // reported as failed.
    if (!GetExitCodeProcess(info.hProcess, &code))
        code = GetLastError();
    // SEE_MASK_NOCLOSEPROCESS handed us this handle, so closing it is our job.
    CloseHandle(info.hProcess);
    return {0, code};
}

std::wstring SystemRegsvr()
{
    wchar_t windows[MAX_PATH] = L"", system[MAX_PATH] = L"";
    GetWindowsDirectoryW(windows, MAX_PATH);
    GetSystemDirectoryW(system, MAX_PATH);
    return RegsvrPath(Rtl::IsWow64(), windows, system);
}

// One toggle's regsvr32 runs. Toggles run one after another in the order they were made: runs of a
// quick on-off-on must not overlap, or an earlier registration could end after a later removal.
struct TRegsvrJob
{
    bool enable = false;
    std::vector<std::wstring> libraries;
    // The runner chosen when the toggle was made; a later SetElevatedRunner does not change jobs
    // already queued.
    IntegrationTesting::TElevatedRunner runner;
    // The value of latestToggle when the job was queued, compared again when a failure is
    // reported.
    int toggle = 0;
};

// Never freed: a worker may still wait for regsvr32 while the process ends.
struct TRegsvrQueue
{
    // Guards both jobs and workerRunning. They are read and changed together, so that no job is
    // left in the queue without a worker to take it.
    std::mutex mutex;
    std::deque<TRegsvrJob> jobs;
    bool workerRunning = false;
};
TRegsvrQueue &RegsvrQueue()
{
    // The local static is initialised once even when several threads get here first.
    static TRegsvrQueue *queue = new TRegsvrQueue;
    return *queue;
}
// The latest toggle; only its failure may turn "ReplaceZivuvuru" off again. Main thread only.
int latestToggle = 0;

// Runs regsvr32 elevated for each hook library and waits for it; a declined prompt or a failed run is
// told to the user on the main thread and, when registering, turns "ReplaceZivuvuru" off again.
class TRegsvrWorker : public Rtl::Thread
{
  public:
    TRegsvrWorker()
    {
        SetFreeOnTerminate(true);
    }

  protected:
    void Execute() override
    {
        TRegsvrQueue &queue = RegsvrQueue();
        for (;;)
        {
            TRegsvrJob job;
            {
                std::lock_guard<std::mutex> lock(queue.mutex);
                // Finding the queue empty and clearing workerRunning happen under one lock. A
                // toggle therefore either adds its job before this check, and this worker takes
                // it, or sees the flag cleared and starts a new worker.
                if (queue.jobs.empty())
                {
                    queue.workerRunning = false;
                    return;
                }
                job = std::move(queue.jobs.front());
                queue.jobs.pop_front();
            }
            try
            {
                // Runs outside the lock, so the main thread can queue further toggles while an
                // elevation prompt is open.
                RunAll(job);
            }
            catch (...)
            {
                // An exception ends only this job. The loop goes on, so the count below is still
                // lowered and later jobs still run.
                XLog::Error(kTag, L"regsvr32 worker fail");
            }
            --registrationsRunning;
        }
    }

  private:
    // The failures, one line each; empty when every run succeeded.
    static std::wstring RunRegsvr(const TRegsvrJob &job)
    {
        // The shell's elevation prompt needs COM on this thread.
        Rtl::ComApartment com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        std::wstring regsvr = SystemRegsvr();
        std::wstring failures;
        for (const std::wstring &library : job.libraries)
        {
            // /s keeps regsvr32's own message boxes away and /u unregisters. Disabling gives /s /u
            // "C:\Apps\Ostrevan32.dll", quoted in case the folder contains spaces.
            std::wstring parameters = (job.enable ? L"/s \"" : L"/s /u \"") + library + L"\"";
            IntegrationTesting::TElevatedResult result = job.runner(regsvr, parameters);
            if (result.error == 0 && result.exitCode == 0)
                continue;
            std::wstring reason;
            // The start error is tested before the exit code, because the exit code means
            // something only when the process ran.
            if (result.error == ERROR_CANCELLED)
                reason = L"the administrator prompt was declined";
            else if (result.error != 0)
                reason = L"regsvr32 could not be started (error " + std::to_wstring(result.error) + L")";
            else
                reason = L"regsvr32 ended with code " + std::to_wstring(result.exitCode);
            XLog::Error(kTag, L"regsvr32 fail", reason, result.error);
            failures += library + L": " + reason + L"\n";
            // The user said no: do not ask again for the next library.
            if (result.error == ERROR_CANCELLED)
                break;
        }
        return failures;
    }

    static void RunAll(const TRegsvrJob &job)
    {
        const std::wstring failures = RunRegsvr(job);
        if (failures.empty())
            return;
        // Copied into locals so that the closure holds its own values and no reference to the job.
        bool enable = job.enable;
        int toggle = job.toggle;
        // Carried over to the main thread because latestToggle may be read only there and the
        // message needs the user interface.
        Rtl::Synchronize([enable, toggle, failures] {
            std::wstring text;
            if (enable)
            {
                // A later toggle has made its own choice since.
                if (toggle == latestToggle)
                {
                    Rtl::UniqueRegKey key;
                    std::wstring programKey = XSettings::GetRegMainPath(ixZivuvuru);
                    if (RegCreateKeyExW(HKEY_CURRENT_USER, programKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                        key.Put(), nullptr) == ERROR_SUCCESS)
                    {
                        DWORD off = 0;
                        RegSetValueExW(key.Get(), kReplaceValue, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&off),
                                       sizeof(off));
                    }
                }
                text = L"The shell hook could not be registered, so \"Replace Windows Explorer\" is off again.\n\n" +
                       failures;
            }
            else
                text =
                    L"The shell hook could not be unregistered; folders may still open in this program.\n\n" + failures;
            Ui::AskUser(text, MB_OK | MB_ICONWARNING);
        });
    }
};

void RegisterHookLibraries(bool enable)
{
    // Counted before looking for libraries: even a toggle that queues nothing outdates the
    // failures of earlier ones.
    ++latestToggle;
    std::vector<std::wstring> libraries;
    for (const wchar_t *name : {L"Ostrevan32.dll", L"Ostrevan64.dll"})
    {
        std::wstring path = ProgramFolder() + name;
        // Each library is optional. A missing one is only noted in the log, and with neither
        // present no prompt appears at all.
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            libraries.push_back(path);
        else
            XLog::Info(L"UpdateZivuvuruIntegration: no hook library", path);
    }
    if (libraries.empty())
        return;
    TRegsvrQueue &queue = RegsvrQueue();
    // Held until the function returns, so a worker started below cannot look at the queue before
    // workerRunning is set or the job is taken back.
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.jobs.push_back({enable, std::move(libraries), elevatedRunner ? elevatedRunner : RunElevated, latestToggle});
    ++registrationsRunning;
    // The running worker checks the queue again after each job and will find this one.
    if (queue.workerRunning)
        return;
    try
    {
        auto worker = std::make_unique<TRegsvrWorker>();
        // A null handle means the thread was not created; the unique_ptr then frees the object,
        // and the job is taken back below.
        if (worker->Handle())
        {
            // From here the thread owns the object and frees it when its run ends; it takes the job
            // once this lock is released.
            worker->Start();
            worker.release();
            queue.workerRunning = true;
            return;
        }
    }
    catch (...)
    {
        // Logged below as the failed start it is.
    }
    // The lock is still held, so the last job is the one just added. Removing it and lowering the
    // count keeps RegistrationsRunning from waiting on work that nobody will do.
    queue.jobs.pop_back();
    --registrationsRunning;
    XLog::Error(kTag, L"regsvr32 worker start fail");
}

void UpdateZip(bool enable, HKEY root, const std::wstring &classes, const std::wstring &programKey)
{
    const std::wstring zip = classes + L".zip";
    std::wstring current;
    if (enable)
    {
        bool hasDefault = ReadText(root, zip, nullptr, current);
        // Takes .zip over only when nothing or Windows' own CompressedFolder handles it; another
        // program's choice stays. When enabled a second time, current is already our ProgID, so
        // this block is skipped and the remembered value is not overwritten with our own name.
        if (!hasDefault || current.empty() || current == L"CompressedFolder")
        {
            // Remembered first, so that a failed write cannot lose the association we replace; no
            // remembered value means there was no default to give back.
            bool remembered = true;
            if (hasDefault)
                remembered = WriteText(HKEY_CURRENT_USER, programKey, kPreviousZipValue, current);
            else
                DeleteValueIfPresent(HKEY_CURRENT_USER, programKey, kPreviousZipValue);
            if (remembered)
                WriteText(root, zip, nullptr, kProgId);
        }
        // Written even when the default was left alone, so that the program still appears among
        // the choices for opening a .zip file.
        WriteText(root, zip + L"\\OpenWithProgids", kProgId, L"");
        return;
    }
    // Gives the default back only while it is still ours. With CompressedFolder remembered, .zip
    // returns to CompressedFolder; with nothing remembered, the default value is removed.
    if (ReadText(root, zip, nullptr, current) && current == kProgId)
    {
        std::wstring previous;
        if (ReadText(HKEY_CURRENT_USER, programKey, kPreviousZipValue, previous))
            WriteText(root, zip, nullptr, previous);
        else
            DeleteValueIfPresent(root, zip, nullptr);
    }
    // Dropped whether or not it was used, so a later enabling starts from the association found
    // then.
    DeleteValueIfPresent(HKEY_CURRENT_USER, programKey, kPreviousZipValue);
    DeleteValueIfPresent(root, zip + L"\\OpenWithProgids", kProgId);
}

} // namespace

std::wstring RegsvrPath(bool underWow64, const std::wstring &windowsFolder, const std::wstring &systemFolder)
{
    // A 32-bit process on 64-bit Windows that names System32 is redirected to SysWOW64. The
    // Sysnative alias avoids this and reaches the 64-bit tool: C:\Windows gives
    // C:\Windows\Sysnative\regsvr32.exe. The alias exists only for 32-bit processes, hence the
    // other branch.
    if (underWow64)
        return windowsFolder + L"\\Sysnative\\regsvr32.exe";
    return systemFolder + L"\\regsvr32.exe";
}

void UpdateZivuvuruIntegration(bool enable, bool removeApplication)
{
    try
    {
        const std::wstring programKey = XSettings::GetRegMainPath(ixZivuvuru);

        if (removeApplication)
        {
            // The Applications entry depends on removeApplication alone, so disabling without it
            // keeps the entry and its icon.
            if (KeyExists(HKEY_CURRENT_USER, kApplicationKey))
                DeleteTree(HKEY_CURRENT_USER, kApplicationKey, kTag);
        }
        else
            WriteText(HKEY_CURRENT_USER, std::wstring(kApplicationKey) + L"\\DefaultIcon", nullptr, kZipIcon,
                      REG_EXPAND_SZ);

        const HKEY root = ClassRoot();
        const std::wstring classes = ClassPrefix();
        // Disabling gives back only verbs that are still ours; another program's stays.
        for (const wchar_t *shell : {L"Directory\\shell", L"Drive\\shell"})
            if (enable || IsOpenVerbOurs(root, classes + shell, L"open"))
                Update(enable, root, classes + shell, L"open", L"none");

        if (enable)
        {
            WriteText(root, programKey + L"\\Capabilities", L"ApplicationDescription", kApplicationDescription);
            WriteText(root, programKey + L"\\Capabilities", L"ApplicationName", kApplicationName);
            WriteText(root, programKey + L"\\Capabilities\\FileAssociations", L".zip", kProgId);
            // Windows finds the Capabilities key through this value, which holds its path below
            // the root; the three values above describe the program there.
            WriteText(root, kRegisteredApplications, kApplicationName, programKey + L"\\Capabilities");
            WriteText(root, kFileExtsProgIds, kProgId, L"");
            UpdateZip(true, root, classes, programKey);
            Update(true, root, classes + kProgId + L"\\shell", L"open", L"none");
            WriteText(root, classes + kProgId + L"\\DefaultIcon", nullptr, kZipIcon, REG_EXPAND_SZ);
        }
        else
        {
            // The .zip default is given back before the ProgID key is deleted, so the extension
            // does not point at a class that is already gone.
            UpdateZip(false, root, classes, programKey);
            if (KeyExists(root, classes + kProgId))
                DeleteTree(root, classes + kProgId, kTag);
            DeleteValueIfPresent(root, kRegisteredApplications, kApplicationName);
            DeleteValueIfPresent(root, kFileExtsProgIds, kProgId);
        }

        Rtl::UniqueRegKey run;
        LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_WRITE, nullptr, run.Put(), nullptr);
        if (rc != ERROR_SUCCESS)
            XLog::Error(kTag, L"OpenKey fail", kRunKey, rc);
        else
        {
            if (enable)
            {
                // Starts the program at each logon of this user; /startup tells such a start from
                // an ordinary one on the command line.
                rc = SetText(run.Get(), kApplicationName, L"\"" + ProgramPath() + L"\" /startup");
                if (rc != ERROR_SUCCESS)
                    XLog::Error(kTag, L"WriteString current fail", kRunKey, rc);
            }
            else
            {
                rc = RegDeleteValueW(run.Get(), kApplicationName);
                if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
                    XLog::Error(kTag, L"DeleteValue current fail", kRunKey, rc);
            }
            run.Reset();
        }

        Rtl::UniqueRegKey program;
        rc = RegCreateKeyExW(HKEY_CURRENT_USER, programKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, program.Put(),
                             nullptr);
        if (rc != ERROR_SUCCESS)
            XLog::Error(kTag, L"OpenKey fail", programKey, rc);
        else
        {
            // Written before the hook runs are queued, so that the 0 written after a failed
            // registration comes later and is not overwritten by this 1.
            DWORD value = enable ? 1 : 0;
            RegSetValueExW(program.Get(), kReplaceValue, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value),
                           sizeof(value));
            program.Reset();
        }

        // Only queues the work and returns. The elevation prompt and a possible failure message
        // come later, after this function may long have ended.
        RegisterHookLibraries(enable);

        if (enable)
            RegisterAutoplayHandler();
        else
            RemoveUserChosenHandlers();

        // Makes the shell drop its cached associations once the registry entries are in place; the
        // flush flag waits until the notice has been delivered. Hook runs may still be pending at
        // this point.
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_DWORD | SHCNF_FLUSH, nullptr, nullptr);
    }
    catch (const std::exception &e)
    {
        // Steps finished before the exception stay in the registry; nothing is rolled back.
        XLog::Error(kTag, L"Exception", Rtl::FromUtf8(e.what()));
    }
}

bool IsZivuvuruReplaced()
{
    const HKEY root = ClassRoot();
    const std::wstring classes = ClassPrefix();
    // One sign is enough: the folder verb, the drive verb or the registered hook. ReplaceZivuvuru
    // is not consulted, so the answer reflects what the shell would really do.
    if (IsOpenVerbOurs(root, classes + L"Directory\\shell", L"open") ||
        IsOpenVerbOurs(root, classes + L"Drive\\shell", L"open"))
        return true;
    // The shipping program is 32-bit: its hook registration lives in the 32-bit view.
    Rtl::UniqueRegKey hooks;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kHooksKey, 0, KEY_READ | KEY_WOW64_32KEY, hooks.Put()) != ERROR_SUCCESS)
        return false;
    // Only the presence of the value counts, so no type, data or size is asked for.
    return RegQueryValueExW(hooks.Get(), kHookClsid, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

namespace IntegrationTesting
{

void SetProgramPath(const std::wstring &path)
{
    // An empty path returns to the real program path. It affects the written commands, the
    // ownership check and the folder searched for hook libraries.
    programPathOverride = path;
}

void SetElevatedRunner(TElevatedRunner runner)
{
    // An empty runner brings RunElevated back, for toggles made from then on.
    elevatedRunner = std::move(runner);
}

int RegistrationsRunning()
{
    // Zero means that no queued or running job is left, though the worker thread itself may still
    // be about to end.
    return registrationsRunning;
}

} // namespace IntegrationTesting
