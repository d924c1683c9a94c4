/*
 * Follows file dialogs and the folders they show, and turns them into rows for the recent list. A
 * window enters tracked when created, is examined some time after activation, and on destruction
 * moves to closed if it was a dialog with a path. The program that watches dialogs reports these
 * steps to its peer as messages carrying an atom or a handle, and the peer replays them through
 * ExternalDialogsReceive into its own tracked and closed. No lock guards the two, so calls must
 * come from one thread. Windows, processes and the peer are reached through Sys(), which tests can
 * replace.
 */
#include "Folder/Model/ExternalDialogs.h"

#include <versionhelpers.h>

#include <map>

#include "Common/CombinedCaptions.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/Settings.h"
#include "Common/XProcess.h"
#include "Folder/Model/Collection.h"
#include "Folder/Model/RecentFolders.h"
#include "Folder/Targets/DLL.h"
#include "Folder/Targets/DialogPath.h"
#include "Folder/Targets/WindowType.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/DelayedCall.h"

namespace
{

// What is known of one window. A fresh record holds just the handle; Activated or a report from
// the peer fills in the rest.
struct THookWindow
{
    HWND Handle = nullptr;
    // 0 until ReadOwner has succeeded.
    DWORD PID = 0;
    std::wstring Caption;
    std::wstring Path;
    // Whether the owner's file name is in the program list; stays false where dialogs are not
    // watched.
    bool AllowInternalSet = false;
    // Set once the window has been examined or its folder was told. Activated then leaves the
    // record alone, so later folders arrive through ExternalDialogsUpdatePath.
    bool IsSpy = false;
    bool IsDialog = false;
    // Ticks of Sys().Now(), handed on as Opened in the recent list.
    DWORD LastUpdate = 0;
};

class TRealSystem : public IExternalDialogsSystem
{
  public:
    DWORD Now() override
    {
        return GetTickCount();
    }
    bool WatchesDialogs() override
    {
        // Decides the role of the process: the watching program judges dialogs against the program
        // list and reports them, the other one mirrors the reports and refreshes its lists.
        return CurrentProgramIndex == ixFolder;
    }
    bool WindowExists(HWND handle) override
    {
        return IsWindow(handle) != FALSE;
    }
    DWORD Style(HWND handle) override
    {
        return static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_STYLE));
    }
    std::wstring ClassName(HWND handle) override
    {
        wchar_t name[260] = {};
        const int length = GetClassNameW(handle, name, 260);
        // A failed call gives an empty name, which matches neither class name that Activated looks
        // for.
        return length > 0 ? std::wstring(name, static_cast<size_t>(length)) : std::wstring();
    }
    bool IsDialogWindow(HWND handle, const std::wstring &className) override
    {
        // The :: is needed: inside the class the plain name finds this member, not the global
        // function.
        return ::IsDialogWindow(handle, className);
    }
    std::wstring DialogFolder(HWND handle) override
    {
        std::wstring path;
        SetDialogYps(handle, path);
        return path;
    }
    DWORD ProcessId(HWND handle) override
    {
        DWORD pid = 0;
        // A zero thread id means the window is gone or invalid; ReadOwner takes the resulting 0 as
        // failure.
        return GetWindowThreadProcessId(handle, &pid) ? pid : 0;
    }
    std::wstring ProgramPath(DWORD pid) override
    {
        return XProcess::GetPathFromPID(pid);
    }
    std::vector<std::wstring> ProgramList() override
    {
        HMODULE module = GetModuleHandleW(nullptr);
        HRSRC info = FindResourceW(module, L"PROWHITE", MAKEINTRESOURCEW(10));
        HGLOBAL data = info ? LoadResource(module, info) : nullptr;
        const void *bytes = data ? LockResource(data) : nullptr;
        if (!bytes)
        {
            XLog::Error(L"ExternalDialogs", L"PROWHITE not found", {}, GetLastError());
            return {};
        }
        // Resource data stays mapped as long as the module is loaded, so nothing is freed after
        // parsing.
        return ParseProgramList(bytes, SizeofResource(module, info));
    }
    void PathAndCaption(std::wstring &path, std::wstring &caption) override
    {
        // path goes in by reference and may come back changed, which is why callers send and store
        // record.Path after this call and not the text they passed in.
        Shl::ShellItem browser;
        FolderCollection::GetPathAndCaption(path, caption, browser);
        caption = GetCombinedCaption(caption, path, false);
    }
    std::wstring MyComputerName() override
    {
        return GetMyComputerName();
    }
    bool Send(TPeerCommand code, LPARAM lParam) override
    {
        return SendFolderZivuvuruMessage(code, lParam, false);
    }
    bool OtherProgramRuns() override
    {
        return GetFolderZivuvuruHandle() != nullptr;
    }
    void CallDelayed(unsigned delayMs, std::function<void()> proc) override
    {
        Ui::CallDelayed(delayMs, std::move(proc));
    }
    void RefreshContainers() override
    {
        RecentFoldersChanged().Raise();
    }
};

TRealSystem realSystem;
IExternalDialogsSystem *current = &realSystem;

IExternalDialogsSystem &Sys()
{
    return *current;
}

// Open windows by handle, including those not yet examined and those found to be no dialog; the
// flags tell them apart.
std::map<HWND, THookWindow> tracked;
// Closed dialogs, oldest first. It grows with each closing until ExternalDialogsGetRecent trims
// it.
std::vector<THookWindow> closed;
std::vector<std::wstring> programs;
bool programsLoaded = false;

std::function<void(const std::wstring &, bool)> &UpdateOpenedHook()
{
    // Static inside the function, so it is constructed by the time anyone asks for it, in whatever
    // order the files initialise.
    static std::function<void(const std::wstring &, bool)> hook;
    return hook;
}

// The program list is read once, by the program whose dialogs it judges.
void EnsureProgramList()
{
    if (!programsLoaded && Sys().WatchesDialogs())
    {
        programs = Sys().ProgramList();
        // Set even when the list came back empty, so a missing resource is logged once and not at
        // every window event. With no programs, AllowInternalSet stays false for all.
        programsLoaded = true;
    }
}

// The atom goes to the other program, which deletes it; one that never arrived is ours to delete.
void SendText(TPeerCommand code, const std::wstring &text, const wchar_t *tag, const wchar_t *failure)
{
    const ATOM atom = AddTextAtom(text, tag);
    if (!atom)
        return;
    // From a successful send on the atom belongs to the receiver; deleting it here as well could
    // remove it before it is read.
    if (Sys().Send(code, atom))
        return;
    // A peer that does not run is an ordinary case and stays out of the log.
    if (Sys().OtherProgramRuns())
        XLog::Error(tag, failure, text, GetLastError());
    GlobalDeleteAtom(atom);
}

// A folder that another process told: the computer (no path, or its name) or a path the rules take. It
// goes to the shell only once taken; anything else is logged and dropped.
bool FolderTaken(const std::wstring &path, const wchar_t *tag)
{
    if (path.empty() || path == Sys().MyComputerName() || IsDialogFolderPath(path))
        return true;
    // Control characters go from the logged copy alone, so foreign text cannot break up the log;
    // the path itself was judged as it came.
    std::wstring shown = path;
    std::erase_if(shown, [](wchar_t c) { return c < L' '; });
    XLog::Error(tag, L"No folder path, refused", shown);
    return false;
}

void ReadOwner(THookWindow &record, const wchar_t *tag)
{
    record.PID = Sys().ProcessId(record.Handle);
    // The record keeps PID 0 and AllowInternalSet false, and the caller carries on with it.
    if (!record.PID)
    {
        XLog::Error(tag, L"GetWindowThreadProcessId fail", DialogHandleText(record.Handle), GetLastError());
        return;
    }
    if (!Sys().WatchesDialogs())
        return;
    EnsureProgramList();
    std::wstring file = Sys().ProgramPath(record.PID);
    // "C:\Apps\Editor.EXE" has its last slash at index 7; erasing 8 characters leaves
    // "Editor.EXE", which is lowered to "editor.exe" before the exact comparison with the list.
    const size_t slash = file.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        file.erase(0, slash + 1);
    file = Rtl::LowerCase(file);
    record.AllowInternalSet = !file.empty() && std::find(programs.begin(), programs.end(), file) != programs.end();
}

void Destroyed(HWND handle)
{
    auto found = tracked.find(handle);
    if (found == tracked.end())
        return;
    const THookWindow &record = found->second;
    // Windows that were no dialog, or whose folder stayed unknown, vanish without a trace: they
    // have no row to keep.
    if (record.IsDialog && !record.Path.empty())
    {
        // Copied before the erase below, since record refers into the map.
        closed.push_back(record);
        // The handle itself travels as the parameter, not an atom, and HandleFromParameter
        // restores it on the other side.
        if (Sys().WatchesDialogs() && !Sys().Send(pcRecentDialogRemove, reinterpret_cast<LPARAM>(handle)) &&
            Sys().OtherProgramRuns())
            XLog::Error(L"ExternalDialogsHandle", L"WM_ZIVUVURU_FOLDER_RECENT_DIALOG_REMOVE failed",
                        DialogHandleText(handle), GetLastError());
    }
    tracked.erase(found);
}

void Activated(HWND handle, bool secondAttempt)
{
    constexpr wchar_t tag[] = L"ExternalDialogsHandle";
    auto found = tracked.find(handle);
    // A window is examined once. Repeated activations, or a delayed call that comes after a
    // report, end here, as does one for a window destroyed meanwhile.
    if (found == tracked.end() || found->second.IsSpy)
        return;
    // Works on a copy that is written back at the end, so the early return for a second attempt
    // leaves the stored record unexamined.
    THookWindow record = found->second;
    const std::wstring className = Sys().ClassName(handle);
    // These classes get a second look when the first finds no dialog; windows of other classes are
    // judged at once. A dialog slow to build is thus looked at after 250 ms and again 1000 ms
    // later, and that second answer is final.
    if (className == L"#32770" || className.rfind(L"bosa_sdm_", 0) == 0)
    {
        if (Sys().IsDialogWindow(handle, className))
            record.IsDialog = true;
        else if (secondAttempt)
            record.IsDialog = false;
        else
        {
            // A dialog may not have made its children yet.
            ExternalDialogsActivateDelay(handle, true);
            return;
        }
    }
    else
        record.IsDialog = Sys().IsDialogWindow(handle, className);
    // Also set when the window is no dialog, so it is not examined again.
    record.IsSpy = true;
    if (record.IsDialog)
    {
        record.Path = Sys().DialogFolder(handle);
        ReadOwner(record, tag);
        // Either failure leaves the path empty. The dialog remains tracked, but it is neither
        // listed nor reported until ExternalDialogsUpdatePath brings a folder.
        if (record.Path == NoPathEntered)
        {
            XLog::Error(tag, L"SetDialogYps fail", DialogHandleText(handle));
            record.Path.clear();
        }
        else if (!FolderTaken(record.Path, tag))
            record.Path.clear();
        else
        {
            std::wstring caption;
            Sys().PathAndCaption(record.Path, caption);
            record.Caption = caption;
            SendText(pcRecentDialogAdd, DialogHandleText(handle) + L"||" + record.Path, tag,
                     L"WM_ZIVUVURU_FOLDER_RECENT_DIALOG_ADD failed");
        }
    }
    record.LastUpdate = Sys().Now();
    tracked[handle] = record;
}

// A window whose destruction the hook missed (its process ended, or a report got lost) must not stay
// among the open dialogs: its handle may already belong to another window.
void DropGoneWindows()
{
    // Handles are collected first because Destroyed erases from tracked, which would invalidate
    // the iterator of a running loop.
    std::vector<HWND> gone;
    for (const auto &[handle, record] : tracked)
        if (!Sys().WindowExists(handle))
            gone.push_back(handle);
    for (HWND handle : gone)
        Destroyed(handle);
}

TRecentFolder RecentOf(const THookWindow &record, const wchar_t *emptyMessage)
{
    if (record.Caption.empty())
        XLog::Error(L"ExternalDialogsGetRecent", emptyMessage, record.Path);
    TRecentFolder entry;
    entry.Caption = record.Caption;
    // The computer has a name in the records but an empty path in the recent list.
    entry.Path = record.Path == Sys().MyComputerName() ? std::wstring() : record.Path;
    entry.Opened = record.LastUpdate;
    entry.FavoriteType = ftRecentDialog;
    return entry;
}

// A handle that crossed between the programs as a message parameter: 32 significant bits.
HWND HandleFromParameter(LPARAM lParam)
{
    // Cutting to 32 bits and extending the sign gives one result however the upper half arrived:
    // 0x0000000080010002 and 0xFFFFFFFF80010002 both become 0xFFFFFFFF80010002 in a 64-bit
    // process, so the lookup in tracked matches.
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(static_cast<int32_t>(static_cast<uint32_t>(lParam))));
}

// Reads and deletes the atom of codes 14 and 16; false (logged) when its handle is no number or its
// folder no path.
bool Extract(LPARAM lParam, HWND &handle, std::wstring &path)
{
    constexpr wchar_t tag[] = L"ExternalDialogsHandleMessages.Extract";
    std::wstring text;
    handle = nullptr;
    path.clear();
    if (!ReadAndDeleteAtom(lParam, text, tag))
        return true;
    if (!SplitDialogText(text, handle, path))
    {
        std::erase_if(text, [](wchar_t c) { return c < L' '; });
        XLog::Error(tag, L"Handle is no number", text);
        return false;
    }
    if (FolderTaken(path, tag))
        return true;
    // Cleared so that a refused report leaves no usable handle or path with the caller.
    handle = nullptr;
    path.clear();
    return false;
}

} // namespace

void ExternalDialogsHandle(HWND handle, int action, bool secondAttempt)
{
    constexpr wchar_t tag[] = L"ExternalDialogsHandle";
    if (IsProgramTerminated)
        return;
    EnsureProgramList();
    switch (action)
    {
    case daCreated:
        // Child windows are not dialogs of their own and are left out from the start.
        if (Sys().Style(handle) & WS_CHILD)
            return;
        if (tracked.count(handle))
        {
            // The destruction of the window that had the handle before went unreported.
            XLog::Error(tag, L"Already exists", DialogHandleText(handle));
            // Treated like a normal closing, so the earlier dialog still moves to closed and the
            // peer is told before the handle gets a new record.
            Destroyed(handle);
        }
        tracked[handle] = THookWindow{};
        tracked[handle].Handle = handle;
        break;
    case daDestroyed:
        Destroyed(handle);
        break;
    case daActivated:
        Activated(handle, secondAttempt);
        break;
    default:
        XLog::Error(tag, L"Unknown Action", std::to_wstring(action));
        break;
    }
}

void ExternalDialogsActivateDelay(HWND handle, bool secondAttempt)
{
    // Only a first attempt is skipped early for an examined window; the second relies on the same
    // check in Activated when the delay is over.
    if (!secondAttempt)
    {
        auto found = tracked.find(handle);
        if (found != tracked.end() && found->second.IsSpy)
            return;
    }
    // The handle is captured by value and looked up again when the call runs, as the window may be
    // gone by then.
    Sys().CallDelayed(secondAttempt ? 1000 : 250,
                      [handle, secondAttempt] { ExternalDialogsHandle(handle, daActivated, secondAttempt); });
}

// Records a dialog whose folder is already known, without examining the window; an existing record
// for the handle is replaced whole. notify is false when the news came from the peer, which keeps
// it from being sent back.
void ExternalDialogsJustAdd(HWND handle, const std::wstring &path, bool notify)
{
    if (IsProgramTerminated)
        return;
    EnsureProgramList();
    THookWindow record;
    record.Handle = handle;
    record.IsSpy = true;
    record.IsDialog = true;
    record.Path = path;
    Sys().PathAndCaption(record.Path, record.Caption);
    record.LastUpdate = Sys().Now();
    // This handle stands for a folder with no open window behind it, so the record goes straight
    // to the closed ones. In tracked, all such folders would share one key and overwrite each
    // other.
    if (handle == NoDialogWindow())
        closed.push_back(record);
    else
        tracked[handle] = record;
    if (notify)
        SendText(pcRecentDialogAdd, DialogHandleText(handle) + L"||" + record.Path, L"ExternalDialogsJustAdd",
                 L"WM_ZIVUVURU_FOLDER_RECENT_DIALOG_ADD failed");
}

// Takes the folder a dialog shows now, for a window already tracked or one not seen before. A
// refused path changes nothing.
void ExternalDialogsUpdatePath(HWND handle, const std::wstring &path)
{
    constexpr wchar_t tag[] = L"ExternalDialogsUpdatePath";
    if (IsProgramTerminated || !FolderTaken(path, tag))
        return;
    EnsureProgramList();
    auto found = tracked.find(handle);
    THookWindow record;
    if (found != tracked.end())
    {
        record = found->second;
        // A report can come before the activation was examined; the examination will not run for a
        // record marked examined, so the dialog's program is read here instead.
        if (!record.IsSpy && record.PID == 0)
            ReadOwner(record, tag);
        if (!record.IsSpy)
            XLog::Error(tag, L"not IsYps", DialogHandleText(handle));
        if (!record.IsDialog)
            XLog::Error(tag, L"not IsDialog", DialogHandleText(handle));
        // Being told a folder settles the matter: the window counts as an examined dialog whatever
        // the record said before.
        record.IsSpy = true;
        record.IsDialog = true;
        record.Path = path;
        std::wstring caption;
        // The computer's name is its own caption, so no lookup is made for it.
        if (path != Sys().MyComputerName())
            Sys().PathAndCaption(record.Path, caption);
        else
            caption = path;
        record.Caption = caption;
        if (record.Caption.empty())
            XLog::Error(tag, L"Empty Caption 1", record.Path);
    }
    else
    {
        record.Handle = handle;
        record.IsSpy = true;
        record.IsDialog = true;
        record.Path = path;
        Sys().PathAndCaption(record.Path, record.Caption);
        if (Sys().WatchesDialogs())
            ReadOwner(record, tag);
        if (record.Caption.empty())
            XLog::Error(tag, L"Empty Caption 2", record.Path);
    }
    record.LastUpdate = Sys().Now();
    tracked[handle] = record;
    // The peer that receives this does not watch dialogs and so does not send it on, which ends
    // the exchange after one step.
    if (Sys().WatchesDialogs())
        SendText(pcRecentDialogUpdate, DialogHandleText(handle) + L"||" + record.Path, tag,
                 L"WM_ZIVUVURU_FOLDER_RECENT_DIALOG_UPDATE failed");
}

// Marks a folder as just used by renewing the time of the record that holds it. Paths are compared
// in lower case, open dialogs come before closed ones, and among the closed the newest match wins.
void ExternalDialogsUpdateOpened(const std::wstring &path, bool notify)
{
    if (UpdateOpenedHook())
    {
        UpdateOpenedHook()(path, notify);
        return;
    }
    if (IsProgramTerminated)
        return;
    const std::wstring wanted = Rtl::LowerCase(path);
    // Points into tracked or closed, so the new time lands in the stored record itself.
    THookWindow *record = nullptr;
    for (auto &[handle, candidate] : tracked)
        if (Rtl::LowerCase(candidate.Path) == wanted)
        {
            record = &candidate;
            break;
        }
    for (auto candidate = closed.rbegin(); !record && candidate != closed.rend(); ++candidate)
        if (Rtl::LowerCase(candidate->Path) == wanted)
            record = &*candidate;
    if (!record)
    {
        // The computer may be recorded under its name, so an empty path that matched nothing is
        // looked up again that way.
        if (path.empty())
            ExternalDialogsUpdateOpened(Sys().MyComputerName(), notify);
        else
            XLog::Error(L"ExternalDialogsUpdateOpened", L"Not found", path);
        return;
    }
    record->LastUpdate = Sys().Now();
    // Sent without a handle in front, and the receiver takes a text without one as a folder opened
    // and not as a dialog's new path.
    if (notify)
        SendText(pcRecentDialogUpdate, wanted, L"ExternalDialogsUpdateOpened.Notify",
                 L"WM_ZIVUVURU_FOLDER_RECENT_DIALOG_UPDATE failed");
    if (!Sys().WatchesDialogs())
        Sys().RefreshContainers();
}

std::vector<TRecentFolder> ExternalDialogsGetRecent(HWND exceptHandle)
{
    std::vector<TRecentFolder> list;
    // Done first, because a dialog found gone moves to closed and then still appears below among
    // the closed ones.
    DropGoneWindows();
    // A null exceptHandle leaves out nothing; otherwise that one window is skipped.
    for (const auto &[handle, record] : tracked)
        if (record.IsDialog && !record.Path.empty() && (!exceptHandle || handle != exceptHandle))
            list.push_back(RecentOf(record, L"Caption empty 1"));
    // Only the newest closed dialogs are shown; older ones are forgotten.
    if (closed.size() > MaxRecentRows)
        closed.erase(closed.begin(), closed.end() - static_cast<ptrdiff_t>(MaxRecentRows));
    for (auto record = closed.rbegin(); record != closed.rend(); ++record)
        list.push_back(RecentOf(*record, L"Caption empty 2"));
    return list;
}

void RecentsSortAndUniqulize(std::vector<TRecentFolder> &list)
{
    // Uses the same clock that stamped Opened, so the two can be compared.
    RecentsSortAndUniqulize(list, Sys().Now());
}

std::wstring ExternalDialogsGetPath(HWND handle)
{
    auto found = tracked.find(handle);
    // Empty both for an unknown handle and for a window whose folder is not known.
    return found != tracked.end() ? found->second.Path : std::wstring();
}

bool ExternalDialogsAllowInternalSet(HWND handle)
{
    auto found = tracked.find(handle);
    return found != tracked.end() && IsWindowsVistaOrGreater() && found->second.AllowInternalSet;
}

namespace
{
// Reading and setting a dialog's folder starts from what the tracking recorded of it.
class TDialogTracking : public IDialogTracking
{
  public:
    TDialogTracking()
    {
        // Registers itself while the program's static objects are built. dialogTracking stands
        // after tracked in this file, so the map it reads is already constructed.
        SetDialogTracking(this);
    }
    std::wstring RecordedPath(HWND dialog) override
    {
        return ExternalDialogsGetPath(dialog);
    }
    bool AllowsInternalSet(HWND dialog) override
    {
        return ExternalDialogsAllowInternalSet(dialog);
    }
};
TDialogTracking dialogTracking;
} // namespace

// Replays what the peer reported. Calls pass notify as false where they take it, so a report is
// not echoed.
void ExternalDialogsReceive(WPARAM code, LPARAM lParam)
{
    constexpr wchar_t tag[] = L"ExternalDialogsHandleMessages";
    HWND handle = nullptr;
    std::wstring path;
    switch (code)
    {
    case pcRecentDialogAdd:
        if (Extract(lParam, handle, path))
            ExternalDialogsJustAdd(handle, path, false);
        break;
    case pcRecentDialogRemove:
        // The watching program is the one that sends removals, so it does not expect to receive
        // one.
        if (Sys().WatchesDialogs())
            XLog::Error(tag, L"Unexpected message", L"WM_ZIVUVURU_FOLDER_RECENT_DIALOG_REMOVE");
        else
            ExternalDialogsHandle(HandleFromParameter(lParam), daDestroyed, false);
        break;
    case pcRecentDialogUpdate:
        if (!Extract(lParam, handle, path))
            break;
        // A handle means a dialog changed its folder; without one, the folder itself was opened.
        if (handle)
            ExternalDialogsUpdatePath(handle, path);
        else
            ExternalDialogsUpdateOpened(path, false);
        break;
    default:
        XLog::Error(tag, L"Unknown", std::to_wstring(code));
        // Returns past the refresh below, since nothing was changed.
        return;
    }
    if (!Sys().WatchesDialogs())
        Sys().RefreshContainers();
}

namespace ExternalDialogsTesting
{
// Null brings the real system back. The pointer is kept, so the object must outlive its use here.
// The program list came from the previous system and is read again; tracked and closed stay until
// Reset.
void SetSystem(IExternalDialogsSystem *system)
{
    current = system ? system : &realSystem;
    programs.clear();
    programsLoaded = false;
}
// Clears the records and the program list, but leaves the chosen system and the hook in place.
void Reset()
{
    tracked.clear();
    closed.clear();
    programs.clear();
    programsLoaded = false;
}
size_t TrackedCount()
{
    return tracked.size();
}
size_t ClosedCount()
{
    return closed.size();
}
// A hook set here replaces ExternalDialogsUpdateOpened entirely, ahead of its check for
// termination; an empty function restores the normal path.
void SetUpdateOpenedHook(std::function<void(const std::wstring &path, bool notify)> hook)
{
    UpdateOpenedHook() = std::move(hook);
}
} // namespace ExternalDialogsTesting
