#include <string>
#include <utility>

#include "Platform/Ui/Action.h"
#include "Platform/Ui/SpeedButton.h"
#include "Zivuvuru/Pane/GlyphButton.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

std::wstring TfrmTabs::StripHint(Ui::TAction *action)
{
    if (!action)
        return std::wstring();
    std::wstring hint = action->Hint();
    bool canShow = true;
    if (action->OnHint)
        action->OnHint(hint, canShow);
    return canShow ? hint : std::wstring();
}

void TfrmTabs::ConnectStripHints()
{
    const std::pair<Ui::TAction *, Ui::TSpeedButton *> rows[] = {
        {actNewTab, btnNewTab}, {actHorSplit, btnHorisontal}, {actVertSplit, btnVertical}, {actCloseAll, btnCloseAll}};
    for (const auto &[action, button] : rows)
    {
        if (!action || !button)
            continue;
        action->OnHint = [name = action->Name()](std::wstring &hint, bool &) { HotkeyCaption(name, hint); };
        // The user may give the action another shortcut at any time, and an update of the action
        // puts its plain hint back on the button: the tip is made anew whenever the pointer comes
        // over the button, before it can show.
        auto apply = [action, button] { button->SetHint(StripHint(action)); };
        Ui::TNotifyEvent previous = button->OnMouseEnter;
        button->OnMouseEnter = [apply, previous](Ui::TComponent *sender) {
            if (previous)
                previous(sender);
            apply();
        };
        apply();
    }
}

void TfrmTabs::SetHelpMode(bool enable)
{
    for (TTabZivuvuruBrige *brige : briges_)
        if (brige->ZivuvuruInstance)
            brige->ZivuvuruInstance->SetHelpMode(enable);
    // Leaving, a button is as wide as it is high again; the split buttons take the workspace
    // button's height, since a split the workspace does not allow squeezes its own.
    const int splitWidth = btnWorkspace ? btnWorkspace->Height() : 0;
    const struct
    {
        Ui::TSpeedButton *Button;
        const wchar_t *Caption;
        int Width;
    } rows[] = {{btnNewTab, L"New Tab", 0},
                {btnCloseAll, L"Close all", 0},
                {btnWorkspace, L"Workspaces", 0},
                {btnOptions, L"Options", 0},
                {btnHorisontal, L"Horizontal Split", splitWidth},
                {btnVertical, L"Vertical Split", splitWidth}};
    for (const auto &row : rows)
        SetButtonCaption(row.Button, enable, row.Caption, row.Width);
    UpdateSeparateButtons();
}
