#pragma once
// What the benches that start the program as a process of its own share: its data folder, starting
// and ending it (and the bare host beside it), the lists its shown windows hold, and a peer that
// notes how long the program's main thread leaves a sent message waiting. Everything is seen from
// outside, the same way for both programs.
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Common/PeerMessages.h"
#include "Common/Settings.h"
#include "Platform/Runtime/ProgramPath.h"
#include "bench/BenchSupport.h"

namespace ProgramProcess
{

using BenchSupport::Clock;
using BenchSupport::Ms;

// The bare host's open request (see bench/bare/BareBrowserHost.cpp).
constexpr UINT BareOpenRequest = WM_APP + 1;

// The folder of the bench programs, with a trailing backslash.
inline std::wstring BenchFolder()
{
    std::wstring folder = Rtl::ProgramFilePath();
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder;
}

inline std::wstring ProgramFile()
{
    std::wstring folder = BenchFolder();
    folder.resize(folder.size() - 1);
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder + L"QuorvelleZivuvuru.exe";
}

inline std::wstring BareFile()
{
    return BenchFolder() + L"BareBrowserHost.exe";
}

// The folder QZ_BENCH_BEFORE names (another build's programs, measured beside this build's), as a
// Windows path with a trailing backslash; empty without it.
inline std::wstring BeforeFolder()
{
    wchar_t value[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"QZ_BENCH_BEFORE", value, MAX_PATH) || !value[0])
        return {};
    std::wstring folder = value;
    if (folder[0] == L'/')
        folder = L"Z:" + folder;
    for (wchar_t &c : folder)
        if (c == L'/')
            c = L'\\';
    if (folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

// Writes a configuration file as the programs write theirs: UTF-8 with its closing section.
inline void WriteConfigurationFile(const std::wstring &fileName, const std::string &text)
{
    HANDLE file = CreateFileW(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string bytes = "\xEF\xBB\xBF" + text + "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n";
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Points the program's data ("SaveDir" under the suite key) at dataFolder for the scope's life, with
// the settings prepared there; the value the user had comes back at the end.
class DataFolderScope
{
  public:
    explicit DataFolderScope(const std::wstring &dataFolder)
    {
        BenchSupport::PrepareProgramData(dataFolder);
        key_ = XSettings::GetRegSuitePath();
        wchar_t old[1024];
        DWORD size = sizeof(old);
        had_ = RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), L"SaveDir", RRF_RT_REG_SZ, nullptr, old, &size) ==
               ERROR_SUCCESS;
        if (had_)
            old_ = old;
        Write(dataFolder);
    }
    ~DataFolderScope()
    {
        if (had_)
            Write(old_);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, key_.c_str(), L"SaveDir");
    }
    DataFolderScope(const DataFolderScope &) = delete;
    DataFolderScope &operator=(const DataFolderScope &) = delete;

  private:
    void Write(const std::wstring &value)
    {
        HKEY k = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) !=
            ERROR_SUCCESS)
            return;
        RegSetValueExW(k, L"SaveDir", 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(k);
    }
    std::wstring key_, old_;
    bool had_ = false;
};

// Has StackSampler.exe (bench/sampler) sample a thread of the process for ms into the prefix's
// temporary folder, as "qz-samples-<name>.txt" (the first thread of the process without threadId;
// resume: the thread was made suspended and is resumed once sampling begins). Under Wine each sample
// costs the thread some milliseconds: the times measured meanwhile are not the program's.
inline bool SampleThread(DWORD processId, DWORD threadId, bool resume, DWORD ms, const std::wstring &name)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring out = std::wstring(temp) + L"qz-samples-" + name + L".txt";
    std::wstring cmd = L"\"" + BenchFolder() + L"StackSampler.exe\" " + std::to_wstring(processId) + L" " +
                       std::to_wstring(ms) + L" \"" + out + L"\" " + std::to_wstring(threadId) +
                       (resume ? L" resume" : L"");
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::printf("(sampling into %ls)\n", out.c_str());
    return true;
}

// A started program; ended (asked first, then terminated) when the object goes. With
// QZ_BENCH_SAMPLE_START=<ms> in the environment, the main thread of each start of ours is sampled
// for that long from its first instruction (see SampleThread).
class Started
{
  public:
    Started(const std::wstring &exe, const std::wstring &args, bool ours) : ours_(ours)
    {
        std::wstring cmd = L"\"" + exe + L"\" " + args;
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        const char *sample = ours ? getenv("QZ_BENCH_SAMPLE_START") : nullptr;
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, sample ? CREATE_SUSPENDED : 0, nullptr,
                            nullptr, &si, &pi))
            return;
        if (sample)
        {
            static int starts = 0;
            if (!SampleThread(pi.dwProcessId, pi.dwThreadId, true, static_cast<DWORD>(atoi(sample)),
                              L"start" + std::to_wstring(starts++)))
                ResumeThread(pi.hThread);
        }
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
        id_ = pi.dwProcessId;
    }
    ~Started()
    {
        if (!process_)
            return;
        // Ours ends the way the tab sets' Exit command ends it; the bare host on WM_CLOSE.
        if (HWND window = Target())
            PostMessageW(window, ours_ ? WM_DESTROY : WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_, 15000) != WAIT_OBJECT_0)
        {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 5000);
        }
        CloseHandle(process_);
        // The next instance must not find this one's handle mapping and hand its request over.
        for (int i = 0; i < 100 && ours_ && ReadHandleMapping(ZivuvuruMappingName); ++i)
            Sleep(50);
    }
    Started(const Started &) = delete;
    Started &operator=(const Started &) = delete;

    bool Running() const
    {
        return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
    }
    DWORD Id() const
    {
        return id_;
    }
    // The window requests go to: ours publishes its message window; the bare host's first window.
    HWND Target() const
    {
        if (ours_)
        {
            HWND window = ReadHandleMapping(ZivuvuruMappingName);
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            return pid == id_ ? window : nullptr;
        }
        Search search{id_, nullptr};
        EnumWindows(&FindBareHost, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

  private:
    struct Search
    {
        DWORD id;
        HWND found;
    };
    static BOOL CALLBACK FindBareHost(HWND h, LPARAM l)
    {
        auto *s = reinterpret_cast<Search *>(l);
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        wchar_t cls[64];
        if (pid == s->id && GetClassNameW(h, cls, 64) && lstrcmpW(cls, L"QzBareBrowserHost") == 0)
            s->found = h; // the enumeration runs from the top: the last one found was made first
        return TRUE;
    }

    bool ours_;
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

// A folder of items files of the kinds a system folder has, so the per-type lookups are all asked for.
// folder ends in a backslash.
inline void MakeFilledFolder(const std::wstring &folder, int items)
{
    static const wchar_t *const kinds[] = {L".dll", L".exe", L".nls", L".txt", L".ini", L".sys", L".log", L".bmp"};
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int i = 0; i < items; ++i)
    {
        wchar_t name[32];
        wsprintfW(name, L"item%04d%s", i, kinds[i % 8]);
        HANDLE h = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE)
        {
            DWORD written = 0;
            WriteFile(h, name, 16, &written, nullptr);
            CloseHandle(h);
        }
    }
}

// Folders "folder0", "folder1", ... of count below run (which ends in a backslash), each made as above;
// without a trailing backslash.
inline std::vector<std::wstring> MakeFilledFolders(const std::wstring &run, int count, int items)
{
    std::vector<std::wstring> folders;
    for (int i = 0; i < count; ++i)
    {
        folders.push_back(run + L"folder" + std::to_wstring(i));
        MakeFilledFolder(folders.back() + L"\\", items);
    }
    return folders;
}

// The bare host lists in the view ours opens folders in, the list view of a first start, unless
// QZ_BARE_VIEW asks otherwise: in details view it asks no label of the items it does not show, and the two
// would not do the same work.
inline void BareListsAsOursDoes()
{
    if (!GetEnvironmentVariableW(L"QZ_BARE_VIEW", nullptr, 0))
        SetEnvironmentVariableW(L"QZ_BARE_VIEW", L"list");
}

// Sends one open request for folder to the program, as a second instance of it (ours, code 11 with
// "monitor|folder") or a peer of the bare host sends it.
inline bool SendOpen(const Started &program, bool ours, const std::wstring &folder)
{
    const HWND target = program.Target();
    const ATOM atom = GlobalAddAtomW(ours ? (L"0|" + folder).c_str() : folder.c_str());
    DWORD_PTR answer = 0;
    return target && atom &&
           SendMessageTimeoutW(target, ours ? RegisterZivuvuruMessage() : BareOpenRequest,
                               ours ? static_cast<WPARAM>(pcOpenPathRequest) : 0, atom, SMTO_NORMAL, 5000, &answer);
}

// The list views shown in visible windows of the process.
struct ShownListsSearch
{
    DWORD id;
    std::vector<HWND> found;
};

inline BOOL CALLBACK CollectShownList(HWND child, LPARAM l)
{
    wchar_t cls[32];
    if (IsWindowVisible(child) && GetClassNameW(child, cls, 32) && lstrcmpW(cls, WC_LISTVIEWW) == 0)
        reinterpret_cast<std::vector<HWND> *>(l)->push_back(child);
    return TRUE;
}

inline BOOL CALLBACK CollectShownListsOf(HWND top, LPARAM l)
{
    auto *s = reinterpret_cast<ShownListsSearch *>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(top, &pid);
    if (pid != s->id || !IsWindowVisible(top))
        return TRUE;
    EnumChildWindows(top, &CollectShownList, reinterpret_cast<LPARAM>(&s->found));
    return TRUE;
}

inline std::vector<HWND> ShownLists(DWORD processId)
{
    ShownListsSearch search{processId, {}};
    EnumWindows(&CollectShownListsOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline int ItemCount(HWND list)
{
    DWORD_PTR count = 0;
    return SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &count) ? static_cast<int>(count) : 0;
}

// Waits until a shown list of the process other than `old` holds at least `items` items; answers the
// moment (or none on time-out) and the list.
inline bool WaitListed(DWORD processId, int items, HWND old, Clock::time_point &at, HWND &list, int timeoutMs = 60000)
{
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < giveUp)
    {
        for (HWND shown : ShownLists(processId))
            if (shown != old && ItemCount(shown) >= items)
            {
                at = Clock::now();
                list = shown;
                return true;
            }
        Sleep(2);
    }
    return false;
}

// The count a shown list of the process settles on (unchanged for a second), or 0.
inline int SettledCount(DWORD processId, HWND &list, int timeoutMs = 60000)
{
    Clock::time_point at;
    if (!WaitListed(processId, 1, nullptr, at, list, timeoutMs))
        return 0;
    int count = ItemCount(list);
    for (Clock::time_point same = Clock::now(); Ms(same, Clock::now()) < 1000; Sleep(20))
        if (const int now = ItemCount(list); now != count)
        {
            count = now;
            same = Clock::now();
        }
    return count;
}

// A peer thread that keeps one WM_NULL sent to a window and notes the longest the window's thread
// took to answer one: how long that thread was blocked.
class Pinger
{
  public:
    explicit Pinger(HWND target) : thread_([this, target] { Run(target); })
    {
    }
    ~Pinger()
    {
        stop_ = true;
        thread_.join();
    }
    Pinger(const Pinger &) = delete;
    Pinger &operator=(const Pinger &) = delete;
    // The longest answer since the last call.
    double TakeLongest()
    {
        return longestUs_.exchange(0) / 1000.0;
    }

  private:
    void Run(HWND target)
    {
        while (!stop_)
        {
            const Clock::time_point sent = Clock::now();
            DWORD_PTR r = 0;
            SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r);
            const long long us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent).count();
            long long seen = longestUs_.load();
            while (us > seen && !longestUs_.compare_exchange_weak(seen, us))
            {
            }
            Sleep(1);
        }
    }
    std::atomic<bool> stop_{false};
    std::atomic<long long> longestUs_{0};
    std::thread thread_;
};

} // namespace ProgramProcess
