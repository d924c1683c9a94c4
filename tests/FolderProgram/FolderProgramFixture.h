#pragma once
// The built QuorvelleFolder.exe started under Wine with its data in a test folder, and what its peers
// see of it: the published message window and its log. Each test's processes are ended when it ends.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Common/PeerMessages.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/StringList.h"
#include "tests/Support/SuiteSaveDir.h"
#include "tests/Support/TempDir.h"

namespace TestFolderProgram
{

using TestSupport::WaitUntil;

inline std::wstring BuildTree()
{
    std::wstring p = Rtl::ProgramFilePath();
    p.resize(p.find_last_of(L'\\'));     // ...\tests
    p.resize(p.find_last_of(L'\\') + 1); // the build tree
    return p;
}

inline std::wstring ProgramPath()
{
    return BuildTree() + L"QuorvelleFolder.exe";
}

inline HWND PublishedWindow()
{
    return ReadHandleMapping(FolderMappingName);
}

inline bool MappingExists()
{
    Rtl::UniqueHandle h(OpenFileMappingW(FILE_MAP_READ, FALSE, FolderMappingName));
    return h.Valid();
}

inline std::wstring ClassOf(HWND h)
{
    wchar_t name[128] = {};
    GetClassNameW(h, name, 128);
    return name;
}

struct ProcessWindows
{
    DWORD ProcessId;
    std::vector<HWND> Found;
};

inline BOOL CALLBACK CollectProcessWindow(HWND h, LPARAM l)
{
    auto *s = reinterpret_cast<ProcessWindows *>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == s->ProcessId)
        s->Found.push_back(h);
    return TRUE;
}

// The top-level windows of one process.
inline std::vector<HWND> WindowsOf(DWORD processId)
{
    ProcessWindows search{processId, {}};
    EnumWindows(CollectProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

inline size_t CountOf(const std::wstring &text, const std::wstring &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

class FolderProgram : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(MappingExists()) << "another QuorvelleFolder is running";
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
        saveDir.Restore();
    }

    // Starts the program (by default the built one) with args; its process handle, kept until the test ends.
    HANDLE Start(const std::wstring &args, const std::wstring &program = ProgramPath(), DWORD *processId = nullptr)
    {
        std::wstring cmd = L"\"" + program + L"\"" + (args.empty() ? L"" : L" " + args);
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        EXPECT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            << "cannot start " << std::string(cmd.begin(), cmd.end()) << ", error " << GetLastError();
        CloseHandle(pi.hThread);
        if (processId)
            *processId = pi.dwProcessId;
        processes.emplace_back(pi.hProcess);
        return pi.hProcess;
    }
    // Starts the first instance and waits for its published message window.
    HWND StartFirst(const std::wstring &args = L"")
    {
        first = Start(args, ProgramPath(), &firstId);
        HWND h = nullptr;
        WaitUntil([&] { return (h = PublishedWindow()) != nullptr; }, 15000);
        return h;
    }
    static bool Ended(HANDLE process, DWORD ms = 15000)
    {
        return WaitForSingleObject(process, ms) == WAIT_OBJECT_0;
    }
    static DWORD ExitCode(HANDLE process)
    {
        DWORD code = 99;
        GetExitCodeProcess(process, &code);
        return code;
    }
    static LRESULT Send(HWND window, WPARAM code, LPARAM lParam, bool *sent = nullptr)
    {
        DWORD_PTR answer = 0;
        bool ok = SendMessageTimeoutW(window, WM_ZIVUVURU_FOLDER, code, lParam, SMTO_NORMAL, 5000, &answer) != 0;
        if (sent)
            *sent = ok;
        return static_cast<LRESULT>(answer);
    }
    // Ends the first instance as the main program does (code 1) and returns its log.
    std::wstring ShutDownAndReadLog(HWND window)
    {
        Send(window, pcShutDown, 0);
        EXPECT_TRUE(Ended(first)) << "the program did not end after code 1";
        return Log();
    }
    std::wstring Log() const
    {
        Rtl::StringList log;
        log.LoadFromFile(dir.Path() + L"Log\\folder.log");
        return log.Text();
    }

    TestSupport::TempDir dir;
    TestSupport::SuiteSaveDir saveDir;
    std::vector<Rtl::UniqueHandle> processes;
    HANDLE first = nullptr;
    DWORD firstId = 0;
};

inline bool Contains(const std::wstring &text, const std::wstring &part)
{
    return text.find(part) != std::wstring::npos;
}

} // namespace TestFolderProgram
