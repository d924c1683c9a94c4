/*
 * Pure decisions on values passed in, with no state and no shell calls: TWorker asks what follows
 * a read, Publish whether it is news, and Windows which entries remain.
 */
#include "Folder/Model/CurrentFoldersRules.h"

#include <algorithm>
#include <iterator>

namespace CurrentFoldersRules
{

bool ListGone(HRESULT hr)
{
    const HRESULT gone[] = {RPC_E_DISCONNECTED,
                            RPC_E_SERVER_DIED,
                            RPC_E_SERVER_DIED_DNE,
                            CO_E_OBJNOTCONNECTED,
                            HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE),
                            HRESULT_FROM_WIN32(RPC_S_CALL_FAILED),
                            HRESULT_FROM_WIN32(RPC_S_CALL_FAILED_DNE)};
    return std::find(std::begin(gone), std::end(gone), hr) != std::end(gone);
}

// RPC_E_DISCONNECTED gives Reopen at first and Drop once reopened; E_FAIL gives NoWindows either
// way.
TAfterRead AfterRead(HRESULT hr, bool reopened)
{
    if (SUCCEEDED(hr))
        return TAfterRead::Publish;
    if (ListGone(hr))
        return reopened ? TAfterRead::Drop : TAfterRead::Reopen;
    return TAfterRead::NoWindows;
}

bool Differs(const std::vector<TZivuvuruWindow> &shown, const std::vector<TZivuvuruWindow> &read)
{
    // Both ends are passed, so lists of unequal length differ; {A, B} against {B, A} differs too.
    return !std::equal(shown.begin(), shown.end(), read.begin(), read.end(),
                       [](const TZivuvuruWindow &a, const TZivuvuruWindow &b) {
                           return a.Handle == b.Handle && a.Path == b.Path && a.Caption == b.Caption;
                       });
}

std::vector<TZivuvuruWindow> StillOpen(std::vector<TZivuvuruWindow> windows, const std::function<bool(HWND)> &isWindow)
{
    // An entry without a handle cannot be checked and stays.
    std::erase_if(windows, [&](const TZivuvuruWindow &w) { return w.Handle && !isWindow(w.Handle); });
    return windows;
}

} // namespace CurrentFoldersRules
