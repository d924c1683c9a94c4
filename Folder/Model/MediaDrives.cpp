/*
 * Keeps an in-memory list of media and drives that have appeared, fed by shell change
 * notifications. TMediaPresence receives these on a hidden window, unpacks each under a lock and
 * calls MediaArrived or MediaRemoved, which change the list and raise RecentFoldersChanged.
 * AppendMediaRecent then copies the records into a caller's recent-folder list. InitMediaRecent
 * must run before notifications can come in. The list has no lock of its own, so calls belong on
 * the thread that runs the window.
 */
#include "Folder/Model/MediaDrives.h"

#include <shlobj.h>

#include <algorithm>
#include <exception>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/SpecialFolders.h"
#include "Folder/Model/Collection.h"
#include "Folder/Model/RecentFolders.h"
#include "Folder/Targets/WinZivuvuru.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/UtilityWindow.h"

namespace
{

std::unique_ptr<std::vector<TRecentFolder>> mediaRecentList;
std::unique_ptr<TMediaPresence> mediaPresence;
std::function<DWORD()> tickSource;
std::function<bool(const std::wstring &)> volumeReady;

DWORD Now()
{
    // The system's count wraps after about 49.7 days, so an Opened value is good for unsigned
    // differences, as RecentFolderBefore takes them, and not for direct comparison.
    return tickSource ? tickSource() : GetTickCount();
}

bool VolumeReady(const std::wstring &path)
{
    return volumeReady ? volumeReady(path) : IsVolumeReady(path);
}

// The lists that follow the recent folders rebuild; the folder-menu program refills its menu's list each
// time the menu shows.
void RefreshRecentLists()
{
    RecentFoldersChanged().Raise();
}

std::wstring EventPath(PIDLIST_ABSOLUTE *pidls)
{
    if (!pidls || !pidls[0])
        return {};
    return CleanPath(GetPathFromIDList(pidls[0]));
}

// The shell's shared block of one event, which the message names by its handle and the sending process.
// Anyone can post the message: a handle that names no such block is refused by the lock.
class TEventLock
{
  public:
    explicit TEventLock(const Rtl::WindowMessage &msg)
        : lock_(SHChangeNotification_Lock(reinterpret_cast<HANDLE>(msg.WParam), static_cast<DWORD>(msg.LParam), &pidls_,
                                          &event_))
    {
    }
    ~TEventLock()
    {
        // A refused lock leaves nothing to release.
        if (lock_)
            SHChangeNotification_Unlock(lock_);
    }
    TEventLock(const TEventLock &) = delete;
    TEventLock &operator=(const TEventLock &) = delete;

    bool Locked() const
    {
        return lock_ != nullptr;
    }
    LONG Event() const
    {
        return event_;
    }
    // The event's first folder as a path; empty when it has none.
    std::wstring Path() const
    {
        return EventPath(pidls_);
    }

  private:
    // Members are initialised in this order, so these two get their defaults before the lock in
    // lock_'s initialiser writes to them. Declared after lock_, they would be reset and the event
    // lost.
    PIDLIST_ABSOLUTE *pidls_ = nullptr;
    LONG event_ = 0;
    HANDLE lock_ = nullptr;
};

} // namespace

TMediaPresence::TMediaPresence()
    : window_(std::make_unique<Ui::TUtilityWindow>([this](Rtl::WindowMessage &msg) { WndProc(msg); }))
{
    PIDLIST_ABSOLUTE desktop = nullptr;
    const HRESULT hr = SHGetSpecialFolderLocation(window_->Handle(), CSIDL_DESKTOP, &desktop);
    if (FAILED(hr))
    {
        wchar_t code[16];
        swprintf(code, 16, L"%08X", static_cast<unsigned>(hr));
        XLog::Error(L"TMediaPresence.Create", L"SHGetSpecialFolderLocation fail", code);
        return;
    }
    // The desktop is the root of the shell's namespace, and TRUE takes in everything below it, so
    // one entry covers all drives. SHCNRF_RecursiveInterrupt needs this flag too.
    SHChangeNotifyEntry entry{desktop, TRUE};
    notifierID_ = SHChangeNotifyRegister(
        window_->Handle(), SHCNRF_InterruptLevel | SHCNRF_ShellLevel | SHCNRF_RecursiveInterrupt | SHCNRF_NewDelivery,
        SHCNE_MEDIAINSERTED | SHCNE_MEDIAREMOVED | SHCNE_DRIVEREMOVED | SHCNE_DRIVEADD, WM_MEDIA_CHANGE_NOTIFY, 1,
        &entry);
    // Read before CoTaskMemFree, which could overwrite the error that the log line reports.
    const DWORD error = GetLastError();
    CoTaskMemFree(desktop);
    if (notifierID_ == 0)
        XLog::Error(L"TMediaPresence.Create", L"SHChangeNotifyRegister failed", L"", error);
}

TMediaPresence::~TMediaPresence()
{
    // Runs while window_ still exists, since members are destroyed after this body; the shell
    // stops posting before its target goes.
    if (notifierID_ != 0)
        SHChangeNotifyDeregister(notifierID_);
}

HWND TMediaPresence::Handle() const
{
    return window_->Handle();
}

void TMediaPresence::WndProc(Rtl::WindowMessage &msg)
{
    if (msg.Msg != WM_MEDIA_CHANGE_NOTIFY)
    {
        msg.Result = window_->DefaultResult(msg);
        return;
    }
    // Held until the procedure returns, so the event's data stays valid while the handlers below
    // run.
    const TEventLock lock(msg);
    if (!lock.Locked())
    {
        XLog::Error(L"TMediaPresence.WndProc", L"SHChangeNotification_Lock fail", L"", GetLastError());
        return;
    }
    const LONG event = lock.Event();
    if (event == SHCNE_MEDIAINSERTED || event == SHCNE_DRIVEADD)
    {
        // An exception from a handler is logged here so that it does not pass out through the
        // system's window dispatch.
        try
        {
            if (OnMediaArrival)
            {
                const std::wstring path = lock.Path();
                // A card reader's drive without a card comes and goes unnoticed.
                if (!path.empty() && (event != SHCNE_DRIVEADD || VolumeReady(path)))
                    OnMediaArrival(path);
            }
        }
        catch (const std::exception &e)
        {
            XLog::Error(L"TMediaPresence.WndProc", L"Common insert error: " + Rtl::FromUtf8(e.what()), L"",
                        GetLastError());
        }
    }
    else if (event == SHCNE_MEDIAREMOVED || event == SHCNE_DRIVEREMOVED)
    {
        try
        {
            if (OnMediaRemove)
            {
                const std::wstring path = lock.Path();
                if (!path.empty())
                    OnMediaRemove(path);
            }
        }
        catch (const std::exception &e)
        {
            XLog::Error(L"TMediaPresence.WndProc", L"Common remove error: " + Rtl::FromUtf8(e.what()), L"",
                        GetLastError());
        }
    }
}

bool IsVolumeReady(const std::wstring &path)
{
    std::wstring root = path;
    // GetVolumeInformationW wants a root with its trailing backslash: "E" and "E:" both become
    // "E:\", and longer text is used as it stands.
    if (root.size() == 1)
        root += L":\\";
    else if (root.size() == 2)
        root += L"\\";
    // The error mode belongs to the whole process, so the old value is put back right after the
    // query.
    const UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
    const bool ready = GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0) != 0;
    SetErrorMode(old);
    return ready;
}

void InitMediaRecent()
{
    // List and watcher are tested separately: after MediaDrivesTesting::Reset only the list is
    // made anew, and a second call does not register twice.
    if (!mediaRecentList)
        mediaRecentList = std::make_unique<std::vector<TRecentFolder>>();
    if (!mediaPresence)
    {
        mediaPresence = std::make_unique<TMediaPresence>();
        mediaPresence->OnMediaArrival = MediaArrived;
        mediaPresence->OnMediaRemove = MediaRemoved;
    }
}

void DoneMediaRecent()
{
    // The watcher goes first; a late arrival would otherwise make AddMediaRecent create the list
    // again.
    mediaPresence.reset();
    mediaRecentList.reset();
}

void AddMediaRecent(const std::wstring &caption, const std::wstring &path)
{
    if (!mediaRecentList)
        mediaRecentList = std::make_unique<std::vector<TRecentFolder>>();
    TRecentFolder record;
    record.Caption = caption;
    record.Path = path;
    if (record.Caption.empty())
    {
        Shl::ShellItem browser;
        FolderCollection::GetPathAndCaption(record.Path, record.Caption, browser);
    }
    record.Opened = Now();
    record.FavoriteType = ftRecentMedia;
    // A drive reported both as added and as inserted, or a stick put in twice, is one medium: a second
    // record would outlive the removal that takes the first.
    const std::wstring key = Rtl::LowerCase(record.Path);
    std::erase_if(*mediaRecentList, [&](const TRecentFolder &r) { return Rtl::LowerCase(r.Path) == key; });
    mediaRecentList->push_back(std::move(record));
    RefreshRecentLists();
}

void MediaArrived(const std::wstring &path)
{
    AddMediaRecent(L"", path);
    CollectSpecialFolders(true, true);
}

void MediaRemoved(const std::wstring &path)
{
    // Compared in lower case, so "e:\" takes out a record stored as "E:\".
    const std::wstring key = Rtl::LowerCase(path);
    // A list not made yet counts as zero removed and ends in the same log entry, with no refresh.
    const size_t removed =
        mediaRecentList
            ? std::erase_if(*mediaRecentList, [&](const TRecentFolder &r) { return Rtl::LowerCase(r.Path) == key; })
            : 0;
    if (removed == 0)
    {
        XLog::Error(L"MediaRemoved", L"Not found", key);
        return;
    }
    RefreshRecentLists();
}

void AppendMediaRecent(std::vector<TRecentFolder> &list)
{
    // Added at the end without sorting or removing duplicates; RecentsSortAndUniqulize does both
    // for a caller that needs it.
    if (mediaRecentList)
        list.insert(list.end(), mediaRecentList->begin(), mediaRecentList->end());
}

namespace MediaDrivesTesting
{
void Reset()
{
    // The next AddMediaRecent makes the list again by itself.
    mediaRecentList.reset();
}
void SetTick(std::function<DWORD()> tick)
{
    tickSource = std::move(tick);
}
void SetVolumeReady(std::function<bool(const std::wstring &path)> ready)
{
    volumeReady = std::move(ready);
}
} // namespace MediaDrivesTesting
