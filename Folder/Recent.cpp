#include "Folder/Common.h"

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/PeerMessages.h"
#include "Folder/ExternalDialogs.h"

namespace
{
std::function<void(const std::vector<std::wstring> &, bool)> &Hook()
{
    static std::function<void(const std::vector<std::wstring> &, bool)> hook;
    return hook;
}
} // namespace

void AddPathsToRecent(const std::vector<std::wstring> &paths, bool notify)
{
    if (Hook())
    {
        Hook()(paths, notify);
        return;
    }
    // A large operation would flood the list.
    if (paths.empty() || paths.size() > 3)
        return;
    for (const std::wstring &path : paths)
        ExternalDialogsJustAdd(NoDialogWindow(), CleanPath(path), notify);
}

namespace FolderTesting
{
void SetAddPathsToRecentHook(std::function<void(const std::vector<std::wstring> &, bool)> hook)
{
    Hook() = std::move(hook);
}
} // namespace FolderTesting
