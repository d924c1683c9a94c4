#pragma once
// The decisions of the tab set's menus, apart from the windows: what the new-tab button opens, which
// commands show, the workspace entries and their order, the old-school shortcuts, the options'
// items and the tab set's palette entries.
#include <array>
#include <string>
#include <vector>

#include "Fuzzy/Collection.h"
#include "Zivuvuru/Settings/Common.h"

namespace TabsMenusRules
{

// What the new-tab button opens for the NewTabButton setting; a value that is neither choice
// opens the computer folder and sets invalid.
enum class TNewTab
{
    Computer,
    Duplicate,
};
TNewTab NewTabChoice(int newTabButton, bool &invalid);

// "Duplicate the Tab" is offered unless the new-tab button duplicates already.
bool DuplicateVisible(int newTabButton);
// "Add to Favorites" for a folder that is no favourite yet; "Remove from Favorites" exactly otherwise.
bool AddToFavoritesAllowed(bool isFavorite, bool isFolder);
// The text "Copy address" puts on the clipboard: a bare drive gets its root's backslash.
std::wstring AddressText(const std::wstring &path);

// The workspace commands of a tab set's own workspace.
struct TWorkspaceCommands
{
    bool SaveVisible;
    bool SaveEnabled;
    bool EditVisible;
    bool DeleteVisible;
};
TWorkspaceCommands WorkspaceCommands(bool temporary, bool saveChanges);

// One workspace of the list, as far as its menu entry and action need it.
struct TWorkspaceSource
{
    std::wstring ID;
    std::wstring Name;   // the list's name
    bool Loaded = false; // it has a window
    bool Temporary = false;
    std::wstring WindowName;    // the window's WorkSpaceName
    std::wstring WindowNameTab; // the window's WorkSpaceNameTab
    int IconIndex = 0;
    bool Own = false; // the window is the asking tab set's workspace
};
// The caption of a workspace in the menu and of its action.
std::wstring WorkspaceCaption(const TWorkspaceSource &source);
struct TWorkspaceEntry
{
    std::wstring Caption;
    std::wstring ActionName; // "Workspace" + ID
    std::wstring ID;
    int ImageIndex; // -1 for the own workspace
    bool Own;       // bold and disabled
};
// The menu's entries top to bottom: the list in reverse order, the last workspace on top.
std::vector<TWorkspaceEntry> WorkspaceMenuEntries(const std::vector<TWorkspaceSource> &list);

// The five commands whose shortcuts follow "Use old-school shortcuts".
struct TOldSchoolShortcut
{
    const wchar_t *Action;
    const wchar_t *On;
    const wchar_t *Off;
};
const std::array<TOldSchoolShortcut, 5> &OldSchoolShortcuts();

// The items of the "Buttons" submenu, each a key of the [Buttons] settings.
struct TButtonsItem
{
    int Image;
    const wchar_t *Caption;
    bool TButtonSettings::*Key;
};
const std::array<TButtonsItem, 16> &ButtonsItems();

// The items of "Default view"; Automatic never shows, the styles the system may lack show when it
// has them.
struct TViewItem
{
    const wchar_t *Caption;
    TZivuvuruViewStyle Style;
};
const std::array<TViewItem, 10> &ViewItems();
bool ViewItemVisible(TZivuvuruViewStyle style, bool supported);

// The items of "Default sort by" with their columns; an item is checked when the default sort text
// begins with its column's text.
struct TSortItem
{
    const wchar_t *Caption;
    int Column;
};
const std::array<TSortItem, 4> &SortItems();
bool SortItemChecked(const std::wstring &defaultSortColumn, const std::wstring &columnText);

// The tab set's static palette entries: the action, whether its caption or its hint is shown, the
// section and the order.
struct TPaletteEntry
{
    const wchar_t *Action;
    bool UsesHint;
    TFuzzyItemType Type;
    int Order;
};
const std::vector<TPaletteEntry> &PaletteEntries();

} // namespace TabsMenusRules
