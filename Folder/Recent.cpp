#include "Folder/Common.h"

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
}

namespace FolderTesting
{
void SetAddPathsToRecentHook(std::function<void(const std::vector<std::wstring> &, bool)> hook)
{
    Hook() = std::move(hook);
}
} // namespace FolderTesting
