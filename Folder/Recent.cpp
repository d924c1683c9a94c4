#include "Folder/Common.h"

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/PeerMessages.h"

namespace
{
std::function<void(const std::vector<std::wstring> &, bool)> &Hook()
{
    static std::function<void(const std::vector<std::wstring> &, bool)> hook;
    return hook;
}

// Records one folder the user has just worked in (no dialog window) and tells the folder-menu
// program, which keeps the recent dialog folders.
void ExternalDialogsJustAdd(const std::wstring &path, bool notify)
{
    constexpr wchar_t tag[] = L"ExternalDialogsJustAdd";
    if (!notify || !GetFolderZivuvuruHandle())
        return;
    // No dialog window: "-1", then the folder.
    ATOM atom = AddTextAtom(L"-1||" + path, tag);
    if (!atom)
        return;
    if (SendFolderZivuvuruMessage(pcRecentDialogAdd, atom, false))
        return;
    // The receiver deletes the atom it got; one that never arrived is ours to delete.
    if (GetFolderZivuvuruHandle())
        XLog::Error(tag, L"WM_ZIVUVURU_FOLDER_RECENT_DIALOG_ADD failed", path, GetLastError());
    GlobalDeleteAtom(atom);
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
        ExternalDialogsJustAdd(CleanPath(path), notify);
}

namespace FolderTesting
{
void SetAddPathsToRecentHook(std::function<void(const std::vector<std::wstring> &, bool)> hook)
{
    Hook() = std::move(hook);
}
} // namespace FolderTesting
