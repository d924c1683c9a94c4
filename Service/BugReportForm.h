#pragma once
// The dialog through which the user sends a bug report to the maker: the archive of the data folder
// is built on a worker while the dialog stays responsive, and "Send" uploads it with the description.
#include <windows.h>

#include <memory>
#include <string>

#include "Platform/Runtime/StringList.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Form.h"

namespace Ui
{
class TButton;
class TCheckBox;
class TEdit;
class TMemo;
} // namespace Ui

// Shows the bug-report dialog modally over form (centred on the screen without one); True when
// the report was sent. manual: the user asked for the report himself (not after a crash), so that
// "Send" asks him for a description. Main thread.
bool SendBugReport(Ui::TForm *form, bool manual);

// What the dialog uses outside itself. The worker calls DataFolder, BackupSystem and ArchivePath;
// the main thread the rest. Tests put fakes in.
class TBugReportServices
{
  public:
    virtual ~TBugReportServices() = default;
    virtual std::wstring DataFolder();
    virtual bool BackupSystem(bool registry);
    virtual std::wstring ArchivePath();
    virtual void CancelBackupSystem();
    // "&View contents" and "Open the folder containing the report".
    virtual void Launch(const std::wstring &file, const std::wstring &parameters);
    virtual void OpenFileLocation(const std::wstring &path);
};
// Null puts the real services back.
void SetBugReportServices(std::shared_ptr<TBugReportServices> services);

// The bug-report address "Copy the e-mail address" puts on the clipboard.
extern const wchar_t *const BugReportEmailAddress;

class TBugReportWorker;
class Tbugreport_description;

class Tbugform_send : public Ui::TForm
{
  public:
    explicit Tbugform_send(Ui::TComponent *owner);
    ~Tbugform_send() override;
    std::wstring ClassName() const override
    {
        return L"Tbugform_send";
    }

    Ui::TControl *gbReports;
    Ui::TControl *lblReports;
    Ui::TCheckBox *chkReports;
    Ui::TButton *btnView;
    Ui::TControl *gbDescription;
    Ui::TControl *lblDescription;
    Ui::TMemo *memDescription;
    Ui::TControl *gbProblems;
    Ui::TControl *lblProblems;
    Ui::TButton *SpTBXButton3; // "Copy the e-mail address"
    Ui::TButton *btnOpenFolder;
    Ui::TControl *gbNotify;
    Ui::TControl *lblNotify;
    Ui::TEdit *edtEmail;
    Ui::TButton *btnProxy;
    Ui::TControl *pbSend;
    Ui::TButton *SpTBXButton1; // "Send"
    Ui::TButton *btnCancel;

    // The places the layout rule and a failed upload go back to.
    int DesignNotifyTop = 0;
    int DesignDescriptionHeight = 0;

    // Moves the notification group to the bottom of the hidden problems group and stretches the
    // description group down to it.
    void LayOutOnce();
    // The state in which every showing starts; manual as SendBugReport takes it.
    void Prepare(bool manual);
    bool Manual() const
    {
        return manual_;
    }
    // Builds the archive on the worker (with the registry exports); a build asked for while another
    // job runs starts after it.
    void StartBuild();
    void SpTBXButton1Click();
    void SpTBXButton3Click();
    void btnViewClick();
    void btnOpenFolderClick();
    void btnProxyClick();

    // The description dialog once "Send" asked for it, else null.
    Tbugreport_description *DescriptionForm() const
    {
        return description_.Get();
    }
    // A build or a send runs on the worker.
    bool Busy() const;
    const std::wstring &Archive() const
    {
        return archive_;
    }
    bool Sending() const
    {
        return sending_;
    }
    int ProgressPosition();
    int ProgressMax();
    // The report text: the e-mail box as typed, an empty line, the description, an empty line and
    // the system report.
    static Rtl::StringList ReportText(const std::wstring &email, const Rtl::StringList &description,
                                      const std::wstring &systemInfo);

  protected:
    void WndProc(Rtl::WindowMessage &msg) override;

  private:
    void RunOnWorker(std::function<void(TBugReportWorker &)> job);
    void WorkerDone();
    void BuildDone();
    void SendDone(bool sent);
    void UpdateArchiveButtons();

    std::unique_ptr<TBugReportWorker> worker_;
    Ui::ComponentRef<Tbugreport_description> description_;
    Ui::TDelayedCall buildTimer_;
    Ui::TDelayedCall closeTimer_;
    bool buildWanted_ = false;
    bool closeWanted_ = false;
    // The dialog closes while a build that ignored its cancel goes on.
    bool abandonBuild_ = false;
    bool sending_ = false;
    bool manual_ = false;
    // The archive the last job left, which the buttons use.
    std::wstring archive_;
};

// The dialog once SendBugReport made it, else null.
Tbugform_send *BugReportForm();
