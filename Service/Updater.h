#pragma once
// The update check of the suite's programs: whether the maker's service offers a newer build, what
// changed, and the way to the download. The user's check runs on the main thread under the wait form;
// the automatic one runs once per run on a worker and brings its result to the main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Common/Settings.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/Form.h"
#include "Service/XInternet.h"

namespace Ui
{
class TButton;
class TCheckBox;
class TLabel;
class TMemo;
class TSpinEdit;
} // namespace Ui

// The automatic update check of a program: at most once per run, and only when the configured
// interval has passed since the last one.
void AutoCheckForUpdates(TProgramIndex index);

// One check over form (may be null): recheck from the dialog's own buttons (no "up to date" test),
// silent without wait form or message (the automatic check and the error dialog). Main thread; a
// check asked for while the automatic one runs waits for it first.
void CheckForUpdates(Ui::TForm *form, TProgramIndex index, bool recheck, bool silent);

// Shows "Check for updates" modally, centred on mainForm (or the screen without one).
void ShowUpdatesForm(Ui::TForm *mainForm, TProgramIndex index);

// At shutdown: ends the automatic check's request and waits for its worker, at most a second; a result
// that comes later is dropped.
void StopUpdateCheck();

namespace Updater
{

// The two registry values of the program ("LastAutoUpdate", "LastAutoUpdateVersion") into and out of
// the unit. Loading a program that never checked switches the automatic check on.
void LoadSettings(TProgramIndex index);
void SaveSettings(TProgramIndex index);

constexpr uint32_t RequestTimeOut = 10000;
constexpr size_t VersionPageCap = 64 * 1024;
constexpr size_t NotesCap = 1024 * 1024;
constexpr int MinInterval = 1;
constexpr int MaxInterval = 356;
constexpr int NonBetaMinInterval = 7;

// "$zivuvuru_full_ver=\"" (or "_beta_ver=") for a program's lower-case prefix.
std::wstring VersionMarker(const std::wstring &prefix, bool beta);
// The text after the marker on the first line holding it, up to the next double quotation mark;
// empty when no line holds it or the quotation is not closed.
std::wstring FindMarkedVersion(const Rtl::StringList &page, const std::wstring &marker);
// Digits and at most three dots in the service's form: "4.2.0.1234".
bool IsValidVersion(const std::wstring &version);
// The number after a version's last "."; unreadable (no ".", not digits) when that fails, 0 when it
// does not fit 32 bits.
int64_t BuildNumber(const std::wstring &version, int64_t unreadable);
// The interval as the check uses it.
int ClampInterval(int days);
// Whether the automatic check is due: the interval has passed since the last check date, or that date
// cannot be trusted (in the future, not a number).
bool IsCheckDue(double now, double lastCheck, int intervalDays);
// The dialog shows a newer build.
bool IsNewerMode(const std::wstring &newest, const std::wstring &running);
// The dialog's status line when it shows no newer build.
std::wstring StatusText(const std::wstring &newest, const std::wstring &running);
// The automatic-check caption and the days box's minimum with the beta box checked or not.
std::wstring AutoCheckCaption(const std::wstring &caption, bool beta);
int DaysMinimum(bool beta);
// The words before the days box: the caption without "&", cut after the first blank of its first run
// of three blanks.
std::wstring TextBeforeDaysBox(const std::wstring &caption);
// Notes as shown: control characters other than tab dropped (lines are already apart).
std::wstring SanitizeNotesLine(const std::wstring &line);
// The agent of every request of the check.
std::wstring CheckerAgent(const std::wstring &runningVersion);

enum class TCheckOutcome
{
    PageFailed, // the version page did not come
    NoVersion,  // no usable version, or its build is 0
    UpToDate,   // not newer, or offered silently before
    Offer,      // newer: notes fetched (maybe empty)
    OfferFailed // newer, but fetching the notes raised
};

// What one check needs, taken on the main thread before it runs.
struct TCheckInput
{
    std::wstring Agent;
    std::wstring Prefix;
    std::wstring RunningVersion;
    std::wstring LastOffered;
    bool Beta = false;
    bool Recheck = false;
    bool Silent = false;
};

// What one check found; applied to the unit's state on the main thread.
struct TCheckResult
{
    TCheckOutcome Outcome = TCheckOutcome::PageFailed;
    std::wstring Version; // the offered version, when valid
    int64_t Build = 0;
    bool UsedBeta = false;
    std::unique_ptr<Rtl::StringList> Notes;
};

// The network part of a check, on any thread.
TCheckResult RunCheck(const TCheckInput &input, XInternet::TRequestCancel *cancel);

// The unit's state, for the dialog and the tests. Main thread.
std::wstring NewestVersion();
double LastCheckDate(TProgramIndex index);
std::wstring LastOfferedVersion(TProgramIndex index);
bool BetaListFetched();
// Forgets the unit's state and the automatic check of this process (tests).
void ResetForTests();
// The running version the check compares with, in place of the program file's (tests; empty: the file's).
void SetRunningVersionForTests(const std::wstring &version);
// The automatic check's worker is still to hand its result over.
bool AutoCheckPending();

} // namespace Updater

// The automatic check's worker.
class TUpdateThread : public Rtl::Thread
{
  public:
    TUpdateThread(TProgramIndex index, Updater::TCheckInput input);

    TProgramIndex CurrentProgIndex;
    Ui::TForm *MainForm = nullptr;

    void Cancel()
    {
        cancel_.Cancel();
    }

  protected:
    void Execute() override;
    // On the main thread: takes the result into the unit and shows the dialog for a new offer.
    void ShowResult();

  private:
    Updater::TCheckInput input_;
    Updater::TCheckResult result_;
    XInternet::TRequestCancel cancel_;
};

class TUpdatesForm : public Ui::TForm
{
  public:
    explicit TUpdatesForm(Ui::TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TUpdatesForm";
    }

    TProgramIndex CurrentProgIndex = ixZivuvuru;
    Ui::TForm *MainForm = nullptr;

    Ui::TLabel *lblStatus;
    Ui::TLabel *lblCurrent;
    Ui::TLabel *lblNewer;
    Ui::TLabel *lblCurrentVersion;
    Ui::TLabel *lblNewestVersion;
    Ui::TLabel *lblWhatsNew;
    Ui::TMemo *memNotes;
    Ui::TCheckBox *chkAutoCheck;
    Ui::TSpinEdit *speDays;
    Ui::TCheckBox *chkBeta;
    Ui::TButton *btnRecheck;
    Ui::TButton *btnProxy;
    Ui::TButton *btnDownload;
    Ui::TButton *btnCancel;

    void FormShow();
    void chkBetaClick(bool byUser);
    void btnRecheckClick();
    void btnDownloadClick();
    void btnProxyClick();
    void FormClose();

    // The boxes are being filled from the settings: their handlers are not the user's clicks.
    bool SettingUp = false;

    static constexpr const wchar_t *AutoCheckText =
        L"&Enable automatic update check every                   days (At least 7 days)";
};

// The dialog once ShowUpdatesForm made it, else null.
TUpdatesForm *UpdatesForm();
