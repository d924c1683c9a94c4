#pragma once
// The global error state and dialog: what the program's global exception handler saves and shows
// for an exception nobody handled.
#include <exception>
#include <functional>
#include <string>

#include "Common/Settings.h"
#include "Platform/Ui/Form.h"

namespace Ui
{
class TButton;
class TCheckBox;
class TImage;
class TLabel;
class TTimer;
} // namespace Ui

// Logs the exception with its call stack and writes the program's global error log
// ("<prefix>_global_error.log" in the log folder), which holds the latest error only.
void SaveGlobalErrorState(const std::exception_ptr &e);

// "An error occurred": the message of an exception nobody handled, and the choice to go on, to restart
// the program or to end it; on leaving, a bug report and a quiet update check when those boxes stay
// checked. QuorvelleFolder has no update check: its box stays hidden.
class TErrorMessageFormZNB3 : public Ui::TForm
{
  public:
    explicit TErrorMessageFormZNB3(Ui::TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TErrorMessageFormZNB3";
    }

    Ui::TImage *Image1;
    Ui::TLabel *lblHeader;
    // The exception's message.
    Ui::TLabel *Label1;
    Ui::TLabel *lblSorry;
    Ui::TLabel *lblTellUs;
    Ui::TLabel *lblReport;
    Ui::TCheckBox *chkSendError;
    Ui::TCheckBox *chkCheckForUpdates;
    Ui::TButton *btnIgnore;
    Ui::TButton *btnRestart;
    Ui::TButton *btnTerminate;
    // Puts the dialog on top of all windows once it shows.
    Ui::TTimer *Timer1;

    // Sets the message and fits the dialog to it.
    void SetMessage(const std::wstring &message);

    void btnIgnoreClick();
    void btnRestartClick();
    void btnTerminateClick();

  protected:
    void CreateWnd() override;

  private:
    void FormShow();
    void Timer1Timer();
    // What every button does first: the dialog goes, then the report and the check the user left on.
    void Leave();
    void Arrange();
};

// Shows the error dialog for the message, modally: QuorvelleZivuvuru's one dialog (made on first use,
// owned by the application and kept), or in QuorvelleFolder a dialog without owner, freed afterwards.
// Nothing when the dialog shows already.
void ShowGlobalErrorDialog(const std::wstring &message);
// True while the dialog is visible or shown modally.
bool GlobalErrorDialogShowing();
// The dialog while it exists, else null.
TErrorMessageFormZNB3 *GlobalErrorForm();
// What a program's global exception handler does on the main thread: notes the message (pointing at
// the program's error log), writes the logs out and shows the dialog unless it shows already. Never
// throws.
void ReportGlobalError(const std::wstring &message, const std::wstring &errorLogName);

// Replaces how the dialog is shown (tests; a headless run must never block on a dialog).
void SetGlobalErrorDialogProc(std::function<void(const std::wstring &message)> proc);

// What the dialog's buttons reach outside it. A member left empty is the real one: the bug-report
// dialog, the update check, the running program's own file, and the end of this process.
struct TGlobalErrorActions
{
    std::function<void(Ui::TForm *form)> SendBugReport;
    std::function<void(Ui::TForm *form, TProgramIndex index, bool recheck, bool silent)> CheckForUpdates;
    std::function<std::wstring()> ProgramFile;
    std::function<void()> EndProcess;
};
// Tests stand in for them; an empty set restores the real ones.
void SetGlobalErrorActions(TGlobalErrorActions actions);
