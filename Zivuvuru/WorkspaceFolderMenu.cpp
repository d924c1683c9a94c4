/*
 * Tracks whether a popup menu is open and gives the focus back to the current pane shortly after
 * it closes. FolderMenuMessage picks the popup-state message out of the window's messages and
 * passes it to WMPopupMenuState, which keeps IsPopupMenuShowed and, on closing, starts a 100 ms
 * timer. The timer reads the flag again, so a menu opened during the wait keeps the focus.
 */
#include "Zivuvuru/Workspace.h"

#include "Common/Globals.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Tabs.h"
#include "Zivuvuru/Zivuvuru.h"

bool TfrmWorkspace::FolderMenuMessage(Rtl::WindowMessage &msg)
{
    if (msg.Msg == WM_WORKSPACE_POPUP_STATE)
    {
        WMPopupMenuState(msg);
        return true;
    }
    return false;
}

void TfrmWorkspace::WMGetSeparateButtonsStatus(Rtl::WindowMessage &)
{
}

void TfrmWorkspace::WMCollectActivePaths(Rtl::WindowMessage &)
{
}

void TfrmWorkspace::WMExecuteFolderButton(Rtl::WindowMessage &)
{
}

void TfrmWorkspace::WMFolderButton(Rtl::WindowMessage &)
{
}

void TfrmWorkspace::WMPopupMenuState(Rtl::WindowMessage &msg)
{
    // A message whose WParam fails this check changes neither the flag nor the timer.
    if (!IsPopupGuard(msg.WParam))
        return;
    if (msg.LParam == 1)
        IsPopupMenuShowed = true;
    else if (msg.LParam == 2)
    {
        IsPopupMenuShowed = false;
        // Made at the first close and reused afterwards, so the handler is bound once.
        if (!tmrSetFocusDelayDelay_)
        {
            tmrSetFocusDelayDelay_ = Ui::Own<Ui::TTimer>(this);
            tmrSetFocusDelayDelay_->SetName(L"tmrSetFocusDelayDelay");
            tmrSetFocusDelayDelay_->SetInterval(100);
            tmrSetFocusDelayDelay_->SetOnTimer(Ui::BindTo(this, [this](Ui::TComponent *) {
                if (IsProgramTerminated)
                    return;
                tmrSetFocusDelayDelay_->SetEnabled(false);
                // All of this may have changed during the wait; with another window in front the
                // focus stays where it is.
                if (IsPopupMenuShowed || !ActiveTabs() || !HandleAllocated() || GetForegroundWindow() != Handle())
                    return;
                if (TZivuvuruInstance *zivuvuru = ActiveTabs()->CurrentZivuvuru())
                    zivuvuru->SetZivuvuruFocus(true, true, false);
            }));
        }
        // One shot from now, also when an earlier one is still waiting.
        tmrSetFocusDelayDelay_->SetEnabled(false);
        tmrSetFocusDelayDelay_->SetEnabled(true);
    }
}

void TfrmWorkspace::WMGetZivuvuruCenter(Rtl::WindowMessage &)
{
}

void TfrmWorkspace::FavoriteClick(Ui::TComponent *, TFolderButton, const std::wstring &, const std::wstring &)
{
}

TfrmTabs *TfrmWorkspace::LastStatusRequestedTabs() const
{
    return lastStatusRequestedTabs_.Get();
}

void TfrmWorkspace::SetLastStatusRequestedTabs(TfrmTabs *tabs)
{
    lastStatusRequestedTabs_ = tabs;
}
