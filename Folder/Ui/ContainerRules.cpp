/*
 * Decides from plain values how a folder-menu list is filled, matched to its last build, ordered
 * and laid out; nothing here keeps state or touches a window. Rows run bottom first: SortsBefore
 * puts the lowest row at index 0, RowTops turns that order into pixel tops, and TopDownPosition
 * turns an index into a place counted from the top.
 */
#include "Folder/Ui/ContainerRules.h"

#include "Platform/Runtime/Strings.h"

namespace ContainerRules
{

bool IsRecentType(TFavoriteType type)
{
    // Rests on the enum's order: a type declared between these two counts as recent.
    return type >= ftRecentDialog && type <= ftRecentMedia;
}

bool BuildsEntry(const TFavorite &favorite, int groupID)
{
    const TFavoriteType type = favorite.ItemType;
    if (type == ftWorkspace || type == ftMenu)
        return false;
    // A group entry fails the type test even when its own number is groupID, so a group's list
    // never holds the group itself.
    if (groupID > 0)
        return (type == ftFavorite || IsRecentType(type)) && favorite.GroupIndex == groupID;
    return true;
}

bool ShownWithoutSearch(const TFavorite &favorite, int groupID)
{
    if (groupID < 1)
        return favorite.GroupIndex < 1 || favorite.ItemType == ftGroup;
    return favorite.ItemType != ftGroup && favorite.GroupIndex == groupID;
}

std::wstring EntryKey(const TFavorite &favorite)
{
    const TFavoriteType type = favorite.ItemType;
    // Tested before the switch, so a pin and a recent folder for D:\Work share the key r|d:\work;
    // the leading letter keeps the kinds apart.
    if (IsRecentType(type))
        return L"r|" + Rtl::LowerCase(favorite.Path);
    switch (type)
    {
    case ftWorkspace:
        return L"w|" + favorite.Path;
    case ftMenu:
        return L"m|" + favorite.Params;
    case ftGroup:
        return L"g|" + std::to_wstring(favorite.GroupIndex);
    default:
        return L"f|" + std::to_wstring(favorite.GroupIndex) + L"|" + Rtl::LowerCase(favorite.Path);
    }
}

TRowState RowStateFor(TWindowType windowType, bool allowTab, bool allowVertical, bool allowHorizontal,
                      bool allowWorkspace, const TFolderSettings &settings, bool keepRightEdge)
{
    TRowState state;
    state.DialogKind = !IsDialogLikeWindow(windowType) ? 0 : windowType == wtBrowseFolderInno ? 2 : 1;
    state.Tab = allowTab;
    state.Vertical = allowVertical;
    state.Horizontal = allowHorizontal;
    state.Workspace = allowWorkspace;
    state.NewTab = settings.NewTab;
    state.VertSplit = settings.VertSplit;
    state.HorzSplit = settings.HorzSplit;
    state.WorkspaceButton = settings.Workspace;
    state.Pin = settings.Pin;
    state.KeepRightEdge = keepRightEdge;
    return state;
}

std::wstring SearchLower(std::wstring_view text)
{
    return Rtl::LowerCase(text);
}

bool SortsBefore(const TRankKey &a, const TRankKey &b)
{
    if (a.FindRank != b.FindRank)
        return a.FindRank > b.FindRank;
    return a.Index < b.Index;
}

std::vector<int> RowTops(const std::vector<TFavoriteType> &bottomFirst, bool searching, bool workspaceShown,
                         int rowHeight, bool folderProgram)
{
    std::vector<int> tops;
    tops.reserve(bottomFirst.size());
    const int count = static_cast<int>(bottomFirst.size());
    const int base = folderProgram ? 0 : 1;
    int c = 0;
    bool workspaceMet = false;
    bool menuMet = false;
    for (int i = 0; i < count; ++i)
    {
        const int k = count - 1 - i;
        if (!searching)
        {
            const TFavoriteType type = bottomFirst[static_cast<size_t>(i)];
            if (type == ftWorkspace)
            {
                if (!workspaceMet)
                    c = 1;
                workspaceMet = true;
            }
            else if (type == ftMenu)
            {
                // Under a shown workspace block the rows need room for two separators; later rows
                // of the block keep this c.
                if (!menuMet)
                    c = workspaceShown ? 2 : 1;
                menuMet = true;
            }
            else
                c = 0;
        }
        // Menu, workspace, favourite (bottom first) at 20 pixels a row, workspaces shown, main
        // program: 40+2+1, 20+1+1 and 0+0+1 give 43, 22 and 1.
        tops.push_back(k * rowHeight + c + base);
    }
    return tops;
}

int CommandEntryTop(int visibleCount, int rowHeight, int entryHeight, bool separatorVisible)
{
    // Fixes the entry's bottom edge whatever its height: five rows of 20 and an entry of 24 with
    // the separator give 78, ending at 102.
    return visibleCount * rowHeight - entryHeight + (separatorVisible ? 2 : 1);
}

int TopDownPosition(int listIndex, int count)
{
    return count - 1 - listIndex;
}

int DigitPosition(int digit)
{
    // Knows no row count: 7 gives 6 even when three rows show.
    return digit == 0 ? 9 : digit - 1;
}

} // namespace ContainerRules
