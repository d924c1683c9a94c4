/*
 * Checks whether a newer version is offered and shows the result. TakeInput copies what a check
 * needs, RunCheck reads the version page and, for an offer, the change notes, and ApplyResult puts
 * the outcome into the shared state and the registry. CheckForUpdates does all this on the main
 * thread; AutoCheckForUpdates leaves RunCheck to a TUpdateThread, which hands its result back
 * through Synchronize. LoadSettings must come before TakeInput, which uses the version last
 * offered. The one dialog takes its content from the shared state, can start another check, and
 * stores the user's choices when it closes.
 */
#include "Service/Updater.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Monitors.h"
#include "Common/QozRegistry.h"
#include "Common/WaitForm.h"
#include "Common/XString.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/CheckBox.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Memo.h"
#include "Platform/Ui/SpinEdit.h"
#include "Service/Proxy.h"

namespace
{

constexpr const wchar_t *NoInternetText =
    L"Please connect to the internet or allow the program to access the internet.";
// The line break is written out as "#10#13" here, so this text goes through
// XString::MessagePrepare before it is shown.
constexpr const wchar_t *UpToDateText =
    L"You are already using the most recent version of the program.#10#13Please check again in the future.";
constexpr const wchar_t *DownloadQuestion =
    L"A newer version of the program is available.#10#13Do you want to download the new version now?";

// The unit's state: main thread only. The worker reads none of it; it gets a copy of what it needs.
std::wstring newestVersion;
// Null means there are no notes to show: none were fetched, or the dialog has taken them. An empty
// list belongs to an offer whose notes could not be loaded, and the dialog treats the two
// differently.
std::unique_ptr<Rtl::StringList> changeList;
// Whole days in the count of Now(), for each program; 0 means no check is on record.
std::map<TProgramIndex, double> lastCheckDates;
std::map<TProgramIndex, std::wstring> lastOfferedVersions;
// Set at the first AutoCheckForUpdates, even when that starts nothing: one attempt per process.
bool autoCheckDone = false;
// Set once a check of the beta channel has read the version page; from then on ticking the beta
// box starts no recheck.
bool betaListFetched = false;
// A check of the main thread is under way (the dialog's buttons and the error dialog come back here
// from inside its message boxes).
bool checkRunning = false;
// The automatic check's worker has not handed its result over yet.
bool autoCheckPending = false;
std::unique_ptr<TUpdateThread> worker;
// A worker that did not end within its second at shutdown. Held without an owner: the process ends
// around it, and nothing at exit may wait for it.
TUpdateThread *abandoned = nullptr;
std::wstring runningVersionForTests;
Ui::ComponentRef<TUpdatesForm> updatesForm;

std::wstring RunningVersion()
{
    return runningVersionForTests.empty() ? XSettings::GetProgramVersion() : runningVersionForTests;
}

// Local now as the class library's date-time: days since 1899-12-30.
double Now()
{
    SYSTEMTIME local{};
    GetLocalTime(&local);
    FILETIME ft{};
    SystemTimeToFileTime(&local, &ft);
    // A FILETIME counts steps of 100 ns since 1601-01-01, and 864000000000 of them make a day. The
    // subtraction moves the zero point: 1899-12-31 at midnight is day 109206 of the one count and
    // day 1 of the other.
    const unsigned long long ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    constexpr double DaysFrom1601To1899 = 109205.0;
    return static_cast<double>(ticks) / 864000000000.0 - DaysFrom1601To1899;
}

double Today()
{
    return std::floor(Now());
}

int Ask(const wchar_t *text, UINT flags)
{
    return Ui::AskUser(XString::MessagePrepare(text), flags);
}

// A check keeps the main thread's wait form up only while it runs there for the user.
void HideWait(bool silent)
{
    if (!silent)
        HideWaitForm();
}

// A check asked for while the automatic one is still out waits for its result (and its dialog).
void WaitForAutoCheck()
{
    // Also ends when the worker stops without a result or the shutdown begins, so a failed
    // automatic check cannot hold the user's own check back.
    while (autoCheckPending && worker && !worker->Finished() && !Rtl::ShutdownBegun())
    {
        HANDLE h = worker->Handle();
        // Wakes when the worker ends, when input arrives, or after 50 ms. The worker may be
        // waiting for this very thread to run its ShowResult, so CheckSynchronize has to be called
        // in each round, or neither would get on. ProcessMessages keeps the windows alive
        // meanwhile.
        MsgWaitForMultipleObjects(1, &h, FALSE, 50, QS_ALLINPUT);
        Rtl::CheckSynchronize();
        Ui::Application().ProcessMessages();
    }
    autoCheckPending = false;
}

// Gathers everything RunCheck needs while still on the main thread, so a worker never touches the
// shared state. LastOffered is empty unless LoadSettings has run for this index.
Updater::TCheckInput TakeInput(TProgramIndex index, bool recheck, bool silent)
{
    Updater::TCheckInput input;
    input.RunningVersion = RunningVersion();
    input.Agent = Updater::CheckerAgent(input.RunningVersion);
    input.Prefix = XSettings::GetPrefixFromIndex(index, true);
    input.LastOffered = lastOfferedVersions[index];
    input.Beta = BetaChannel != 0;
    input.Recheck = recheck;
    input.Silent = silent;
    return input;
}

// The result into the unit and the registry; true when the dialog is to show the offer.
bool ApplyResult(Updater::TCheckResult &result, TProgramIndex index, bool recheck, bool silent)
{
    using Updater::TCheckOutcome;
    if (result.Outcome != TCheckOutcome::PageFailed && result.UsedBeta)
        betaListFetched = true;
    // A version was read, so today counts as checked even if it is no news. A page that failed
    // leaves the old date, and the check stays due.
    if (!result.Version.empty())
    {
        try
        {
            lastCheckDates[index] = Today();
            Updater::SaveSettings(index);
        }
        catch (const std::exception &)
        {
            XLog::Error(L"CheckForUpdates", L"SaveSettings fail", Rtl::ExceptionMessage(std::current_exception()));
            result.Outcome = TCheckOutcome::NoVersion;
        }
    }
    switch (result.Outcome)
    {
    case TCheckOutcome::PageFailed:
        HideWait(silent);
        newestVersion.clear();
        changeList.reset();
        // For a check by the user the dialog opens even without a version: it then shows the
        // no-internet text and offers Recheck and the proxy options.
        return !recheck && !silent;
    case TCheckOutcome::NoVersion:
        // The wait form goes before the message box comes up, so the two are never on screen
        // together.
        HideWait(silent);
        newestVersion.clear();
        if (!silent)
            Ask(NoInternetText, MB_OK | MB_ICONERROR);
        return false;
    case TCheckOutcome::UpToDate:
        HideWait(silent);
        if (!silent)
            Ask(UpToDateText, MB_OK | MB_ICONINFORMATION);
        return false;
    case TCheckOutcome::Offer:
        newestVersion = result.Version;
        changeList = std::move(result.Notes);
        // An offer always has a list, even an empty one, because null tells ShowUpdatesForm that
        // there was no offer.
        if (!changeList)
            changeList = std::make_unique<Rtl::StringList>();
        HideWait(silent);
        // A recheck comes from the open dialog, which reads the new state itself. After a silent
        // check the caller decides: ShowResult opens the dialog on its own.
        return !recheck && !silent;
    case TCheckOutcome::OfferFailed:
        HideWait(silent);
        // The version is known but fetching the notes threw, so a plain question replaces the
        // dialog, and Yes leads straight to the browser.
        if (!silent && Ask(DownloadQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES)
            XInternet::OpenURLinBrowser(XSettings::GetProgramUpdateLink(index, false));
        return false;
    }
    return false;
}

} // namespace

namespace Updater
{

// For the prefix "abc" the marker is $abc_beta_ver=" or $abc_full_ver=", with the opening quote
// included, so the version starts right behind it.
std::wstring VersionMarker(const std::wstring &prefix, bool beta)
{
    return L"$" + prefix + (beta ? L"_beta_ver=\"" : L"_full_ver=\"");
}

std::wstring FindMarkedVersion(const Rtl::StringList &page, const std::wstring &marker)
{
    for (size_t i = 0; i < page.Count(); ++i)
    {
        const std::wstring &line = page[i];
        const size_t at = line.find(marker);
        if (at == std::wstring::npos)
            continue;
        const size_t begin = at + marker.size();
        const size_t end = line.find(L'"', begin);
        return end == std::wstring::npos ? std::wstring() : line.substr(begin, end - begin);
    }
    return {};
}

bool IsValidVersion(const std::wstring &version)
{
    // ^[0-9]{1,5}(\.[0-9]{1,9}){0,3}$
    size_t pos = 0, parts = 0;
    // Each round takes one number and the dot after it. "2.1.345" passes; "2..1" and "2." fail on
    // a number without digits, "123456.1" on a first number of six digits, and "1.2.3.4.5" at the
    // end, where five parts have been counted.
    while (true)
    {
        const size_t begin = pos;
        while (pos < version.size() && version[pos] >= L'0' && version[pos] <= L'9')
            ++pos;
        const size_t digits = pos - begin;
        if (digits == 0 || digits > (parts == 0 ? 5u : 9u))
            return false;
        ++parts;
        if (pos == version.size())
            return parts <= 4;
        if (version[pos] != L'.')
            return false;
        ++pos;
    }
}

// Takes the number behind the last dot: "2.1.0.0345" gives 345. Text without a dot, or with
// anything but digits behind it, gives the caller's value for unreadable; a number beyond 32 bits
// gives 0, which RunCheck treats as no version.
int64_t BuildNumber(const std::wstring &version, int64_t unreadable)
{
    const size_t dot = version.rfind(L'.');
    if (dot == std::wstring::npos)
        return unreadable;
    const std::wstring text = version.substr(dot + 1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return unreadable;
    // Leading zeros are skipped first, so they do not count towards the ten digits allowed below.
    const size_t first = text.find_first_not_of(L'0');
    if (first == std::wstring::npos)
        return 0;
    // Ten digits always fit into 64 bits, so std::stoll cannot overflow. The 32-bit limit is
    // tested on the value itself: 4294967295 passes, 4294967296 becomes 0.
    if (text.size() - first > 10)
        return 0;
    const int64_t value = std::stoll(text.substr(first));
    return value > 0xFFFFFFFFll ? 0 : value;
}

int ClampInterval(int days)
{
    return std::clamp(days, MinInterval, MaxInterval);
}

bool IsCheckDue(double now, double lastCheck, int intervalDays)
{
    // A date that is no number or lies in the future, as after the clock was set back, must not
    // block the checks, so it counts as due.
    if (!std::isfinite(lastCheck) || lastCheck > now)
        return true;
    // Last checked on day 45000 with an interval of 7: at 45006.9 only 6.9 days have passed and
    // nothing is due, from 45007.0 on it is. The stored date has no time of day, so a check falls
    // due at midnight.
    return !(ClampInterval(intervalDays) > now - lastCheck);
}

// Tests for a difference only; which build is higher was settled in RunCheck. A recheck skips that
// comparison, so there any other version counts as newer, a lower one too.
bool IsNewerMode(const std::wstring &newest, const std::wstring &running)
{
    return !newest.empty() && newest != running;
}

std::wstring StatusText(const std::wstring &newest, const std::wstring &running)
{
    if (newest.empty())
        return NoInternetText;
    if (newest == running)
        return XString::MessagePrepare(UpToDateText);
    // With a newer version FormShow hides the status label, so it needs no text.
    return {};
}

std::wstring AutoCheckCaption(const std::wstring &caption, bool beta)
{
    std::wstring text = caption;
    // Exchanges the first 7 for a 1 in beta mode and the first 1 for a 7 otherwise: "every 7 days"
    // becomes "every 1 days" and back. A caption already in the wanted form has no such digit and
    // stays, so repeated calls do no harm.
    const size_t at = text.find(beta ? L'7' : L'1');
    if (at != std::wstring::npos)
        text[at] = beta ? L'1' : L'7';
    return text;
}

int DaysMinimum(bool beta)
{
    return beta ? MinInterval : NonBetaMinInterval;
}

// Gives the words that stand left of the days box, for measuring. The "&" is dropped since it
// marks a mnemonic and takes no room, and the text is cut after the first of three blanks in a
// row: "E&very    days" gives "Every ". Without such a run the whole text comes back.
std::wstring TextBeforeDaysBox(const std::wstring &caption)
{
    std::wstring text;
    for (wchar_t c : caption)
        if (c != L'&')
            text += c;
    const size_t run = text.find(L"   ");
    return run == std::wstring::npos ? text : text.substr(0, run + 1);
}

// The notes come from the network and go into a memo, so control characters are taken out: those
// below 0x20 except the tab, 0x7F, and 0x80 to 0x9F.
std::wstring SanitizeNotesLine(const std::wstring &line)
{
    std::wstring out;
    out.reserve(line.size());
    for (wchar_t c : line)
        if (c == L'\t' || !(c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)))
            out += c;
    return out;
}

std::wstring CheckerAgent(const std::wstring &runningVersion)
{
    return L"Quorvelle checker ( Ver: " + runningVersion + L")";
}

// Does the network part of a check and may run on either thread, so it works only on its input and
// its result. The outcome is narrowed step by step: no page, no usable version, nothing new, then
// an offer with its notes.
TCheckResult RunCheck(const TCheckInput &input, XInternet::TRequestCancel *cancel)
{
    TCheckResult result;
    Rtl::StringList page;
    if (!XInternet::LoadInternetPage(input.Agent, L"/info/versions/", page, {}, RequestTimeOut, VersionPageCap, cancel))
    {
        result.Outcome = TCheckOutcome::PageFailed;
        return result;
    }
    // Set only after the page has loaded, so a failed request never counts as a beta list read.
    result.UsedBeta = input.Beta;
    const std::wstring found = FindMarkedVersion(page, VersionMarker(input.Prefix, input.Beta));
    if (IsValidVersion(found))
    {
        result.Version = found;
        result.Build = BuildNumber(found, 0);
    }
    // A build of 0 is unusable, as it could not be compared: a found "7", for instance, is a valid
    // version but has no dot and therefore no build.
    if (result.Version.empty() || result.Build == 0)
    {
        result.Outcome = TCheckOutcome::NoVersion;
        return result;
    }
    if (!input.Recheck && (BuildNumber(input.RunningVersion, 999) >= result.Build ||
                           (input.Silent && result.Version == input.LastOffered)))
    {
        result.Outcome = TCheckOutcome::UpToDate;
        return result;
    }
    try
    {
        Rtl::StringList notes;
        const std::wstring path = L"/info/changes/" + input.Prefix + (input.Beta ? L"/beta/" : L"/release/");
        auto list = std::make_unique<Rtl::StringList>();
        // If the notes page does not load, the list stays empty and the offer stands.
        if (XInternet::LoadInternetPage(input.Agent, path, notes, {}, RequestTimeOut, NotesCap, cancel))
            for (size_t i = 0; i < notes.Count(); ++i)
                list->Add(SanitizeNotesLine(notes[i]));
        result.Notes = std::move(list);
        result.Outcome = TCheckOutcome::Offer;
    }
    catch (const std::exception &)
    {
        XLog::Error(L"CheckForUpdates", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
        result.Notes.reset();
        result.Outcome = TCheckOutcome::OfferFailed;
    }
    return result;
}

void LoadSettings(TProgramIndex index)
{
    double date = 0;
    std::wstring version;
    {
        // The inner block closes this key before XSettings::SaveSettings may run below.
        TQozRegistry reg;
        if (reg.OpenRegistryKey(true, XSettings::GetRegMainPath(index), false, false, true))
        {
            date = reg.ReadDateTimeDef(L"LastAutoUpdate", 0);
            version = reg.ReadStringDef(L"LastAutoUpdateVersion", L"");
        }
    }
    lastCheckDates[index] = date;
    lastOfferedVersions[index] = version;
    // No check is on record yet, so the automatic one is switched on. This repeats until a check
    // has read a version and ApplyResult has stored its date.
    if (date == 0)
    {
        AutoUpdateCheck = 1;
        try
        {
            XSettings::SaveSettings();
        }
        catch (const std::exception &)
        {
            XLog::Error(L"LoadSettings", L"SaveSettings fail", Rtl::ExceptionMessage(std::current_exception()));
        }
    }
}

void SaveSettings(TProgramIndex index)
{
    TQozRegistry reg;
    if (!reg.OpenKey(L"\\" + XSettings::GetRegMainPath(index), false))
    {
        XLog::Error(L"SaveSettings", L"OpenRegistryKey fail", XSettings::GetRegMainPath(index), GetLastError());
        return;
    }
    // Both values come from the maps, so LoadSettings must have filled them for this index;
    // otherwise 0 and an empty text replace what the registry holds.
    reg.WriteDate(L"LastAutoUpdate", lastCheckDates[index]);
    reg.WriteString(L"LastAutoUpdateVersion", lastOfferedVersions[index]);
}

std::wstring NewestVersion()
{
    return newestVersion;
}

double LastCheckDate(TProgramIndex index)
{
    return lastCheckDates[index];
}

std::wstring LastOfferedVersion(TProgramIndex index)
{
    return lastOfferedVersions[index];
}

bool BetaListFetched()
{
    return betaListFetched;
}

bool AutoCheckPending()
{
    return autoCheckPending;
}

void SetRunningVersionForTests(const std::wstring &version)
{
    runningVersionForTests = version;
}

void ResetForTests()
{
    StopUpdateCheck();
    worker.reset();
    // A test ends only once an abandoned worker is gone: what it logs belongs to the test that left it.
    if (abandoned && WaitForSingleObject(abandoned->Handle(), 30000) == WAIT_OBJECT_0)
    {
        std::unique_ptr<TUpdateThread> ended(abandoned);
        abandoned = nullptr;
    }
    newestVersion.clear();
    changeList.reset();
    lastCheckDates.clear();
    lastOfferedVersions.clear();
    autoCheckDone = false;
    betaListFetched = false;
    checkRunning = false;
    autoCheckPending = false;
    if (TUpdatesForm *form = updatesForm.Get())
    {
        // The reference is emptied before the form is freed, so nothing finds the form while it is
        // being destroyed.
        updatesForm.Reset();
        Ui::FreeAndNil(form);
    }
}

} // namespace Updater

void CheckForUpdates(Ui::TForm *form, TProgramIndex index, bool recheck, bool silent)
{
    if (checkRunning)
    {
        XLog::Info(L"CheckForUpdates", L"Busy");
        return;
    }
    // Kept outside the block below because checkRunning has to be false again before the dialog
    // opens: its Recheck button calls this function, which would otherwise report "Busy" and
    // return.
    bool showDialog = false;
    {
        checkRunning = true;
        struct TReset
        {
            ~TReset()
            {
                checkRunning = false;
            }
        } reset;
        if (!silent)
            ShowWaitForm(form);
        // Comes before LoadSettings, since the automatic check may still store a new date and
        // offered version.
        WaitForAutoCheck();
        Updater::LoadSettings(index);
        // Runs right here on the main thread, with no means to cancel it.
        Updater::TCheckResult result = Updater::RunCheck(TakeInput(index, recheck, silent), nullptr);
        showDialog = ApplyResult(result, index, recheck, silent);
        HideWait(silent);
    }
    if (showDialog)
        ShowUpdatesForm(form, index);
}

void AutoCheckForUpdates(TProgramIndex index)
{
    if (autoCheckDone)
        return;
    // Set before the tests below, so a check that is switched off or not yet due is not tried
    // again in this process.
    autoCheckDone = true;
    if (!AutoUpdateCheck)
        return;
    // The first-run switch-on and every registry read happen here, before the worker starts.
    Updater::LoadSettings(index);
    if (!Updater::IsCheckDue(Now(), lastCheckDates[index], AutoCheckEvery))
        return;
    // Neither a recheck nor for the user to wait on: the check is silent and leaves out a version
    // already offered.
    worker = std::make_unique<TUpdateThread>(index, TakeInput(index, false, true));
    autoCheckPending = true;
    worker->Start();
}

void StopUpdateCheck()
{
    if (!worker)
        return;
    // Terminate asks the thread to stop, and Cancel breaks off the request it may be blocked in;
    // the flag alone would be noticed only after the request.
    worker->Terminate();
    worker->Cancel();
    if (WaitForSingleObject(worker->Handle(), 1000) == WAIT_OBJECT_0)
        worker.reset();
    else
    {
        XLog::Info(L"StopUpdateCheck", L"Worker still running");
        // Still inside a request that would not end: the object must outlive it.
        abandoned = worker.release();
    }
    autoCheckPending = false;
}

TUpdateThread::TUpdateThread(TProgramIndex index, Updater::TCheckInput input)
    : CurrentProgIndex(index), input_(std::move(input))
{
}

void TUpdateThread::Execute()
{
    try
    {
        // The worker writes result_ before Synchronize, and the main thread reads it in
        // ShowResult, so the two never use it at the same time.
        result_ = Updater::RunCheck(input_, &cancel_);
        if (Terminated())
            return;
        Rtl::Synchronize([this] { ShowResult(); });
    }
    catch (const std::exception &)
    {
        // During the shutdown errors are expected, and the worker leaves without logging them.
        if (Terminated() || IsProgramTerminated)
            return;
        XLog::Error(L"TUpdateThread.Execute", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
    }
}

void TUpdateThread::ShowResult()
{
    // Tested again on the main thread, since the shutdown may have begun after the worker's own
    // test.
    if (Terminated() || IsProgramTerminated)
        return;
    // Cleared before the dialog can open. A Recheck from there reaches WaitForAutoCheck while this
    // worker is still inside ShowResult; with the flag set, it would wait for a thread that cannot
    // end.
    autoCheckPending = false;
    ApplyResult(result_, CurrentProgIndex, false, true);
    // ApplyResult returns false for a silent check, so the decision to show the dialog falls here,
    // from an outcome that ApplyResult may have changed.
    if (result_.Outcome == Updater::TCheckOutcome::Offer && Updater::IsNewerMode(newestVersion, RunningVersion()))
        ShowUpdatesForm(MainForm, CurrentProgIndex);
}

// ---------------------------------------------------------------------------------------------
// The dialog

TUpdatesForm *UpdatesForm()
{
    return updatesForm.Get();
}

TUpdatesForm::TUpdatesForm(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetCaption(L"Check for updates");
    SetBorderStyle(Ui::TBorderStyle::bsDialog);
    SetBorderIcons(Ui::biSystemMenu);
    SetKeyPreview(true);
    SetDialogKeys(true);
    UseSegoeUIOnVista();
    SetClientWidth(470);
    SetClientHeight(336);

    auto label = [this](const std::wstring &caption, int left, int top, int width, bool bold) {
        auto *l = Ui::CreateControl<Ui::TLabel>(this, this);
        l->SetAutoSize(false);
        l->SetBounds(left, top, width, 17);
        if (bold)
            l->FontForChange().SetStyle(Ui::fsBold);
        l->SetCaption(caption);
        return l;
    };
    // Shares its place with the lines about the current version; FormShow makes either the one or
    // the others visible.
    lblStatus = label(L"", 12, 10, 446, true);
    lblStatus->SetWordWrap(true);
    lblStatus->SetHeight(36);
    lblCurrent = label(L"Current version:", 12, 10, 190, false);
    lblCurrentVersion = label(L"", 210, 10, 248, false);
    lblNewer = label(L"A newer version is available:", 12, 30, 190, true);
    lblNewestVersion = label(L"", 210, 30, 248, true);
    lblWhatsNew = label(L"What's new:", 12, 56, 200, false);

    memNotes = Ui::CreateControl<Ui::TMemo>(this, this);
    memNotes->SetReadOnly(true);
    memNotes->SetScrollBars(Ui::TScrollStyle::ssVertical);
    memNotes->SetBounds(12, 75, 446, 170);

    chkAutoCheck = Ui::CreateControl<Ui::TCheckBox>(this, this);
    chkAutoCheck->SetCaption(AutoCheckText);
    chkAutoCheck->SetBounds(12, 255, 446, 21);
    // The interval and the beta choice mean something only while the automatic check is on.
    chkAutoCheck->OnClick = [this](Ui::TComponent *) {
        speDays->SetEnabled(chkAutoCheck->Checked());
        chkBeta->SetEnabled(chkAutoCheck->Checked());
    };

    speDays = Ui::CreateControl<Ui::TSpinEdit>(this, this, Updater::MinInterval, Updater::MaxInterval);
    speDays->SetBounds(230, 254, 40, 22);
    speDays->SetValue(1);
    speDays->SetEnabled(false);

    chkBeta = Ui::CreateControl<Ui::TCheckBox>(this, this);
    chkBeta->SetCaption(L"Check for beta versions");
    chkBeta->SetBounds(12, 279, 446, 21);
    // While ShowUpdatesForm sets the box, SettingUp is true and the click does not count as the
    // user's.
    chkBeta->OnClick = [this](Ui::TComponent *) { chkBetaClick(!SettingUp); };

    auto button = [this](const wchar_t *caption, int left, int width) {
        auto *b = Ui::CreateControl<Ui::TButton>(this, this);
        b->SetCaption(caption);
        b->SetBounds(left, 304, width, 25);
        return b;
    };
    btnRecheck = button(L"Recheck", 12, 75);
    // Hidden until ShowUpdatesForm opens the dialog without notes.
    btnRecheck->SetVisible(false);
    btnRecheck->OnClick = [this](Ui::TComponent *) { btnRecheckClick(); };
    btnProxy = button(L"Proxy options", 93, 100);
    btnProxy->SetVisible(false);
    btnProxy->OnClick = [this](Ui::TComponent *) { btnProxyClick(); };
    btnDownload = button(L"Download", 302, 75);
    btnDownload->SetDefault(true);
    btnDownload->OnClick = [this](Ui::TComponent *) { btnDownloadClick(); };
    btnCancel = button(L"Cancel", 383, 75);
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(Ui::mrCancel);

    OnShow = [this](Ui::TComponent *) { FormShow(); };
    OnClose = [this](Ui::TComponent *, Ui::TCloseAction &) { FormClose(); };
}

// Runs at each showing and again after a recheck: it places the days box and switches between the
// newer-version view and the status text.
void TUpdatesForm::FormShow()
{
    // The days box sits in the blanks after "every".
    const std::wstring words = Updater::TextBeforeDaysBox(chkAutoCheck->Caption());
    int width = 0;
    if (HDC dc = GetDC(nullptr))
    {
        HGDIOBJ old = SelectObject(dc, Font().Handle());
        SIZE size{};
        if (GetTextExtentPoint32W(dc, words.c_str(), static_cast<int>(words.size()), &size))
            width = size.cx;
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    // With the check box at 12 and words 150 wide, the days box goes to 12 + 150 + 17 = 179. If
    // measuring fails, width stays 0 and the box stands at the far left.
    speDays->SetLeft(chkAutoCheck->Left() + width + 17);
    // The box lies over the check box's blanks: the check box paints around it, not over it.
    if (chkAutoCheck->HandleAllocated() && speDays->HandleAllocated())
    {
        HWND box = chkAutoCheck->Handle();
        SetWindowLongPtrW(box, GWL_STYLE, GetWindowLongPtrW(box, GWL_STYLE) | WS_CLIPSIBLINGS);
        for (HWND h : {speDays->Handle(), speDays->Arrows()})
            if (h)
                SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }

    const std::wstring running = RunningVersion();
    const bool newer = Updater::IsNewerMode(newestVersion, running);
    for (Ui::TControl *c :
         {static_cast<Ui::TControl *>(lblCurrent), static_cast<Ui::TControl *>(lblNewer),
          static_cast<Ui::TControl *>(lblCurrentVersion), static_cast<Ui::TControl *>(lblNewestVersion)})
        c->SetVisible(newer);
    btnDownload->SetEnabled(newer);
    memNotes->SetEnabled(newer);
    lblStatus->SetVisible(!newer);
    lblStatus->SetCaption(Updater::StatusText(newestVersion, running));
    // Adjusts the caption and the smallest interval to the beta box; false keeps this from
    // starting a check.
    chkBetaClick(false);
}

void TUpdatesForm::chkBetaClick(bool byUser)
{
    const bool beta = chkBeta->Checked();
    chkAutoCheck->SetCaption(Updater::AutoCheckCaption(chkAutoCheck->Caption(), beta));
    speDays->SetMinValue(Updater::DaysMinimum(beta));
    // Only a tick by the user starts a check, and only until a beta list has been read. Without
    // byUser, showing the dialog with the box ticked could start one by itself.
    if (byUser && !betaListFetched && beta)
        btnRecheckClick();
}

void TUpdatesForm::btnRecheckClick()
{
    // As a recheck it opens no second dialog; the result is picked up from the shared state below.
    CheckForUpdates(this, CurrentProgIndex, true, false);
    lblNewestVersion->SetCaption(newestVersion);
    // The memo takes the lines and the list is dropped. When the check brought none, the former
    // text stays.
    if (changeList)
    {
        memNotes->SetLines(*changeList);
        changeList.reset();
    }
    // The recheck may have turned "no version" into an offer or the reverse, so the view is set up
    // again.
    FormShow();
}

void TUpdatesForm::btnDownloadClick()
{
    XInternet::OpenURLinBrowser(XSettings::GetProgramUpdateLink(CurrentProgIndex, false));
}

void TUpdatesForm::btnProxyClick()
{
    // Only OK in the proxy dialog has changed anything that makes another try worthwhile.
    if (ShowProxyDialog(this))
        btnRecheckClick();
}

void TUpdatesForm::FormClose()
{
    const uint8_t autoCheck = chkAutoCheck->Checked() ? 1 : 0;
    const int days = speDays->Value();
    const uint8_t beta = chkBeta->Checked() ? 1 : 0;
    // Nothing is written when all three values are as before.
    if (autoCheck == AutoUpdateCheck && days == AutoCheckEvery && beta == BetaChannel)
        return;
    AutoUpdateCheck = autoCheck;
    AutoCheckEvery = days;
    BetaChannel = beta;
    try
    {
        XSettings::SaveSettings();
    }
    catch (const std::exception &)
    {
        XLog::Error(L"TUpdatesForm.FormClose", L"SaveSettings fail", Rtl::ExceptionMessage(std::current_exception()));
    }
}

void ShowUpdatesForm(Ui::TForm *mainForm, TProgramIndex index)
{
    TUpdatesForm *form = updatesForm.Get();
    if (!form)
    {
        form = Ui::Own<TUpdatesForm>(&Ui::Application());
        updatesForm = form;
    }
    // A form that is already open cannot be shown modally a second time, so it only comes to the
    // front and keeps its content.
    if (form->HandleAllocated() && IsWindowVisible(form->Handle()))
    {
        MoveWindowToFrontPlain(form->Handle());
        return;
    }
    form->SetPosition(Ui::TPosition::poDesigned);
    if (mainForm && mainForm->HandleAllocated())
    {
        const RECT r = mainForm->BoundsRect();
        const int width = r.right - r.left, height = r.bottom - r.top;
        // Centres the form on the main window: one 1000 wide at left 100 and a form 480 wide give
        // 100 + 520 / 2 = 360.
        form->SetBounds(r.left + (width - form->Width()) / 2, r.top + (height - form->Height()) / 2, form->Width(),
                        form->Height());
        form->SetPopupParent(mainForm->Handle());
    }
    else
    {
        // The form is kept between showings, so the parent of an earlier one has to be taken off.
        form->SetPopupParent(nullptr);
        form->SetPosition(Ui::TPosition::poScreenCenter);
    }
    form->MainForm = mainForm;
    form->CurrentProgIndex = index;
    form->lblCurrentVersion->SetCaption(RunningVersion());
    form->lblNewestVersion->SetCaption(newestVersion);
    // Recorded as soon as the dialog comes up, whatever the user then picks, so that a silent
    // check does not offer the same version again.
    lastOfferedVersions[index] = newestVersion;
    try
    {
        Updater::SaveSettings(index);
    }
    catch (const std::exception &)
    {
        XLog::Error(L"ShowUpdatesForm", L"SaveSettings fail", Rtl::ExceptionMessage(std::current_exception()));
    }

    // Setting the boxes may run their click handlers. The flag tells chkBeta's handler that it was
    // not the user, who alone may cause a recheck.
    form->SettingUp = true;
    form->chkAutoCheck->SetChecked(AutoUpdateCheck != 0);
    form->chkBeta->SetChecked(BetaChannel != 0);
    form->SettingUp = false;
    form->chkBeta->SetEnabled(AutoUpdateCheck != 0);
    form->speDays->SetEnabled(AutoUpdateCheck != 0);
    // The minimum is lowered first, since one left from an earlier showing could be above the
    // stored interval and push it up. FormShow then sets the minimum that fits the beta box.
    form->speDays->SetMinValue(Updater::MinInterval);
    form->speDays->SetValue(Updater::ClampInterval(AutoCheckEvery));
    if (changeList)
    {
        form->memNotes->SetLines(*changeList);
        changeList.reset();
    }
    else
    {
        // Without notes there was no offer: the text of an earlier showing is cleared, and the
        // user gets the means to try again.
        form->memNotes->Clear();
        form->btnRecheck->SetVisible(true);
        form->btnProxy->SetVisible(true);
    }
    // Last, because OnShow runs FormShow, which reads the captions, the boxes and newestVersion
    // prepared above.
    form->ShowModal();
}
