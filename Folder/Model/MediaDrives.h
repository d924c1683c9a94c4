#pragma once
// Removable media inserted and drives added while the program runs: they show among the recent folders
// until they go away. The list lives in memory only, one per program.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Folder/Model/ExternalDialogsRules.h"
#include "Platform/Runtime/WindowMessage.h"

namespace Ui
{
class TUtilityWindow;
}

// The message the shell posts the watched events with.
inline constexpr UINT WM_MEDIA_CHANGE_NOTIFY = WM_USER + 88;

using TNotifyMediaEvent = std::function<void(const std::wstring &path)>;

// Turns the shell's media and drive notifications into two calls, on the thread that made it.
class TMediaPresence
{
  public:
    TMediaPresence();
    ~TMediaPresence();
    TMediaPresence(const TMediaPresence &) = delete;
    TMediaPresence &operator=(const TMediaPresence &) = delete;

    TNotifyMediaEvent OnMediaArrival;
    TNotifyMediaEvent OnMediaRemove;

    HWND Handle() const;
    // 0 when the shell refused the registration: no media are then listed.
    ULONG NotifierID() const
    {
        return notifierID_;
    }

  private:
    void WndProc(Rtl::WindowMessage &msg);
    std::unique_ptr<Ui::TUtilityWindow> window_;
    ULONG notifierID_ = 0;
};

// Whether the volume of a drive path ("E", "E:", "E:\") answers; no critical-error box is shown.
bool IsVolumeReady(const std::wstring &path);

// Makes the device list and its watcher (once); DoneMediaRecent frees both.
void InitMediaRecent();
void DoneMediaRecent();
// Records a medium or drive that appeared; an empty caption is asked of the shell. A path already
// listed gets a fresh record in place of the old one.
void AddMediaRecent(const std::wstring &caption, const std::wstring &path);
void MediaArrived(const std::wstring &path);
// Takes every record of the path out of the list; "Not found" is logged when there is none.
void MediaRemoved(const std::wstring &path);
// Appends the media and drives that appeared to a recent-folder list, in the order they came.
void AppendMediaRecent(std::vector<TRecentFolder> &list);

namespace MediaDrivesTesting
{
// Empties the device list (the watcher stays as it is).
void Reset();
// Replaces the tick count of new records (null: the system's).
void SetTick(std::function<DWORD()> tick);
// Replaces the volume check of added drives (null: the system's).
void SetVolumeReady(std::function<bool(const std::wstring &path)> ready);
} // namespace MediaDrivesTesting
