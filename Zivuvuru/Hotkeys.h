#pragma once
// The keyboard shortcuts of named actions. For now every action keeps its own shortcut; the
// user's own shortcuts ("shortcuts.ini") and their editor come with their own issue.
#include <string>

#include "Fuzzy/Collection.h"
#include "Platform/Ui/ShortCut.h"

namespace Ui
{
class TActionList;
class TPopupMenu;
} // namespace Ui

void RegisterHotkeys(Ui::TActionList *actionList, THotkeyLevel level, bool isDynamic);
void UnregisterActionList(Ui::TActionList *actionList);
// The shortcut registered for an action name; 0 when none.
Ui::TShortCut GetHotkeyFromAction(const std::wstring &actionName);
// Cuts a trailing "(...)" off the hint and appends " (<shortcut>)" when the action has one.
void HotkeyCaption(const std::wstring &actionName, std::wstring &hint);
void ApplyMenuShortcuts(Ui::TPopupMenu *popupMenu);
// The one dynamic action list (of a pane or a workspace) whose shortcuts are registered now; null
// when none is.
Ui::TActionList *RegisteredDynamicList();
void SetRegisteredDynamicList(Ui::TActionList *actionList);
