/*
 * Passes a reported folder use to one replaceable hook, or drops it when none is set; dialog
 * lookups answer as if nothing were tracked.
 */
#include "Folder/ExternalDialogs.h"

namespace
{
std::function<void(const std::wstring &, bool)> &Hook()
{
    // Built on first call, so it is ready even during static initialisation.
    static std::function<void(const std::wstring &, bool)> hook;
    return hook;
}
} // namespace

void ExternalDialogsUpdateOpened(const std::wstring &path, bool notify)
{
    if (Hook())
        Hook()(path, notify);
}

std::wstring ExternalDialogsGetPath(HWND)
{
    return {};
}

bool ExternalDialogsAllowInternalSet(HWND)
{
    return false;
}

namespace ExternalDialogsTesting
{
void SetUpdateOpenedHook(std::function<void(const std::wstring &path, bool notify)> hook)
{
    Hook() = std::move(hook);
}
} // namespace ExternalDialogsTesting
