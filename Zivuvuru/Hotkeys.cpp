/*
 * Keeps two maps: from action name to its registered item, and from shortcut to the name of the
 * action that holds it now. RegisterHotkeys fills both and UnregisterActionList empties them
 * again. A shortcut has one holder, the action registered last, so an item may still list a
 * shortcut that the second map gives to another action. GetHotkeyFromAction reads the first map,
 * GetActionIDFromHotkey the second.
 */
#include "Zivuvuru/Hotkeys.h"

#include <map>

#include "Common/Logger.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/ActionList.h"

namespace
{

std::map<std::wstring, THotkeyItem> &HotkeysByAction()
{
    static std::map<std::wstring, THotkeyItem> map;
    return map;
}

std::map<Ui::TShortCut, std::wstring> &HotkeysByShortCut()
{
    static std::map<Ui::TShortCut, std::wstring> map;
    return map;
}

// Takes the shortcut off the map only while it still belongs to this action: a later action may
// have taken it over.
void ForgetShortCut(const std::wstring &name, Ui::TShortCut shortCut)
{
    auto &byShortCut = HotkeysByShortCut();
    if (auto it = byShortCut.find(shortCut); it != byShortCut.end() && it->second == name)
        byShortCut.erase(it);
}

// Indexed by THotkeyLevel, so a level must lie within 0 to 2.
Ui::TActionList *registeredDynamicLists[3] = {};

} // namespace

Ui::TActionList *RegisteredDynamicList(THotkeyLevel level)
{
    return registeredDynamicLists[level];
}

// Only notes the list; registering or unregistering its shortcuts is a separate call.
void SetRegisteredDynamicList(THotkeyLevel level, Ui::TActionList *actionList)
{
    registeredDynamicLists[level] = actionList;
}

void RegisterHotkeys(Ui::TActionList *actionList, THotkeyLevel level, bool isDynamic)
{
    if (!actionList)
        return;
    auto &byAction = HotkeysByAction();
    auto &byShortCut = HotkeysByShortCut();
    for (size_t i = 0; i < actionList->ActionCount(); ++i)
    {
        Ui::TAction *action = actionList->Actions(i);
        const std::wstring &name = action->Name();
        // The name is the key of both directions, so an unnamed action cannot be registered.
        if (name.empty())
            continue;
        THotkeyItem item{level, name, action->ShortCut(), action->ShortCut(), false, isDynamic, static_cast<int>(i)};
        // Registering a name again first drops its old shortcut: an action that went from F5 to F6
        // would otherwise still be found under F5.
        if (auto old = byAction.find(name); old != byAction.end() && old->second.ShortCut)
            ForgetShortCut(name, old->second.ShortCut);
        byAction[name] = item;
        if (!item.ShortCut)
            continue;
        // A clash is logged and the newcomer takes the shortcut. The earlier action keeps it in
        // its item, so GetHotkeyFromAction still reports it for both.
        if (auto taken = byShortCut.find(item.ShortCut); taken != byShortCut.end() && taken->second != name)
            XLog::Error(L"RegisterHotkeys", L"Already exists",
                        name + L" vs " + taken->second + L": " + Ui::ShortCutToText(item.ShortCut));
        byShortCut[item.ShortCut] = name;
    }
}

void UnregisterActionList(Ui::TActionList *actionList)
{
    if (!actionList)
        return;
    auto &byAction = HotkeysByAction();
    for (size_t i = 0; i < actionList->ActionCount(); ++i)
    {
        const std::wstring &name = actionList->Actions(i)->Name();
        auto it = byAction.find(name);
        if (name.empty() || it == byAction.end())
            continue;
        // Has to come before the erase, which invalidates it. A shortcut freed here does not go
        // back to an action that lost it earlier.
        if (it->second.ShortCut)
            ForgetShortCut(name, it->second.ShortCut);
        byAction.erase(it);
    }
}

Ui::TShortCut GetHotkeyFromAction(const std::wstring &actionName)
{
    auto &byAction = HotkeysByAction();
    auto it = byAction.find(actionName);
    return it == byAction.end() ? 0 : it->second.ShortCut;
}

// "Copy (Ctrl+C)" is cut to "Copy" and gets the present shortcut. The cut starts at the first "(",
// so "Sort (by name) (F3)" becomes "Sort".
void HotkeyCaption(const std::wstring &actionName, std::wstring &hint)
{
    if (!hint.empty() && hint.back() == L')')
        if (size_t open = hint.find(L'('); open != std::wstring::npos)
            hint = Rtl::TrimRight(hint.substr(0, open));
    if (Ui::TShortCut shortCut = GetHotkeyFromAction(actionName))
        hint += L" (" + Ui::ShortCutToText(shortCut) + L")";
}

void ApplyMenuShortcuts(Ui::TPopupMenu *)
{
    // The registered shortcuts are the actions' own until the user can edit them, so the menu's
    // actions already carry them.
}

// Contract stand-ins; the registry with "shortcuts.ini" replaces them.

void ChangeHotkey(const std::wstring &, Ui::TShortCut, bool)
{
}

void SaveHotkeys()
{
}

void ForgetHotkey(const std::wstring &)
{
}

bool HasManualHotkeys()
{
    return false;
}

std::wstring GetActionIDFromHotkey(Ui::TShortCut shortCut)
{
    auto it = HotkeysByShortCut().find(shortCut);
    return it == HotkeysByShortCut().end() ? std::wstring() : it->second;
}

Ui::TAction *GetActionFromHotkeys(Ui::TShortCut, TfrmWorkspace *)
{
    return nullptr;
}

Ui::TShortCut KeyToShortCut(WORD key, Ui::TShiftState shift)
{
    // Key codes from 256 up give 0, which stands for no shortcut throughout the registry.
    return key >= 256 ? 0 : Ui::ShortCut(key, shift);
}

void ExecuteHotkey(TfrmWorkspace *, WORD, Ui::TShiftState, bool)
{
}

namespace HotkeysTesting
{
// Clears the two maps only; the noted dynamic lists stay.
void Reset()
{
    HotkeysByAction().clear();
    HotkeysByShortCut().clear();
}
} // namespace HotkeysTesting
