/*
 * Runs the main thread's message loop around one hidden window and one application object. Run
 * shows the main form, then HandleMessage takes one message at a time: the hooks see it first,
 * then the pre-translate chain, then normal dispatch; with an empty queue the idle handlers run
 * and the thread waits. WM_QUIT only sets terminated_, which ends Run. Exceptions from hooks,
 * handlers and window code are caught at each of these boundaries and end up in
 * TApplication::HandleException, so that none of them unwinds through the loop. The loop functions
 * must be called on the main thread.
 */
#include "Platform/Ui/Application.h"

#include "Platform/Ui/Dialogs.h"

#include <algorithm>
#include <cassert>

#include "Platform/Debug/ExceptionCatcher.h"
#include "Platform/Runtime/ComBoundary.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/Control.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/WindowClass.h"

namespace Ui
{

namespace
{

LRESULT CALLBACK AppWndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

HWND CreateAppWindow(const std::wstring &title)
{
    // The static's initializer runs once, so the class is registered once however often a window
    // is made; a second registration under the same name would fail.
    static bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = AppWndProc;
        wc.hInstance = CodeModule();
        // The icon comes from the program's own module, while the class belongs to the module that
        // holds this code; the two differ when this code is in a DLL.
        wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
        wc.lpszClassName = L"TApplication";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    // Zero size and no WS_VISIBLE: the window serves as a message target and as an owner for
    // message boxes, not as something to look at.
    return CreateWindowExW(0, L"TApplication", title.c_str(),
                           WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr,
                           nullptr, CodeModule(), nullptr);
}

HWND appWindow = nullptr;

LRESULT CALLBACK AppWndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // An exception must not travel through the system code that called this procedure, so it is
    // caught here and routed.
    try
    {
        switch (message)
        {
        // Handle() makes the synchronize wakeup post WM_NULL here. Because it is dispatched like
        // any window message, queued calls also run inside loops that are not ours, such as a
        // message box's.
        case WM_NULL:
            Rtl::CheckSynchronize();
            return 0;
        case WM_CLOSE:
            // Closing goes through the main form when there is one, so the form takes part in the
            // decision; without one the loop is ended directly.
            if (TForm *main = Application().MainForm())
                main->Close();
            else
                Application().Terminate();
            return 0;
        }
    }
    catch (...)
    {
        HandleException(&Application(), std::current_exception());
        return 0;
    }
    return DefWindowProcW(wnd, message, wParam, lParam);
}

} // namespace

void HandleException(const void *sender, const std::exception_ptr &e)
{
    Application().HandleException(sender, e);
}

TApplication &Application()
{
    // Never freed: forms and windows may outlive main's locals; programs free the owned
    // components themselves before they end.
    static TApplication *app = new TApplication();
    return *app;
}

TApplication::TApplication() : TComponent(nullptr)
{
    std::wstring name = Rtl::ExtractFileName(Rtl::ProgramFilePath());
    // Cuts as many characters off the end as the extension has, so the default title is the
    // program's bare file name.
    title_ = name.substr(0, name.size() - Rtl::ExtractFileExt(name).size());
    // A COM method of ours called on the main thread is a boundary like a window procedure.
    Rtl::SetComExceptionHook([this](const std::exception_ptr &e) { HandleException(this, e); });
}

TApplication::~TApplication()
{
    // The hook's lambda holds this, so it has to go before the object does.
    Rtl::SetComExceptionHook(nullptr);
    DestroyComponents();
    if (appWindow)
        DestroyWindow(appWindow);
}

// Makes the window on first call. The wakeup is installed in the same step, since it needs a
// window to post to; before that, a synchronize request has no message to wake a waiting loop
// with.
HWND TApplication::Handle()
{
    if (!appWindow)
    {
        assert(Rtl::OnMainThread() && "windows are made on the main thread");
        appWindow = CreateAppWindow(title_);
        HWND wnd = appWindow;
        Rtl::SetSynchronizeWakeup([wnd] { PostMessageW(wnd, WM_NULL, 0, 0); });
    }
    return appWindow;
}

void TApplication::SetTitle(const std::wstring &title)
{
    title_ = title;
    // title_ is already set here, so if Handle() has to make the window, it starts with the new
    // title.
    SetWindowTextW(Handle(), title.c_str());
}

// --- message loop

bool TApplication::PreTranslateMessage(MSG &msg)
{
    assert(Rtl::OnMainThread() && "the message loop runs on the main thread");
    // A place may free controls further up (a shortcut that closes a pane): the chain is taken
    // first and each place asked only while it lives.
    std::vector<ComponentRef<TControl>> chain;
    // When no control belongs to the message's window, the chain stays empty and only the
    // application's own event is asked.
    for (TControl *c = TControl::FindControl(msg.hwnd); c; c = c->Parent())
        chain.emplace_back(c);
    for (auto &ref : chain)
        if (TControl *c = ref.Get(); c && c->EventsAllowed() && c->PreTranslateMessage(msg))
            return true;
    bool handled = false;
    if (OnPreTranslateMessage)
        FireEvent(OnPreTranslateMessage, msg, handled);
    return handled;
}

// Takes at most one message off the queue. False means that the queue was empty; a message that
// was consumed, that raised or that was WM_QUIT still gives true.
bool TApplication::ProcessMessage(MSG &msg)
{
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (msg.message == WM_QUIT)
    {
        // Recorded in a flag because a nested ProcessMessages may be the one that takes WM_QUIT
        // off the queue; the outer Run then still sees it.
        terminated_ = true;
        RefreshReportedState();
        return true;
    }
    try
    {
        bool handled = false;
        // A copy of the shared pointers, so that a hook may add or remove hooks meanwhile. One
        // added now first sees the next message.
        auto hooks = hooks_;
        for (auto &h : hooks)
        {
            // Id 0 marks an entry removed after the copy was made: if hook 1 removes hook 2, hook
            // 2 is still in this copy but is not called.
            if (h->Id == 0)
                continue;
            h->Hook(msg, handled);
            if (handled)
                break;
        }
        if (!handled && !PreTranslateMessage(msg))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    catch (...)
    {
        HandleException(this, std::current_exception());
    }
    return true;
}

void TApplication::HandleMessage()
{
    assert(Rtl::OnMainThread() && "the message loop runs on the main thread");
    MSG msg;
    if (!ProcessMessage(msg))
    {
        // Sleeps only if the idle pass asked for no other; otherwise the next call looks at the
        // queue again and, if it is still empty, runs another pass.
        if (RunIdle())
            WaitMessage();
    }
}

void TApplication::ProcessMessages()
{
    assert(Rtl::OnMainThread() && "the message loop runs on the main thread");
    MSG msg;
    while (ProcessMessage(msg))
    {
    }
}

bool TApplication::RunIdle()
{
    assert(Rtl::OnMainThread() && "the message loop runs on the main thread");
    bool done = true;
    auto handlers = idle_;
    for (auto &h : handlers)
    {
        if (h->Id == 0)
            continue;
        try
        {
            // Each handler starts with d true and clears it to ask for another pass. One false is
            // enough: answers true, false, true make done false. A handler that raises leaves done
            // as it was.
            bool d = true;
            h->Idle(d);
            done = done && d;
        }
        catch (...)
        {
            HandleException(this, std::current_exception());
        }
    }
    try
    {
        // If queued calls were run, another pass follows before the thread waits, as they may have
        // left new work.
        if (Rtl::CheckSynchronize())
            done = false;
    }
    catch (...)
    {
        HandleException(this, std::current_exception());
    }
    return done;
}

void TApplication::Run()
{
    assert(Rtl::OnMainThread() && "the message loop runs on the main thread");
    // Made before the loop starts, so that the synchronize wakeup is in place before the first
    // wait.
    Handle();
    if (showMainForm_)
        if (TForm *main = MainForm())
            main->Show();
    while (!terminated_)
        HandleMessage();
}

void TApplication::Terminate()
{
    // The quit message goes to the calling thread's queue.
    assert(Rtl::OnMainThread() && "Terminate is called on the main thread");
    // Only asks for the end: terminated_ changes when the loop takes WM_QUIT, which the system
    // delivers after the messages already posted.
    PostQuitMessage(0);
}

int TApplication::AddIdleHandler(IdleHandler handler)
{
    // Idle handlers and message hooks draw from the same counter, which starts at 1, so an id is
    // not shared between the lists and 0 stays free as the removed mark.
    auto e = std::make_shared<Entry>(Entry{nextId_++, std::move(handler), {}});
    idle_.push_back(e);
    return e->Id;
}

void TApplication::RemoveIdleHandler(int id)
{
    // The id is cleared before erasing because a running RunIdle may hold the entry in its copy,
    // where 0 tells it to skip the handler. An unknown id changes nothing.
    for (auto &e : idle_)
        if (e->Id == id)
            e->Id = 0;
    idle_.erase(std::remove_if(idle_.begin(), idle_.end(), [](auto &e) { return e->Id == 0; }), idle_.end());
}

int TApplication::AddMessageHook(MessageHook hook)
{
    auto e = std::make_shared<Entry>(Entry{nextId_++, {}, std::move(hook)});
    hooks_.push_back(e);
    return e->Id;
}

void TApplication::RemoveMessageHook(int id)
{
    // Cleared first for the same reason as in RemoveIdleHandler, here for a ProcessMessage that is
    // walking its copy.
    for (auto &e : hooks_)
        if (e->Id == id)
            e->Id = 0;
    hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [](auto &e) { return e->Id == 0; }), hooks_.end());
}

// --- exceptions

void TApplication::HandleException(const void *sender, const std::exception_ptr &e)
{
    if (!e)
        return;
    // Comes before the recursion check, so an exception raised while another is being shown is
    // still passed on here, though it gets no message of its own.
    Dbg::CatchMainThreadException(sender, e);
    // An exception of the handler itself must not recurse into it.
    if (inException_)
        return;
    inException_ = true;
    try
    {
        if (OnException)
            OnException(sender, e);
        else
            ShowException(e);
    }
    catch (...)
    {
        // The exception routing itself failed: nowhere is left to send it, and it must not leave the loop.
    }
    // Reached after a failed handler too, since the catch above swallows everything; otherwise
    // later exceptions would go unshown.
    inException_ = false;
}

void TApplication::ShowException(const std::exception_ptr &e)
{
    std::wstring text = Rtl::ExceptionMessage(e);
    if (!text.empty() && text.back() != L'.')
        text += L'.';
    ShowMessageBox(text, title_, MB_OK | MB_ICONSTOP);
}

// --- forms

TForm *TApplication::MainForm() const
{
    return mainForm_.Get();
}

void TApplication::SetMainForm(TForm *form)
{
    mainForm_ = form;
}

TForm *TApplication::ActiveForm() const
{
    return activeForm_.Get();
}

void TApplication::SetActiveForm(TForm *form)
{
    activeForm_ = form;
    RefreshReportedState();
}

TApplication::ReportState TApplication::ReportedState() const
{
    Rtl::LockGuard guard(reportLock_);
    return reportState_;
}

void TApplication::RefreshReportedState()
{
    // Filled before the lock is taken, so the lock covers just the move and a reporting thread
    // does not wait while the forms are asked.
    ReportState state;
    if (TForm *form = ActiveForm())
    {
        state.ActiveForm = form->Name();
        if (TControl *control = form->ActiveControl())
            state.ActiveControl = control->Name();
    }
    state.Terminated = terminated_;
    Rtl::LockGuard guard(reportLock_);
    reportState_ = std::move(state);
}

HWND TApplication::AllocateHWnd(TUtilityWindow::Handler handler)
{
    // The list is the sole owner of the utility window, so erasing its entry in DeallocateHWnd
    // destroys the object.
    utilWindows_.push_back(std::make_unique<TUtilityWindow>(std::move(handler)));
    return utilWindows_.back()->Handle();
}

void TApplication::DeallocateHWnd(HWND wnd)
{
    utilWindows_.erase(
        std::remove_if(utilWindows_.begin(), utilWindows_.end(), [wnd](auto &w) { return w->Handle() == wnd; }),
        utilWindows_.end());
}

namespace
{
// Added to the flags of every box that ShowMessageBox shows.
UINT messageBoxFlags = 0;
}

void SetMessageBoxFlags(UINT flags)
{
    messageBoxFlags = flags;
}

// A box counts as a modal loop while it shows (ModalLevel).
int TApplication::ShowMessageBox(const std::wstring &text, const std::wstring &caption, UINT flags)
{
    // The owner is the main form if visible, else the active form if it has a window, else the
    // hidden window. HandleAllocated is asked first so that Handle() is not called on a form
    // without a window.
    HWND owner = nullptr;
    if (TForm *main = MainForm(); main && main->HandleAllocated() && IsWindowVisible(main->Handle()))
        owner = main->Handle();
    else if (TForm *active = ActiveForm(); active && active->HandleAllocated())
        owner = active->Handle();
    else
        owner = Handle();
    ModalStarted();
    const int answer = ::MessageBoxW(owner, text.c_str(), caption.c_str(), flags | messageBoxFlags);
    ModalFinished();
    return answer;
}

} // namespace Ui
