/*
 * Answers what folder-menu entries and lists offer and accept, from facts the caller gathers,
 * without changing a favourite. For a menu, the entry's kind picks the items, and a chosen item's
 * tag leads to the hot part to click. For drags, the acceptance tests speak while the drag is over
 * a row or list; the group plan and insert index serve a dropped entry, the effect and the
 * question a shell drop.
 */
#include "Folder/Ui/DropRules.h"

#include <algorithm>

TEntryKind EntryKindOf(TFavoriteType type)
{
    switch (type)
    {
    case ftFavorite:
        return TEntryKind::Favorite;
    case ftGroup:
        return TEntryKind::Group;
    case ftWorkspace:
        return TEntryKind::Workspace;
    case ftMenu:
        return TEntryKind::Command;
    case ftRecentDialog:
    case ftRecentQuorvelle:
    case ftRecentZivuvuru:
    case ftRecentPin:
    case ftRecentMedia:
        return TEntryKind::Recent;
    }
    // A value outside the enum counts as a command and so gets an empty menu.
    return TEntryKind::Command;
}

std::vector<TItemMenuEntry> ItemMenuEntries(const TItemMenuFacts &f)
{
    std::vector<TItemMenuEntry> items;
    switch (f.Kind)
    {
    case TEntryKind::Command:
        return items;
    case TEntryKind::Workspace:
        if (!f.FolderProgram)
        {
            items.push_back({L"Edit this Workspace...", imtWorkspaceEdit, -1, true});
            items.push_back({L"Delete this Workspace", imtWorkspaceDelete, -1, true});
        }
        return items;
    case TEntryKind::Favorite:
    case TEntryKind::Group:
    case TEntryKind::Recent:
        break;
    }
    if (f.Exists && f.IsFolder)
        items.push_back({L"Open in New Workspace", imtNewWorkspace, 18, true});
    if (f.AllowTab)
        items.push_back({L"New tab", imtTab, 0, true});
    if (f.AllowVertical)
        items.push_back({L"Vertical split", imtVertical, 9, true});
    if (f.AllowHorizontal)
        items.push_back({L"Horizontal split", imtHorizontal, 10, true});
    if (f.Exists && !f.IsFolder)
        items.push_back({L"Open file location", imtOpenFileLocation, -1, true});
    items.push_back({L"-", 0, -1, true});
    if (f.Kind != TEntryKind::Recent && f.EditorClosed)
        items.push_back({L"Edit...", imtEdit, -1, true});
    if (f.Kind == TEntryKind::Favorite)
        items.push_back({L"Remove from Favorites", imtRemove, 12, true});
    // Greyed rather than left out when the path is a favourite already or names no folder or file.
    if (f.Kind == TEntryKind::Recent)
        items.push_back({L"Add to Favorites...", imtAddToFavorites, 11, !f.IsFavoriteAlready && f.IsFolderOrFile});
    return items;
}

TFolderButton ItemMenuHotPart(int tag)
{
    switch (tag)
    {
    case imtTab:
        return fbTab;
    case imtVertical:
        return fbVertical;
    case imtHorizontal:
        return fbHorizontal;
    case imtNewWorkspace:
        return fbWorkspace;
    default:
        return fbInvalid;
    }
}

bool EntryAcceptsDrag(const TEntryDragFacts &f)
{
    if (f.TargetType != ftFavorite && f.TargetType != ftGroup)
        return false;
    switch (f.From)
    {
    case TDragFrom::Entry:
        if (f.SourceIsTarget)
            return false;
        // Groups do not nest.
        if (f.DraggedIsGroup && f.TargetGroupIndex > 0 && f.TargetType != ftGroup)
            return false;
        // A group's row takes another group although its TargetGroupIndex is above 0: there it is
        // the group's own number, not a membership.
        return true;
    case TDragFrom::BreadcrumbBar:
    case TDragFrom::TabBar:
        return !f.FolderProgram;
    case TDragFrom::Other:
        return false;
    }
    return false;
}

bool ListAcceptsDrag(TDragFrom from, bool sourceIsList, bool folderProgram)
{
    if (folderProgram || sourceIsList)
        return false;
    return from != TDragFrom::Other;
}

TEntryDropPlan PlanEntryDrop(const TEntryDropFacts &f)
{
    TEntryDropPlan plan;
    if (f.DraggedType != ftFavorite)
        return plan;
    const bool targetIsGroup = f.HasTarget && f.TargetType == ftGroup;
    // A group row counts as group 0, so a favourite dropped on it leaves its group and joins none.
    // From group 2 onto a favourite in group 3 it leaves and joins; within group 2 it does
    // neither.
    const int targetGroup = f.HasTarget && !targetIsGroup ? f.TargetGroupIndex : 0;
    if (f.DraggedGroupIndex > 0 && (targetIsGroup || targetGroup != f.DraggedGroupIndex))
        plan.LeaveGroup = true;
    if (targetGroup > 0 && targetGroup != f.DraggedGroupIndex)
        plan.JoinGroup = true;
    return plan;
}

int DropInsertIndex(int targetIndex, int draggedIndex)
{
    if (targetIndex < 0)
        return -1;
    // Taking out the dragged one shifts the target: from 1 to a target at 4 gives 3, from 6 it
    // stays 4. A dragged index of -1 shifts nothing.
    if (draggedIndex >= 0 && draggedIndex < targetIndex)
        return targetIndex - 1;
    return targetIndex;
}

DWORD OleDropEffect(DWORD offered)
{
    // Link wins when both are offered; copy with move gives copy, move alone gives nothing.
    if (offered & DROPEFFECT_LINK)
        return DROPEFFECT_LINK;
    if (offered & DROPEFFECT_COPY)
        return DROPEFFECT_COPY;
    return DROPEFFECT_NONE;
}

bool OleDropAsks(size_t count)
{
    // Four items pass unasked, five ask.
    return count > static_cast<size_t>(OleDropAskAbove);
}

std::wstring CleanDroppedCaption(std::wstring_view caption)
{
    std::wstring text(caption);
    // Removes codes below the space, such as tabs and line breaks, and puts nothing in their
    // place.
    std::erase_if(text, [](wchar_t c) { return c < L' '; });
    return text;
}
