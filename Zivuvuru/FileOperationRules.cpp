/*
 * Works out the details of a file operation before it runs: a free name for a copy, the shell
 * flags for deleting, copying and moving, and the paths for the recent list. Each result follows
 * from the arguments alone, and DeletesForGood decides for both sets of delete flags.
 */
#include "Zivuvuru/FileOperationRules.h"

#include <windows.h>

#include <shellapi.h>

#include "Common/Paths.h"

std::wstring CopyNameInSameFolder(const std::wstring &name, bool isFolder,
                                  const std::function<bool(const std::wstring &name)> &exists)
{
    std::wstring base = name;
    std::wstring extension;
    const size_t dot = name.rfind(L'.');
    // Only a file's last dot splits the name: "a.tar.gz" gives "a.tar - Copy.gz". A leading dot
    // does not count, so ".profile" becomes ".profile - Copy".
    if (!isFolder && dot != std::wstring::npos && dot > 0)
    {
        base = name.substr(0, dot);
        extension = name.substr(dot);
    }
    const std::wstring first = base + L" - Copy" + extension;
    if (!exists(first))
        return first;
    for (int n = 2;; ++n)
    {
        std::wstring candidate = base + L" - Copy (" + std::to_wstring(n) + L")" + extension;
        if (!exists(candidate))
            return candidate;
    }
}

bool DeletesForGood(Ui::TShiftState shift)
{
    // Shift must be the only one of the three modifiers held; Ctrl+Shift still deletes with undo.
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

unsigned FallbackCopyMoveFlags(bool sameFolder)
{
    return FOF_ALLOWUNDO | FOF_WANTMAPPINGHANDLE | (sameFolder ? FOF_MULTIDESTFILES : 0u);
}

std::vector<std::wstring> RecentPathsToAdd(const std::vector<std::wstring> &paths)
{
    std::vector<std::wstring> result;
    // More than three paths add nothing at all, not the first three.
    if (paths.empty() || paths.size() > 3)
        return result;
    for (const std::wstring &path : paths)
        result.push_back(CleanPath(path));
    return result;
}

std::wstring RecentDialogAddText(const std::wstring &cleanPath)
{
    return L"-1||" + cleanPath;
}
