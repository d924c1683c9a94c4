#pragma once
// What the shortcut dispatcher does with a released key, as plain decisions: which keys it takes at
// all, and what becomes of an action's shortcut given the pane's mode, whether the focused control
// keeps the basic operations, and the action's enabled state.
#include <windows.h>

#include <string>

#include "Fuzzy/Collection.h"
#include "Platform/Ui/Types.h"
#include "Zivuvuru/View/ZivuvuruMode.h"

// Keys without Shift, Ctrl or Alt reach the dispatcher only as Backspace, Delete and F1 to F24, so
// that typing stays the focused control's.
bool IsDispatchedKey(WORD key, Ui::TShiftState shift);

enum class THotkeyGate
{
    hgGo,    // the action updates its state and runs (THotkeyRun decides)
    hgLeave, // the focused control keeps the key: nothing happens
    hgBeep,  // the command has nothing to work on in this mode: the error beep
};

// Before the action updates: the unavailable-path page keeps only going up and refreshing among
// the item, folder and filter commands; a focused quick filter (or an unfocused preview list) keeps
// the clipboard, delete, up and select-all keys; the preview takes only its own item commands.
THotkeyGate HotkeyGate(const std::wstring &actionName, TFuzzyItemType section, TZivuvuruMode mode,
                       bool allowBasicOperations);

enum class THotkeyRun
{
    hrExecute, // an enabled action executes
    hrHandler, // a disabled clipboard or delete command still runs its handler (which reports why)
    hrBeep,    // any other disabled action
};

THotkeyRun HotkeyRun(const std::wstring &actionName, TZivuvuruMode mode, bool enabled);

enum class THotkeyVerdict
{
    hvIgnore, // the key is no business of the dispatcher
    hvLeave,
    hvBeep,
    hvExecute,
    hvHandler,
};

// The whole decision for a key held by an action of the given section.
THotkeyVerdict HotkeyVerdict(WORD key, Ui::TShiftState shift, const std::wstring &actionName, TFuzzyItemType section,
                             TZivuvuruMode mode, bool allowBasicOperations, bool enabled);
