// The hook library as the folder-menu program uses it: the built Folder.dll loaded and installed with a
// window of the test as the notify window, over Notepad's own Open dialog in another process.
#include <gtest/gtest.h>
#include <windows.h>

#include <commdlg.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HookLibrary/HelperRules.h"
#include "HookLibrary/HookText.h"
#include "HookLibrary/KindCache.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Wow64.h"
#include "tests/Support/TempDir.h"
#include "tests/Support/TopWindow.h"

namespace
{

using Clock = std::chrono::steady_clock;

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool PumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (Clock::now() > end)
            return false;
        Pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}

std::wstring BuiltFile(const std::wstring &name)
{
    // The test exe lies in "tests" below the tree's folder, where the build puts the libraries.
    std::wstring testsFolder = Rtl::ExtractFilePath(Rtl::ProgramFilePath());
    testsFolder.pop_back();
    return Rtl::ExtractFilePath(testsFolder) + name;
}

bool SameText(const std::wstring &a, const std::wstring &b)
{
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

// What reached the notify window.
struct TNotification
{
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    std::wstring Text; // the atom's text of WM_DIALOG_YPS and WM_HOOK_LOG
};

struct TMessages
{
    UINT WindowFound = RegisterWindowMessageW(L"WM_WINDOW_FOUND by Quorvelle Folder");
    UINT HookWindow = RegisterWindowMessageW(L"WM_HOOK_WINDOW by Quorvelle Folder");
    UINT HookLog = RegisterWindowMessageW(L"WM_HOOK_LOG by Quorvelle Folder");
    UINT DialogYps = RegisterWindowMessageW(L"WM_DIALOG_YPS by Quorvelle Folder");
    UINT Get = RegisterWindowMessageW(L"WM_PATH_DIALOG_GET by Quorvelle Folder");
    UINT Set = RegisterWindowMessageW(L"WM_PATH_DIALOG_SET by Quorvelle Folder");
    UINT BrowseSet = RegisterWindowMessageW(L"WM_PATH_BROWSE_SET by Quorvelle Folder");
    UINT SetForeground = RegisterWindowMessageW(L"WM_SET_FOREGROUND by Quorvelle Folder");
};

const TMessages &Messages()
{
    static const TMessages messages;
    return messages;
}

std::vector<TNotification> &Received()
{
    static std::vector<TNotification> received;
    return received;
}

std::wstring TakeAtom(ATOM atom)
{
    wchar_t text[300] = {};
    const UINT length = GlobalGetAtomNameW(atom, text, 300);
    GlobalDeleteAtom(atom);
    return std::wstring(text, length);
}

// An atom of text that only the test holds: one left over from an earlier run would keep the text alive
// after the helper's delete.
std::map<ATOM, std::wstring> &FreshAtomTexts()
{
    static std::map<ATOM, std::wstring> texts;
    return texts;
}

ATOM FreshAtom(const wchar_t *text)
{
    for (ATOM old; (old = GlobalFindAtomW(text)) != 0;)
        if (GlobalDeleteAtom(old) != 0)
            break;
    const ATOM atom = GlobalAddAtomW(text);
    FreshAtomTexts()[atom] = text;
    return atom;
}

// The atom of FreshAtom was deleted: its number names nothing, or (other programs add atoms all the
// time) an atom of another text that was given the freed number.
bool AtomGone(ATOM atom)
{
    wchar_t name[MAX_PATH];
    const UINT length = GlobalGetAtomNameW(atom, name, MAX_PATH);
    return length == 0 || FreshAtomTexts()[atom] != std::wstring(name, length);
}

LRESULT CALLBACK NotifyProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const TMessages &m = Messages();
    if (msg == m.WindowFound || msg == m.HookWindow)
        Received().push_back({msg, wParam, lParam, {}});
    else if (msg == m.DialogYps)
    {
        Received().push_back({msg, wParam, lParam, TakeAtom(static_cast<ATOM>(lParam))});
        return 1;
    }
    else if (msg == m.HookLog)
    {
        Received().push_back({msg, wParam, lParam, TakeAtom(static_cast<ATOM>(wParam))});
        return 1;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

size_t Count(UINT msg, const std::function<bool(const TNotification &)> &match)
{
    size_t n = 0;
    for (const TNotification &r : Received())
        n += r.Msg == msg && match(r);
    return n;
}

void MiddleClickAt(POINT at)
{
    SetCursorPos(at.x, at.y);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_MIDDLEDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_MIDDLEUP;
    SendInput(2, input, sizeof(INPUT));
}

POINT CenterOf(HWND wnd)
{
    RECT r{};
    GetWindowRect(wnd, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A dialog of the test's own process on a thread of its own, which answers as a file dialog would and can
// be kept busy: the helper of this process works on it. It looks like a dialog the helper serves by the
// class and the child the folder-menu program tells that kind by: an Office file dialog, a folder-browse
// dialog (of an installer), or no dialog at all.
class TFakeDialog
{
  public:
    enum TKind
    {
        FileDialog,
        BrowseDialog,
        NoDialog,
    };
    explicit TFakeDialog(TKind kind = FileDialog) : kind_(kind)
    {
        thread_ = std::thread([this] { Run(); });
        while (!window_.load())
            Sleep(5);
    }
    ~TFakeDialog()
    {
        PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    HWND Window() const
    {
        return window_;
    }
    // The dialog's thread does nothing else for ms.
    void Block(int ms)
    {
        PostMessageW(window_, WM_APP, 0, ms);
        while (!blocked_.load())
            Sleep(1);
    }

    static inline const wchar_t Folder[] = L"C:\\Fake";
    // Where the dialog was asked to go, and on which thread.
    std::wstring selected;
    std::atomic<DWORD> workedOn{0};
    // The dialog messages that reached the window.
    std::atomic<int> asked{0};
    DWORD ThreadId() const
    {
        return threadId_;
    }

  private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        auto *self = reinterpret_cast<TFakeDialog *>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
        switch (msg)
        {
        case CDM_GETFOLDERPATH:
            ++self->asked;
            self->workedOn = GetCurrentThreadId();
            lstrcpynW(reinterpret_cast<wchar_t *>(lParam), Folder, static_cast<int>(wParam));
            return lstrlenW(Folder) + 1;
        case BFFM_SETSELECTIONW:
            ++self->asked;
            self->workedOn = GetCurrentThreadId();
            self->selected = reinterpret_cast<const wchar_t *>(lParam);
            return 0;
        case WM_USER + 7: // WM_GETISHELLBROWSER
            ++self->asked;
            return 0;
        case WM_APP:
            self->blocked_ = true;
            Sleep(static_cast<DWORD>(lParam));
            self->blocked_ = false;
            return 0;
        case WM_CLOSE:
            DestroyWindow(wnd);
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(wnd, msg, wParam, lParam);
    }
    static const wchar_t *ClassOf(TKind kind)
    {
        return kind == FileDialog     ? L"bosa_sdm_HookLibraryTest"
               : kind == BrowseDialog ? L"TSelectFolderForm"
                                      : L"HookLibraryTestDialog";
    }
    static const wchar_t *ChildClassOf(TKind kind)
    {
        return kind == FileDialog ? L"Snake List" : kind == BrowseDialog ? L"TFolderTreeView" : L"HookLibraryTestChild";
    }
    void Run()
    {
        threadId_ = GetCurrentThreadId();
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = ClassOf(kind_);
        RegisterClassW(&wc);
        WNDCLASSW child{};
        child.lpfnWndProc = DefWindowProcW;
        child.hInstance = wc.hInstance;
        child.lpszClassName = ChildClassOf(kind_);
        RegisterClassW(&child);
        HWND wnd =
            CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        CreateWindowExW(0, child.lpszClassName, L"", WS_CHILD, 0, 0, 0, 0, wnd, nullptr, wc.hInstance, nullptr);
        window_ = wnd;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
    }

    TKind kind_;
    std::thread thread_;
    std::atomic<HWND> window_{nullptr};
    std::atomic<bool> blocked_{false};
    DWORD threadId_ = 0;
};

// The other processes that hold a hook library of ours: each of them that installed its hooks on this
// desktop reports every event once more.
inline std::wstring ProcessesHoldingTheHookLibrary()
{
    std::wstring found;
    HANDLE processes = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (processes == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W process{};
    process.dwSize = sizeof(process);
    for (BOOL more = Process32FirstW(processes, &process); more; more = Process32NextW(processes, &process))
    {
        if (process.th32ProcessID == GetCurrentProcessId())
            continue;
        HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, process.th32ProcessID);
        if (modules == INVALID_HANDLE_VALUE)
            continue;
        MODULEENTRY32W module{};
        module.dwSize = sizeof(module);
        for (BOOL m = Module32FirstW(modules, &module); m; m = Module32NextW(modules, &module))
            if (_wcsicmp(module.szModule, L"Folder.dll") == 0 || _wcsicmp(module.szModule, L"Folder64.dll") == 0)
            {
                found += std::wstring(process.szExeFile) + L" " + std::to_wstring(process.th32ProcessID) + L" (" +
                         module.szExePath + L"); ";
                break;
            }
        CloseHandle(modules);
    }
    CloseHandle(processes);
    return found;
}

using SetHookFn = void(WINAPI *)(HWND, BOOL);
using RemoveHookFn = void(WINAPI *)();

// One Notepad with its Open dialog and one installation of the library for the whole suite: the
// tests follow one another as the program would use the library.
class HookLibrary : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        folder_ = new TestSupport::TempDir;
        // A copy of its own, with a shared section of its own: a program of the tree that hooks with the
        // tree's library meanwhile (another test exe's QuorvelleFolder) then reports to its own window.
        const std::wstring library = folder_->File(L"Folder.dll");
        ASSERT_TRUE(CopyFileW(BuiltFile(L"Folder.dll").c_str(), library.c_str(), FALSE));
        library_ = LoadLibraryW(library.c_str());
        ASSERT_NE(library_, nullptr);
        setHook_ = reinterpret_cast<SetHookFn>(reinterpret_cast<void *>(GetProcAddress(library_, "SetHook")));
        removeHook_ = reinterpret_cast<RemoveHookFn>(reinterpret_cast<void *>(GetProcAddress(library_, "RemoveHook")));
        ASSERT_TRUE(setHook_ && removeHook_);

        WNDCLASSW wc{};
        wc.lpfnWndProc = NotifyProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"HookLibraryTestNotify";
        RegisterClassW(&wc);
        notify_ =
            CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(notify_, nullptr);

        // Notepad opens its dialog in its current folder.
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        std::wstring commandLine = L"notepad.exe";
        std::wstring start = folder_->Path();
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, start.c_str(),
                                   &startup, &process_));
        CloseHandle(process_.hThread);
        ASSERT_TRUE(PumpUntil(
            [] { return (notepad_ = TestSupport::TopWindowOf(process_.dwProcessId, L"Notepad", true)) != nullptr; },
            15000));
        if (const std::wstring others = ProcessesHoldingTheHookLibrary(); !others.empty())
            fprintf(stderr, "hook library already held by: %ls\n", others.c_str());
        setHook_(notify_, -1);
        OpenDialog();
    }

    static void TearDownTestSuite()
    {
        if (removeHook_)
            removeHook_();
        if (dialog_)
            PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
        if (notepad_)
            PostMessageW(notepad_, WM_CLOSE, 0, 0);
        if (process_.hProcess)
        {
            if (WaitForSingleObject(process_.hProcess, 5000) != WAIT_OBJECT_0)
                TerminateProcess(process_.hProcess, 1);
            WaitForSingleObject(process_.hProcess, 5000);
            CloseHandle(process_.hProcess);
        }
        if (notify_)
            DestroyWindow(notify_);
        if (library_)
            FreeLibrary(library_);
        delete folder_;
    }

    static void OpenDialog()
    {
        PostMessageW(notepad_, WM_COMMAND, 257, 0); // File > Open
        ASSERT_TRUE(PumpUntil(
            [] { return (dialog_ = TestSupport::TopWindowOf(process_.dwProcessId, L"#32770", true)) != nullptr; },
            15000));
    }

    static std::wstring HelperClass()
    {
        return L"QuorvelleFolderHelper" + std::to_wstring(process_.dwProcessId);
    }

    // Notepad's helper; the hooks come to Notepad at its next message, so it is given some.
    static HWND WaitForHelper(int timeoutMs = 5000)
    {
        HWND helper = nullptr;
        PumpUntil(
            [&] {
                PostMessageW(dialog_, WM_NULL, 0, 0);
                helper = FindWindowW(HelperClass().c_str(), nullptr);
                return helper != nullptr;
            },
            timeoutMs);
        return helper;
    }

    // The helper's answer to GET: the atom's text, or "(none)".
    static std::wstring Get(HWND helper)
    {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(helper, Messages().Get, reinterpret_cast<WPARAM>(dialog_), 0, SMTO_NORMAL, 300,
                                 &answer))
            return L"(no answer)";
        return answer ? TakeAtom(static_cast<ATOM>(answer)) : L"(none)";
    }

    // The text of the "Look in" box: the name of the folder the dialog shows.
    static std::wstring LookIn()
    {
        HWND box = GetDlgItem(dialog_, 1137);
        const LRESULT selected = box ? SendMessageW(box, CB_GETCURSEL, 0, 0) : CB_ERR;
        if (selected == CB_ERR || SendMessageW(box, CB_GETLBTEXTLEN, selected, 0) >= MAX_PATH)
            return {};
        wchar_t text[MAX_PATH] = {};
        SendMessageW(box, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text));
        return text;
    }

    static bool BringToFront(HWND wnd)
    {
        return PumpUntil(
            [&] {
                SetForegroundWindow(wnd);
                return GetForegroundWindow() == wnd;
            },
            3000);
    }

    static inline TestSupport::TempDir *folder_ = nullptr;
    static inline HMODULE library_ = nullptr;
    static inline SetHookFn setHook_ = nullptr;
    static inline RemoveHookFn removeHook_ = nullptr;
    static inline HWND notify_ = nullptr;
    static inline PROCESS_INFORMATION process_{};
    static inline HWND notepad_ = nullptr;
    static inline HWND dialog_ = nullptr;
};

TEST_F(HookLibrary, TheDialogsProcessGetsAHiddenHelperThatKnowsTheDialogsFolder)
{
    ASSERT_NE(dialog_, nullptr);
    HWND helper = WaitForHelper();
    ASSERT_NE(helper, nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(helper, &pid);
    EXPECT_EQ(pid, process_.dwProcessId);
    EXPECT_EQ(GetAncestor(helper, GA_PARENT), GetDesktopWindow()) << "top-level";
    EXPECT_FALSE(IsWindowVisible(helper));

    std::wstring expected = folder_->Path();
    expected.pop_back();
    EXPECT_TRUE(SameText(Get(helper), expected)) << Get(helper) << L" / " << expected;

    // The second way of asking answers "error" where it knows nothing: a window of another process.
    const auto yps = [&](HWND dialog) {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(helper, Messages().DialogYps, reinterpret_cast<WPARAM>(dialog), 0, SMTO_NORMAL, 300,
                                 &answer))
            return std::wstring(L"(no answer)");
        return answer ? TakeAtom(static_cast<ATOM>(answer)) : std::wstring(L"(none)");
    };
    EXPECT_TRUE(SameText(yps(dialog_), expected)) << yps(dialog_);
    EXPECT_EQ(yps(notify_), L"error");
}

TEST_F(HookLibrary, SetMovesTheDialogDeletesTheAtomAndReportsTheNewFolder)
{
    HWND helper = WaitForHelper();
    ASSERT_NE(helper, nullptr);
    Received().clear();
    const ATOM atom = FreshAtom(L"C:\\windows");
    ASSERT_NE(atom, 0);
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(helper, Messages().Set, reinterpret_cast<WPARAM>(dialog_), atom, SMTO_NORMAL, 300,
                                    &answer));
    EXPECT_EQ(answer, 1u);

    EXPECT_TRUE(PumpUntil([] { return SameText(LookIn(), L"windows"); }, 3000)) << LookIn();
    EXPECT_TRUE(SameText(Get(helper), L"C:\\windows")) << Get(helper);
    // The new view the navigation made reports the dialog's folder to the notify window.
    EXPECT_TRUE(PumpUntil(
        [] {
            return Count(Messages().DialogYps, [](const TNotification &r) {
                       return r.WParam == reinterpret_cast<WPARAM>(dialog_) && SameText(r.Text, L"C:\\windows");
                   }) > 0;
        },
        3000));
    // The report's atom of the same text was taken by now: what is left would be the request's.
    PumpFor(100);
    EXPECT_TRUE(AtomGone(atom)) << "the helper deletes the atom";
}

TEST_F(HookLibrary, SetOfAFolderThatIsNoneAnswersZeroAndStillDeletesTheAtom)
{
    HWND helper = WaitForHelper();
    ASSERT_NE(helper, nullptr);
    const std::wstring before = LookIn();
    const ATOM atom = FreshAtom(L"C:\\no such folder here\\nor here");
    DWORD_PTR answer = 7;
    ASSERT_TRUE(SendMessageTimeoutW(helper, Messages().Set, reinterpret_cast<WPARAM>(dialog_), atom, SMTO_NORMAL, 300,
                                    &answer));
    EXPECT_EQ(answer, 0u) << "the caller types the folder instead";
    EXPECT_TRUE(AtomGone(atom));
    EXPECT_EQ(LookIn(), before);

    // A window of another process is no dialog of the helper's: the atom goes all the same.
    const ATOM foreign = FreshAtom(L"C:\\windows\\system32");
    ASSERT_TRUE(SendMessageTimeoutW(helper, Messages().Set, reinterpret_cast<WPARAM>(notify_), foreign, SMTO_NORMAL,
                                    300, &answer));
    EXPECT_EQ(answer, 0u);
    EXPECT_TRUE(AtomGone(foreign));
}

// Texts that name no folder, as any program can send them: under Wine the shell's parser faults on a text
// that starts with "/", in the program whose dialog it parses for.
const wchar_t *const HostileFolderTexts[] = {L"/w x", L"2728||/w x", L"//w x", L"/"};

// Sends the helper a set of the text for the dialog: it answers "not set" and the atom is gone.
void ExpectSetRefused(HWND helper, HWND dialog, const wchar_t *text)
{
    const ATOM atom = FreshAtom(text);
    DWORD_PTR answer = 7;
    EXPECT_TRUE(
        SendMessageTimeoutW(helper, Messages().Set, reinterpret_cast<WPARAM>(dialog), atom, SMTO_NORMAL, 1000, &answer))
        << text;
    EXPECT_EQ(answer, 0u) << text;
    EXPECT_TRUE(AtomGone(atom)) << text;
}

TEST_F(HookLibrary, ASetOfATextThatNamesNoFolderLeavesTheDialogAndItsProgramAsTheyWere)
{
    HWND helper = WaitForHelper();
    ASSERT_NE(helper, nullptr);
    const std::wstring before = LookIn();
    const std::wstring folder = Get(helper);
    for (const wchar_t *text : HostileFolderTexts)
    {
        ExpectSetRefused(helper, dialog_, text);
        PumpFor(200);
        ASSERT_EQ(WaitForSingleObject(process_.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT))
            << "Notepad ended on " << text;
        EXPECT_EQ(LookIn(), before) << text;
        EXPECT_EQ(Get(helper), folder) << text;
    }

    // What the folder menu sends stays welcome: a shell namespace path with its trailing backslash.
    const ATOM computer = FreshAtom(L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\");
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(helper, Messages().Set, reinterpret_cast<WPARAM>(dialog_), computer, SMTO_NORMAL,
                                    1000, &answer));
    EXPECT_EQ(answer, 1u);
    EXPECT_TRUE(PumpUntil([&] { return LookIn() != before; }, 3000)) << LookIn();
    const ATOM back = FreshAtom(folder.c_str());
    ASSERT_TRUE(SendMessageTimeoutW(helper, Messages().Set, reinterpret_cast<WPARAM>(dialog_), back, SMTO_NORMAL, 1000,
                                    &answer));
    EXPECT_TRUE(PumpUntil([&] { return LookIn() == before; }, 3000)) << LookIn();
}

TEST_F(HookLibrary, TopLevelWindowsAreReportedMadeActivatedAndGone)
{
    Received().clear();
    HWND old = dialog_;
    PostMessageW(old, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(old); }, 5000));
    OpenDialog();
    ASSERT_NE(dialog_, old);
    const auto reported = [](HWND wnd, LPARAM action) {
        return Count(Messages().HookWindow, [&](const TNotification &r) {
            return r.WParam == reinterpret_cast<WPARAM>(wnd) && r.LParam == action;
        });
    };
    EXPECT_TRUE(PumpUntil([&] { return reported(old, 4) && reported(dialog_, 3) && reported(dialog_, 5); }, 3000));
    EXPECT_EQ(reported(old, 4), 1u);
    EXPECT_EQ(reported(dialog_, 3), 1u);
    // No child window is reported: the dialog's controls came with it.
    EXPECT_EQ(Count(Messages().HookWindow,
                    [](const TNotification &r) {
                        return (GetWindowLongPtrW(reinterpret_cast<HWND>(r.WParam), GWL_STYLE) & WS_CHILD) != 0;
                    }),
              0u);
}

TEST_F(HookLibrary, AMiddleClickOnTheDialogIsReportedOnceAsAnOpenOrSaveDialog)
{
    ASSERT_TRUE(BringToFront(dialog_));
    HWND view = FindWindowExW(dialog_, nullptr, L"SHELLDLL_DefView", nullptr);
    ASSERT_NE(view, nullptr);
    Received().clear();
    MiddleClickAt(CenterOf(view));
    const auto found = [] {
        return Count(Messages().WindowFound, [](const TNotification &r) {
            return r.WParam == 3 && r.LParam == reinterpret_cast<LPARAM>(dialog_);
        });
    };
    EXPECT_TRUE(PumpUntil([&] { return found() > 0; }, 3000));
    PumpFor(300);
    EXPECT_EQ(found(), 1u);
    EXPECT_EQ(Count(Messages().WindowFound, [](const TNotification &) { return true; }), 1u);
}

// The library keeps the dialog's kind after the first click: the later clicks must still each bring
// one notification of the same dialog and kind.
TEST_F(HookLibrary, EveryMiddleClickOnTheDialogIsReportedAfterItsKindIsKnown)
{
    ASSERT_TRUE(BringToFront(dialog_));
    HWND view = FindWindowExW(dialog_, nullptr, L"SHELLDLL_DefView", nullptr);
    ASSERT_NE(view, nullptr);
    const auto found = [] {
        return Count(Messages().WindowFound, [](const TNotification &r) {
            return r.WParam == 3 && r.LParam == reinterpret_cast<LPARAM>(dialog_);
        });
    };
    Received().clear();
    for (size_t click = 1; click <= 3; ++click)
    {
        MiddleClickAt(CenterOf(view));
        EXPECT_TRUE(PumpUntil([&] { return found() >= click; }, 3000)) << "click " << click;
        // A single click each time, not a double one.
        PumpFor(static_cast<int>(GetDoubleClickTime()) + 100);
        EXPECT_EQ(found(), click);
    }
    EXPECT_EQ(Count(Messages().WindowFound, [](const TNotification &) { return true; }), 3u);
}

// Whichever hook the library tells a click from, each middle button-up the dialog takes comes once, one
// a program posts too, and a click the dialog never takes (the system drops it on a disabled window)
// not at all.
TEST_F(HookLibrary, EachMiddleButtonUpTheDialogTakesIsToldOnceAndAClickItDoesNotTakeIsNot)
{
    ASSERT_TRUE(BringToFront(dialog_));
    const HWND view = FindWindowExW(dialog_, nullptr, L"SHELLDLL_DefView", nullptr);
    ASSERT_NE(view, nullptr);
    struct TCase
    {
        const char *name;
        std::function<void()> act;
        size_t told;
    };
    const TCase cases[] = {
        {"a click on the view", [&] { MiddleClickAt(CenterOf(view)); }, 1},
        {"a button-up posted to the view", [&] { PostMessageW(view, WM_MBUTTONUP, 0, MAKELPARAM(5, 5)); }, 1},
        {"a button-up posted to the caption",
         [] { PostMessageW(dialog_, WM_NCMBUTTONUP, HTCAPTION, MAKELPARAM(5, 5)); }, 1},
        {"a click while the dialog is disabled",
         [&] {
             EnableWindow(dialog_, FALSE);
             MiddleClickAt(CenterOf(view));
         },
         0},
    };
    for (const TCase &c : cases)
    {
        Received().clear();
        c.act();
        const auto found = [] {
            return Count(Messages().WindowFound, [](const TNotification &r) {
                return r.WParam == 3 && r.LParam == reinterpret_cast<LPARAM>(dialog_);
            });
        };
        if (c.told)
        {
            EXPECT_TRUE(PumpUntil([&] { return found() > 0; }, 3000)) << c.name;
        }
        // A single click each time, not a double one.
        PumpFor(static_cast<int>(GetDoubleClickTime()) + 100);
        EXPECT_EQ(Count(Messages().WindowFound, [](const TNotification &) { return true; }), c.told) << c.name;
        EXPECT_EQ(found(), c.told) << c.name;
    }
    EnableWindow(dialog_, TRUE);
}

// A Notepad of the 64-bit system with its Open dialog, for a test process of either bitness: a 32-bit
// process names it through the folder that the system does not redirect for it.
struct TNotepad64
{
    PROCESS_INFORMATION process{};
    HWND dialog = nullptr;

    bool Start(const std::wstring &folder)
    {
        wchar_t windows[MAX_PATH] = {};
        GetSystemWindowsDirectoryW(windows, MAX_PATH);
        std::wstring exe = std::wstring(windows) + (sizeof(void *) == 8 ? L"\\system32" : L"\\sysnative");
        exe += L"\\notepad.exe";
        std::wstring commandLine = L"\"" + exe + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                            &startup, &process))
            return false;
        CloseHandle(process.hThread);
        HWND notepad = nullptr;
        if (!PumpUntil([&] { return (notepad = TestSupport::TopWindowOf(process.dwProcessId, L"Notepad", true)); },
                       15000))
            return false;
        PostMessageW(notepad, WM_COMMAND, 257, 0); // File > Open
        return PumpUntil([&] { return (dialog = TestSupport::TopWindowOf(process.dwProcessId, L"#32770", true)); },
                         15000);
    }
    ~TNotepad64()
    {
        if (!process.hProcess)
            return;
        TerminateProcess(process.hProcess, 0);
        WaitForSingleObject(process.hProcess, 5000);
        CloseHandle(process.hProcess);
    }
};

// The 64-bit host started by a 32-bit folder-menu program reports the clicks over 64-bit programs when
// told to by its second argument; this process stands in for that program, its own hooks quiet.
TEST_F(HookLibrary, TheHostReportsMiddleClicksOnlyWhenStartedWithTheFlag)
{
    // The suite's Notepad has the bitness of this process; the host hooks only 64-bit programs.
    TNotepad64 notepad64;
    if (sizeof(void *) == 4)
    {
        if (!Rtl::IsWow64())
            GTEST_SKIP() << "32-bit Windows runs no 64-bit host";
        ASSERT_TRUE(notepad64.Start(folder_->Path()));
    }
    const HWND dialog = notepad64.dialog ? notepad64.dialog : dialog_;
    HANDLE published =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD), L"QuorvelleFolderSRV3");
    ASSERT_NE(published, nullptr);
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "a folder-menu program runs";
    auto *view = static_cast<DWORD *>(MapViewOfFile(published, FILE_MAP_WRITE, 0, 0, sizeof(DWORD)));
    ASSERT_NE(view, nullptr);
    *view = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(notify_));
    UnmapViewOfFile(view);
    setHook_(notify_, 0);

    const std::wstring handle = std::to_wstring(reinterpret_cast<ULONG_PTR>(notify_));
    for (const auto &[arguments, reported] :
         {std::pair{handle + L" -1", true}, std::pair{handle + L" 0", false}, std::pair{handle, false}})
    {
        SCOPED_TRACE(std::string(arguments.begin(), arguments.end()));
        const std::wstring exe = BuiltFile(L"QuorvelleFolder64.exe");
        std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION host{};
        ASSERT_TRUE(CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &host));
        CloseHandle(host.hThread);
        HWND hostWindow = nullptr;
        EXPECT_TRUE(PumpUntil(
            [&] { return (hostWindow = TestSupport::TopWindowOf(host.dwProcessId, L"QuorvelleFolder64", false)); },
            5000));
        // Notepad takes the host's hooks at its next message.
        PostMessageW(dialog, WM_NULL, 0, 0);
        PumpFor(300);
        ASSERT_TRUE(BringToFront(dialog));
        HWND dialogView = FindWindowExW(dialog, nullptr, L"SHELLDLL_DefView", nullptr);
        ASSERT_NE(dialogView, nullptr);
        Received().clear();
        MiddleClickAt(CenterOf(dialogView));
        const auto found = [dialog] {
            return Count(Messages().WindowFound, [dialog](const TNotification &r) {
                return r.WParam == 3 && r.LParam == reinterpret_cast<LPARAM>(dialog);
            });
        };
        if (reported)
            EXPECT_TRUE(PumpUntil([&] { return found() > 0; }, 3000));
        else
            PumpFor(500);
        EXPECT_EQ(found(), reported ? 1u : 0u);
        if (hostWindow)
            PostMessageW(hostWindow, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitForSingleObject(host.hProcess, 3000), WAIT_OBJECT_0);
        CloseHandle(host.hProcess);
    }
    CloseHandle(published);
    // The host's unhooking ended every helper, Notepad's too; a new installation makes them again.
    removeHook_();
    setHook_(notify_, -1);
}

TEST_F(HookLibrary, NoMiddleClickIsReportedWithoutTheFlagOnOwnWindowsOrOnUnknownWindows)
{
    // A window of the notify window's own process that would otherwise count as the taskbar.
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Shell_TrayWnd";
    RegisterClassW(&wc);
    HWND own = CreateWindowExW(WS_EX_TOPMOST, L"Shell_TrayWnd", L"", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                               nullptr, wc.hInstance, nullptr);
    ASSERT_NE(own, nullptr);

    struct TCase
    {
        const char *name;
        std::function<HWND()> target;
        BOOL flag;
    };
    const TCase cases[] = {
        {"the dialog with the flag off", [] { return dialog_; }, FALSE},
        {"a window of the notify window's process", [&] { return own; }, -1},
        {"Notepad's own window, of no kind the menu serves",
         [] {
             // Notepad takes clicks only while its dialog is closed.
             HWND old = dialog_;
             PostMessageW(old, WM_COMMAND, IDCANCEL, 0);
             PumpUntil([&] { return !IsWindow(old); }, 5000);
             dialog_ = nullptr;
             return notepad_;
         },
         -1},
    };
    for (const TCase &c : cases)
    {
        setHook_(notify_, c.flag);
        HWND target = c.target();
        ShowWindow(own, target == own ? SW_SHOW : SW_HIDE);
        ASSERT_TRUE(BringToFront(target)) << c.name;
        PumpFor(100);
        Received().clear();
        MiddleClickAt(CenterOf(target));
        PumpFor(500);
        for (const TNotification &r : Received())
            if (r.Msg == Messages().WindowFound)
                ADD_FAILURE() << c.name << ": type " << r.WParam << " for " << r.LParam;
    }
    DestroyWindow(own);
    setHook_(notify_, -1);
    OpenDialog();
}

TEST_F(HookLibrary, TheHelperWorksOnTheDialogsThreadAndABusyDialogHoldsItUpNoLongerThanItsBound)
{
    // The test's own process has its helper too: its dialog can be kept busy.
    HWND helper = nullptr;
    const std::wstring ownClass = L"QuorvelleFolderHelper" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(PumpUntil([&] { return (helper = FindWindowW(ownClass.c_str(), nullptr)) != nullptr; }, 3000));
    TFakeDialog dialog;
    TFakeDialog browse(TFakeDialog::BrowseDialog);
    const auto askOf = [&](const TFakeDialog &target, UINT msg, LPARAM lParam, DWORD_PTR &answer) {
        const auto start = Clock::now();
        EXPECT_TRUE(SendMessageTimeoutW(helper, msg, reinterpret_cast<WPARAM>(target.Window()), lParam, SMTO_NORMAL,
                                        300, &answer));
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    const auto ask = [&](UINT msg, LPARAM lParam, DWORD_PTR &answer) { return askOf(dialog, msg, lParam, answer); };

    DWORD_PTR answer = 0;
    ask(Messages().Get, 0, answer);
    ASSERT_NE(answer, 0u);
    EXPECT_EQ(TakeAtom(static_cast<ATOM>(answer)), TFakeDialog::Folder);
    EXPECT_EQ(dialog.workedOn.load(), dialog.ThreadId());

    // A name of its own: a dialog's report of the same folder would hold an atom of the same text.
    ATOM atom = FreshAtom(L"C:\\Browsed to");
    askOf(browse, Messages().BrowseSet, atom, answer);
    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(browse.selected, L"C:\\Browsed to");
    EXPECT_EQ(browse.workedOn.load(), browse.ThreadId());
    EXPECT_TRUE(AtomGone(atom));
    // A text that names no folder never reaches the dialog.
    for (const wchar_t *text : HostileFolderTexts)
    {
        atom = FreshAtom(text);
        askOf(browse, Messages().BrowseSet, atom, answer);
        EXPECT_EQ(answer, 0u) << text;
        EXPECT_TRUE(AtomGone(atom)) << text;
    }
    EXPECT_EQ(browse.selected, L"C:\\Browsed to");

    // Busy: the last folder known, in time for the caller's 300 ms; a set request is refused, its atom gone.
    dialog.Block(1500);
    EXPECT_LT(ask(Messages().Get, 0, answer), 250);
    ASSERT_NE(answer, 0u);
    EXPECT_EQ(TakeAtom(static_cast<ATOM>(answer)), TFakeDialog::Folder);
    atom = FreshAtom(L"C:\\Set while busy");
    EXPECT_LT(ask(Messages().Set, atom, answer), 250);
    EXPECT_EQ(answer, 0u);
    EXPECT_TRUE(AtomGone(atom));
}

// A dialog on the helper's own thread, as in a program with one window thread, that says it has a shell
// browser: the helper would parse a text for it right away. Only the asking is counted; the browser is
// never handed over.
LRESULT CALLBACK OwnThreadDialogProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER + 7) // WM_GETISHELLBROWSER
    {
        ++*reinterpret_cast<int *>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
        return 1;
    }
    return DefWindowProcW(wnd, msg, wParam, lParam);
}

TEST_F(HookLibrary, ATextThatNamesNoFolderNeverGoesToTheShellOnTheHelpersOwnThread)
{
    HWND helper = nullptr;
    const std::wstring ownClass = L"QuorvelleFolderHelper" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(PumpUntil([&] { return (helper = FindWindowW(ownClass.c_str(), nullptr)) != nullptr; }, 3000));
    ASSERT_EQ(GetWindowThreadProcessId(helper, nullptr), GetCurrentThreadId());
    // An Office file dialog by its class and child: a dialog the helper serves.
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnThreadDialogProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"bosa_sdm_HookLibraryTestOwnThread";
    RegisterClassW(&wc);
    WNDCLASSW child{};
    child.lpfnWndProc = DefWindowProcW;
    child.hInstance = wc.hInstance;
    child.lpszClassName = L"Snake List";
    RegisterClassW(&child);
    HWND dialog =
        CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(dialog, nullptr);
    CreateWindowExW(0, child.lpszClassName, L"", WS_CHILD, 0, 0, 0, 0, dialog, nullptr, wc.hInstance, nullptr);
    int asked = 0;
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&asked));
    for (const wchar_t *text : HostileFolderTexts)
    {
        ExpectSetRefused(helper, dialog, text);
    }
    EXPECT_EQ(asked, 0) << "the shell's parser was about to get the text";
    DestroyWindow(dialog);
}

TEST_F(HookLibrary, EachRequestGoesOnlyToTheKindOfDialogItIsMeantFor)
{
    // Any program can name any window of the helper's process. The messages the helper sends mean other
    // things elsewhere: a folder-browse selection has the number of a file dialog's "copy your folder's
    // item list into this buffer", and a window that answers the shell-browser question with a number
    // would have that number called as an object.
    HWND helper = nullptr;
    const std::wstring ownClass = L"QuorvelleFolderHelper" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(PumpUntil([&] { return (helper = FindWindowW(ownClass.c_str(), nullptr)) != nullptr; }, 3000));
    TFakeDialog file(TFakeDialog::FileDialog), browse(TFakeDialog::BrowseDialog), other(TFakeDialog::NoDialog);
    struct TCase
    {
        const TFakeDialog &Target;
        UINT Msg;
        bool Served;
    };
    const TCase cases[] = {
        {file, Messages().Get, true},    {file, Messages().DialogYps, true},
        {file, Messages().Set, true},    {file, Messages().BrowseSet, false},
        {browse, Messages().Get, false}, {browse, Messages().DialogYps, false},
        {browse, Messages().Set, false}, {browse, Messages().BrowseSet, true},
        {other, Messages().Get, false},  {other, Messages().DialogYps, false},
        {other, Messages().Set, false},  {other, Messages().BrowseSet, false},
    };
    for (const TCase &c : cases)
    {
        const int before = c.Target.asked.load();
        const bool set = c.Msg == Messages().Set || c.Msg == Messages().BrowseSet;
        const ATOM atom = set ? FreshAtom(L"C:\\windows") : 0;
        DWORD_PTR answer = 0;
        ASSERT_TRUE(SendMessageTimeoutW(helper, c.Msg, reinterpret_cast<WPARAM>(c.Target.Window()), atom, SMTO_NORMAL,
                                        1000, &answer));
        const std::wstring text = !set && answer ? TakeAtom(static_cast<ATOM>(answer)) : std::wstring();
        const int reached = c.Target.asked.load() - before;
        const size_t index = static_cast<size_t>(&c - cases);
        if (c.Served)
        {
            EXPECT_GT(reached, 0) << "case " << index;
        }
        else
        {
            EXPECT_EQ(reached, 0) << "case " << index;
            EXPECT_TRUE(answer == 0 || text == L"error") << "case " << index;
        }
        if (set)
        {
            EXPECT_TRUE(AtomGone(atom)) << "case " << index;
        }
    }
    EXPECT_EQ(file.selected, L"");
    EXPECT_EQ(other.selected, L"");
}

TEST_F(HookLibrary, AHelperRaisesOnlyWindowsOfTheNotifyWindowsProcess)
{
    HWND helper = WaitForHelper();
    ASSERT_NE(helper, nullptr);
    HWND own = CreateWindowExW(0, L"HookLibraryTestNotify", L"own", WS_POPUP | WS_VISIBLE, 50, 50, 200, 100, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(own, nullptr);

    // Notepad's helper is asked to raise its own dialog over our window: not a window of ours, refused.
    ASSERT_TRUE(BringToFront(own));
    PostMessageW(helper, Messages().SetForeground, reinterpret_cast<WPARAM>(dialog_), 0);
    PumpFor(300);
    EXPECT_EQ(GetForegroundWindow(), own);

    // Our window over Notepad's dialog: raised by the helper, whose process has the front.
    ASSERT_TRUE(BringToFront(dialog_));
    PostMessageW(helper, Messages().SetForeground, reinterpret_cast<WPARAM>(own), 0);
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == own; }, 2000));
    DestroyWindow(own);
}

TEST_F(HookLibrary, AForgedRequestForADialogsThreadTouchesNothingAtTheAddressItNames)
{
    // The library's private message with the library's mark, as any program can send it, naming memory
    // of the dialog's process: the hook must not take it for work of its helper.
    TFakeDialog dialog;
    const UINT work = RegisterWindowMessageW(L"QuorvelleFolderHelper dialog work");
    std::vector<BYTE> memory(512, 0xAB);
    const LPARAM forged = reinterpret_cast<LPARAM>(memory.data() + 64);
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(dialog.Window(), work, reinterpret_cast<WPARAM>(library_), forged, SMTO_NORMAL,
                                    1000, &answer));
    // Posted, as the helper hands its work: the dialog's thread takes it off its queue before the next.
    ASSERT_TRUE(PostMessageW(dialog.Window(), work, reinterpret_cast<WPARAM>(library_), forged));
    dialog.Block(200);
    EXPECT_EQ(std::count(memory.begin(), memory.end(), BYTE(0xAB)), 512) << "bytes written";
    EXPECT_EQ(dialog.workedOn.load(), 0u);
}

TEST_F(HookLibrary, TheSecondLibraryOfTheTreeInstalledBesideMakesNoSecondHelper)
{
    ASSERT_NE(WaitForHelper(), nullptr);
    // Folder64.dll is the same library under another name, with a shared section of its own. Beside the
    // 32-bit programs it is the 64-bit host's, which no 32-bit process loads: there a copy of Folder.dll
    // under another name, as an older installation in another folder would have it, is that library.
    std::wstring secondPath = BuiltFile(L"Folder64.dll");
    if (sizeof(void *) == 4)
    {
        secondPath = folder_->File(L"FolderSecond.dll");
        ASSERT_TRUE(CopyFileW(BuiltFile(L"Folder.dll").c_str(), secondPath.c_str(), FALSE));
    }
    HMODULE second = LoadLibraryW(secondPath.c_str());
    ASSERT_NE(second, nullptr);
    auto setSecond = reinterpret_cast<SetHookFn>(reinterpret_cast<void *>(GetProcAddress(second, "SetHook")));
    auto removeSecond = reinterpret_cast<RemoveHookFn>(reinterpret_cast<void *>(GetProcAddress(second, "RemoveHook")));
    ASSERT_TRUE(setSecond && removeSecond);
    setSecond(notify_, 0);
    for (int i = 0; i < 5; ++i)
    {
        PostMessageW(dialog_, WM_NULL, 0, 0);
        PumpFor(100);
    }
    const auto helpers = [](DWORD pid) {
        const std::wstring name = L"QuorvelleFolderHelper" + std::to_wstring(pid);
        int n = 0;
        for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, name.c_str(), nullptr)) != nullptr;)
            ++n;
        return n;
    };
    EXPECT_EQ(helpers(process_.dwProcessId), 1);
    EXPECT_EQ(helpers(GetCurrentProcessId()), 1);
    HWND helper = FindWindowW(HelperClass().c_str(), nullptr);
    ASSERT_NE(helper, nullptr);
    EXPECT_NE(Get(helper), L"(none)");
    EXPECT_NE(Get(helper), L"(no answer)");

    // Its removal ends every helper; the first library's next installation makes them again.
    removeSecond();
    FreeLibrary(second);
    removeHook_();
    setHook_(notify_, -1);
}

TEST_F(HookLibrary, AfterRemoveHookTheHelperIsGoneAndNotepadAnswersAndTheHookComesBack)
{
    ASSERT_NE(WaitForHelper(), nullptr);
    removeHook_();
    EXPECT_TRUE(PumpUntil([] { return FindWindowW(HelperClass().c_str(), nullptr) == nullptr; }, 1000));
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutW(notepad_, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer));
    EXPECT_TRUE(SendMessageTimeoutW(dialog_, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer));
    PumpFor(200); // what was posted before
    Received().clear();
    PostMessageW(dialog_, WM_NULL, 0, 0);
    DestroyWindow(CreateWindowExW(0, L"HookLibraryTestNotify", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr));
    PumpFor(300);
    for (const TNotification &r : Received())
        ADD_FAILURE() << "after RemoveHook: " << r.Msg << " " << r.WParam << " " << r.LParam;

    setHook_(notify_, -1);
    HWND helper = WaitForHelper();
    ASSERT_NE(helper, nullptr);
    EXPECT_NE(Get(helper), L"(none)");
    EXPECT_NE(Get(helper), L"(no answer)");
}

TEST(KindCache, AKindIsFoundOnlyForTheSameWindowNotForAnotherThatTookItsHandle)
{
    using KindCache::TWindowIdentity;
    HWND handle = reinterpret_cast<HWND>(0x1234);
    const TWindowIdentity told{handle, 10, 20, 0xC100};
    struct TCase
    {
        const char *name;
        TWindowIdentity asked;
        TWindowType found;
    };
    const TCase cases[] = {
        {"the same window", told, wtOpenSaveDialog},
        {"the handle on a window of another thread", {handle, 11, 20, 0xC100}, wtUnknown},
        {"the handle on a window of another process", {handle, 10, 21, 0xC100}, wtUnknown},
        {"the handle on a window of another class", {handle, 10, 20, 0xC101}, wtUnknown},
        {"another handle", {reinterpret_cast<HWND>(0x1236), 10, 20, 0xC100}, wtUnknown},
        {"the window gone", {handle, 0, 0, 0}, wtUnknown},
        {"no window", {}, wtUnknown},
    };
    KindCache::TKindCache cache;
    cache.Remember(told, wtOpenSaveDialog);
    for (const TCase &c : cases)
        EXPECT_EQ(cache.Find(c.asked), c.found) << c.name;

    // The window that took the handle over is told afresh and replaces the one before.
    const TWindowIdentity successor{handle, 10, 20, 0xC101};
    cache.Remember(successor, wtBrowseFolder);
    EXPECT_EQ(cache.Find(successor), wtBrowseFolder);
    EXPECT_EQ(cache.Find(told), wtUnknown);
    cache.Forget(handle);
    EXPECT_EQ(cache.Find(successor), wtUnknown);
}

TEST(KindCache, OnlyTheDialogKindsAreKeptAndOnlyTheLatestWindows)
{
    for (int kind = wtUnknown; kind <= wtBrowseFolderInno; ++kind)
    {
        const auto type = static_cast<TWindowType>(kind);
        KindCache::TKindCache cache;
        const KindCache::TWindowIdentity id{reinterpret_cast<HWND>(0x100), 1, 2, 3};
        cache.Remember(id, type);
        const bool lasting =
            type == wtOpenSaveDialog || type == wtOfficeDialog || type == wtBrowseFolder || type == wtBrowseFolderInno;
        EXPECT_EQ(cache.Find(id), lasting ? type : wtUnknown) << "kind " << kind;
    }

    KindCache::TKindCache cache;
    const auto window = [](unsigned i) {
        return KindCache::TWindowIdentity{reinterpret_cast<HWND>(static_cast<uintptr_t>(0x100 + 2 * i)), 1, 2, 3};
    };
    const unsigned told = KindCache::TKindCache::Size + 3;
    for (unsigned i = 0; i < told; ++i)
        cache.Remember(window(i), wtOpenSaveDialog);
    for (unsigned i = 0; i < told; ++i)
        EXPECT_EQ(cache.Find(window(i)), i < 3 ? wtUnknown : wtOpenSaveDialog) << "window " << i;
}

// The hooks of many threads of a program tell and ask at once: no answer is ever another window's kind.
TEST(KindCache, ThreadsTellingAndAskingAtOnceNeverGetAnotherWindowsKind)
{
    KindCache::TKindCache cache;
    const TWindowType kinds[] = {wtOpenSaveDialog, wtOfficeDialog, wtBrowseFolder, wtBrowseFolderInno};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (unsigned i = 0; i < 20000; ++i)
            {
                const unsigned w = (i * 7 + t) % 40;
                const KindCache::TWindowIdentity id{reinterpret_cast<HWND>(static_cast<uintptr_t>(0x200 + 2 * w)),
                                                    w + 1, 9, static_cast<ATOM>(0xC000 + w)};
                const TWindowType expected = kinds[w % 4];
                if (i % 3 == 0)
                    cache.Remember(id, expected);
                else if (const TWindowType found = cache.Find(id); found != wtUnknown && found != expected)
                    ++wrong;
                if (i % 97 == 0)
                    cache.Forget(id.Window);
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(HookText, LogLinesAndFoldersLoseWhatWouldForgeOrMisleadThem)
{
    struct TCase
    {
        std::wstring in;
        std::wstring line;
        std::wstring folder;
    };
    const std::wstring long255(255, L'a');
    const TCase cases[] = {
        {L"C:\\Users", L"C:\\Users", L"C:\\Users"},
        {L"two\r\nlines\t", L"twolines", L""},
        {L"bell\x07 and del\x7F and \x85", L"bell and del and ", L""},
        {long255, long255, long255},
        {long255 + L"b", long255, L""},
        {L"\n" + long255 + L"b", long255, L""},
        {L"", L"", L""},
    };
    for (const TCase &c : cases)
    {
        EXPECT_EQ(HookText::LogLine(c.in), c.line) << c.in;
        EXPECT_EQ(HookText::Folder(c.in), c.folder) << c.in;
    }
}

TEST(HelperRules, TheHelperSetsOnlyTextsThatNameAFolderTheWayTheFolderMenuSendsThem)
{
    struct TCase
    {
        const wchar_t *text;
        bool taken;
    };
    const TCase cases[] = {
        // drive, UNC and long paths, as the menu sends them (with a trailing backslash) and without
        {L"C:\\", true},
        {L"c:", true},
        {L"D:\\Data\\Reports\\", true},
        {L"\\\\server\\share\\", true},
        {L"\\\\server\\share\\sub folder", true},
        {L"\\\\?\\C:\\Data", true},
        {L"\\\\?\\unc\\server\\share", true},
        // shell namespace paths and shell names
        {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", true},
        {L"::{20d04fe0-3aea-1069-a2d8-08002b30309d}\\", true},
        {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\C:\\", true},
        {L"::{26ee0668-a00a-44d7-9371-beb064c98683}\\0\\::{BB06C0E4-D293-4F75-8A90-CB05B6477EEE}\\", true},
        {L"Libraries\\Music\\", true},
        {L"Computer\\C:\\", true},
        {L"Desktop", true},
        {L"shell:personal\\", true},
        // Unix paths and what carries them: the shell's parser under Wine crashes on them
        {L"/w x", false},
        {L"/", false},
        {L"2728||/w x", false},
        {L"C:\\a/b", false},
        {L"file:///w x", false},
        {L"Libraries/Music", false},
        // devices, raw namespaces, relative and half paths
        {L"\\\\.\\pipe\\x", false},
        {L"\\\\?\\GLOBALROOT\\Device", false},
        {L"\\\\server", false},
        {L"\\\\server\\", false},
        {L"\\\\\\share", false},
        {L"\\Windows", false},
        {L"C:Windows", false},
        {L"..\\..\\x", false},
        {L"Libraries\\..\\x", false},
        {L"Libraries\\\\Music", false},
        {L"http:x", false},
        {L"shell:", false},
        {L"shell:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", false},
        {L"::{not a guid}", false},
        {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}x", false},
        // nothing, and control characters
        {L"", false},
        {L"C:\\a\nb", false},
        {L"Desktop\t", false},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(HelperRules::IsFolderToSet(c.text), c.taken) << c.text;
}

} // namespace
