// The folders of other programs' dialogs and file-manager windows: real windows with the classes those
// programs use, Notepad's own Open dialog, and fake helper windows answering as the hook library does.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Common/Paths.h"
#include "Folder/Targets/FolderMessages.h"
#include "Folder/Targets/DialogPath.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/Wic.h"
#include "tests/Folder/FakeTargets.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TopWindow.h"

namespace
{

using Clock = std::chrono::steady_clock;

// Fractional milliseconds on the steady clock, so a change of the system time during a test cannot
// bend the time limits checked with it.
double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Empties this thread's message queue and returns once nothing is left, without waiting for more.
// Messages sent from other threads to windows made here are delivered during the peek too.
void Pump()
{
    Rtl::CheckSynchronize();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The condition is tested before the deadline, so one that already holds succeeds even with a
// time-out of 0. It runs on the calling thread, again and again, and may have side effects: the
// Notepad fixture stores the window it finds from inside it. With a condition that stays false
// this is a plain delay that keeps messages flowing.
bool PumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (Clock::now() > end)
            return false;
        Pump();
        // Wakes at once for a new message, otherwise after 10 ms, because the condition may be
        // changed by another thread that posts nothing here.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// A class of that name for the fakes, unless the system or an earlier test has one.
void EnsureClass(const wchar_t *name, WNDPROC proc = DefWindowProcW)
{
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    // Our own module is asked first, then the system. A class found either way keeps the procedure
    // it has, and proc is ignored; that is why FakeHelper finds its object through Self() and not
    // through the class.
    if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &info) || GetClassInfoExW(nullptr, name, &info))
        return;
    // The lookups may have written into the structure, so it is cleared before it describes the
    // new class.
    info = {};
    info.cbSize = sizeof(info);
    info.lpfnWndProc = proc;
    info.hInstance = GetModuleHandleW(nullptr);
    info.lpszClassName = name;
    info.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour plus one is the documented way to pass it in place of a brush handle.
    info.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassExW(&info);
}

// With a parent it makes a visible child of 300 x 24, without one a top-level window of 420 x 200.
// The id reaches CreateWindowExW as the menu parameter, which is a control id for children only,
// so a top-level window has to keep the default 0.
HWND Make(const wchar_t *className, HWND parent, DWORD style = 0, int id = 0)
{
    EnsureClass(className);
    const DWORD ws = parent ? WS_CHILD | WS_VISIBLE | style : WS_OVERLAPPEDWINDOW | WS_VISIBLE | style;
    return CreateWindowExW(0, className, L"", ws, 10, 10, parent ? 300 : 420, parent ? 24 : 200, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

std::wstring ClassOf(HWND wnd)
{
    wchar_t name[256] = {};
    GetClassNameW(wnd, name, 256);
    return name;
}

// The edit of a real combo box (the system makes it) or of a real extended combo box (its combo box).
HWND EditOf(HWND box)
{
    // The extended combo box wraps an ordinary one, so its edit lies one level deeper:
    // ComboBoxEx32, then ComboBox, then Edit. For a plain combo box the first search is skipped.
    HWND combo = ClassOf(box) == L"ComboBoxEx32" ? FindWindowExW(box, nullptr, L"ComboBox", nullptr) : box;
    return FindWindowExW(combo, nullptr, L"Edit", nullptr);
}

// Good for windows of this process. GetWindowTextW does not fetch the text of a control in another
// process; RemoteText does that. Text beyond 2047 characters is cut.
std::wstring TextOf(HWND wnd)
{
    wchar_t text[2048] = {};
    GetWindowTextW(wnd, text, 2048);
    return text;
}

// The steps of the typing, collected instead of waited for, with the waits they asked for.
struct Steps
{
    Steps()
    {
        // The scheduler holds a pointer to this object, so a Steps must stay where it was made,
        // and it has to exist before SetDialogPath is called or the waits happen in real time.
        DialogPathTesting::SetStepScheduler([this](unsigned ms, std::function<void()> step) {
            delays.push_back(ms);
            queue.push_back(std::move(step));
        });
    }
    // Takes the scheduler out again, so that nothing scheduled by a later test reaches this dead
    // object.
    ~Steps()
    {
        DialogPathTesting::SetStepScheduler(nullptr);
    }
    // Runs every step, the dialog's own messages between them, as the main loop would.
    void RunAll(size_t limit = 1000)
    {
        // A step may schedule the next one, so the queue is looked at afresh each round. The limit
        // ends a chain that would go on scheduling itself; a test that must know the chain ended
        // checks that the queue is empty.
        for (size_t n = 0; n < limit && !queue.empty(); ++n)
        {
            Pump();
            // The step is moved out and removed before it runs, since running it may append to the
            // same queue.
            auto step = std::move(queue.front());
            queue.pop_front();
            step();
        }
        // Delivers what the last step posted, so that the checks after RunAll see its effect.
        Pump();
    }
    // Counts the waits asked for since construction, whether or not their steps have run: RunAll
    // takes from the queue but leaves the delays alone.
    size_t Count(unsigned ms) const
    {
        size_t n = 0;
        for (unsigned d : delays)
            n += d == ms;
        return n;
    }
    std::deque<std::function<void()>> queue;
    std::vector<unsigned> delays;
};

// A dialog with the file-name box of the old open dialog: an extended combo box; what its box does on
// Enter is the test's.
struct FakeDialog
{
    FakeDialog()
    {
        // The ComboBoxEx32 class does not exist until the common controls are initialised, so this
        // comes before the box is made.
        INITCOMMONCONTROLSEX init{sizeof(init), ICC_USEREX_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&init);
        dialog = Make(L"QzFakeOpenDialog", nullptr);
        box = CreateWindowExW(0, WC_COMBOBOXEXW, L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 10, 10, 300, 200, dialog,
                              reinterpret_cast<HMENU>(1148), GetModuleHandleW(nullptr), nullptr);
        edit = EditOf(box);
        // The subclass gets this object's address, so a FakeDialog must not be moved while its
        // window lives.
        SetWindowSubclass(edit, &FakeDialog::EditProc, 1, reinterpret_cast<DWORD_PTR>(this));
        // Set after the subclassing, so "old.txt" is already the first entry of texts when a test
        // begins. It is the text the typing has to put back when the dialog does not take the
        // folder.
        SetWindowTextW(edit, L"old.txt");
    }
    ~FakeDialog()
    {
        // A test may have closed the dialog itself, as the one with onClick does.
        if (IsWindow(dialog))
            DestroyWindow(dialog);
    }
    static LRESULT CALLBACK EditProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
    {
        auto *self = reinterpret_cast<FakeDialog *>(data);
        // Empty texts are left out so that the last entry stays the typed path even after the
        // dialog has emptied its box.
        if (msg == WM_SETTEXT && lParam && *reinterpret_cast<const wchar_t *>(lParam))
            self->texts.emplace_back(reinterpret_cast<const wchar_t *>(lParam));
        if (msg == WM_KEYDOWN && wParam == VK_RETURN)
        {
            // Enter is counted and ends here without reaching the edit's own procedure. What the
            // dialog does with it is decided by onEnter alone; without one the box goes on showing
            // the typed path.
            ++self->enters;
            if (self->onEnter)
                self->onEnter();
            return 0;
        }
        // Runs while the click is still being handled, which lets a test close the dialog in the
        // middle of the typing.
        if (msg == WM_LBUTTONUP && self->onClick)
            self->onClick();
        return DefSubclassProc(wnd, msg, wParam, lParam);
    }
    HWND dialog = nullptr;
    HWND box = nullptr;
    HWND edit = nullptr;
    std::vector<std::wstring> texts; // every non-empty text set into the box
    int enters = 0;
    std::function<void()> onEnter;
    std::function<void()> onClick;
};

// ------------------------------------------------------------------------------------------------
// The file-name box of the dialog layouts.

struct EditCase
{
    const char *name;
    // States the outcome apart from the builder, so that a layout that could not be made is told
    // from one that is meant to have no box.
    bool hasBox;
    // Builds the layout under the dialog and gives the box expected (0: none).
    std::function<HWND(HWND dialog)> build;
};

// The CBS_DROPDOWN style matters: it gives the combo box an edit child for EditOf to find, which a
// drop-down list would not have.
HWND DropDown(HWND parent)
{
    return CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, 200, 100, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

HWND PlainEdit(HWND parent)
{
    return CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Each layout gets a dialog of its own, destroyed before the next, so no box left by one case can
// satisfy another. Two plain edits are ambiguous, and the answer has to be none rather than the
// first of them.
TEST(DialogFileNameEdit, FindsTheBoxOfEachLayout)
{
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_USEREX_CLASSES};
    InitCommonControlsEx(&init);
    const std::vector<EditCase> cases = {
        {"extended combo box", true,
         [](HWND d) {
             HWND box = CreateWindowExW(0, WC_COMBOBOXEXW, L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, 200, 100, d,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
             PlainEdit(d); // a second box elsewhere in the dialog does not matter here
             return EditOf(box);
         }},
        {"modern dialog, first sink", true,
         [](HWND d) {
             HWND ui = Make(L"DirectUIHWND", Make(L"DUIViewWndClassName", d));
             return EditOf(DropDown(Make(L"FloatNotifySink", ui)));
         }},
        {"modern dialog, second sink", true,
         [](HWND d) {
             HWND ui = Make(L"DirectUIHWND", Make(L"DUIViewWndClassName", d));
             // This first sink stays empty, so a search that gave up after one sink would find no
             // box here.
             Make(L"FloatNotifySink", ui);
             return EditOf(DropDown(Make(L"FloatNotifySink", ui)));
         }},
        {"modern dialog without a sink, one plain edit", true,
         [](HWND d) {
             // The modern view is present but holds no sink, so the box has to be found as the
             // single edit directly under the dialog.
             Make(L"DirectUIHWND", Make(L"DUIViewWndClassName", d));
             return PlainEdit(d);
         }},
        {"one plain edit", true, [](HWND d) { return PlainEdit(d); }},
        {"two plain edits", false,
         [](HWND d) {
             PlainEdit(d);
             PlainEdit(d);
             return HWND(nullptr);
         }},
        {"nothing", false, [](HWND) { return HWND(nullptr); }},
    };
    for (const EditCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        HWND dialog = Make(L"QzFakeOpenDialog", nullptr);
        HWND expected = c.build(dialog);
        // If a window could not be made, expected would be null, and a null answer from
        // GetDialogFileNameEdit would then pass for a success.
        ASSERT_EQ(expected != nullptr, c.hasBox) << "the layout was not built as meant";
        EXPECT_EQ(GetDialogFileNameEdit(dialog), expected);
        DestroyWindow(dialog);
    }
}

// The refusal comes before anything is scheduled: not even the first pause is asked for, and the
// box examined is still empty afterwards.
TEST(DialogFileNameEdit, TwoPlainEditsGetNothingTyped)
{
    HWND dialog = Make(L"QzFakeOpenDialog", nullptr);
    HWND first = PlainEdit(dialog);
    PlainEdit(dialog);
    Steps steps;
    EXPECT_FALSE(SetDialogPath(dialog, L"C:\\Data")) << "nothing was typed";
    steps.RunAll();
    EXPECT_TRUE(steps.delays.empty());
    EXPECT_EQ(TextOf(first), L"");
    DestroyWindow(dialog);
}

// ------------------------------------------------------------------------------------------------
// Typing into a dialog.

TEST(DialogTyping, ABoxThatShowsSomethingElseGetsItsTextBackAfterTenPollsAndFourAttempts)
{
    TestSupport::LogCapture log;
    log.Start();
    FakeDialog fake;
    // The box ends up with a third text, neither the typed path nor empty, which is the case that
    // makes the typing try again.
    fake.onEnter = [&] { SetWindowTextW(fake.edit, L"somewhere else"); };
    Steps steps;
    EXPECT_TRUE(SetDialogPath(fake.dialog, L"C:\\Data"));
    steps.RunAll();
    EXPECT_EQ(TextOf(fake.edit), L"old.txt");
    // Each attempt: the 50 ms pause after the focus, then nine 500 ms waits between ten polls.
    EXPECT_EQ(steps.Count(50), 4u);
    // 36 waits of 500 ms and four of 50 ms would take 18.2 seconds in real time; collected by
    // Steps they cost nothing.
    EXPECT_EQ(steps.Count(500), 4u * 9u);
    size_t retries = 0;
    const std::wstring text = log.Text();
    // The first search checks the whole message, including the backslash added to the path; the
    // later ones need its beginning only. Each search starts one character past the last hit, so
    // no message is counted twice.
    for (size_t at = text.find(L"Can't enter Exist=somewhere else, Expected=old.txt, Path=C:\\Data\\");
         at != std::wstring::npos; at = text.find(L"Can't enter Exist=", at + 1))
        ++retries;
    EXPECT_EQ(retries, 4u);
    log.Stop();
}

// No onEnter is set, so after Enter the box still shows C:\Data\. That is polled ten times, giving
// nine waits, and then given up: the single 50 ms pause proves there was one attempt, against four
// when the box shows something else.
TEST(DialogTyping, ABoxThatKeepsTheTypedPathIsEmptiedAndGetsItsTextBackWithoutRetry)
{
    FakeDialog fake;
    Steps steps;
    SetDialogPath(fake.dialog, L"C:\\Data");
    steps.RunAll();
    EXPECT_EQ(TextOf(fake.edit), L"old.txt");
    EXPECT_EQ(steps.Count(50), 1u);
    EXPECT_EQ(steps.Count(500), 9u);
}

TEST(DialogTyping, PathsAreTypedVerbatim)
{
    // The first two lengths become 255 and 256 with the backslash, on both sides of the limit for
    // atom texts, and the third becomes 1000: typing sets the text directly and is not bound by
    // that limit. The others show that quotes are not escaped, variables not expanded and server
    // paths not altered.
    const std::vector<std::wstring> paths = {
        std::wstring(254, L'a'), // 255 with the backslash added
        std::wstring(255, L'b'), L"C:\\" + std::wstring(996, L'c'), L"C:\\With \"quotes\"",
        L"%WINDIR%\\System32",   L"\\\\server\\share\\folder",
    };
    for (const std::wstring &path : paths)
    {
        SCOPED_TRACE(path.size());
        FakeDialog fake;
        // The dialog takes the folder: it empties its box.
        fake.onEnter = [&] { SetWindowTextW(fake.edit, L""); };
        Steps steps;
        SetDialogPath(fake.dialog, path);
        steps.RunAll();
        ASSERT_FALSE(fake.texts.empty());
        // The closing backslash is the one thing added to the path.
        EXPECT_EQ(fake.texts.back(), path + L"\\");
        EXPECT_GE(fake.enters, 1);
        // An empty box tells that the folder was taken, and the first poll sees it, so no 500 ms
        // wait is asked for.
        EXPECT_EQ(steps.Count(500), 0u);
    }
}

TEST(DialogTyping, ADialogClosingMidCallEndsTheCallQuietly)
{
    TestSupport::LogCapture log;
    log.Start();
    FakeDialog fake;
    // The dialog goes away during the click that precedes the typing, so Enter must never arrive.
    fake.onClick = [&] { DestroyWindow(fake.dialog); };
    Steps steps;
    // True tells that the typing was begun, not that the dialog went to the folder: here it closes
    // before Enter.
    EXPECT_TRUE(SetDialogPath(fake.dialog, L"C:\\Data"));
    steps.RunAll();
    EXPECT_FALSE(IsWindow(fake.dialog));
    EXPECT_TRUE(steps.queue.empty());
    EXPECT_EQ(fake.enters, 0);
    EXPECT_TRUE(log.Contains(L"Window closed"));
    EXPECT_FALSE(log.Contains(L"ERROR"));
    log.Stop();
}

// A dialog on a thread that stops answering once its windows are made.
struct HungDialog
{
    HungDialog()
    {
        // Started in the constructor's body, when all members are initialised: the thread member
        // is declared before the atomics that its function uses.
        thread = std::thread([this] {
            FakeDialog fake;
            // The handle is stored before made is set, so whoever sees made also sees a valid
            // handle. The FakeDialog lives on this thread because a window can be destroyed only
            // by the thread that made it.
            dialog = fake.dialog;
            made = true;
            while (!release)
                Sleep(10); // answers nothing meanwhile
            // Once released, handles what piled up during the hang before the FakeDialog is
            // destroyed at the end of the function.
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
        });
        while (!made)
            Sleep(5);
    }
    ~HungDialog()
    {
        // The release has to come first, or the join would wait forever for a thread that is still
        // sleeping in its loop.
        release = true;
        thread.join();
    }
    std::thread thread;
    std::atomic<HWND> dialog{nullptr};
    std::atomic<bool> made{false};
    std::atomic<bool> release{false};
};

TEST(DialogTyping, AHungDialogCostsAtMostTheTimeOutAndTheCallerKeepsAnswering)
{
    HungDialog hung;
    HWND ours = Make(L"QzFakeOpenDialog", nullptr);
    std::atomic<bool> answered{false};
    std::thread asker([&] {
        Sleep(50);
        DWORD_PTR r = 0;
        // Our window belongs to the test's thread, so WM_NULL is answered only when that thread
        // lets sent messages in. The 50 ms before it put the question into the time the call
        // spends on the hung dialog.
        answered = SendMessageTimeoutW(ours, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &r) != 0;
    });
    Steps steps;
    const auto start = Clock::now();
    const bool typing = SetDialogPath(hung.dialog, L"C:\\Data");
    const double took = MsSince(start);
    // Runs before the join because it pumps: a join handles no messages, and a WM_NULL still
    // waiting then would just time out.
    steps.RunAll();
    asker.join();
    EXPECT_FALSE(typing) << "nothing can be typed into a dialog that does not answer";
    EXPECT_LE(took, 260.0);
    EXPECT_TRUE(answered.load());
    EXPECT_TRUE(steps.queue.empty());
    DestroyWindow(ours);
}

// ------------------------------------------------------------------------------------------------
// The helper windows of the hook library.

struct FakeHelper
{
    explicit FakeHelper(DWORD pid = GetCurrentProcessId())
    {
        // Set before the window is made, because Proc looks the object up there. The one static
        // slot means that no two FakeHelpers may live at the same time.
        Self() = this;
        EnsureClass(ClassName(pid).c_str(), &FakeHelper::Proc);
        wnd = CreateWindowExW(0, ClassName(pid).c_str(), L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
        // The message numbers are globals of the program, so the old values are kept and put back
        // by the destructor; other tests then find them as they were.
        saved[0] = WmPathDialogGet;
        saved[1] = WmPathDialogSet;
        saved[2] = WmPathBrowseSet;
        saved[3] = WmDialogYps;
        // The system gives the same number to every caller that registers the same string, and a
        // repeated registration does no harm.
        WmPathDialogGet = RegisterWindowMessageW(L"WM_PATH_DIALOG_GET by Quorvelle Folder");
        WmPathDialogSet = RegisterWindowMessageW(L"WM_PATH_DIALOG_SET by Quorvelle Folder");
        WmPathBrowseSet = RegisterWindowMessageW(L"WM_PATH_BROWSE_SET by Quorvelle Folder");
        WmDialogYps = RegisterWindowMessageW(L"WM_DIALOG_YPS by Quorvelle Folder");
    }
    ~FakeHelper()
    {
        // Destroyed while Self() still points here, so the last messages meet a live object. This
        // has to happen on the thread that made the window.
        DestroyWindow(wnd);
        WmPathDialogGet = saved[0];
        WmPathDialogSet = saved[1];
        WmPathBrowseSet = saved[2];
        WmDialogYps = saved[3];
        Self() = nullptr;
    }
    // The process id is part of the name: for process 1234 it is QuorvelleFolderHelper1234. This
    // is how a helper is matched to the process that owns a dialog.
    static std::wstring ClassName(DWORD pid)
    {
        return L"QuorvelleFolderHelper" + Rtl::IntToStr(static_cast<long long>(pid));
    }
    static FakeHelper *&Self()
    {
        static FakeHelper *self = nullptr;
        return self;
    }
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        FakeHelper *self = Self();
        // Registered messages start at 0xC000. Without that bound a message global holding 0 would
        // match WM_NULL.
        if (self && msg >= 0xC000 &&
            (msg == WmPathDialogGet || msg == WmDialogYps || msg == WmPathDialogSet || msg == WmPathBrowseSet))
        {
            ++self->requests;
            // A question is answered with a global atom that holds the text, or with 0 when there
            // is none to give.
            if (msg == WmPathDialogGet || msg == WmDialogYps)
                return self->answerText.empty() ? 0 : GlobalAddAtomW(self->answerText.c_str());
            // A set request carries its path as an atom in lParam. The text is copied out first,
            // as it may be gone once the atom is deleted.
            wchar_t text[300] = {};
            GlobalGetAtomNameW(static_cast<ATOM>(lParam), text, 300);
            self->received = text;
            self->atom = static_cast<ATOM>(lParam);
            // A quick helper deletes the atom it was given. A slow one keeps it, so that the test
            // of the time-out can check that the sender left it alone; that test then deletes it.
            if (self->sleepMs)
                Sleep(self->sleepMs);
            else
                GlobalDeleteAtom(static_cast<ATOM>(lParam));
            // Returned for both kinds of set request, which the fake does not tell apart; the
            // callers turn 1 into true and 0 into false.
            return self->answer;
        }
        return DefWindowProcW(wnd, msg, wParam, lParam);
    }

    HWND wnd = nullptr;
    UINT saved[4] = {};
    std::wstring answerText;
    LRESULT answer = 1;
    DWORD sleepMs = 0;
    int requests = 0;
    std::wstring received;
    ATOM atom = 0;
};

TEST(DialogHelper, AnswersToTheFolderRequests)
{
    const std::wstring computer = GetMyComputerName();
    // The two requests treat the same answer differently: "error" counts as no path for
    // SetDialogYps but is passed on by GetDialogPath, and the computer's name is cleaned only by
    // the latter. Both drop the closing backslash and report an empty answer as NoPathEntered.
    struct Case
    {
        std::wstring answer;
        std::wstring yps;
        std::wstring get;
    } cases[] = {
        {L"error", NoPathEntered, L"error"},
        {computer, computer, CleanPath(computer)},
        {L"C:\\Data\\", L"C:\\Data", L"C:\\Data"},
        {L"", NoPathEntered, NoPathEntered},
    };
    HWND dialog = Make(L"QzFakeOpenDialog", nullptr);
    FakeHelper helper;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.answer);
        helper.answerText = c.answer;
        std::wstring path;
        SetDialogYps(dialog, path);
        EXPECT_EQ(path, c.yps);
        GetDialogPath(dialog, path);
        EXPECT_EQ(path, c.get);
    }
    // Four answers with two requests each; fewer would mean that one was settled without asking
    // the helper.
    EXPECT_EQ(helper.requests, 8);
    DestroyWindow(dialog);
}

TEST(DialogHelper, AHelperOfAnotherProcessIsIgnored)
{
    // The desktop window belongs to another process: a window of its helper class in ours is a stranger.
    HWND foreign = GetDesktopWindow();
    DWORD pid = 0;
    GetWindowThreadProcessId(foreign, &pid);
    ASSERT_NE(pid, GetCurrentProcessId());
    // The class name fits the desktop's process, but the window is made by ours, so a lookup by
    // name alone would accept it.
    FakeHelper helper(pid);
    helper.answerText = L"C:\\Data";
    std::wstring path;
    SetDialogYps(foreign, path);
    EXPECT_EQ(path, NoPathEntered);
    EXPECT_FALSE(SetCustomDialogPath(foreign, L"C:\\Data", WmPathDialogSet));
    // The stranger must not even be asked, not merely have its answer dropped.
    EXPECT_EQ(helper.requests, 0);
}

TEST(DialogHelper, SetRequestsTellWhetherTheHelperDidIt)
{
    HWND dialog = Make(L"QzFakeOpenDialog", nullptr);
    FakeHelper helper;
    helper.answer = 1;
    EXPECT_TRUE(SetCustomDialogPath(dialog, L"C:\\Data", WmPathDialogSet));
    EXPECT_EQ(helper.received, L"C:\\Data");
    helper.answer = 0;
    EXPECT_FALSE(SetBrowseDialogPath(dialog, L"C:\\Other"));
    // The text arrived although the answer was 0, so the false above comes from the helper's
    // refusal and not from a request that was never sent.
    EXPECT_EQ(helper.received, L"C:\\Other");
    DestroyWindow(dialog);
}

TEST(DialogHelper, AFolderTooLongForAnAtomIsNeverSent)
{
    TestSupport::LogCapture log;
    log.Start();
    HWND dialog = Make(L"QzFakeOpenDialog", nullptr);
    FakeHelper helper;
    // An atom's text can have 255 characters at most: 255 is the longest that goes through and 256
    // the first to be refused. The count of one request below shows that the longer ones were
    // stopped before sending.
    EXPECT_TRUE(SetCustomDialogPath(dialog, std::wstring(255, L'x'), WmPathDialogSet));
    EXPECT_FALSE(SetCustomDialogPath(dialog, std::wstring(256, L'x'), WmPathDialogSet));
    EXPECT_FALSE(SetBrowseDialogPath(dialog, std::wstring(1000, L'x')));
    EXPECT_EQ(helper.requests, 1);
    EXPECT_TRUE(log.Contains(L"Text too long for an atom"));
    DestroyWindow(dialog);
    log.Stop();
}

// No path is no folder: the menu offers no entry without a path over a dialog, and typing "\" would move
// the dialog to the root of its drive. Neither the helper nor the file-name box hears of it.
TEST(DialogHelper, AnEmptyPathMovesNoDialog)
{
    // Gives fixed answers. The empty path has to be refused both without a tracking object and
    // with this one, so the same calls run in two rounds.
    struct Tracking : IDialogTracking
    {
        std::wstring RecordedPath(HWND) override
        {
            return L"C:\\Before";
        }
        bool AllowsInternalSet(HWND) override
        {
            return true;
        }
    } tracking;
    TestSupport::LogCapture log;
    log.Start();
    FakeDialog fake;
    // Taken because texts is not empty to begin with: it already holds the "old.txt" set by
    // FakeDialog.
    const std::vector<std::wstring> before = fake.texts;
    FakeHelper helper;
    Steps steps;
    for (IDialogTracking *installed :
         {static_cast<IDialogTracking *>(nullptr), static_cast<IDialogTracking *>(&tracking)})
    {
        SetDialogTracking(installed);
        EXPECT_FALSE(SetDialogPath(fake.dialog, L""));
        EXPECT_FALSE(SetBrowseDialogPath(fake.dialog, L""));
        steps.RunAll();
    }
    // The tracking object is a local of this test, so it is taken out before it goes out of scope.
    SetDialogTracking(nullptr);
    EXPECT_EQ(helper.requests, 0);
    EXPECT_EQ(fake.texts, before) << "nothing typed";
    EXPECT_EQ(fake.enters, 0);
    EXPECT_EQ(TextOf(fake.edit), L"old.txt");
    EXPECT_TRUE(log.Contains(L"SetDialogPath MESS: Empty path"));
    EXPECT_TRUE(log.Contains(L"SetBrowseDialogPath MESS: Empty path"));
    log.Stop();
}

TEST(DialogHelper, ASetRequestThatTimedOutLeavesItsAtomToTheHelper)
{
    TestSupport::LogCapture log;
    log.Start();
    HWND dialog = Make(L"QzFakeOpenDialog", nullptr);
    // The helper lives on a thread of its own so that it can be slow while this one waits.
    FakeHelper *helper = nullptr;
    std::atomic<bool> ready{false}, done{false};
    std::thread owner([&] {
        // Made here and not in the test's thread: a window's messages are handled by the thread
        // that made it, so the 600 ms sleep holds up this thread alone.
        FakeHelper h;
        h.sleepMs = 600;
        // The pointer is stored before ready is set. It is valid only while this thread runs its
        // loop, so the test uses it before setting done.
        helper = &h;
        ready = true;
        MSG msg;
        while (!done)
        {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            Sleep(5);
        }
    });
    while (!ready)
        Sleep(5);
    const auto start = Clock::now();
    EXPECT_FALSE(SetCustomDialogPath(dialog, L"C:\\Slow", WmPathDialogSet));
    // Less than the helper's 600 ms, so the call gave up by itself and did not wait for the
    // answer, which would have been 1.
    EXPECT_LT(MsSince(start), 500.0);
    ASSERT_TRUE(PumpUntil([&] { return helper->received == L"C:\\Slow"; }, 2000));
    wchar_t text[300] = {};
    // The atom can still be read after the sender has given up. Had the sender deleted it, a
    // helper that gets to the request late would find no path behind the number.
    EXPECT_GT(GlobalGetAtomNameW(helper->atom, text, 300), 0u);
    EXPECT_STREQ(text, L"C:\\Slow");
    // The slow helper does not delete the atom, so the test does; global atoms would otherwise
    // outlive it.
    GlobalDeleteAtom(helper->atom);
    EXPECT_TRUE(log.Contains(L"the atom is left to the helper"));
    done = true;
    owner.join();
    DestroyWindow(dialog);
    log.Stop();
}

// ------------------------------------------------------------------------------------------------
// File-manager windows.

// The address bar of a file-manager window: WorkerW › ReBarWindow32 › ComboBoxEx32, or in its breadcrumb
// form Address Band Root › msctls_progress32 › Breadcrumb Parent › ToolbarWindow32, which a click turns
// into the extended combo box.
struct FakeFileManager
{
    explicit FakeFileManager(bool breadcrumb)
    {
        INITCOMMONCONTROLSEX init{sizeof(init),
                                  ICC_USEREX_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_COOL_CLASSES};
        InitCommonControlsEx(&init);
        window = Make(L"CabinetWClass", nullptr);
        HWND rebar = Make(L"ReBarWindow32", Make(L"WorkerW", window));
        if (!breadcrumb)
        {
            // The plain form has its box from the start. In the breadcrumb form box stays null
            // until the toolbar is clicked.
            MakeBox(rebar);
            return;
        }
        progress = Make(L"msctls_progress32", Make(L"Address Band Root", rebar));
        crumbs = Make(L"ToolbarWindow32", Make(L"Breadcrumb Parent", progress));
        SetWindowSubclass(crumbs, &FakeFileManager::CrumbsProc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    ~FakeFileManager()
    {
        // Takes the whole tree of child windows with it.
        DestroyWindow(window);
    }
    void MakeBox(HWND parent)
    {
        box = CreateWindowExW(0, WC_COMBOBOXEXW, L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, 300, 200, parent,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowSubclass(EditOf(box), &FakeFileManager::EditProc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    static LRESULT CALLBACK CrumbsProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
    {
        auto *self = reinterpret_cast<FakeFileManager *>(data);
        // Noted in order of arrival, so a test can check that the focus comes before the press and
        // the press before the release.
        if (msg == WM_SETFOCUS || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)
            self->crumbMessages.push_back(msg);
        // The box appears while the release of the button is being handled, and just once: a
        // further click finds it already there.
        if (msg == WM_LBUTTONUP && !self->box)
            self->MakeBox(self->progress);
        return DefSubclassProc(wnd, msg, wParam, lParam);
    }
    static LRESULT CALLBACK EditProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
    {
        // Counted and then passed on to the edit, unlike in FakeDialog, where Enter stops at the
        // subclass.
        if (msg == WM_KEYDOWN && wParam == VK_RETURN)
            ++reinterpret_cast<FakeFileManager *>(data)->enters;
        return DefSubclassProc(wnd, msg, wParam, lParam);
    }

    HWND window = nullptr;
    HWND progress = nullptr;
    HWND crumbs = nullptr;
    HWND box = nullptr;
    int enters = 0;
    std::vector<UINT> crumbMessages;
};

TEST(FileManagerAddress, TheAddressBoxGetsThePathAndEnter)
{
    FakeFileManager fake(false);
    HWND edit = GetZivuvuruComponent(fake.window);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit, EditOf(fake.box));
    XFolderNavigate::SetPath(fake.window, edit, L"C:\\Data", true);
    // Enter may still be on its way when SetPath returns, so messages are pumped until it is
    // counted.
    EXPECT_TRUE(PumpUntil([&] { return fake.enters > 0; }, 2000));
    EXPECT_EQ(TextOf(edit), L"C:\\Data");
}

TEST(FileManagerAddress, TheBreadcrumbTurnsIntoItsEditBoxFirst)
{
    FakeFileManager fake(true);
    ASSERT_EQ(fake.box, nullptr);
    HWND edit = GetZivuvuruComponent(fake.window);
    // Null before the call and set after it: the lookup itself clicked the breadcrumb and then
    // found the edit that this produced.
    ASSERT_NE(fake.box, nullptr);
    EXPECT_EQ(edit, EditOf(fake.box));
    EXPECT_EQ(fake.crumbMessages, (std::vector<UINT>{WM_SETFOCUS, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    XFolderNavigate::SetPath(fake.window, edit, L"\\\\server\\share", false);
    EXPECT_EQ(TextOf(edit), L"\\\\server\\share");
    // Gives an Enter that was posted by mistake the chance to arrive; without this the zero below
    // would prove little.
    Pump();
    EXPECT_EQ(fake.enters, 0);
}

// The bar is there but holds neither a box nor a breadcrumb, so the lookup has to end with null
// instead of taking some other window.
TEST(FileManagerAddress, AWindowWithoutAnAddressBarHasNoBox)
{
    HWND window = Make(L"CabinetWClass", nullptr);
    Make(L"ReBarWindow32", Make(L"WorkerW", window));
    EXPECT_EQ(GetZivuvuruComponent(window), nullptr);
    XFolderNavigate::SetPath(window, nullptr, L"C:\\Data", true); // nothing to type into: nothing happens
    DestroyWindow(window);
}

} // namespace

namespace
{

// ------------------------------------------------------------------------------------------------
// Notepad's own Open dialog: the real target of the typing.

std::wstring RemoteText(HWND wnd)
{
    wchar_t text[520] = {};
    DWORD_PTR got = 0;
    // WM_GETTEXT is sent outright because GetWindowTextW does not do so for another process; the
    // system carries the buffer across. If the window does not answer within a second, the text
    // stays empty.
    SendMessageTimeoutW(wnd, WM_GETTEXT, 520, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 1000, &got);
    return text;
}

// Another program's window cannot be drawn from its own surface here: what the screen shows of it is taken.
void SaveForeignScreenshot(HWND wnd, const std::wstring &name)
{
    if (TestSupport::SaveScreenshot(wnd, name))
        return;
    RECT r{};
    GetWindowRect(wnd, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    void *bits = nullptr;
    HBITMAP bmp = Ui::CreateDib32(width, height, &bits);
    if (!bmp)
        return;
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bmp);
    HDC screen = GetDC(nullptr);
    BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    SelectObject(mem, old);
    DeleteDC(mem);
    // The bits belong to the bitmap, so they are copied before it is deleted.
    std::vector<uint8_t> pixels(static_cast<uint8_t *>(bits), static_cast<uint8_t *>(bits) + width * height * 4);
    DeleteObject(bmp);
    // Copying from the screen gives no usable alpha, so every fourth byte, at 3, 7, 11 and so on,
    // is set to opaque; otherwise the picture could come out transparent.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 0xFF;
    Ui::WritePngFile(TestSupport::ScreenshotFolder() + name + L".png", width, height, pixels);
}

class NotepadOpenDialog : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        // CreateProcessW may write into the command line, so it needs a buffer of its own and not
        // a literal.
        std::wstring commandLine = L"notepad.exe";
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process_));
        // The thread's handle is not needed; the process handle is kept for TearDown to wait on.
        CloseHandle(process_.hThread);
        ASSERT_TRUE(PumpUntil(
            [&] { return (notepad_ = TestSupport::TopWindowOf(process_.dwProcessId, L"Notepad", true)) != nullptr; },
            15000));
        // The menu command File > Open.
        PostMessageW(notepad_, WM_COMMAND, 257, 0);
        // The command was posted, not sent, since a modal dialog would hold up the reply until it
        // closes. Its window is found by #32770, the system's class for dialogs.
        ASSERT_TRUE(PumpUntil(
            [&] { return (dialog_ = TestSupport::TopWindowOf(process_.dwProcessId, L"#32770", true)) != nullptr; },
            15000));
    }
    // Runs even when an assertion in SetUp failed, so each handle is checked first. The dialog is
    // cancelled before Notepad is asked to close, because its owner is disabled while it is open.
    // A process still alive after five seconds is ended by force, so none is left behind.
    void TearDown() override
    {
        if (dialog_)
            PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
        if (notepad_)
            PostMessageW(notepad_, WM_CLOSE, 0, 0);
        if (process_.hProcess)
        {
            if (WaitForSingleObject(process_.hProcess, 5000) != WAIT_OBJECT_0)
                TerminateProcess(process_.hProcess, 1);
            CloseHandle(process_.hProcess);
        }
    }

    PROCESS_INFORMATION process_{};
    HWND notepad_ = nullptr;
    HWND dialog_ = nullptr;
};

TEST_F(NotepadOpenDialog, TypedFolderIsWhereTheDialogGoes)
{
    HWND lookIn = GetDlgItem(dialog_, 1137);
    ASSERT_NE(lookIn, nullptr);
    HWND edit = GetDialogFileNameEdit(dialog_);
    ASSERT_NE(edit, nullptr);
    // From the edit two parents up: the inner combo box, then the extended one, which bears the id
    // 1148.
    EXPECT_EQ(GetDlgCtrlID(GetParent(GetParent(edit))), 1148);
    // If the dialog already showed this folder, the wait below would succeed without anything
    // having been typed.
    ASSERT_NE(RemoteText(lookIn), L"users");

    EXPECT_TRUE(SetDialogPath(dialog_, L"C:\\users"));
    // No Steps here, so the waits of the typing run in real time, and pumping lets them go on
    // while the other process changes its folder.
    EXPECT_TRUE(PumpUntil([&] { return RemoteText(lookIn) == L"users"; }, 10000)) << RemoteText(lookIn);
    // The dialog took the folder: its box is empty again, and stays so (no restore of the text of before).
    PumpUntil([] { return false; }, 600);
    EXPECT_EQ(RemoteText(edit), L"");
    EXPECT_EQ(RemoteText(lookIn), L"users");
    SaveForeignScreenshot(dialog_, L"DialogPathNotepadOpen");
}

} // namespace

// ------------------------------------------------------------------------------------------------
// The look-alike targets on threads of their own, as another program's windows are: the input is
// attached across threads, and a target that hangs or closes does so while the caller waits for it.

namespace
{

TEST(ForeignTargets, EachLayoutGetsTheFolderTypedWithEnter)
{
    for (FakeTargets::TDialogLayout layout :
         {FakeTargets::TDialogLayout::Classic, FakeTargets::TDialogLayout::ComboAndEdit,
          FakeTargets::TDialogLayout::Modern})
    {
        SCOPED_TRACE(static_cast<int>(layout));
        FakeTargets::TFakeTarget dialog = FakeTargets::OpenDialog(layout, true);
        Steps steps;
        SetDialogPath(dialog.Window(), L"C:\\Data");
        steps.RunAll();
        // The target lives on another thread, so its record may lag behind the last step. The
        // assertion also keeps front() from being called on an empty list.
        ASSERT_TRUE(PumpUntil([&] { return !dialog.State().Entered().empty(); }, 2000));
        EXPECT_EQ(dialog.State().Entered().front(), L"C:\\Data\\");
        // It took the folder at once: no waits for it to do so.
        EXPECT_EQ(steps.Count(500), 0u);
    }
}

TEST(ForeignTargets, ADialogHangingMidCallCostsOneTimeOut)
{
    // Three points at which the dialog can stop answering: the click, the reading of the old text
    // and the setting of the new one.
    for (UINT message : {UINT(WM_LBUTTONDOWN), UINT(WM_GETTEXTLENGTH), UINT(WM_SETTEXT)})
    {
        SCOPED_TRACE(message);
        FakeTargets::TFakeTarget dialog = FakeTargets::OpenDialog(FakeTargets::TDialogLayout::Classic, true);
        // The hang lasts far longer than the limit of 320 ms checked below, so a call that sat it
        // out would fail.
        dialog.HangOn(message, 3000);
        Steps steps;
        const auto start = Clock::now();
        SetDialogPath(dialog.Window(), L"C:\\Data");
        steps.RunAll();
        // The foreground checks are collected, not waited for: what is left is the one time-out.
        EXPECT_LE(MsSince(start), 320.0);
        EXPECT_TRUE(steps.queue.empty());
        // After the time-out the rest is given up: no folder is entered.
        EXPECT_TRUE(dialog.State().Entered().empty());
    }
}

TEST(ForeignTargets, ADialogClosingMidCallEndsTheCallQuietly)
{
    TestSupport::LogCapture log;
    log.Start();
    FakeTargets::TFakeTarget dialog = FakeTargets::OpenDialog(FakeTargets::TDialogLayout::Classic, true);
    // Closes when the new text arrives, later than in the DialogTyping test, where the click
    // already does it.
    dialog.CloseOn(WM_SETTEXT);
    Steps steps;
    SetDialogPath(dialog.Window(), L"C:\\Data");
    steps.RunAll();
    EXPECT_FALSE(IsWindow(dialog.Window()));
    EXPECT_TRUE(steps.queue.empty());
    EXPECT_TRUE(log.Contains(L"Window closed"));
    EXPECT_FALSE(log.Contains(L"ERROR"));
    log.Stop();
}

TEST(ForeignTargets, TheFileManagersAddressGetsThePathAndEnter)
{
    for (bool breadcrumb : {false, true})
    {
        SCOPED_TRACE(breadcrumb);
        FakeTargets::TFakeTarget window =
            breadcrumb ? FakeTargets::ZivuvuruBreadcrumbWindow(true) : FakeTargets::ZivuvuruWindow(true);
        HWND edit = GetZivuvuruComponent(window.Window());
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit, window.Box());
        // The lookup itself turns the breadcrumb into a box, once; the plain form needs no such
        // switch.
        EXPECT_EQ(window.State().breadcrumbSwitches.load(), breadcrumb ? 1 : 0);
        XFolderNavigate::SetPath(window.Window(), edit, L"\\\\server\\share", true);
        // Waits for the other thread to record the Enter, and guards the front() that follows.
        ASSERT_TRUE(PumpUntil([&] { return !window.State().Entered().empty(); }, 2000));
        EXPECT_EQ(window.State().Entered().front(), L"\\\\server\\share");
    }
}

} // namespace
