/*
 * Works out the pane's answers from the values passed in, keeping no state besides two constant
 * tables. DecidePanePath picks one path text out of the cached, pending, settings and list view
 * ones, with IsSettingsPathSentinel keeping marker texts out of the settings answers. Smaller
 * rules settle quotes, late probe answers, file selection, focus, attributes and edit keys. The
 * tables describe actions and their palette entries and are joined by action name; PaletteRowsFor
 * filters the second by what the system offers.
 */
#include "Zivuvuru/Pane/PanePath.h"

#include "Platform/Shell/Pidl.h"

bool IsSettingsPathSentinel(const std::wstring &text)
{
    return text == NotInitYetPath || text == NonConnectedPath || text == FullRefreshPath || text == FilterChangedPath;
}

TPanePathChoice DecidePanePath(const TPanePathInputs &in)
{
    // The first test that fits wins, so the order is the rule: on the non-connected page a filled
    // cache beats even a pending path.
    if (in.ViewMode == emNonConnected && !in.PathCache.empty())
        return {in.PathCache, false};
    if (!in.PendingPath.empty())
        return {in.PendingPath, false};
    if (in.IsPopulated)
    {
        // Leaving the page marks the settings for reload; the folder they belong to is the one the
        // navigation started from.
        if (in.ActualViewMode == emNonConnected && in.IndividualSettingsPath == NonConnectedPath &&
            !IsSettingsPathSentinel(in.ActualIndividualSettingsPath))
            return {in.ActualIndividualSettingsPath, false};
        // Without this test a marker set to force a reload would be returned as if it were a
        // folder. A marker falls through to the list view instead.
        if (!IsSettingsPathSentinel(in.IndividualSettingsPath))
            return {in.IndividualSettingsPath, false};
    }
    if (!in.HasListView)
        return {in.PathCache, false};
    // Virtual folders read by their display path; file-system folders by the list view's own path,
    // which names them as the file system does.
    std::wstring text = in.DisplayPath;
    // A special folder's name keeps its display path even when DirectPath is filled. An empty
    // DirectPath also leaves the display path, so a missing answer does not blank the result.
    if (!in.DisplayPathIsSpecialName && !in.DirectPath.empty())
        text = in.DirectPath;
    return {text, true};
}

std::wstring PathWithoutQuotes(const std::wstring &text)
{
    if (text.empty() || text.front() != L'"')
        return text;
    // end is one past the last character kept. "C:\a" with both quotes has 6 characters, so end is
    // 5 and substr(1, 4) gives C:\a; without the closing quote the size is 5 and the result is the
    // same. The size test keeps a lone quote from counting as both, which would make end - 1 wrap
    // round.
    const size_t end = text.size() > 1 && text.back() == L'"' ? text.size() - 1 : text.size();
    return text.substr(1, end - 1);
}

bool ProbeAnswerStands(uint32_t generation, uint32_t currentGeneration, PCIDLIST_ABSOLUTE folderAtStart,
                       PCIDLIST_ABSOLUTE folderNow)
{
    if (generation != currentGeneration)
        return false;
    // Two missing folders count as unchanged, one missing as a move. This also keeps null away
    // from IdListsEqual.
    if (!folderAtStart || !folderNow)
        return !folderAtStart && !folderNow;
    return Shl::IdListsEqual(folderAtStart, folderNow);
}

TSelectFileStep DecideSelectFile(bool listed, bool populated)
{
    // A listed name is selected at once even while the listing still runs; populated matters only
    // for a name not found yet.
    if (listed)
        return TSelectFileStep::sfSelectNow;
    return populated ? TSelectFileStep::sfLookOnDisk : TSelectFileStep::sfAfterPopulation;
}

int RowToFocusAfterDelete(int index, int count)
{
    // Deleting rows 2 and 3 of 7 leaves 5, and 2 < 4 keeps row 2, now the item that followed them.
    // Deleting the last of 6 rows gives index 5 and count 5, so row 4; an emptied list gives 0 - 1
    // = -1.
    return index < count - 1 ? index : index - 1;
}

TAttributesPlan PlanAttributesSelection(const std::wstring &path, int selCount, TJamSpecialFolder specialFolder,
                                        const std::wstring &selectedPath)
{
    TAttributesPlan plan;
    if (path.empty() || selCount <= 0)
        return plan;
    // The desktop is tested before the form of the path, because its path can look like a drive
    // path too. Here the key is the selected item's path, so one item's answer is not reused for
    // another.
    if (specialFolder == TJamSpecialFolder::sfDesktop)
    {
        plan.Source = TAttributesSource::asSelectedItem;
        plan.Cached = true;
        plan.Key = selectedPath;
        return plan;
    }
    // A drive or UNC path. Keying by the folder lets one cached answer serve any selection in it,
    // and selectedPath is not read.
    if (path.find(L":\\") != std::wstring::npos || path.starts_with(L"\\\\"))
    {
        plan.Source = TAttributesSource::asFirstItem;
        plan.Cached = true;
        plan.Key = path;
        return plan;
    }
    plan.Source = TAttributesSource::asSelectedItem;
    return plan;
}

bool IsTextEditingKey(WORD key, Ui::TShiftState shift)
{
    // Alt rules out every key, Ctrl+Alt (which AltGr sends) included.
    if (shift & Ui::ssAlt)
        return false;
    bool ctrl = (shift & Ui::ssCtrl) != 0;
    switch (key)
    {
    case VK_BACK:
    case VK_DELETE:
        // Shift is not looked at, so Shift+Del counts as text editing although actDeletePerm has
        // it as its shortcut; Ctrl+Del does not count.
        return !ctrl;
    case VK_INSERT:
        return (shift & (Ui::ssCtrl | Ui::ssShift)) != 0;
    case 'A':
    case 'C':
    case 'V':
    case 'X':
    case 'Z':
        return ctrl;
    default:
        return false;
    }
}

const std::vector<TPaneActionDef> &PaneActionDefs()
{
    // Built on the first call and kept, so the returned reference stays valid. Each entry fills
    // either Caption or Hint, and the palette depends on which: a pcHint row must name an action
    // with a hint, a pcCaption row one with a caption. A name changed here must change in
    // PaletteRows too.
    static const std::vector<TPaneActionDef> defs = {
        {L"actUp", L"", L"Up", L"BkSp"},
        {L"actBack", L"", L"Back", L"Alt+Left"},
        {L"actForward", L"", L"Forward", L"Alt+Right"},
        {L"actCopy", L"", L"Copy the selected items to the Clipboard", L"Ctrl+C"},
        {L"actCut", L"", L"Cut the selected items to the Clipboard", L"Ctrl+X"},
        {L"actPaste", L"", L"Paste the selected items from the Clipboard", L"Ctrl+V"},
        {L"actDelete", L"", L"Delete the selected items", L"Del"},
        {L"actRefresh", L"Refresh", L"", L"F5"},
        {L"actCopyPath", L"Copy path of selected items", L"", L""},
        {L"actCopyName", L"Copy name of selected items", L"", L""},
        {L"actDeletePerm", L"Permanently delete", L"", L"Shift+Del"},
        {L"actNewFolder", L"New Folder", L"", L"Shift+Ctrl+N"},
        {L"actNewText", L"New Text Document", L"", L""},
        {L"actSelectAll", L"Select All", L"", L"Ctrl+A"},
        {L"actSelectInvert", L"Invert Selection", L"", L""},
        {L"actSearchFiles", L"Search Files...", L"", L"Ctrl+F"},
        {L"actOpenCommand", L"Open command prompt...", L"", L""},
        {L"actOpenCommandAdmin", L"Open command prompt as administrator...", L"", L""},
        {L"actDriveMap", L"Map network drive...", L"", L""},
        {L"actDriveUnmap", L"Disconnect network drive...", L"", L""},
        {L"actFilterDisableTill", L"Disable till refresh", L"", L""},
        {L"actFilterEdit", L"Edit filters...", L"", L""},
        {L"actFilterNo", L"No filter", L"", L""},
        {L"actCopyTo", L"Copy to...", L"", L"F6"},
        {L"actMoveTo", L"Move to...", L"", L"F7"},
        {L"actFilePreview", L"Preview...", L"", L"F3"},
        {L"actFileEdit", L"Edit...", L"", L"F4"},
        {L"actRename", L"Rename...", L"", L"F2"},
        {L"actSortByName", L"Sort by Name", L"", L"Ctrl+F3"},
        {L"actSortByType", L"Sort by Type", L"", L"Ctrl+F4"},
        {L"actSortByDate", L"Sort by Date", L"", L"Ctrl+F5"},
        {L"actSortBySize", L"Sort by Size", L"", L"Ctrl+F6"},
        {L"actOpenSelectedInTabs", L"Open selected folders in tabs", L"", L"Ctrl+Up"},
        {L"actListView", L"", L"Change list view", L""},
        {L"actLargeIcons", L"Large icons", L"", L""},
        {L"actMediumIcons", L"Medium icons", L"", L""},
        {L"actSmallIcons", L"Small icons", L"", L""},
        {L"actThumbnails", L"Thumbnails", L"", L""},
        {L"actTiles", L"Tiles", L"", L""},
        {L"actIcons", L"Icons", L"", L""},
        {L"actList", L"List", L"", L""},
        {L"actDetails", L"Details", L"", L""},
        {L"actContent", L"Content", L"", L""},
    };
    return defs;
}

const std::vector<TPaletteRow> &PaletteRows()
{
    using C = TPaletteCaption;
    using K = TPaletteCondition;
    // Order is distinct within one Type but repeats between types: 10 is actUp in ftFolder and
    // actCopy in ftItem. A new row needs a number free in its own type. Style is set just for
    // pcViewStyle rows, where PaletteRowsFor reads it.
    static const std::vector<TPaletteRow> rows = {
        {L"actUp", C::pcHint, L"", ftFolder, false, 10, K::pcAlways, esUnknown},
        {L"actBack", C::pcHint, L"", ftFolder, true, 11, K::pcAlways, esUnknown},
        {L"actForward", C::pcHint, L"", ftFolder, true, 12, K::pcAlways, esUnknown},
        {L"actCopy", C::pcFixed, L"Copy", ftItem, false, 10, K::pcAlways, esUnknown},
        {L"actCopyTo", C::pcCaption, L"", ftItem, true, 20, K::pcAlways, esUnknown},
        {L"actCut", C::pcFixed, L"Cut", ftItem, false, 100, K::pcAlways, esUnknown},
        {L"actMoveTo", C::pcCaption, L"", ftItem, true, 110, K::pcAlways, esUnknown},
        {L"actPaste", C::pcFixed, L"Paste", ftItem, false, 200, K::pcAlways, esUnknown},
        {L"actDelete", C::pcFixed, L"Delete", ftItem, false, 210, K::pcAlways, esUnknown},
        {L"actDeletePerm", C::pcCaption, L"", ftItem, true, 220, K::pcAlways, esUnknown},
        {L"actRename", C::pcCaption, L"", ftItem, true, 221, K::pcAlways, esUnknown},
        {L"actFilePreview", C::pcCaption, L"", ftItem, true, 225, K::pcAlways, esUnknown},
        {L"actFileEdit", C::pcCaption, L"", ftItem, true, 226, K::pcAlways, esUnknown},
        {L"actCopyPath", C::pcCaption, L"", ftItem, true, 230, K::pcAlways, esUnknown},
        {L"actCopyName", C::pcCaption, L"", ftItem, true, 240, K::pcAlways, esUnknown},
        {L"actRefresh", C::pcCaption, L"", ftFolder, true, 20, K::pcAlways, esUnknown},
        {L"actNewFolder", C::pcCaption, L"", ftFolder, true, 30, K::pcAlways, esUnknown},
        {L"actNewText", C::pcCaption, L"", ftFolder, true, 40, K::pcAlways, esUnknown},
        {L"actSelectAll", C::pcCaption, L"", ftItem, false, 250, K::pcAlways, esUnknown},
        {L"actSelectInvert", C::pcCaption, L"", ftItem, true, 260, K::pcAlways, esUnknown},
        {L"actOpenSelectedInTabs", C::pcCaption, L"", ftItem, true, 270, K::pcAlways, esUnknown},
        {L"actSearchFiles", C::pcCaption, L"", ftFolder, true, 50, K::pcAlways, esUnknown},
        {L"actOpenCommand", C::pcCaption, L"", ftFolder, true, 70, K::pcAlways, esUnknown},
        {L"actOpenCommandAdmin", C::pcCaption, L"", ftFolder, true, 80, K::pcAdminPrompt, esUnknown},
        {L"actFilterDisableTill", C::pcCaption, L"", ftFilters, true, 10, K::pcAlways, esUnknown},
        {L"actFilterEdit", C::pcCaption, L"", ftFilters, true, 100, K::pcAlways, esUnknown},
        {L"actFilterNo", C::pcCaption, L"", ftFilters, true, 20, K::pcAlways, esUnknown},
        {L"actDriveMap", C::pcCaption, L"", ftMisc, true, 10, K::pcAlways, esUnknown},
        {L"actDriveUnmap", C::pcCaption, L"", ftMisc, true, 20, K::pcAlways, esUnknown},
        {L"actListView", C::pcHint, L"", ftView, true, 109, K::pcAlways, esUnknown},
        {L"actLargeIcons", C::pcCaption, L"", ftView, true, 120, K::pcViewStyle, esLargeIcons},
        {L"actMediumIcons", C::pcCaption, L"", ftView, true, 121, K::pcViewStyle, esMediumIcons},
        {L"actSmallIcons", C::pcCaption, L"", ftView, true, 122, K::pcViewStyle, esSmallIcons},
        {L"actThumbnails", C::pcCaption, L"", ftView, true, 123, K::pcViewStyle, esThumbnails},
        {L"actTiles", C::pcCaption, L"", ftView, true, 124, K::pcAlways, esUnknown},
        {L"actIcons", C::pcCaption, L"", ftView, true, 125, K::pcViewStyle, esIcons},
        {L"actList", C::pcCaption, L"", ftView, true, 126, K::pcAlways, esUnknown},
        {L"actDetails", C::pcCaption, L"", ftView, true, 127, K::pcAlways, esUnknown},
        {L"actContent", C::pcCaption, L"", ftView, true, 128, K::pcViewStyle, esContent},
        {L"actSortByName", C::pcCaption, L"", ftView, true, 137, K::pcAlways, esUnknown},
        {L"actSortByType", C::pcCaption, L"", ftView, true, 138, K::pcAlways, esUnknown},
        {L"actSortByDate", C::pcCaption, L"", ftView, true, 139, K::pcAlways, esUnknown},
        {L"actSortBySize", C::pcCaption, L"", ftView, true, 140, K::pcAlways, esUnknown},
    };
    return rows;
}

std::vector<TPaletteRow> PaletteRowsFor(const TPaletteSystem &system)
{
    std::vector<TPaletteRow> result;
    for (const TPaletteRow &row : PaletteRows())
    {
        bool take = true;
        switch (row.Condition)
        {
        case TPaletteCondition::pcAlways:
            break;
        case TPaletteCondition::pcAdminPrompt:
            // All three must hold: an already elevated process, for one, loses actOpenCommandAdmin
            // and keeps actOpenCommand.
            take = system.VistaOrLater && system.UAC && !system.Elevated;
            break;
        case TPaletteCondition::pcViewStyle:
            // An empty StyleSupported, as in a default TPaletteSystem, drops the row instead of
            // throwing from the call. Tiles, List and Details are pcAlways and stay.
            take = system.StyleSupported && system.StyleSupported(row.Style);
            break;
        }
        if (take)
            result.push_back(row);
    }
    return result;
}
