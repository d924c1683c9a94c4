/*
 * Decides what a released key does to its action in three steps: a key filter, a gate on mode and
 * focus, then a choice by enabled state. HotkeyVerdict chains them for a caller that already knows
 * the enabled state; ExecuteHotkey calls the steps itself because the action must update between
 * gate and run. Nothing is stored, and actions are matched by exact name, so a renamed one
 * silently falls to the default answer.
 */
#include "Zivuvuru/Shortcuts/HotkeyRules.h"

#include <initializer_list>

namespace
{

bool IsOneOf(const std::wstring &name, std::initializer_list<const wchar_t *> names)
{
    for (const wchar_t *n : names)
        if (name == n)
            return true;
    return false;
}

bool IsItemSection(TFuzzyItemType section)
{
    return section == ftItem || section == ftFolder || section == ftFilters;
}

} // namespace

bool IsDispatchedKey(WORD key, Ui::TShiftState shift)
{
    // One modifier is enough, Shift alone included: Shift+A passes, plain A does not.
    if (shift & (Ui::ssShift | Ui::ssCtrl | Ui::ssAlt))
        return true;
    return key == VK_BACK || key == VK_DELETE || (key >= VK_F1 && key <= VK_F24);
}

THotkeyGate HotkeyGate(const std::wstring &actionName, TFuzzyItemType section, TZivuvuruMode mode,
                       bool allowBasicOperations)
{
    // Tested before allowBasicOperations: here an ftItem action named actCopy beeps even when the
    // focused control keeps the basic operations.
    if (mode == emNonConnected)
    {
        if (IsOneOf(actionName, {L"actRefresh", L"actUp"}))
            return THotkeyGate::hgGo;
        return IsItemSection(section) ? THotkeyGate::hgBeep : THotkeyGate::hgGo;
    }
    // Returns before the preview test, so in emPreview an item action outside this list gets hgGo,
    // not a beep.
    if (!allowBasicOperations)
        return IsOneOf(actionName,
                       {L"actCopy", L"actCut", L"actDelete", L"actDeletePerm", L"actPaste", L"actUp", L"actSelectAll"})
                   ? THotkeyGate::hgLeave
                   : THotkeyGate::hgGo;
    if (mode == emPreview && IsItemSection(section) &&
        !IsOneOf(actionName, {L"actCopy", L"actCut", L"actDelete", L"actDeletePerm", L"actFilePreview"}))
        return THotkeyGate::hgBeep;
    return THotkeyGate::hgGo;
}

THotkeyRun HotkeyRun(const std::wstring &actionName, TZivuvuruMode mode, bool enabled)
{
    if (enabled)
        return THotkeyRun::hrExecute;
    // Paste counts only in emZivuvuru: disabled in emPreview, it beeps.
    const bool handler =
        (mode == emZivuvuru &&
         IsOneOf(actionName, {L"actCopy", L"actCut", L"actPaste", L"actDelete", L"actDeletePerm"})) ||
        (mode == emPreview && IsOneOf(actionName, {L"actCopy", L"actCut", L"actDelete", L"actDeletePerm"}));
    return handler ? THotkeyRun::hrHandler : THotkeyRun::hrBeep;
}

THotkeyVerdict HotkeyVerdict(WORD key, Ui::TShiftState shift, const std::wstring &actionName, TFuzzyItemType section,
                             TZivuvuruMode mode, bool allowBasicOperations, bool enabled)
{
    if (!IsDispatchedKey(key, shift))
        return THotkeyVerdict::hvIgnore;
    switch (HotkeyGate(actionName, section, mode, allowBasicOperations))
    {
    case THotkeyGate::hgLeave:
        return THotkeyVerdict::hvLeave;
    case THotkeyGate::hgBeep:
        return THotkeyVerdict::hvBeep;
    case THotkeyGate::hgGo:
        break;
    }
    switch (HotkeyRun(actionName, mode, enabled))
    {
    case THotkeyRun::hrExecute:
        return THotkeyVerdict::hvExecute;
    case THotkeyRun::hrHandler:
        return THotkeyVerdict::hvHandler;
    case THotkeyRun::hrBeep:
        break;
    }
    return THotkeyVerdict::hvBeep;
}
