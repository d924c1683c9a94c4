/*
 * Answers the menu questions from plain arguments alone, so the caller gathers settings, folder
 * state and workspace data first and applies the result itself. Nothing mutable is kept between
 * calls, and the functions can be called in any order. The fixed lists are function-local statics,
 * built on first use and handed out by const reference. Some lists pair with a predicate: the
 * caller walks ViewItems or SortItems and asks ViewItemVisible or SortItemChecked about each row.
 */
#include "Zivuvuru/Tabs/TabsMenusRules.h"

namespace TabsMenusRules
{

TNewTab NewTabChoice(int newTabButton, bool &invalid)
{
    // Written on every call, so the caller need not initialise it; 5 sets it and still yields
    // Computer.
    invalid = newTabButton != 0 && newTabButton != 1;
    return newTabButton == 1 ? TNewTab::Duplicate : TNewTab::Computer;
}

bool DuplicateVisible(int newTabButton)
{
    // An invalid setting also shows the command, in step with NewTabChoice, which opens the
    // computer folder for it.
    return newTabButton != 1;
}

bool AddToFavoritesAllowed(bool isFavorite, bool isFolder)
{
    return !isFavorite && isFolder;
}

std::wstring AddressText(const std::wstring &path)
{
    // The length test comes first, so path[1] is never read from a shorter string. "C:" becomes
    // "C:\", since a bare drive means that drive's current directory on Windows; "C:\Docs" passes
    // unchanged.
    if (path.size() == 2 && path[1] == L':')
        return path + L"\\";
    return path;
}

TWorkspaceCommands WorkspaceCommands(bool temporary, bool saveChanges)
{
    // Filled by position in the field order of TWorkspaceCommands. All four are bool, so
    // reordering the struct would swap meanings without a compile error.
    return {!temporary, !saveChanges, !temporary, !temporary};
}

std::wstring WorkspaceCaption(const TWorkspaceSource &source)
{
    // The window names are read only once Loaded is set; until then the list's name is the
    // caption.
    if (!source.Loaded)
        return source.Name;
    return source.Temporary ? source.WindowNameTab : source.WindowName;
}

std::vector<TWorkspaceEntry> WorkspaceMenuEntries(const std::vector<TWorkspaceSource> &list)
{
    std::vector<TWorkspaceEntry> entries;
    // IconIndex counts from one and the image from zero, so 3 becomes 2. The default 0 becomes -1,
    // the same value the own workspace gets.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        entries.push_back(
            {WorkspaceCaption(*it), L"Workspace" + it->ID, it->ID, it->Own ? -1 : it->IconIndex - 1, it->Own});
    return entries;
}

const std::array<TOldSchoolShortcut, 5> &OldSchoolShortcuts()
{
    // The two columns reuse keys: F5 copies in one and refreshes in the other, and F6 and F7
    // change commands too. All five rows must switch together, or two actions would claim one key.
    static const std::array<TOldSchoolShortcut, 5> table{{
        {L"actCopyTo", L"F5", L"F6"},
        {L"actMoveTo", L"F6", L"F7"},
        {L"actNewFolder", L"F7", L"Shift+Ctrl+N"},
        {L"actRefresh", L"Ctrl+R", L"F5"},
        {L"actSearchFiles", L"Alt+F7", L"Ctrl+F"},
    }};
    return table;
}

const std::array<TButtonsItem, 16> &ButtonsItems()
{
    using B = TButtonSettings;
    // Rows stand in menu order, so a row's position is not its image number. Key is a member
    // pointer, to be applied to a TButtonSettings object to reach that one flag.
    static const std::array<TButtonsItem, 16> table{{
        {0, L"Open new tab", &B::NewTab},
        {15, L"Close all tabs", &B::CloseAll},
        {18, L"Workspaces", &B::Workspaces},
        {9, L"Vertical split", &B::VertSplit},
        {10, L"Horizontal split", &B::HorzSplit},
        {1, L"Up", &B::Up},
        {13, L"Back", &B::Back},
        {14, L"Forward", &B::Forward},
        {2, L"Copy", &B::Copy},
        {3, L"Cut", &B::Cut},
        {5, L"Paste", &B::Paste},
        {4, L"Delete", &B::Delete},
        {6, L"Refresh", &B::Refresh},
        {16, L"List view", &B::ListView},
        {7, L"Filters", &B::Filters},
        {17, L"More", &B::More},
    }};
    return table;
}

const std::array<TViewItem, 10> &ViewItems()
{
    // The row count is part of the type here and in the declaration. Removing a row without
    // lowering it would leave a last entry with a null caption.
    static const std::array<TViewItem, 10> table{{
        {L"Large icons", esLargeIcons},
        {L"Medium icons", esMediumIcons},
        {L"Small icons", esSmallIcons},
        {L"Thumbnails", esThumbnails},
        {L"Icons", esIcons},
        {L"List", esList},
        {L"Details", esDetails},
        {L"Tiles", esTiles},
        {L"Content", esContent},
        {L"Automatic", esAuto},
    }};
    return table;
}

bool ViewItemVisible(TZivuvuruViewStyle style, bool supported)
{
    // List, details and tiles ignore the supported argument; it decides only for styles that have
    // no case of their own.
    switch (style)
    {
    case esAuto:
        return false;
    case esList:
    case esDetails:
    case esTiles:
        return true;
    default:
        return supported;
    }
}

const std::array<TSortItem, 4> &SortItems()
{
    static const std::array<TSortItem, 4> table{{
        {L"Name", 0},
        {L"Data modified", 1},
        {L"Type", 2},
        {L"Size", 3},
    }};
    return table;
}

bool SortItemChecked(const std::wstring &defaultSortColumn, const std::wstring &columnText)
{
    // Every string starts with an empty one, so without the first test a column lacking text would
    // be checked. The comparison is case-sensitive and ignores whatever follows the column's text.
    return !columnText.empty() && defaultSortColumn.starts_with(columnText);
}

const std::vector<TPaletteEntry> &PaletteEntries()
{
    // Order numbers are unique only within one section: 60 occurs under both ftTabs and ftFolder.
    // Rows need not be ascending.
    static const std::vector<TPaletteEntry> table{
        {L"actNewTab", true, ftTabs, 10},
        {L"actCloseTab", false, ftTabs, 11},
        {L"actCloseAll", true, ftTabs, 12},
        {L"actCloseOtherTabs", false, ftTabs, 13},
        {L"actCloseToRight", false, ftTabs, 14},
        {L"actReopenClosed", false, ftTabs, 15},
        {L"actVertSplit", true, ftTabs, 20},
        {L"actHorSplit", true, ftTabs, 30},
        {L"actOpenAddress", false, ftTabs, 60},
        {L"actMoveToNew", false, ftTabs, 70},
        {L"actSelectNextTab", false, ftTabs, 80},
        {L"actAddToFavs", false, ftFolder, 90},
        {L"actRemoveFromFavs", false, ftFolder, 100},
        {L"actCopyAddress", false, ftFolder, 60},
        {L"actShowHiddenRefresh", false, ftFolder, 150},
        {L"actWorkTemp", false, ftWorkspaces, 10},
        {L"actWorkSave", false, ftWorkspaces, 100},
        {L"actWorkEdit", false, ftWorkspaces, 110},
        {L"actWorkDelete", false, ftWorkspaces, 120},
        {L"actWorkSaveAs", false, ftWorkspaces, 130},
        {L"actColorFilters", false, ftFilters, 108},
    };
    return table;
}

} // namespace TabsMenusRules
