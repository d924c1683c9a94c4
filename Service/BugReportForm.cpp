/*
 * Shows the modal dialog that builds the bug-report archive, lets the user look at it and sends it
 * by mail. SendBugReport creates the dialog once and reuses it; showing it starts a short timer,
 * and StartBuild then makes a first archive. Builds and uploads run as jobs on a TBugReportWorker,
 * which reaches the dialog only through posted messages. WM_BUGREPORT_DONE leads to WorkerDone,
 * which collects the results and calls BuildDone or SendDone on the window's thread. worker_ is
 * set from the start of a job until WorkerDone takes it, so one job runs at a time. Closing during
 * a build cancels it and waits, but not without limit.
 */
#include "Service/BugReportForm.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <mutex>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/Settings.h"
#include "Common/WaitForm.h"
#include "Common/XFile.h"
#include "Common/XString.h"
#include "Common/XSystem.h"
#include "Common/XWindow.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/CheckBox.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Memo.h"
#include "Service/BugReport.h"
#include "Service/BugReportFormDesc.h"
#include "Service/Proxy.h"
#include "Service/XInternet.h"

const wchar_t *const BugReportEmailAddress = L"support@vantreltools.com";

namespace
{

// Posted by the worker to the dialog's window: the job ended; the upload's progress (bytes sent in
// wParam, the total in lParam).
constexpr UINT WM_BUGREPORT_DONE = WM_APP + 0x142;
constexpr UINT WM_BUGREPORT_PROGRESS = WM_APP + 0x143;

// Counted from OnShow. A dialog hidden before then starts no build, because OnHide cancels the
// timer.
constexpr unsigned BuildDelayMs = 100;
// How long a cancelled build may take to end before the dialog closes anyway.
constexpr unsigned CancelWaitMs = 2000;
constexpr uint32_t UploadTimeOutMs = 10000;

Ui::ComponentRef<Tbugform_send> bugForm;

std::mutex servicesLock;
std::shared_ptr<TBugReportServices> services;

// Callers get their own shared reference, so a job that holds one keeps its services alive even if
// SetBugReportServices replaces them meanwhile. After a null replacement the next call makes the
// default object again.
std::shared_ptr<TBugReportServices> Services()
{
    std::lock_guard<std::mutex> lock(servicesLock);
    if (!services)
        services = std::make_shared<TBugReportServices>();
    return services;
}

// The upload's progress, told to the dialog's window from the worker.
XInternet::TSendMailStatusUpdater ProgressTo(HWND wnd)
{
    // Called on the worker, so it holds the window handle and not the dialog. PostMessageW does
    // not wait, so a busy dialog cannot hold up the upload.
    return [wnd](XInternet::TInternetStatus status, int position, int total) {
        if (status == XInternet::isWorking)
            PostMessageW(wnd, WM_BUGREPORT_PROGRESS, static_cast<WPARAM>(position), static_cast<LPARAM>(total));
    };
}

// A label that wraps its words and shows "&" as the underlined mnemonic letter.
class TMnemonicLabel : public Ui::TLabel
{
  public:
    explicit TMnemonicLabel(Ui::TComponent *owner) : Ui::TLabel(owner)
    {
        SetAutoSize(false);
        SetWordWrap(true);
    }

  protected:
    void Paint(Ui::TCanvas &canvas) override
    {
        canvas.SetBrushClear(true);
        // DT_NOPREFIX is left out on purpose of the mnemonic: without that flag the text call
        // turns "&" into an underline.
        canvas.TextRect(ClientRect(), caption_, DT_WORDBREAK | DT_EXPANDTABS);
    }
};

class TGroupBox : public Ui::TControl
{
  public:
    explicit TGroupBox(Ui::TComponent *owner) : Ui::TControl(owner)
    {
        SetParentColor(true);
    }
    std::wstring ClassName() const override
    {
        return L"TGroupBox";
    }

  protected:
    void CreateParams(Ui::TCreateParams &p) override
    {
        Ui::TControl::CreateParams(p);
        p.SysClassName = L"BUTTON";
        // The frame is painted around the controls inside, never over them.
        p.Style |= BS_GROUPBOX | WS_CLIPCHILDREN;
    }
    void WndProc(Rtl::WindowMessage &msg) override
    {
        // The system's group box paints its frame and caption only: what it covers is filled here,
        // or a moved group would show what stood there before.
        if (msg.Msg == WM_ERASEBKGND)
        {
            RECT r;
            GetClientRect(Handle(), &r);
            FillRect(reinterpret_cast<HDC>(msg.WParam), &r, BackgroundBrush());
            // A result of 1 tells Windows that the background is done. The base class is skipped
            // for this message so that it does not erase again.
            msg.Result = 1;
            return;
        }
        Ui::TControl::WndProc(msg);
    }
};

// Wraps the system's progress bar. Range and position are kept in fields, so they can be set and
// read before the window exists.
class TProgressBar : public Ui::TControl
{
  public:
    explicit TProgressBar(Ui::TComponent *owner) : Ui::TControl(owner)
    {
    }
    std::wstring ClassName() const override
    {
        return L"TProgressBar";
    }
    int Max() const
    {
        return max_;
    }
    int Position() const
    {
        return position_;
    }
    void SetMax(int v)
    {
        max_ = v;
        if (HandleAllocated())
            SendMessageW(Handle(), PBM_SETRANGE32, 0, max_);
    }
    void SetPosition(int v)
    {
        position_ = v;
        if (HandleAllocated())
            SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
    }

  protected:
    void CreateParams(Ui::TCreateParams &p) override
    {
        Ui::TControl::CreateParams(p);
        p.SysClassName = PROGRESS_CLASSW;
        p.Style |= PBS_SMOOTH;
    }
    void CreateWnd() override
    {
        Ui::TControl::CreateWnd();
        // Gives a new window the stored values. The range goes first: the control starts with 0 to
        // 100 and would cut a larger position down to 100.
        SendMessageW(Handle(), PBM_SETRANGE32, 0, max_);
        SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
    }

  private:
    int max_ = 100;
    int position_ = 0;
};

// The cast is unchecked and holds only for pbSend, which the constructor creates as a
// TProgressBar.
TProgressBar *Bar(Ui::TControl *control)
{
    return static_cast<TProgressBar *>(control);
}

// Deletes a file when the scope ends, whichever way it ends.
class TDeleteOnExit
{
  public:
    explicit TDeleteOnExit(std::wstring path) : path_(std::move(path))
    {
    }
    ~TDeleteOnExit()
    {
        DeleteFileW(path_.c_str());
    }
    // A copy would delete the same file a second time, perhaps while it is still needed.
    TDeleteOnExit(const TDeleteOnExit &) = delete;
    TDeleteOnExit &operator=(const TDeleteOnExit &) = delete;

  private:
    std::wstring path_;
};

// Puts form at the centre of over, or of the screen without it.
void PlaceOver(Ui::TForm *form, Ui::TForm *over)
{
    if (over && over->HandleAllocated())
    {
        // The position mode is switched first so that the bounds computed below decide where the
        // form stands. The other branch undoes both settings, because the same form may next be
        // shown without a window beneath it.
        form->SetPosition(Ui::TPosition::poDesigned);
        form->SetPopupParent(over->Handle());
        const POINT at = Ui::CenterOn(over->BoundsRect(), form->Width(), form->Height());
        form->SetBounds(at.x, at.y, form->Width(), form->Height());
    }
    else
    {
        form->SetPopupParent(nullptr);
        form->SetPosition(Ui::TPosition::poScreenCenter);
    }
}

} // namespace

// --- services

std::wstring TBugReportServices::DataFolder()
{
    return GetDataFolder();
}

bool TBugReportServices::BackupSystem(bool registry)
{
    // The leading :: selects the global function; without it the method would call itself without
    // end.
    return ::BackupSystem(registry);
}

std::wstring TBugReportServices::ArchivePath()
{
    return BugReportArchivePath();
}

void TBugReportServices::CancelBackupSystem()
{
    ::CancelBackupSystem();
}

void TBugReportServices::Launch(const std::wstring &file, const std::wstring &parameters)
{
    HINSTANCE r = ShellExecuteW(nullptr, nullptr, file.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports success with a value above 32; its result is no real handle.
    if (reinterpret_cast<INT_PTR>(r) <= 32)
        XLog::Error(L"Tbugform_send.btnViewClick", L"ShellExecute fail", file + L" " + parameters, GetLastError());
}

void TBugReportServices::OpenFileLocation(const std::wstring &path)
{
    XFile::OpenFileLocation(path);
}

// Takes effect at the next call of Services(); a job already running keeps the object it started
// with.
void SetBugReportServices(std::shared_ptr<TBugReportServices> replacement)
{
    std::lock_guard<std::mutex> lock(servicesLock);
    services = std::move(replacement);
}

// --- the worker

// Runs one job of the dialog (a build, or a build and the upload) and tells the dialog's window
// when it ended. Only one exists at a time.
class TBugReportWorker : public Rtl::Thread
{
  public:
    TBugReportWorker(HWND notify, std::function<void(TBugReportWorker &)> job) : notify_(notify), job_(std::move(job))
    {
    }
    ~TBugReportWorker() override
    {
        // The thread uses job_ and notify_, so the destructor must not let them go while Execute
        // still runs.
        if (!Finished())
            WaitFor();
    }

    // The job fills in these three fields on the worker thread. WorkerDone reads them after
    // WaitFor, when nothing writes to them any more.
    bool Sending = false;
    bool Sent = false;
    std::wstring Archive;

  protected:
    void Execute() override
    {
        try
        {
            job_(*this);
        }
        catch (...)
        {
            XLog::Error(L"Tbugform_send.Worker", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
        }
        // Posted after the catch, so a job that threw is reported too. Without this message
        // worker_ would stay set and the dialog would accept no further job.
        PostMessageW(notify_, WM_BUGREPORT_DONE, 0, 0);
    }

  private:
    HWND notify_;
    std::function<void(TBugReportWorker &)> job_;
};

// --- the dialog

Tbugform_send::Tbugform_send(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetCaption(L"Sending a bug report");
    SetBorderStyle(Ui::TBorderStyle::bsDialog);
    SetBorderIcons(Ui::biSystemMenu);
    SetDialogKeys(true);
    SetDoubleBuffered(true);
    SetClientWidth(464);
    SetClientHeight(482);

    auto group = [this](const wchar_t *caption, int top, int height) {
        auto *g = Ui::CreateControl<TGroupBox>(this, this);
        g->SetCaption(caption);
        g->SetBounds(8, top, 448, height);
        return g;
    };
    auto label = [this](Ui::TControl *parent, const wchar_t *caption, int top, int height) {
        auto *l = Ui::CreateControl<TMnemonicLabel>(this, parent);
        l->SetCaption(caption);
        l->SetBounds(12, top, 424, height);
        return l;
    };
    auto button = [this](Ui::TControl *parent, const wchar_t *caption, int left, int top, int width) {
        auto *b = Ui::CreateControl<Ui::TButton>(this, parent);
        b->SetCaption(caption);
        b->SetBounds(left, top, width, 25);
        return b;
    };

    gbReports = group(L" Operation reports ", 6, 104);
    lblReports = label(gbReports,
                       L"This data will greatly assist us in fixing the bug. It contains reports for errors and the "
                       L"operation of the program. No personal information is sent.",
                       20, 45);
    chkReports = Ui::CreateControl<Ui::TCheckBox>(this, gbReports);
    chkReports->SetCaption(L"&Add operation reports (advisable)");
    chkReports->SetBounds(12, 72, 260, 19);
    chkReports->SetChecked(true);
    btnView = button(gbReports, L"&View contents", 306, 69, 130);

    gbDescription = group(L" Error description ", 114, 150);
    lblDescription =
        label(gbDescription, L"&Describe the operation sequence that results in the error (advisable):", 20, 17);
    memDescription = Ui::CreateControl<Ui::TMemo>(this, gbDescription);
    memDescription->SetScrollBars(Ui::TScrollStyle::ssVertical);
    memDescription->SetBounds(12, 40, 424, 98);
    memDescription->SetTabStop(true);
    // Anchored on all four sides, so the memo grows and shrinks with its group when LayOutOnce and
    // SendDone change the group's height.
    memDescription->SetAnchors(Ui::akLeft | Ui::akTop | Ui::akRight | Ui::akBottom);

    gbNotify = group(L" Bug fix notification ", 268, 82);
    lblNotify = label(
        gbNotify, L"&To receive a reply about the fixed bug, please specify your email address (optional):", 20, 30);
    edtEmail = Ui::CreateControl<Ui::TEdit>(this, gbNotify);
    edtEmail->SetBounds(12, 52, 424, 21);

    gbProblems = group(L" If there are problems sending ", 356, 84);
    lblProblems = label(gbProblems, L"If there are problems sending the report, please send it manually.", 20, 17);
    Ui::TFont bold = lblProblems->Font();
    bold.SetStyle(Ui::fsBold);
    bold.SetColor(Ui::clRed);
    lblProblems->SetFont(bold);
    SpTBXButton3 = button(gbProblems, L"Copy the e-mail address", 12, 46, 170);
    btnOpenFolder = button(gbProblems, L"Open the folder containing the report", 190, 46, 246);
    // Stays hidden until an upload fails; SendDone shows it.
    gbProblems->SetVisible(false);

    btnProxy = button(this, L"Proxy options", 8, 449, 110);
    pbSend = Ui::CreateControl<TProgressBar>(this, this);
    pbSend->SetBounds(126, 453, 160, 17);
    pbSend->SetVisible(false);
    SpTBXButton1 = button(this, L"Send", 294, 449, 78);
    SpTBXButton1->SetDefault(true);
    btnCancel = button(this, L"Cancel", 378, 449, 78);
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(Ui::mrCancel);

    SpTBXButton1->OnClick = [this](Ui::TComponent *) { SpTBXButton1Click(); };
    SpTBXButton3->OnClick = [this](Ui::TComponent *) { SpTBXButton3Click(); };
    btnView->OnClick = [this](Ui::TComponent *) { btnViewClick(); };
    btnOpenFolder->OnClick = [this](Ui::TComponent *) { btnOpenFolderClick(); };
    btnProxy->OnClick = [this](Ui::TComponent *) { btnProxyClick(); };

    // Kept because LayOutOnce moves these groups and SendDone has to put them back to make room
    // for gbProblems.
    DesignNotifyTop = gbNotify->Top();
    DesignDescriptionHeight = gbDescription->Height();

    OnShow = [this](Ui::TComponent *) {
        SetActiveControl(memDescription);
        buildTimer_.Start(BuildDelayMs, [this] { StartBuild(); });
    };
    OnHide = [this](Ui::TComponent *) { buildTimer_.Cancel(); };
    // Closing waits for a running build, which is told to stop; an upload ends by its time-out.
    OnCloseQuery = [this](Ui::TComponent *, bool &canClose) {
        // Without a worker the dialog may close. abandonBuild_ lets one close through despite a
        // running build and is used up here, so the next close is checked again.
        if (!worker_ || abandonBuild_)
        {
            abandonBuild_ = false;
            return;
        }
        canClose = false;
        // An upload is not cancelled, and a second attempt to close adds nothing to a wait already
        // under way.
        if (sending_ || closeWanted_)
            return;
        closeWanted_ = true;
        // A build still in line must not start once the user wants to leave.
        buildWanted_ = false;
        SpTBXButton1->SetEnabled(false);
        Services()->CancelBackupSystem();
        // Either WorkerDone comes first, cancels this timer and closes the dialog, or the timer
        // fires after two seconds.
        closeTimer_.Start(CancelWaitMs, [this] {
            // The build did not stop in time: the dialog goes anyway, and the build ends unseen.
            closeWanted_ = false;
            if (Modal())
            {
                // Set before the modal result, because the close that follows asks OnCloseQuery
                // again while worker_ is still set.
                abandonBuild_ = true;
                SetModalResult(Ui::mrCancel);
            }
        });
    };
}

Tbugform_send::~Tbugform_send()
{
    // Both timers call back into this object, so they are stopped before anything else.
    buildTimer_.Cancel();
    closeTimer_.Cancel();
    if (worker_ && !worker_->Finished())
    {
        // Only a build can be told to stop; an upload is waited for until it ends by itself.
        if (!worker_->Sending)
            Services()->CancelBackupSystem();
        worker_->WaitFor();
    }
}

// Gives the room of the hidden gbProblems to the description. At the design sizes gbNotify moves
// to 356 + 84 - 82 = 358, and gbDescription grows from 150 to 358 - 114 = 244. SendBugReport calls
// it when it creates the dialog, before the first show.
void Tbugform_send::LayOutOnce()
{
    gbNotify->SetTop(gbProblems->Top() + gbProblems->Height() - gbNotify->Height());
    gbProblems->SetVisible(false);
    gbDescription->SetHeight(gbNotify->Top() - gbDescription->Top());
}

// Resets the dialog for each showing, since the same object is used again. The send and archive
// buttons start disabled; BuildDone enables them once the first archive is finished.
void Tbugform_send::Prepare(bool manual)
{
    manual_ = manual;
    edtEmail->SetCaption(UserEmail);
    chkReports->SetChecked(true);
    btnView->SetEnabled(false);
    btnOpenFolder->SetEnabled(false);
    pbSend->SetVisible(false);
    SpTBXButton1->SetEnabled(false);
}

bool Tbugform_send::Busy() const
{
    // Stays true until WorkerDone has handled the worker's message, even if the thread itself has
    // already ended.
    return worker_ != nullptr;
}

int Tbugform_send::ProgressPosition()
{
    return Bar(pbSend)->Position();
}

int Tbugform_send::ProgressMax()
{
    return Bar(pbSend)->Max();
}

// Puts the address on the first line, then an empty line, the description, another empty line and
// the system information. An empty address still takes up its line, so the order stays the same.
Rtl::StringList Tbugform_send::ReportText(const std::wstring &email, const Rtl::StringList &description,
                                          const std::wstring &systemInfo)
{
    Rtl::StringList text;
    text.Add(email);
    text.Add(L"");
    text.AddStrings(description);
    text.Add(L"");
    Rtl::StringList info;
    info.SetText(systemInfo);
    text.AddStrings(info);
    return text;
}

// Callers first make sure that worker_ is null: assigning over a running worker would destroy it,
// and its destructor would block the window until the job ended. Handle() is read here, on the
// window's thread.
void Tbugform_send::RunOnWorker(std::function<void(TBugReportWorker &)> job)
{
    worker_ = std::make_unique<TBugReportWorker>(Handle(), std::move(job));
    worker_->Start();
}

void Tbugform_send::StartBuild()
{
    if (worker_)
    {
        // A build abandoned by an earlier close may still be running when the dialog is shown
        // again. The wish is noted, and WorkerDone starts the new build.
        buildWanted_ = true;
        return;
    }
    buildWanted_ = false;
    SpTBXButton1->SetEnabled(false);
    btnView->SetEnabled(false);
    btnOpenFolder->SetEnabled(false);
    auto s = Services();
    // The job captures the services and not the dialog, since controls must not be touched from
    // the worker.
    RunOnWorker([s](TBugReportWorker &w) {
        s->BackupSystem(true);
        // Read whatever the build answered, so the path may name a file that is not there;
        // UpdateArchiveButtons checks for that.
        w.Archive = s->ArchivePath();
    });
}

void Tbugform_send::WorkerDone()
{
    if (!worker_)
        return;
    // The message is posted from inside Execute, so the thread may still be finishing. After this
    // wait its fields can be read.
    worker_->WaitFor();
    // Moved out before anything else happens, so that worker_ is already null when SetModalResult
    // brings up the close query or StartBuild runs again.
    std::unique_ptr<TBugReportWorker> done = std::move(worker_);
    archive_ = done->Archive;
    // The user asked to close during the build, so its result is not shown. Modal() is checked
    // because the dialog may no longer be on screen.
    if (closeWanted_)
    {
        closeWanted_ = false;
        closeTimer_.Cancel();
        if (Modal())
            SetModalResult(Ui::mrCancel);
        return;
    }
    if (done->Sending)
        SendDone(done->Sent);
    else
        BuildDone();
    // Starts the build that StartBuild had to put off, but only for a dialog that is still
    // visible.
    if (buildWanted_ && Showing())
        StartBuild();
}

void Tbugform_send::BuildDone()
{
    // An abandoned build can end after the dialog has gone. The buttons are then left alone, as
    // Prepare sets them for the next showing.
    if (!Showing())
        return;
    SpTBXButton1->SetEnabled(true);
    UpdateArchiveButtons();
}

void Tbugform_send::UpdateArchiveButtons()
{
    // The path alone proves nothing: a cancelled build deletes its archive and a failed one may
    // not have written it.
    const bool exists = !archive_.empty() && XFile::FileExists(archive_);
    btnView->SetEnabled(exists);
    btnOpenFolder->SetEnabled(exists);
}

void Tbugform_send::SpTBXButton1Click()
{
    if (sending_ || worker_)
        return;
    // When the user opened the dialog by hand and left the description empty, a second small
    // dialog asks for it. Its text is copied back whatever the answer was, and an empty one still
    // passes below if the reports are ticked.
    if (manual_ && Rtl::Trim(memDescription->Text()).empty())
    {
        // Created on first need and used again after that, which is why its memo is cleared each
        // time.
        if (!description_)
            description_ = Ui::Own<Tbugreport_description>(this);
        Tbugreport_description *ask = description_.Get();
        ask->memDescription->Clear();
        ask->SetCaption(Rtl::Trim(gbDescription->Caption()));
        PlaceOver(ask, this);
        ask->ShowModal();
        memDescription->SetCaption(ask->memDescription->Text());
    }
    const bool reports = chkReports->Checked();
    if (Rtl::Trim(memDescription->Text()).empty() && !reports)
    {
        MessageBoxW(Handle(), L"You should either send a operations report or describe the error.",
                    Ui::Application().Title().c_str(), MB_OK | MB_ICONERROR);
        return;
    }

    // From here until SendDone the close query refuses to close the dialog.
    sending_ = true;
    SpTBXButton1->SetEnabled(false);
    btnView->SetEnabled(false);
    btnOpenFolder->SetEnabled(false);
    ShowWaitForm(this);
    Bar(pbSend)->SetPosition(0);
    pbSend->SetVisible(true);

    // The controls are read here on the window's thread, and the job gets copies. Changes the user
    // makes during the upload have no effect on it.
    const std::wstring email = edtEmail->Text();
    const Rtl::StringList description = memDescription->Lines();
    const std::wstring subject = Ui::Application().Title() + L" bug report";
    auto s = Services();
    const XInternet::TSendMailStatusUpdater progress = ProgressTo(Handle());
    RunOnWorker([s, email, description, subject, reports, progress](TBugReportWorker &w) {
        // Set first, so that WorkerDone calls SendDone even if the rest of the job throws.
        w.Sending = true;
        const Rtl::StringList body = ReportText(email, description, XSystem::GetSystemInfo(false));
        std::wstring path;
        if (reports)
        {
            const std::wstring textFile = s->DataFolder() + L"bug-report.txt";
            {
                // The inner block deletes the text file as soon as the archive has been built. It
                // holds the user's address and words, and it would otherwise be packed into later
                // archives too.
                TDeleteOnExit remove(textFile);
                if (!body.SaveToFile(textFile, Rtl::TextEncoding::Utf16))
                    XLog::Error(L"Tbugform_send.SpTBXButton1Click", L"SaveToFile fail", L"Path=" + textFile,
                                GetLastError());
                try
                {
                    // Builds the archive again so that it includes the text file. Registry exports
                    // are not repeated; those from the first build still lie in the log folder.
                    s->BackupSystem(false);
                }
                catch (...)
                {
                    XLog::Error(L"Tbugform_send.SpTBXButton1Click", L"BackupSystem fail",
                                Rtl::ExceptionMessage(std::current_exception()));
                }
            }
            path = s->ArchivePath();
        }
        // Without reports path stays empty and the mail gets no attachment path, but the archive
        // built earlier is still remembered for the view and folder buttons.
        w.Archive = reports ? path : s->ArchivePath();
        w.Sent = XInternet::SendMail(Rtl::Trim(email), subject, path, body, progress, UploadTimeOutMs);
    });
}

void Tbugform_send::SendDone(bool sent)
{
    // Takes down the wait form that the click on Send put up, whether the upload worked or not.
    HideWaitForm();
    sending_ = false;
    UpdateArchiveButtons();
    if (sent)
    {
        const std::wstring email = edtEmail->Text();
        // The address is remembered only after a successful upload, and an empty field does not
        // erase a stored one.
        if (!email.empty())
        {
            UserEmail = email;
            XSettings::SaveSettings();
        }
        SetModalResult(Ui::mrOk);
        return;
    }
    pbSend->SetVisible(false);
    // Back to the design layout: gbNotify ends at 268 + 82 = 350, which leaves room for gbProblems
    // at 356. The dialog stays open so that the user can try again or send the archive by hand.
    gbNotify->SetTop(DesignNotifyTop);
    gbDescription->SetHeight(DesignDescriptionHeight);
    gbProblems->SetVisible(true);
    SpTBXButton1->SetEnabled(true);
    MessageBoxW(Handle(),
                XString::MessagePrepare(
                    L"Sorry, it was not possible to send a bug report automatically.#10#13You can send it manually.")
                    .c_str(),
                Ui::Application().Title().c_str(), MB_OK | MB_ICONERROR);
}

void Tbugform_send::SpTBXButton3Click()
{
    if (!Ui::SetClipboardText(BugReportEmailAddress))
    {
        XLog::Error(L"Tbugform_send.SpTBXButton3Click", L"Clipboard fail", {}, GetLastError());
        Ui::ErrorBeep();
    }
}

// The path goes in quotes because a folder name may contain blanks, which would split it into
// several arguments.
void Tbugform_send::btnViewClick()
{
    if (archive_.empty())
        return;
    // The file manager by its full path: a bare name would be looked up in the current folder first.
    Services()->Launch(XFile::GetWindowsPath() + L"explorer.exe", L"\"" + archive_ + L"\"");
}

void Tbugform_send::btnOpenFolderClick()
{
    if (!archive_.empty())
        Services()->OpenFileLocation(archive_);
}

void Tbugform_send::btnProxyClick()
{
    ShowProxyDialog(this);
}

// The worker's messages arrive here on the window's thread, so their handlers may use the controls
// freely.
void Tbugform_send::WndProc(Rtl::WindowMessage &msg)
{
    switch (msg.Msg)
    {
    case WM_BUGREPORT_DONE:
        WorkerDone();
        return;
    case WM_BUGREPORT_PROGRESS: {
        TProgressBar *bar = Bar(pbSend);
        // The range goes before the position. With the old maximum of 100, a position of 200000
        // out of 300000 would be cut down to 100.
        bar->SetMax(static_cast<int>(msg.LParam));
        bar->SetPosition(static_cast<int>(msg.WParam));
        bar->Repaint();
        return;
    }
    default:
        Ui::TForm::WndProc(msg);
    }
}

Tbugform_send *BugReportForm()
{
    return bugForm.Get();
}

// Answers true only when the dialog ended with mrOk, which SendDone sets after a successful
// upload. Cancelling, a report already on screen and an exception all give false.
bool SendBugReport(Ui::TForm *form, bool manual)
{
    XLog::Info(L"SendBugReport begin", manual ? L"Manual bug" : L"Not manual bug");
    try
    {
        Tbugform_send *dialog = bugForm.Get();
        // A report already on screen stays as it is; the second caller gets no answer of its own.
        if (dialog && dialog->Showing())
            return false;
        if (!dialog)
        {
            // Owned by the application and kept in bugForm after it closes, so later calls find
            // the same dialog.
            dialog = Ui::Own<Tbugform_send>(&Ui::Application());
            bugForm = dialog;
            dialog->LayOutOnce();
        }
        // Done on each call, as the window to centre on may be another one or none at all.
        PlaceOver(dialog, form);
        dialog->Prepare(manual);
        const bool sent = dialog->ShowModal() == Ui::mrOk;
        if (form && form->HandleAllocated())
            XWindow::MoveWindowToFront(form->Handle());
        return sent;
    }
    catch (...)
    {
        XLog::Error(L"SendBugReport", L"ShowModal fail", Rtl::ExceptionMessage(std::current_exception()));
        return false;
    }
}
