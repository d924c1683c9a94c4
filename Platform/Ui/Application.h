#pragma once
// The application object: its hidden window, the message loop with idle handlers and message
// hooks, termination, the routing of unhandled exceptions, and the main and active forms.
#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Lock.h"
#include "Platform/Ui/Component.h"
#include "Platform/Ui/UtilityWindow.h"

namespace Ui
{

class TForm;

// Hands the exception to the application's exception routing (never raises).
void HandleException(const void *sender, const std::exception_ptr &e);

class TApplication : public TComponent
{
  public:
    using IdleHandler = std::function<void(bool &done)>;
    // A hook sees every message before dispatch; setting handled drops the message.
    using MessageHook = std::function<void(MSG &msg, bool &handled)>;
    using ExceptionEvent = std::function<void(const void *sender, const std::exception_ptr &e)>;

    TApplication();
    ~TApplication() override;

    HWND Handle();
    const std::wstring &Title() const
    {
        return title_;
    }
    void SetTitle(const std::wstring &title);

    // --- message loop
    void Run();
    // Handles one message, or runs the idle handlers and waits when the queue is empty.
    void HandleMessage();
    // Handles every message waiting now.
    void ProcessMessages();
    // Runs the idle handlers once, as the loop does when the queue is empty. True: nothing asked
    // for another idle pass.
    bool RunIdle();
    void Terminate();
    bool Terminated() const
    {
        return terminated_;
    }
    // The loop may run again after a Terminate (tests and nested runs).
    void ResetTerminated()
    {
        terminated_ = false;
        RefreshReportedState();
    }

    int AddIdleHandler(IdleHandler handler);
    void RemoveIdleHandler(int id);
    int AddMessageHook(MessageHook hook);
    void RemoveMessageHook(int id);
    // After the message hooks, each message goes through the pre-translate chain: the control of
    // its window (for keys, the focused one), its parents up to the form and beyond, and last the
    // application, here. Setting handled consumes the message (it is neither translated nor
    // dispatched).
    MessageHook OnPreTranslateMessage;
    // Runs the chain for msg. True when a place consumed it.
    bool PreTranslateMessage(MSG &msg);

    // --- exceptions
    ExceptionEvent OnException;
    // Calls OnException, or shows the message when none is set.
    void HandleException(const void *sender, const std::exception_ptr &e);
    void ShowException(const std::exception_ptr &e);

    // --- forms
    TForm *MainForm() const;
    void SetMainForm(TForm *form);
    TForm *ActiveForm() const;
    void SetActiveForm(TForm *form);
    bool ShowMainForm() const
    {
        return showMainForm_;
    }
    void SetShowMainForm(bool v)
    {
        showMainForm_ = v;
    }
    bool MainFormOnTaskBar() const
    {
        return mainFormOnTaskBar_;
    }
    void SetMainFormOnTaskBar(bool v)
    {
        mainFormOnTaskBar_ = v;
    }
    bool HintShortCuts() const
    {
        return hintShortCuts_;
    }
    void SetHintShortCuts(bool v)
    {
        hintShortCuts_ = v;
    }
    // The long hint of what the mouse or the keys point at now (a menu item): for status lines.
    // OnHint runs each time it changes.
    const std::wstring &Hint() const
    {
        return hint_;
    }
    void SetHint(const std::wstring &hint)
    {
        if (hint == hint_)
            return;
        hint_ = hint;
        if (OnHint)
            OnHint(this);
    }
    std::function<void(TComponent *sender)> OnHint;
    int ModalLevel() const
    {
        return modalLevel_;
    }
    void ModalStarted()
    {
        ++modalLevel_;
    }
    void ModalFinished()
    {
        --modalLevel_;
    }

    // --- what an error report tells of the application
    struct ReportState
    {
        std::wstring ActiveForm;    // component name of the active form, empty when none
        std::wstring ActiveControl; // component name of its focused control, empty when none
        bool Terminated = false;    // the loop has taken its quit message
    };
    // Safe on any thread: a report may be written by a worker while the main thread frees the very
    // form it would name, so it reads a copy that the main thread renews on each change.
    ReportState ReportedState() const;
    // Renews the copy; the forms call it when the focused control of the active form changes.
    void RefreshReportedState();

    // A hidden utility window whose messages go to handler; freed by DeallocateHWnd.
    HWND AllocateHWnd(TUtilityWindow::Handler handler);
    void DeallocateHWnd(HWND wnd);

    // A message box with the application's title over the main form.
    int ShowMessageBox(const std::wstring &text, const std::wstring &caption, UINT flags);

  private:
    struct Entry
    {
        int Id;
        IdleHandler Idle;
        MessageHook Hook;
    };
    bool ProcessMessage(MSG &msg);
    void WndProc(Rtl::WindowMessage &msg);

    std::wstring title_;
    bool terminated_ = false;
    std::vector<std::shared_ptr<Entry>> idle_;
    std::vector<std::shared_ptr<Entry>> hooks_;
    int nextId_ = 1;
    ComponentRef<TForm> mainForm_;
    ComponentRef<TForm> activeForm_;
    bool showMainForm_ = true;
    bool mainFormOnTaskBar_ = false;
    bool hintShortCuts_ = true;
    std::wstring hint_;
    int modalLevel_ = 0;
    bool inException_ = false;
    std::vector<std::unique_ptr<TUtilityWindow>> utilWindows_;
    mutable Rtl::RecursiveLock reportLock_;
    ReportState reportState_;
};

// The one application object of the process (made on first use, on the main thread).
TApplication &Application();

} // namespace Ui
