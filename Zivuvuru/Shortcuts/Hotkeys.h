#pragma once
// The keyboard shortcuts of every named action of panes, tab sets and workspace windows: one
// registry with each action's current shortcut, the user's changes in "shortcuts.ini", and the
// dispatcher that runs the action of a released key for the active pane, tab set or workspace.
#include <windows.h>

#include <string>

#include "Fuzzy/Collection.h"
#include "Platform/Ui/ShortCut.h"
#include "Platform/Ui/Types.h"
#include "Zivuvuru/View/ZivuvuruMode.h"

namespace Ui
{
class TAction;
class TActionList;
class TControl;
class TForm;
class TPopupMenu;
} // namespace Ui

// A tab set as the registry sees it: the form whose lists hold the tab level's actions. Every
// container of panes is one.
class IHotkeyTabs
{
  protected:
    ~IHotkeyTabs() = default;
};

// A pane as the dispatcher sees it; the pane implements it.
class IHotkeyPane
{
  public:
    // What covers the pane decides which commands its keys may run.
    virtual TZivuvuruMode ViewMode() const = 0;

  protected:
    ~IHotkeyPane() = default;
};

// A window whose keys the registry dispatches (the workspace window): it answers for its active tab
// set's current pane, that tab set and itself.
class IHotkeyWindow
{
  public:
    // The action list of the level; null when there is none.
    virtual Ui::TActionList *HotkeyList(THotkeyLevel level, bool isDynamic) const = 0;
    // The pane its keys go to; null when there is none.
    virtual IHotkeyPane *HotkeyPane() const = 0;

  protected:
    ~IHotkeyWindow() = default;
};

struct THotkeyItem
{
    THotkeyLevel Level = hlZivuvuru;
    std::wstring ActionID;
    Ui::TShortCut ShortCut = 0;
    Ui::TShortCut ShortCutInitial = 0;
    bool IsManual = false;
    bool IsDynamic = false;
    int Index = 0;
};

void RegisterHotkeys(Ui::TActionList *actionList, THotkeyLevel level, bool isDynamic);
void UnregisterActionList(Ui::TActionList *actionList);
void ChangeHotkey(const std::wstring &actionID, Ui::TShortCut shortCut, bool save);
void SaveHotkeys();
// Drops an action's entry from the registry and from "shortcuts.ini" at the next save (a removed
// workspace's "Workspace<ID>", so that a later workspace with that ID inherits nothing).
void ForgetHotkey(const std::wstring &actionID);
bool HasManualHotkeys();
// The shortcut registered for an action name; 0 when unknown or none.
Ui::TShortCut GetHotkeyFromAction(const std::wstring &actionName);
// The action name holding a shortcut; empty when none.
std::wstring GetActionIDFromHotkey(Ui::TShortCut shortCut);
// The key goes to the dispatcher when released in the control (which lies in a workspace window, the
// dispatcher's caller) and an action holds its shortcut: the control leaves its press alone, so that
// the action runs once.
bool IsRegisteredHotkey(Ui::TControl *control, WORD key, Ui::TShiftState shift);
// The action of a shortcut in the workspace's active tab set's current pane, that tab set, or the
// workspace; null when none.
Ui::TAction *GetActionFromHotkeys(Ui::TShortCut shortCut, const IHotkeyWindow *workspace);
// 0 for keys of 256 and above.
Ui::TShortCut KeyToShortCut(WORD key, Ui::TShiftState shift);
// Runs the action of a released key; the workspace has an active tab set with a current pane.
void ExecuteHotkey(const IHotkeyWindow *workspace, WORD key, Ui::TShiftState shift, bool allowBasicOperations);
// Cuts a trailing "(...)" off the caption and appends " (<shortcut>)" when the action has one.
void HotkeyCaption(const std::wstring &actionName, std::wstring &caption);
// While the user has own shortcuts, the menu's actions take the registered ones.
void ApplyMenuShortcuts(Ui::TPopupMenu *popupMenu);
// The shortcut editor over the palette (or the workspace); true when the user chose a new one.
// Lives with the editor (HotkeyEditor.cpp).
bool EditShortcut(Ui::TForm *palette, Ui::TForm *workspace, Ui::TShortCut &shortCut);

// The dynamic action list of a level whose shortcuts are registered now; null when none.
Ui::TActionList *RegisteredDynamicList(THotkeyLevel level);
void SetRegisteredDynamicList(THotkeyLevel level, Ui::TActionList *actionList);
// A static list of the level is registered (once per process, and again after a testing reset).
bool IsStaticHotkeyListRegistered(THotkeyLevel level);

namespace HotkeysTesting
{
// Forgets the registry and the loaded "shortcuts.ini", so that the next registration reads it again.
void Reset();
} // namespace HotkeysTesting
