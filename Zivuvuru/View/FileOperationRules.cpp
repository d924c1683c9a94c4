/*
 * Maps the keys held, and whether items stay in their own folder, to the flags of two
 * file-operation engines, and picks copy names and recent paths. The functions keep no state; both
 * delete-flag functions ask DeletesForGood, so they cannot disagree on the mode.
 */
#include "Zivuvuru/View/FileOperationRules.h"

#include <windows.h>

#include <shellapi.h>

#include "Common/Paths.h"
#include "Platform/Shell/FileOperation.h"

std::wstring CopyNameInSameFolder(const std::wstring &name, bool isFolder,
                                  const std::function<bool(const std::wstring &name)> &exists)
{
    // One rule for the pane and the shell call that names its copies.
    return Shl::OwnFolderCopyName(name, isFolder, exists);
}

bool DeletesForGood(Ui::TShiftState shift)
{
    // Shift with a mouse button masks down to ssShift and is true; Shift+Ctrl keeps two bits and
    // is false.
    return (shift & (Ui::ssShift | Ui::ssCtrl | Ui::ssAlt)) == Ui::ssShift;
}

unsigned EngineDeleteFlags(Ui::TShiftState shift)
{
    return DeletesForGood(shift) ? FOF_WANTNUKEWARNING : FOF_ALLOWUNDO;
}

unsigned FallbackDeleteFlags(Ui::TShiftState shift)
{
    return DeletesForGood(shift) ? 0u : FOF_ALLOWUNDO;
}

unsigned EngineCopyMoveFlags(bool sameFolder)
{
    return FOF_ALLOWUNDO | (sameFolder ? FOF_RENAMEONCOLLISION : 0u);
}

unsigned FallbackCopyMoveFlags(bool sameFolder, bool isMove)
{
    return Shl::ShellCallCopyMoveFlags(isMove ? Shl::FileOpKind::Move : Shl::FileOpKind::Copy, sameFolder);
}

std::vector<std::wstring> RecentPathsToAdd(const std::vector<std::wstring> &paths)
{
    std::vector<std::wstring> result;
    if (paths.empty() || paths.size() > 3)
        return result;
    for (const std::wstring &path : paths)
        result.push_back(CleanPath(path));
    return result;
}
