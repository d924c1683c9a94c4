/*
 * Picks the action list that belongs to a hotkey level, fixed or dynamic, and the pane that goes
 * with it, both from the active tab set at the time of the call.
 */
#include "Zivuvuru/Workspace/Workspace.h"

#include "Common/Logger.h"
#include "Platform/Runtime/Strings.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "Zivuvuru/Tabs/Tabs.h"

Ui::TActionList *TfrmWorkspace::HotkeyList(THotkeyLevel level, bool isDynamic) const
{
    TfrmTabs *tabs = ActiveTabs();
    switch (level)
    {
    case hlZivuvuru: {
        // Without an active tab set or a current pane the answer is null, which is not logged.
        TZivuvuruInstance *pane = tabs ? tabs->CurrentZivuvuru() : nullptr;
        return pane ? (isDynamic ? pane->aclActionsDynamic : pane->aclActions) : nullptr;
    }
    case hlTabs:
        return tabs ? (isDynamic ? tabs->aclActionsDynamic : tabs->aclButtons) : nullptr;
    case hlWorkspace:
        return isDynamic ? aclActionsDynamic : aclCommands;
    }
    XLog::Error(L"GetActionFromHotkeys", L"Wrong level", Rtl::IntToStr(level));
    return nullptr;
}

IHotkeyPane *TfrmWorkspace::HotkeyPane() const
{
    TfrmTabs *tabs = ActiveTabs();
    return tabs ? tabs->CurrentZivuvuru() : nullptr;
}
