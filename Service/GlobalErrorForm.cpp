/*
 * Records an exception that nobody handled and puts it before the user. SaveGlobalErrorState
 * writes message and call stack to the log and to a file of its own; ReportGlobalError saves the
 * logs and passes the message to ShowGlobalErrorDialog, which shows either a replacement set for
 * tests or the modal form. The form's three buttons go through Leave, which closes the dialog and
 * runs the chosen report and update check before a restart or an end of the process. The state
 * below is shared by these functions without a lock, so they belong on the main thread.
 */
#include "Service/GlobalErrorForm.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>

#include "Common/Logger.h"
#include "Common/XProcess.h"
#include "Platform/Debug/CallStack.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Files.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/CheckBox.h"
#include "Platform/Ui/Image.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Timer.h"
#include "Service/BugReportForm.h"
#include "Service/Updater.h"

namespace
{

// True for the whole run of ShowGlobalErrorDialog, also while dialogProc stands in and no form is
// visible. An error raised meanwhile finds it set and opens no second dialog.
bool showing = false;
std::function<void(const std::wstring &)> dialogProc;
TGlobalErrorActions actions;
// Refers to the dialog without owning it. Nothing resets it by hand after a form is freed, so the
// code relies on Get() giving null from then on.
Ui::ComponentRef<TErrorMessageFormZNB3> errorForm;

constexpr int FormWidth = 460;
constexpr int TextLeft = 64;
// 460 - 64 - 16 = 380: the left 64 hold the icon, the right 16 are margin.
constexpr int TextWidth = FormWidth - TextLeft - 16;
constexpr int MaxFormHeight = 971;

std::wstring GlobalErrorLogName()
{
    // "...\zivuvuru.log" -> "...\zivuvuru_global_error.log"
    std::wstring main = XLog::MainLogFileName();
    // Cuts the last four characters, whatever they are; a name of four or fewer stays whole and
    // only gets the suffix.
    if (main.size() > 4)
        main.resize(main.size() - 4);
    return main + L"_global_error.log";
}

// QuorvelleFolder has no update check of its own.
bool HasUpdateCheck()
{
    return CurrentProgramIndex != ixFolder;
}

// The height the text takes, word-wrapped into width, in the label's font.
int TextHeight(Ui::TLabel *label, int width, UINT align)
{
    // Measuring on a screen DC needs no window of the label's own, so the constructor can already
    // call Arrange.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, label->Font().Handle());
    RECT r{0, 0, width, 0};
    // An empty caption is measured as one blank, so the label keeps the height of a line instead
    // of shrinking to nothing.
    const std::wstring text = label->Caption().empty() ? L" " : label->Caption();
    // DT_CALCRECT draws nothing and only sets r to the size the text needs. DT_NOPREFIX counts an
    // "&" as an ordinary character, which an exception message may well contain.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | align);
    // The old font goes back in before the DC is released, so that the label's font is not left
    // selected in it.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return r.bottom - r.top;
}

// Auto-size is off because Arrange measures the text and sets the bounds itself.
Ui::TLabel *MakeLabel(TErrorMessageFormZNB3 *form, const std::wstring &caption, bool bold, bool wrap)
{
    auto *label = Ui::CreateControl<Ui::TLabel>(form, form);
    label->SetAutoSize(false);
    label->SetWordWrap(wrap);
    label->SetCaption(caption);
    if (bold)
        label->FontForChange().SetStyle(Ui::fsBold);
    return label;
}

Ui::TButton *MakeButton(TErrorMessageFormZNB3 *form, const std::wstring &caption, std::function<void()> click)
{
    auto *button = Ui::CreateControl<Ui::TButton>(form, form);
    button->SetCaption(caption);
    button->OnClick = [click = std::move(click)](Ui::TComponent *) { click(); };
    return button;
}

void CallSendBugReport(Ui::TForm *form)
{
    if (actions.SendBugReport)
        actions.SendBugReport(form);
    else
        SendBugReport(form, false);
}

// With recheck false and silent true the check runs on this thread without wait form, message or
// dialog; an offer it finds only stays in the updater's state.
void CallCheckForUpdates(Ui::TForm *form)
{
    if (actions.CheckForUpdates)
        actions.CheckForUpdates(form, CurrentProgramIndex, false, true);
    else
        CheckForUpdates(form, CurrentProgramIndex, false, true);
}

// Unless a replacement is set, this ends the running process, so whatever has to survive, the logs
// above all, must be saved before the call.
void EndProcess()
{
    if (actions.EndProcess)
        actions.EndProcess();
    else
        XProcess::ProcessTerminate(GetCurrentProcessId(), false);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The global error log

void SaveGlobalErrorState(const std::exception_ptr &e)
{
    // This runs while another error is being dealt with: a failure in here is logged and goes no
    // further, so it cannot replace the first one.
    try
    {
        std::wstring message = Rtl::ExceptionMessage(e);
        Dbg::CallStack stack = Dbg::CaptureCallStack(1);
        std::wstring stackText;
        for (const auto &f : stack.frames)
            stackText += (stackText.empty() ? L"" : L"; ") + f;
        // Logged before the file is tried, so the error is on record even when there is no log
        // folder and the function returns just below.
        XLog::Error(L"SaveGlobalErrorState", L"Global error: " + message, stackText, GetLastError());
        if (XLog::GetLogFolder().empty())
            return;
        Rtl::StringList lines;
        lines.Add(Rtl::DateTimeToStr(Rtl::Now()) + L": " + message);
        for (const auto &f : stack.frames)
            lines.Add(f);
        // The message may carry another process's text (a path, a peer's request).
        XLog::ReplaceControlCharacters(lines);
        // The file holds the latest error only.
        std::wstring file = GlobalErrorLogName();
        // A file that exists proves that its folder does too. Only when there is none may the
        // folder be missing, so it is created from the part of the name before the last backslash.
        if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES)
            DeleteFileW(file.c_str());
        else
            Rtl::ForceDirectories(file.substr(0, file.find_last_of(L'\\')));
        if (!lines.SaveToFile(file, Rtl::TextEncoding::Utf16))
            XLog::Error(L"SaveGlobalErrorState", L"SaveToFile failed", file, GetLastError());
        // Written out at once, because the user may end the process from the dialog.
        XLog::SaveAllLogs(false);
    }
    catch (...)
    {
        XLog::Error(L"SaveGlobalErrorState", L"Common error: " + Rtl::ExceptionMessage(std::current_exception()));
    }
}

// ---------------------------------------------------------------------------------------------
// The dialog

TErrorMessageFormZNB3::TErrorMessageFormZNB3(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetCaption(L"An error occurred");
    SetBorderStyle(Ui::TBorderStyle::bsDialog);
    SetBorderIcons(Ui::biSystemMenu);
    SetPosition(Ui::TPosition::poScreenCenter);
    UseSegoeUIOnVista();
    SetClientWidth(FormWidth);

    Image1 = Ui::CreateControl<Ui::TImage>(this, this);
    Image1->SetBounds(16, 16, 32, 32);
    Image1->SetCenter(true);
    // LoadIconW returns an icon the system shares, so the image is given a copy of its own.
    if (HICON icon = LoadIconW(nullptr, IDI_ERROR))
        Image1->SetIcon(CopyIcon(icon));

    lblHeader = MakeLabel(this, L"An error has occured during program execution:", false, false);
    Label1 = MakeLabel(this, L"", true, true);
    Label1->SetAlignment(Ui::TAlignment::taCenter);
    lblSorry = MakeLabel(this, L"We are sorry for the inconvenience.", false, false);
    lblTellUs = MakeLabel(this, L"Please tell Vantrel Tools about this problem.", true, false);
    lblTellUs->SetVisible(true);
    lblReport = MakeLabel(this,
                          L"We have created an error report that you can send to help us improve program. We will "
                          L"treat this report as confidential and anonymous.",
                          false, true);

    chkSendError = Ui::CreateControl<Ui::TCheckBox>(this, this);
    chkSendError->SetCaption(L"&Send this error via Internet");
    chkSendError->SetChecked(true);
    chkCheckForUpdates = Ui::CreateControl<Ui::TCheckBox>(this, this);
    chkCheckForUpdates->SetCaption(L"Chec&k for Updates...");
    chkCheckForUpdates->SetChecked(true);
    chkCheckForUpdates->SetVisible(HasUpdateCheck());

    btnIgnore = MakeButton(this, L"Ignore", [this] { btnIgnoreClick(); });
    // Enter picks Ignore, the one choice that lets the program run on.
    btnIgnore->SetDefault(true);
    btnRestart = MakeButton(this, L"Restart", [this] { btnRestartClick(); });
    btnTerminate = MakeButton(this, L"Terminate", [this] { btnTerminateClick(); });

    // Made switched off: FormShow starts it, and it fires once, 300 ms after the dialog shows.
    Timer1 = Ui::Own<Ui::TTimer>(this);
    Timer1->SetEnabled(false);
    Timer1->SetInterval(300);
    Timer1->SetOnTimer([this](Ui::TComponent *) { Timer1Timer(); });

    OnShow = [this](Ui::TComponent *) { FormShow(); };
    // Gives the form a valid layout while the message is still empty; SetMessage arranges it again
    // for the real text.
    Arrange();
}

void TErrorMessageFormZNB3::CreateWnd()
{
    // The base class has to make the window first, as everything below works on its handle. Being
    // done here and not in the constructor, the changes are repeated whenever the window is made
    // anew.
    Ui::TForm::CreateWnd();
    // A button of its own on the taskbar, whatever window of the program is hidden or broken.
    SetLastError(0);
    // SetWindowLongPtrW returns the former value, and 0 can be a genuine one. Only a 0 together
    // with an error set since SetLastError(0) is a failure. The call replaces the whole extended
    // style instead of adding a bit to it.
    if (!SetWindowLongPtrW(Handle(), GWL_EXSTYLE, WS_EX_APPWINDOW) && GetLastError() != 0)
        XLog::Error(L"TErrorMessageFormZNB3.TntFormCreate", L"SetWindowLongPtr 1 fail", {}, GetLastError());
    SetLastError(0);
    // Without an owner the dialog is not hidden along with another window that gets minimized.
    if (!SetWindowLongPtrW(Handle(), GWLP_HWNDPARENT, 0) && GetLastError() != 0)
        XLog::Error(L"TErrorMessageFormZNB3.TntFormCreate", L"SetWindowLongPtr 2 fail", {}, GetLastError());
    // Position, size and order stay as they are; SWP_FRAMECHANGED makes the system apply the
    // styles changed above.
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TErrorMessageFormZNB3::SetMessage(const std::wstring &message)
{
    Label1->SetCaption(message);
    Arrange();
}

// Stacks the controls from top to bottom. y is the top of the next one, and each label is measured
// before it is placed, so a caption changed later needs another call.
void TErrorMessageFormZNB3::Arrange()
{
    int y = 16;
    lblHeader->SetBounds(TextLeft, y, TextWidth, TextHeight(lblHeader, TextWidth, DT_LEFT));
    y += lblHeader->Height() + 8;
    // A long message makes the dialog taller, never taller than the screens it is meant for.
    const int fixedRest = 230;
    // The message gets at least 16 and at most what MaxFormHeight leaves after the reserves and
    // the rows above. With a header 15 high, y is 16 + 15 + 8 = 39 and the limit is 971 - 40 - 230
    // - 39 = 662. std::clamp needs that limit to stay at 16 or more.
    const int messageHeight =
        std::clamp(TextHeight(Label1, TextWidth, DT_CENTER), 16, MaxFormHeight - 40 - fixedRest - y);
    Label1->SetBounds(TextLeft, y, TextWidth, messageHeight);
    y += messageHeight + 14;
    lblSorry->SetBounds(TextLeft, y, TextWidth, TextHeight(lblSorry, TextWidth, DT_LEFT));
    y += lblSorry->Height() + 10;
    lblTellUs->SetBounds(TextLeft, y, TextWidth, TextHeight(lblTellUs, TextWidth, DT_LEFT));
    y += lblTellUs->Height() + 6;
    lblReport->SetBounds(TextLeft, y, TextWidth, TextHeight(lblReport, TextWidth, DT_LEFT));
    y += lblReport->Height() + 12;
    chkSendError->SetBounds(TextLeft, y, TextWidth, 19);
    y += 22;
    chkCheckForUpdates->SetBounds(TextLeft, y, TextWidth, 19);
    y += 32;
    const int buttonWidth = 80;
    const int gap = 8;
    // Aligns the row to the right margin: 460 - 16 - 240 - 16 = 188, so the buttons start at 188,
    // 276 and 364 and the last ends at 444.
    int x = FormWidth - 16 - 3 * buttonWidth - 2 * gap;
    for (Ui::TButton *b : {btnIgnore, btnRestart, btnTerminate})
    {
        b->SetBounds(x, y, buttonWidth, 25);
        x += buttonWidth + gap;
    }
    SetClientHeight(y + 25 + 14);
}

void TErrorMessageFormZNB3::FormShow()
{
    XLog::Info(L"Error Message form", L"Open");
    // A kept dialog still has the boxes as the user left them. The report box is checked anew for
    // each error, while the update box keeps its last state.
    chkSendError->SetChecked(true);
    chkCheckForUpdates->SetVisible(HasUpdateCheck());
    Timer1->SetEnabled(true);
}

void TErrorMessageFormZNB3::Timer1Timer()
{
    // Switching itself off makes the timer fire once per showing; FormShow switches it on again.
    Timer1->SetEnabled(false);
    // The extended style set at creation dropped the topmost style.
    if (HandleAllocated() && !SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE))
        XLog::Error(L"TErrorMessageFormZNB3.Timer1Timer", L"SetWindowPos fail", {}, GetLastError());
}

void TErrorMessageFormZNB3::Leave()
{
    // The dialog leaves the screen before the report and the check, which can take long. The form
    // itself is still there to be read: it is freed, if at all, only after ShowModal has returned.
    if (Visible())
    {
        Hide();
        Close();
    }
    // Both answers are taken before either action runs, so nothing that happens in the first can
    // alter the second.
    const bool sendReport = chkSendError->Checked();
    const bool checkUpdates = HasUpdateCheck() && chkCheckForUpdates->Visible() && chkCheckForUpdates->Checked();
    if (sendReport)
        CallSendBugReport(this);
    if (checkUpdates)
        CallCheckForUpdates(this);
}

void TErrorMessageFormZNB3::btnIgnoreClick()
{
    XLog::Info(L"Error Message form", L"Click Ignore");
    // Nothing follows: ShowModal returns to its caller and the program goes on.
    Leave();
}

void TErrorMessageFormZNB3::btnRestartClick()
{
    XLog::Info(L"Error Message form", L"Click restart");
    Leave();
    const std::wstring program = actions.ProgramFile ? actions.ProgramFile() : Rtl::ProgramFilePath();
    const auto started = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, nullptr, program.c_str(), L"/restart", nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success by a value above 32. A failed start is logged, and the process
    // ends all the same.
    if (started <= 32)
        XLog::Error(L"TErrorMessageFormZNB3.btnRestartClick", L"ShellExecute fail", program, GetLastError());
    // Saved after the start, so that a failure of it is in the logs too.
    XLog::SaveAllLogs(false);
    EndProcess();
}

void TErrorMessageFormZNB3::btnTerminateClick()
{
    XLog::Info(L"Error Message form", L"Click Terminate");
    Leave();
    XLog::SaveAllLogs(false);
    EndProcess();
}

// ---------------------------------------------------------------------------------------------
// Showing it

TErrorMessageFormZNB3 *GlobalErrorForm()
{
    return errorForm.Get();
}

void ShowGlobalErrorDialog(const std::wstring &message)
{
    if (GlobalErrorDialogShowing())
        return;
    showing = true;
    // Clears the flag on every way out, also when dialogProc or ShowModal throws; otherwise no
    // later error could show a dialog.
    struct Reset
    {
        ~Reset()
        {
            showing = false;
        }
    } reset;
    if (dialogProc)
    {
        dialogProc(message);
        return;
    }
    if (HasUpdateCheck())
    {
        // One dialog for the whole process, kept between errors.
        TErrorMessageFormZNB3 *form = errorForm.Get();
        if (!form)
        {
            // The application owns the form and frees it, so this branch never does.
            form = Ui::Own<TErrorMessageFormZNB3>(&Ui::Application());
            errorForm = form;
        }
        form->SetMessage(message);
        form->ShowModal();
        return;
    }
    // QuorvelleFolder keeps nothing between errors.
    TErrorMessageFormZNB3 *form = Ui::Own<TErrorMessageFormZNB3>(nullptr);
    errorForm = form;
    // The form has no owner to free it, so both the normal way out and the throwing one do it
    // here.
    try
    {
        form->SetMessage(message);
        form->ShowModal();
    }
    catch (...)
    {
        Ui::FreeAndNil(form);
        throw;
    }
    Ui::FreeAndNil(form);
}

bool GlobalErrorDialogShowing()
{
    if (showing)
        return true;
    // Also covers a form that became visible by another way than ShowGlobalErrorDialog.
    TErrorMessageFormZNB3 *form = errorForm.Get();
    return form && (form->Visible() || form->Modal());
}

void SetGlobalErrorDialogProc(std::function<void(const std::wstring &)> proc)
{
    dialogProc = std::move(proc);
}

void SetGlobalErrorActions(TGlobalErrorActions a)
{
    actions = std::move(a);
}

void ReportGlobalError(const std::wstring &message, const std::wstring &errorLogName)
{
    try
    {
        // Noted and saved before the test below, so an error that arrives while the dialog is up
        // still reaches the log.
        XLog::Info(L"GlobalException: " + message, L"See " + errorLogName);
        XLog::SaveAllLogs(false);
        if (GlobalErrorDialogShowing())
            return;
        // The inner handler logs a failure of the dialog as such; the outer one takes whatever the
        // logging itself throws.
        try
        {
            ShowGlobalErrorDialog(message);
        }
        catch (...)
        {
            XLog::Error(L"GlobalException", L"ShowModal fail", {}, GetLastError());
        }
    }
    catch (...)
    {
        XLog::Error(L"GlobalException", L"Common error", Rtl::ExceptionMessage(std::current_exception()),
                    GetLastError());
    }
}
