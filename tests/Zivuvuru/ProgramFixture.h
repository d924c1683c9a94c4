#pragma once
// The built QuorvelleZivuvuru.exe started under Wine with its data in a test folder, and what its
// peers see of it: the published message window, the shown workspace windows, their file lists and
// open folders. Each test's processes are ended when it ends.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Common/PeerMessages.h"
#include "Common/WorkspaceMessages.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Support/MessageWindow.h"
#include "tests/Support/SuiteSaveDir.h"
#include "tests/Support/TempDir.h"

namespace TestProgram
{

using TestSupport::WaitUntil;

inline std::wstring ProgramPath()
{
    std::wstring p = Rtl::ProgramFilePath();
    p.resize(p.find_last_of(L'\\'));     // ...\tests
    p.resize(p.find_last_of(L'\\') + 1); // the build tree
    return p + L"QuorvelleZivuvuru.exe";
}

inline HWND PublishedWindow()
{
    return ReadHandleMapping(ZivuvuruMappingName);
}

inline bool MappingExists()
{
    Rtl::UniqueHandle h(OpenFileMappingW(FILE_MAP_READ, FALSE, ZivuvuruMappingName));
    return h.Valid();
}

struct WorkspaceSearch
{
    DWORD ProcessId;
    std::vector<HWND> Found;
};

inline BOOL CALLBACK CollectShownWorkspace(HWND h, LPARAM l)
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

// The shown top-level workspace windows of one process.
inline std::vector<HWND> ShownWorkspaceWindows(DWORD processId)
{
    WorkspaceSearch search{processId, {}};
    EnumWindows(CollectShownWorkspace, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

inline BOOL CALLBACK CollectFileListCount(HWND h, LPARAM l)
{
    wchar_t name[64];
    if (GetClassNameW(h, name, 64) && std::wstring(name) == L"SysListView32")
    {
        DWORD_PTR items = 0;
        SendMessageTimeoutW(h, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &items);
        reinterpret_cast<std::vector<int> *>(l)->push_back(static_cast<int>(items));
    }
    return TRUE;
}

// The item counts of the file lists inside a window, one per browsing pane.
inline std::vector<int> FileListItemCounts(HWND window)
{
    std::vector<int> counts;
    EnumChildWindows(window, CollectFileListCount, reinterpret_cast<LPARAM>(&counts));
    return counts;
}

inline std::wstring Lowered(std::wstring text)
{
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    while (text.size() > 3 && text.back() == L'\\')
        text.pop_back();
    return text;
}

// Asks a workspace window to publish the open folders, as a folder menu does, and reads the block
// by its name: the folders' paths, lowered and sorted.
inline std::vector<std::wstring> OpenFoldersOf(HWND workspace)
{
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(workspace, WM_WORKSPACE_COLLECT_PATHS, WorkspaceGuardFirst, 0, SMTO_NORMAL, 5000, &answer))
        return {};
    Rtl::UniqueHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, OpenFoldersMappingName));
    if (!mapping.Valid())
        return {};
    const void *view = MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, sizeof(TOpenFoldersBlock));
    if (!view)
        return {};
    std::vector<std::wstring> paths;
    for (const TOpenFolder &folder :
         ReadOpenFolders(std::span<const std::byte>(static_cast<const std::byte *>(view), sizeof(TOpenFoldersBlock))))
        paths.push_back(Lowered(folder.Path));
    UnmapViewOfFile(view);
    std::sort(paths.begin(), paths.end());
    return paths;
}

inline std::wstring BuiltFolderProgramPath()
{
    std::wstring p = ProgramPath();
    return p.substr(0, p.find_last_of(L'\\') + 1) + L"QuorvelleFolder.exe";
}

// The running processes of QuorvelleFolder.exe.
inline std::vector<DWORD> FolderProgramProcesses()
{
    std::vector<DWORD> ids;
    Rtl::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    if (!snapshot.Valid() || !Process32FirstW(snapshot.Get(), &entry))
        return ids;
    do
        if (_wcsicmp(entry.szExeFile, L"QuorvelleFolder.exe") == 0)
            ids.push_back(entry.th32ProcessID);
    while (Process32NextW(snapshot.Get(), &entry));
    return ids;
}

// The main program starts QuorvelleFolder beside it at its first idle pass (the hook library lies
// in the build tree); a test that ends the main program hard leaves it running.
inline void EndFolderPrograms()
{
    for (DWORD id : FolderProgramProcesses())
    {
        Rtl::UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
        if (process.Valid() && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT)
        {
            TerminateProcess(process.Get(), 1);
            WaitForSingleObject(process.Get(), 5000);
        }
    }
}

class Program : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(MappingExists()) << "another instance is running";
        // The program keeps its data (logs, settings) in the folder the suite key names.
        saveDir.Point(dir.Path());
        RegisterZivuvuruMessage();
    }
    void TearDown() override
    {
        for (auto &p : processes)
            if (WaitForSingleObject(p.Get(), 0) == WAIT_TIMEOUT)
            {
                TerminateProcess(p.Get(), 1);
                WaitForSingleObject(p.Get(), 5000);
            }
        // Only once the main program is gone can it start no QuorvelleFolder any more; one left would
        // keep its hooks in every window of the desktop for the tests that follow.
        EndFolderPrograms();
        saveDir.Restore();
    }

    HANDLE Start(const std::wstring &args)
    {
        std::wstring cmd = L"\"" + ProgramPath() + L"\"" + (args.empty() ? L"" : L" " + args);
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        EXPECT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            << "cannot start " << std::string(cmd.begin(), cmd.end());
        CloseHandle(pi.hThread);
        processes.emplace_back(pi.hProcess);
        return pi.hProcess;
    }
    HWND StartFirst(const std::wstring &args = L"")
    {
        first = Start(args);
        HWND h = nullptr;
        WaitUntil([&] { return (h = PublishedWindow()) != nullptr; }, 15000);
        return h;
    }
    static bool Ended(HANDLE process, DWORD ms = 15000)
    {
        return WaitForSingleObject(process, ms) == WAIT_OBJECT_0;
    }
    // Runs the program file in folder (a copy of the built one) with the arguments and answers its exit
    // code: -1 when it did not end within 30 s, -2 when it did not start.
    long RunCopy(const std::wstring &folder, const std::wstring &args, DWORD *elapsedMs = nullptr)
    {
        std::wstring cmd = L"\"" + folder + L"QuorvelleZivuvuru.exe\" " + args;
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        const ULONGLONG start = GetTickCount64();
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return -2;
        CloseHandle(pi.hThread);
        processes.emplace_back(pi.hProcess);
        if (!Ended(pi.hProcess, 30000))
            return -1;
        if (elapsedMs)
            *elapsedMs = static_cast<DWORD>(GetTickCount64() - start);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        return static_cast<long>(code);
    }
    // Copies the built program into bin\ of the test folder, so that a maintenance run replaces and
    // deletes the libraries beside the copy, never the built ones.
    void CopyProgram()
    {
        bin = dir.File(L"bin\\");
        ASSERT_TRUE(CreateDirectoryW(bin.c_str(), nullptr));
        ASSERT_TRUE(CopyFileW(ProgramPath().c_str(), (bin + L"QuorvelleZivuvuru.exe").c_str(), FALSE));
    }
    // Runs the copy with the switch and answers its exit code (-1: it did not end in time).
    long Run(const std::wstring &switchName, DWORD *elapsedMs = nullptr)
    {
        return RunCopy(bin, switchName, elapsedMs);
    }
    // Ends the first instance the way the tab sets' Exit command does and returns its log.
    std::wstring ShutDownAndReadLog(HWND window)
    {
        PostMessageW(window, WM_DESTROY, 0, 0);
        EXPECT_TRUE(Ended(first)) << "the program did not end after WM_DESTROY";
        Rtl::StringList log;
        log.LoadFromFile(dir.Path() + L"Log\\zivuvuru.log");
        return log.Text();
    }
    ATOM SendText(HWND window, TPeerCommand code, const std::wstring &text)
    {
        ATOM a = GlobalAddAtomW(text.c_str());
        sentTexts[a] = text;
        DWORD_PTR answer;
        EXPECT_TRUE(SendMessageTimeoutW(window, WM_ZIVUVURU_FOLDER, code, a, SMTO_NORMAL, 5000, &answer));
        return a;
    }
    // The number of a deleted atom may name a new one soon (a window class or message the program
    // registers afterwards shares the table): gone is when it no longer names the text sent.
    bool AtomGone(ATOM a)
    {
        wchar_t buf[1024];
        UINT length = GlobalGetAtomNameW(a, buf, 1024);
        return length == 0 || std::wstring(buf, length) != sentTexts[a];
    }
    std::map<ATOM, std::wstring> sentTexts;

    TestSupport::TempDir dir;
    TestSupport::SuiteSaveDir saveDir;
    std::wstring bin; // the program's copy, once made
    std::vector<Rtl::UniqueHandle> processes;
    HANDLE first = nullptr;
};

inline bool Contains(const std::wstring &text, const std::wstring &part)
{
    return text.find(part) != std::wstring::npos;
}

} // namespace TestProgram
