// What an AutoPlay opening costs against a bare local COM server, side by side in one run.
// (1) The built program is registered ("/regserver") and started as the first instance (its data in
// a folder of this run). Each round asks COM for the AutoPlay class as a local server, which starts
// the program with "-Embedding", and drops a folder's shell data object on it; Drop starts the
// program again with the folder, which hands it to the first instance. Timed from the activation
// request until the first instance's shown workspace has the folder open (its open folders, as a
// folder menu reads them, polled every 5 ms). (2) This exe registers itself as the local server of a
// class of its own; each round activates it (COM starts this exe with "-Embedding") and makes one
// Drop call on it, which does nothing. Timed from the activation request until the call returned.
// Every round starts fresh servers: the AutoPlay server is asked to end (WM_QUIT to its threads; it
// would otherwise wait a minute for more work) and the bare server ends with its object, and both
// are gone before the next round. For where the time goes, each round also starts the program with
// a folder while the first instance runs (what Drop does) and times it until that folder is open.
// The rounds interleave and the medians count. What was registered is removed at the end, also when
// a step failed.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdio>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "Autoplay/Main.h"
#include "Common/PeerMessages.h"
#include "Common/WorkspaceMessages.h"
#include "Platform/Runtime/ComObject.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/ProgramPath.h"
#include "bench/BenchSupport.h"

namespace
{

using BenchSupport::Clock;
using BenchSupport::Median;
using BenchSupport::Ms;
using BenchSupport::Ratio;
using BenchSupport::RemoveFolder;
using BenchSupport::RunFolder;

constexpr int WarmUp = 1;
constexpr int Rounds = 5;
constexpr CLSID CLSID_BareServer = {0x5D3C2B9E, 0x7A41, 0x4E8F, {0x9B, 0x16, 0x2C, 0x0D, 0x8E, 0x4F, 0x7A, 0x35}};
constexpr wchar_t BareClassKey[] = L"Software\\Classes\\CLSID\\{5D3C2B9E-7A41-4E8F-9B16-2C0D8E4F7A35}";
constexpr wchar_t SuiteKey[] = L"Software\\VantrelTools\\Ombrelay";
constexpr wchar_t ProgramName[] = L"QuorvelleZivuvuru.exe";

void Step(const std::string &what)
{
    std::fprintf(stderr, "[EmbeddingBench] %s\n", what.c_str());
    std::fflush(stderr);
}

// --- the bare server: this exe started by COM with "-Embedding"

class BareDropTarget : public Rtl::ComObject<IDropTarget>
{
  public:
    ~BareDropTarget() override
    {
        // Its only object is gone: the server ends, so the next activation starts a process again.
        PostQuitMessage(0);
    }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *, DWORD, POINTL, DWORD *) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD *) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject *, DWORD, POINTL, DWORD *) override
    {
        return S_OK;
    }
};

class BareFactory : public IClassFactory
{
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = iid == IID_IUnknown || iid == IID_IClassFactory ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return 2;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        return 1;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto *object = new BareDropTarget;
        const HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override
    {
        return S_OK;
    }
};

void CALLBACK QuitOnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    PostQuitMessage(0);
}

int RunBareServer()
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    static BareFactory factory;
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(CLSID_BareServer, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie)))
    {
        CoUninitialize();
        return 2;
    }
    // A server nobody calls ends too.
    SetTimer(nullptr, 0, 60000, &QuitOnTimer);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    CoRevokeClassObject(cookie);
    CoUninitialize();
    return 0;
}

// --- processes

std::set<DWORD> ProcessesNamed(const std::wstring &exeName)
{
    std::set<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (lstrcmpiW(entry.szExeFile, exeName.c_str()) == 0)
            ids.insert(entry.th32ProcessID);
    CloseHandle(snapshot);
    return ids;
}

std::wstring FileNameOf(const std::wstring &path)
{
    return path.substr(path.find_last_of(L'\\') + 1);
}

// Waits until none but the kept processes of that name run; false on time-out.
bool WaitUntilOnly(const std::wstring &exeName, const std::set<DWORD> &kept, DWORD timeoutMs)
{
    const ULONGLONG giveUp = GetTickCount64() + timeoutMs;
    for (;;)
    {
        bool others = false;
        for (DWORD id : ProcessesNamed(exeName))
            others |= !kept.count(id);
        if (!others)
            return true;
        if (GetTickCount64() > giveUp)
            return false;
        Sleep(20);
    }
}

// Ends a server this run's activation started: its message loop is asked to quit, which revokes its
// class object; one that does not end within 10 s is terminated.
void EndServer(DWORD processId)
{
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId);
    if (!process)
        return;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == processId)
            PostThreadMessageW(entry.th32ThreadID, WM_QUIT, 0, 0);
    CloseHandle(snapshot);
    if (WaitForSingleObject(process, 10000) != WAIT_OBJECT_0)
    {
        Step("a server did not end when asked; terminated");
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
    }
    CloseHandle(process);
}

// Starts a program and, when wait is set, waits for its exit code (STILL_ACTIVE on time-out).
DWORD Run(const std::wstring &exe, const std::wstring &args, bool wait, HANDLE *process = nullptr)
{
    std::wstring cmd = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return static_cast<DWORD>(-1);
    CloseHandle(pi.hThread);
    DWORD code = STILL_ACTIVE;
    if (wait && WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    if (process)
        *process = pi.hProcess;
    else
        CloseHandle(pi.hProcess);
    return wait ? code : 0;
}

// --- the first instance and what it has open

struct WorkspaceSearch
{
    DWORD ProcessId;
    std::vector<HWND> Found;
};

BOOL CALLBACK CollectShownWorkspace(HWND h, LPARAM l)
{
    auto *s = reinterpret_cast<WorkspaceSearch *>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t name[64];
    if (pid == s->ProcessId && IsWindowVisible(h) && GetClassNameW(h, name, 64) &&
        std::wstring(name) == L"TfrmWorkspace")
        s->Found.push_back(h);
    return TRUE;
}

std::vector<HWND> ShownWorkspaceWindows(DWORD processId)
{
    WorkspaceSearch search{processId, {}};
    EnumWindows(CollectShownWorkspace, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

std::wstring Lowered(std::wstring text)
{
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    while (text.size() > 3 && text.back() == L'\\')
        text.pop_back();
    return text;
}

// Whether a shown workspace window of the process has the folder open, as a folder menu asks it.
bool HasFolderOpen(DWORD processId, const std::wstring &folder)
{
    const std::wstring wanted = Lowered(folder);
    for (HWND workspace : ShownWorkspaceWindows(processId))
    {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(workspace, WM_WORKSPACE_COLLECT_PATHS, WorkspaceGuardFirst, 0, SMTO_NORMAL, 5000,
                                 &answer))
            continue;
        HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, OpenFoldersMappingName);
        if (!mapping)
            continue;
        const void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(TOpenFoldersBlock));
        bool found = false;
        if (view)
        {
            for (const TOpenFolder &f : ReadOpenFolders(
                     std::span<const std::byte>(static_cast<const std::byte *>(view), sizeof(TOpenFoldersBlock))))
                found |= Lowered(f.Path) == wanted;
            UnmapViewOfFile(view);
        }
        CloseHandle(mapping);
        if (found)
            return true;
    }
    return false;
}

// Handles what reaches this thread (calls of the servers back into the dropped data object) for a
// few milliseconds.
void PumpBriefly(DWORD ms)
{
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The shell folder's own data object of one item of a folder, as the shell makes it for a drag.
Rtl::ComPtr<IDataObject> ShellDataObject(const std::wstring &parent, const std::wstring &name)
{
    Rtl::ComPtr<IDataObject> result;
    PIDLIST_ABSOLUTE parentPidl = nullptr;
    if (FAILED(SHParseDisplayName(parent.c_str(), nullptr, &parentPidl, 0, nullptr)))
        return result;
    IShellFolder *folder = nullptr;
    if (SUCCEEDED(SHBindToObject(nullptr, parentPidl, nullptr, IID_IShellFolder, reinterpret_cast<void **>(&folder))))
    {
        PIDLIST_RELATIVE child = nullptr;
        std::wstring n = name;
        if (SUCCEEDED(folder->ParseDisplayName(nullptr, nullptr, n.data(), nullptr, &child, nullptr)))
        {
            PCUITEMID_CHILD children[] = {reinterpret_cast<PCUITEMID_CHILD>(child)};
            folder->GetUIObjectOf(nullptr, 1, children, IID_IDataObject, nullptr, result.PutVoid());
            CoTaskMemFree(child);
        }
        folder->Release();
    }
    CoTaskMemFree(parentPidl);
    return result;
}

// --- the run's registrations and processes, undone whatever happens

std::wstring QuotedPath(const std::wstring &path)
{
    return L"\"" + path + L"\"";
}

bool WriteString(HKEY root, const std::wstring &key, const wchar_t *name, const std::wstring &value)
{
    HKEY k = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    const LSTATUS rc = RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
}

class RunState
{
  public:
    RunState(std::wstring program, std::wstring dataFolder) : program_(std::move(program))
    {
        // The program keeps its data (logs, settings) in the folder the suite key names.
        wchar_t old[1024];
        DWORD size = sizeof(old);
        hadSaveDir_ =
            RegGetValueW(HKEY_CURRENT_USER, SuiteKey, L"SaveDir", RRF_RT_REG_SZ, nullptr, old, &size) == ERROR_SUCCESS;
        if (hadSaveDir_)
            oldSaveDir_ = old;
        WriteString(HKEY_CURRENT_USER, SuiteKey, L"SaveDir", dataFolder);
        before_ = ProcessesNamed(ProgramName);
        for (DWORD id : ProcessesNamed(self_))
            before_.insert(id);
    }
    ~RunState()
    {
        // A server a failed round left behind: a process that came up during the run.
        for (const std::wstring &name : {std::wstring(ProgramName), self_})
            for (DWORD id : ProcessesNamed(name))
                if (id != firstId_ && id != GetCurrentProcessId() && !before_.count(id))
                    EndServer(id);
        if (first_)
        {
            // Ended the way the tab sets' Exit command does.
            if (HWND window = ReadHandleMapping(ZivuvuruMappingName))
                PostMessageW(window, WM_DESTROY, 0, 0);
            if (WaitForSingleObject(first_, 15000) != WAIT_OBJECT_0)
            {
                TerminateProcess(first_, 1);
                WaitForSingleObject(first_, 5000);
            }
            CloseHandle(first_);
        }
        if (programRegistered_ && Run(program_, L"/unregserver", true) != 0)
            Step("/unregserver failed");
        if (bareRegistered_)
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, BareClassKey);
        if (hadSaveDir_)
            WriteString(HKEY_CURRENT_USER, SuiteKey, L"SaveDir", oldSaveDir_);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, SuiteKey, L"SaveDir");
    }
    RunState(const RunState &) = delete;
    RunState &operator=(const RunState &) = delete;

    bool RegisterProgram()
    {
        programRegistered_ = true;
        return Run(program_, L"/regserver", true) == 0;
    }
    bool RegisterBare()
    {
        bareRegistered_ = true;
        return WriteString(HKEY_LOCAL_MACHINE, std::wstring(BareClassKey) + L"\\LocalServer32", nullptr,
                           QuotedPath(Rtl::ProgramFilePath()));
    }
    // Starts the first instance and waits until it shows a workspace window.
    bool StartFirst()
    {
        if (ReadHandleMapping(ZivuvuruMappingName))
            return false;
        Run(program_, L"", false, &first_);
        if (!first_)
            return false;
        firstId_ = GetProcessId(first_);
        const ULONGLONG giveUp = GetTickCount64() + 30000;
        while (GetTickCount64() < giveUp)
        {
            if (ReadHandleMapping(ZivuvuruMappingName) && !ShownWorkspaceWindows(firstId_).empty())
                return true;
            Sleep(50);
        }
        return false;
    }
    DWORD FirstId() const
    {
        return firstId_;
    }

  private:
    std::wstring program_;
    std::wstring self_ = FileNameOf(Rtl::ProgramFilePath());
    std::set<DWORD> before_;
    bool hadSaveDir_ = false;
    std::wstring oldSaveDir_;
    bool programRegistered_ = false;
    bool bareRegistered_ = false;
    HANDLE first_ = nullptr;
    DWORD firstId_ = 0;
};

// --- the rounds

struct OurRound
{
    bool ok = false;
    double activated = 0, dropped = 0, opened = 0;
};

struct BareRound
{
    bool ok = false;
    double activated = 0, called = 0;
};

// The one process of that name the activation started, besides those running before it.
DWORD StartedBy(const std::wstring &exeName, const std::set<DWORD> &before)
{
    for (DWORD id : ProcessesNamed(exeName))
        if (!before.count(id))
            return id;
    return 0;
}

OurRound RunOurs(RunState &state, const std::wstring &parent, const std::wstring &name)
{
    OurRound round;
    Rtl::ComPtr<IDataObject> data = ShellDataObject(parent, name);
    if (!data)
    {
        Step("no data object for the folder");
        return round;
    }
    const std::set<DWORD> before = ProcessesNamed(ProgramName);
    const Clock::time_point start = Clock::now();
    Rtl::ComPtr<IDropTarget> target;
    const HRESULT hr = CoCreateInstance(CLSID_QuorvelleZivuvuruAutoplay, nullptr, CLSCTX_LOCAL_SERVER, IID_IDropTarget,
                                        target.PutVoid());
    const Clock::time_point activated = Clock::now();
    const DWORD server = StartedBy(ProgramName, before);
    if (FAILED(hr) || !target)
    {
        Step("the AutoPlay class could not be activated: 0x" + std::to_string(static_cast<unsigned long>(hr)));
        return round;
    }
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    target->Drop(data.Get(), 0, POINTL{}, &effect);
    const Clock::time_point dropped = Clock::now();
    target = nullptr;
    const std::wstring folder = parent + L"\\" + name;
    const ULONGLONG giveUp = GetTickCount64() + 30000;
    bool opened = false;
    while (!(opened = HasFolderOpen(state.FirstId(), folder)) && GetTickCount64() < giveUp)
        PumpBriefly(5);
    const Clock::time_point visible = Clock::now();
    if (server)
        EndServer(server);
    // The program Drop started hands the folder over and ends by itself.
    WaitUntilOnly(ProgramName, {state.FirstId()}, 30000);
    if (!opened)
    {
        Step("the dropped folder did not open in the first instance");
        return round;
    }
    round.ok = true;
    round.activated = Ms(start, activated);
    round.dropped = Ms(start, dropped);
    round.opened = Ms(start, visible);
    return round;
}

// For where the time goes: the program started with the folder while the first instance runs, as
// Drop starts it, timed until the folder is open there. -1 when it did not open.
double RunDirect(RunState &state, const std::wstring &program, const std::wstring &folder)
{
    const Clock::time_point start = Clock::now();
    Run(program, QuotedPath(folder), false);
    const ULONGLONG giveUp = GetTickCount64() + 30000;
    bool opened = false;
    while (!(opened = HasFolderOpen(state.FirstId(), folder)) && GetTickCount64() < giveUp)
        PumpBriefly(5);
    const Clock::time_point visible = Clock::now();
    WaitUntilOnly(ProgramName, {state.FirstId()}, 30000);
    return opened ? Ms(start, visible) : -1;
}

BareRound RunBare(const std::wstring &parent, const std::wstring &name)
{
    BareRound round;
    Rtl::ComPtr<IDataObject> data = ShellDataObject(parent, name);
    const std::wstring self = FileNameOf(Rtl::ProgramFilePath());
    const Clock::time_point start = Clock::now();
    Rtl::ComPtr<IDropTarget> target;
    const HRESULT hr =
        CoCreateInstance(CLSID_BareServer, nullptr, CLSCTX_LOCAL_SERVER, IID_IDropTarget, target.PutVoid());
    const Clock::time_point activated = Clock::now();
    if (FAILED(hr) || !target)
    {
        Step("the bare server could not be activated: 0x" + std::to_string(static_cast<unsigned long>(hr)));
        return round;
    }
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    const HRESULT called = target->Drop(data.Get(), 0, POINTL{}, &effect);
    const Clock::time_point returned = Clock::now();
    target = nullptr;
    if (!WaitUntilOnly(self, {GetCurrentProcessId()}, 30000))
        for (DWORD id : ProcessesNamed(self))
            if (id != GetCurrentProcessId())
                EndServer(id);
    round.ok = SUCCEEDED(called);
    round.activated = Ms(start, activated);
    round.called = Ms(start, returned);
    return round;
}

int RunBench()
{
    if (FAILED(OleInitialize(nullptr)))
        return 1;
    std::wstring program = Rtl::ProgramFilePath();
    program.resize(program.find_last_of(L'\\')); // ...\bench
    program.resize(program.find_last_of(L'\\') + 1);
    program += ProgramName;
    if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES)
    {
        std::printf("no program at %ls\n", program.c_str());
        return 1;
    }

    const std::wstring folder = RunFolder(L"qz-embedding-bench");
    const std::wstring dataFolder = folder + L"data\\";
    const std::wstring media = folder + L"media";
    CreateDirectoryW(dataFolder.c_str(), nullptr);
    BenchSupport::PrepareProgramData(dataFolder);
    CreateDirectoryW(media.c_str(), nullptr);
    std::vector<std::wstring> names;
    for (int r = 0; r < WarmUp + Rounds; ++r)
    {
        names.push_back(L"Card " + std::to_wstring(r));
        CreateDirectoryW((media + L"\\" + names.back()).c_str(), nullptr);
        CreateDirectoryW((media + L"\\Direct " + std::to_wstring(r)).c_str(), nullptr);
    }

    int rc = 0;
    std::vector<double> ours, oursActivated, oursDropped, bare, bareActivated, direct;
    {
        RunState state(program, dataFolder);
        Step("registering");
        if (!state.RegisterProgram() || !state.RegisterBare())
        {
            std::printf("registration failed\n");
            rc = 1;
        }
        else if (Step("starting the first instance"), !state.StartFirst())
        {
            std::printf("the first instance did not start (or another one runs)\n");
            rc = 1;
        }
        for (int r = 0; rc == 0 && r < WarmUp + Rounds; ++r)
        {
            Step("round " + std::to_string(r));
            OurRound o;
            BareRound b;
            // The order alternates, so neither side always runs right after the other's process start.
            if (r % 2 == 0)
            {
                o = RunOurs(state, media, names[r]);
                b = RunBare(media, names[r]);
            }
            else
            {
                b = RunBare(media, names[r]);
                o = RunOurs(state, media, names[r]);
            }
            if (!o.ok || !b.ok)
            {
                std::printf("round %d failed (%s)\n", r, o.ok ? "bare server" : "AutoPlay opening");
                rc = 1;
                break;
            }
            const double d = RunDirect(state, program, media + L"\\Direct " + std::to_wstring(r));
            if (d < 0)
            {
                std::printf("round %d failed (the program started with a folder)\n", r);
                rc = 1;
                break;
            }
            if (r < WarmUp)
                continue;
            direct.push_back(d);
            ours.push_back(o.opened);
            oursActivated.push_back(o.activated);
            oursDropped.push_back(o.dropped);

            bare.push_back(b.called);
            bareActivated.push_back(b.activated);
        }
        Step("cleaning up");
    }

    if (!ours.empty())
    {
        std::printf("-Embedding activation -> Drop -> open, %zu rounds after %d warm-up (medians)\n", ours.size(),
                    WarmUp);
        std::printf("   bare local server: activation -> one call returned        : %8.1f ms (activated at %.1f ms)\n",
                    Median(bare), Median(bareActivated));
        std::printf("   AutoPlay: activation -> folder open in the first instance : %8.1f ms\n", Median(ours));
        std::printf("      activated at %.1f ms, Drop returned at %.1f ms\n", Median(oursActivated),
                    Median(oursDropped));
        std::printf("   for context: the program started with a folder -> open in the first instance: %.1f ms\n",
                    Median(direct));
        std::printf("   ratio AutoPlay open / bare activation and call            : %8.2f (goal <= 1.5)\n",
                    Ratio(Median(ours), Median(bare)));
    }
    RemoveFolder(folder);
    OleUninitialize();
    return rc;
}

} // namespace

int main()
{
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    bool server = false;
    for (int i = 1; argv && i < argc; ++i)
        server |= lstrcmpiW(argv[i], L"-Embedding") == 0 || lstrcmpiW(argv[i], L"/Embedding") == 0;
    LocalFree(argv);
    return server ? RunBareServer() : RunBench();
}
