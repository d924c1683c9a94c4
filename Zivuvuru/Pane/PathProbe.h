#pragma once
// Telling, before a pane browses, whether a path can be shown at all, without blocking the main
// thread on a network or removable path, and comparing paths by their components. How a failed
// parse or browse is judged is the list view's rule, which the pane shares.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Zivuvuru/View/BrowseRules.h"

// What the quick local checks tell of a path before browsing.
enum class TPathCheck : uint8_t
{
    pcBrowse,        // go ahead (a shell name, a local folder that exists, or nothing to tell)
    pcMissingDrive,  // the drive has no root directory (no medium, no such drive)
    pcMissingFolder, // the drive is there, the folder is not
    pcProbe,         // a network or removable path: ask a reachability probe on a worker first
};
// Local checks only (GetDriveType, GetFileAttributes on fixed drives); never touches a network or
// removable path, which answer pcProbe.
TPathCheck CheckPathBeforeBrowse(const std::wstring &path);

// True when path lies at or below prefix, compared by whole components without letter case:
// "\\srv" is no prefix of "\\srv2\x"; "E:\" and "E:" are prefixes of "E:\Photos".
bool PathStartsWithComponents(const std::wstring &path, const std::wstring &prefix);

// Answers whether a path can be reached; may block (run it on a worker).
class IPathReachability
{
  public:
    virtual ~IPathReachability() = default;
    virtual bool IsReachable(const std::wstring &path) = 0;
};
// The real one: the path's root directory exists (GetFileAttributes).
IPathReachability &PathReachability();
// Tests install a fake; null restores the real one.
void SetPathReachability(IPathReachability *reachability);

// One probe on a worker thread with a time-out; the answer arrives on the main thread through
// done(reachable), false on time-out. Destroying the probe before the answer drops the answer (a
// late answer never reaches a freed pane). One probe per object at a time: Start cancels the
// previous one.
class TPathProbe
{
  public:
    TPathProbe();
    ~TPathProbe();
    TPathProbe(const TPathProbe &) = delete;
    TPathProbe &operator=(const TPathProbe &) = delete;

    void Start(const std::wstring &path, uint32_t timeoutMs, std::function<void(bool reachable)> done);
    void Cancel();
    bool Running() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};
