#pragma once
// The decisions behind a pane's commands, as plain functions: what Enter in the quick-search box does
// with the typed text, the names of new items, the sort toggle, the next view style, the status label
// and the command prompt's launch.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Zivuvuru/Settings/ViewCodes.h"

// --- Enter in the quick-search box

// What the file system and the pane know; the pane fills it from the real system, tests fake it.
struct TQuickSearchFacts
{
    std::function<bool(const std::wstring &path)> DirectoryExists;
    std::function<bool(const std::wstring &path)> FileExists;
    std::function<bool(const std::wstring &text)> IsSpecialFolderName;
    std::function<std::wstring(const std::wstring &text)> ExpandEnvironment;
    // The full path of a program found on the search path; empty when it is not found.
    std::function<std::wstring(const std::wstring &program)> SearchPath;
    std::wstring ControlPanelName; // the Control Panel's display name
    int VisibleItemCount = 0;
    std::wstring SingleItemName; // the display name of the one visible item, when there is one
};

enum class TQuickSearchAction
{
    Nothing,        // leads nowhere: the caller beeps and keeps the box open
    Navigate,       // the pane opens Target (a folder, a special folder or a zip file)
    Launch,         // launch Target with Parameters
    OpenSingleItem, // invoke the default command of the one visible item
};

struct TQuickSearchEnter
{
    TQuickSearchAction Action = TQuickSearchAction::Nothing;
    std::wstring Target;
    std::wstring Parameters;
};

// The most characters of parameters handed to a program typed into the box.
inline constexpr size_t QuickSearchParametersMax = 1000;

TQuickSearchEnter DecideQuickSearchEnter(const std::wstring &text, const std::wstring &currentPath,
                                         const TQuickSearchFacts &facts);

// --- new items

// The first free name of base, base (2), base (3)… with extension appended (".txt", or empty for a
// folder). exists answers for a name in the shown folder, whatever it is (file or directory): a name
// taken by either kind cannot be created.
std::wstring NewItemName(const std::wstring &base, const std::wstring &extension,
                         const std::function<bool(const std::wstring &name)> &exists);
// A menu caption without its accelerator mark (the first "&").
std::wstring CaptionWithoutAccelerator(const std::wstring &caption);

// --- sort toggle

// The direction of a sort text: 1 ascending, -1 descending. A stored "DRCTN=0" reads as descending;
// a text without direction reads as ascending.
int SortDirectionOf(const std::wstring &sortText);
// The sort text a click on a column stores, or nothing when it equals the stored one. columnText is the
// column's text without direction; viewSort is the view's current sort text, empty when the view cannot
// report it (the stored text stands in then). withDirection is false where the system sorts one way.
std::optional<std::wstring> NextSortText(const std::wstring &columnText, const std::wstring &viewSort,
                                         const std::wstring &storedSort, bool withDirection);

// --- view styles

// The styles this system supports.
TZivuvuruViewStyles SupportedViewStyles();
// The style after current within configured ∩ supported; nothing when none is found within 11 steps.
std::optional<TZivuvuruViewStyle> NextViewStyle(TZivuvuruViewStyle current, TZivuvuruViewStyles configured,
                                                TZivuvuruViewStyles supported);

// --- status label

struct TStatusLabel
{
    bool Visible = false;
    std::wstring Text;
    bool ClearSelectAll = false;
};

// fixedDrive: sizes are read only there; selectedSize is the selected files' total (0 on a read error).
TStatusLabel StatusLabelFor(bool fixedDrive, int itemCount, int selectedCount, uint64_t selectedSize,
                            const std::function<std::wstring(uint64_t)> &formatSize);

// A shown control of the toolbar other than the status label: one of the left-hand group or of the
// right-hand group, where the label stands at the left end.
struct TToolbarPart
{
    bool RightHand = false;
    int Left = 0;
    int Width = 0;
};
// The width free for the status label between the two groups of a toolbar stripWidth wide (0 when
// they meet or overlap): the label shows only when it fits there, so it never covers a button.
int StatusLabelRoom(int stripWidth, const std::vector<TToolbarPart> &parts);

// --- command prompt

struct TCommandPromptLaunch
{
    std::wstring File = L"cmd.exe";
    std::wstring Parameters;
    std::wstring Directory; // lpDirectory; empty for none
};

// A drive path goes over as the working folder, so cmd.exe expands nothing of it. A UNC path (cmd.exe
// cannot start in one) or a launch that drops the working folder changes folder by "pushd" instead,
// with every "%" escaped so that no part of the path is read as a variable.
TCommandPromptLaunch CommandPromptLaunch(const std::wstring &path, bool launchKeepsDirectory);
