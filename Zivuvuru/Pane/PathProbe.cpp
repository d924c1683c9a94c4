#include "Zivuvuru/Pane/PathProbe.h"

#include <atomic>
#include <thread>

#include "Common/Logger.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/DelayedCall.h"

namespace
{

// "X:\" of a drive path; "\\server\share\" of a UNC path; empty otherwise.
std::wstring RootOf(const std::wstring &path)
{
    if (Rtl::IsDrivePath(path))
        return path.substr(0, 2) + L"\\";
    if (!Rtl::IsUncPath(path))
        return {};
    size_t server = path.find(L'\\', 2);
    if (server == std::wstring::npos || server == 2)
        return {};
    size_t share = path.find(L'\\', server + 1);
    std::wstring root = path.substr(0, share);
    if (root.size() == server + 1)
        return {};
    return root + L"\\";
}

class RealPathReachability : public IPathReachability
{
  public:
    bool IsReachable(const std::wstring &path) override
    {
        std::wstring root = RootOf(path);
        if (root.empty())
            return false;
        DWORD attributes = GetFileAttributesW(root.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
};

// Read on the main thread only: each probe takes the current one when it starts.
IPathReachability *installedReachability = nullptr;

} // namespace

TPathCheck CheckPathBeforeBrowse(const std::wstring &path)
{
    // Shell names, "::{...}", "\\?\" paths and anything else that is no plain drive or UNC path
    // are the shell's to judge.
    if (Rtl::IsUncPath(path))
        return TPathCheck::pcProbe;
    if (!Rtl::IsDrivePath(path))
        return TPathCheck::pcBrowse;
    std::wstring root = path.substr(0, 2) + L"\\";
    switch (GetDriveTypeW(root.c_str()))
    {
    case DRIVE_NO_ROOT_DIR:
        return TPathCheck::pcMissingDrive;
    case DRIVE_FIXED:
    case DRIVE_RAMDISK: {
        if (path.size() <= 3)
            return TPathCheck::pcBrowse;
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return TPathCheck::pcBrowse;
        DWORD error = GetLastError();
        // Other failures (a name too long, characters the file system refuses) are left to the
        // browse, whose result tells them apart.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TPathCheck::pcMissingFolder
                                                                              : TPathCheck::pcBrowse;
    }
    default:
        // Network, removable, optical and unknown drives may keep the calling thread waiting.
        return TPathCheck::pcProbe;
    }
}

bool PathStartsWithComponents(const std::wstring &path, const std::wstring &prefix)
{
    std::wstring p = Rtl::LowerCase(Rtl::WithoutTrailingBackslashes(path));
    std::wstring pre = Rtl::LowerCase(Rtl::WithoutTrailingBackslashes(prefix));
    // No prefix (an event without a path) covers nothing.
    if (pre.empty() || !p.starts_with(pre))
        return false;
    return p.size() == pre.size() || p[pre.size()] == L'\\';
}

IPathReachability &PathReachability()
{
    static RealPathReachability real;
    return installedReachability ? *installedReachability : real;
}

void SetPathReachability(IPathReachability *reachability)
{
    installedReachability = reachability;
}

// One probe's answer, shared between the probe object, its time-out and its worker. The first of
// the answer, the time-out and a cancel settles it; whatever comes later finds it settled.
struct TPathProbe::State
{
    // Written on the main thread only; the worker reads settled to skip a needless hand-over.
    std::atomic<bool> settled{false};
    std::function<void(bool)> done;
    Ui::TDelayedCall timeout;

    // Main thread.
    void Settle(bool reachable)
    {
        if (settled.exchange(true))
            return;
        timeout.Cancel();
        std::function<void(bool)> callback = std::move(done);
        done = nullptr;
        if (!callback)
            return;
        try
        {
            callback(reachable);
        }
        catch (...)
        {
            XLog::Error(L"TPathProbe.Settle", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
        }
    }
    void Drop()
    {
        settled = true;
        timeout.Cancel();
        done = nullptr;
    }
};

TPathProbe::TPathProbe() = default;

TPathProbe::~TPathProbe()
{
    Cancel();
}

void TPathProbe::Start(const std::wstring &path, uint32_t timeoutMs, std::function<void(bool reachable)> done)
{
    Cancel();
    auto state = std::make_shared<State>();
    state->done = std::move(done);
    state_ = state;
    IPathReachability *reachability = &PathReachability();
    // The time-out holds the state weakly: once the probe lets go of it there is nobody to answer.
    std::weak_ptr<State> weak = state;
    state->timeout.Start(timeoutMs, [weak] {
        if (auto s = weak.lock())
            s->Settle(false);
    });
    try
    {
        // Detached: a worker stuck in a network call must never hold up the main thread or the
        // probe's destruction; it keeps the shared state alive until it returns.
        std::thread([state, reachability, path] {
            try
            {
                bool reachable = reachability->IsReachable(path);
                if (state->settled)
                    return;
                Rtl::Synchronize([&] { state->Settle(reachable); });
            }
            catch (...)
            {
                XLog::Error(L"TPathProbe", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
            }
        }).detach();
    }
    catch (...)
    {
        // No worker: the time-out answers.
        XLog::Error(L"TPathProbe.Start", L"Thread not started", Rtl::ExceptionMessage(std::current_exception()));
    }
}

void TPathProbe::Cancel()
{
    if (state_)
        state_->Drop();
    state_.reset();
}

bool TPathProbe::Running() const
{
    return state_ && !state_->settled;
}
