/*
 * Handles the workspace window's life and focus: it is registered for fuzzy search from FormCreate
 * to FormDestroy, and its messages go to FolderMenuMessage before the form's own handling.
 * FocusCheckerTimer moves a focus left on a frame window into the current pane.
 */
#include "Zivuvuru/Workspace.h"

#include "Common/Globals.h"
#include "Fuzzy/Collection.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/ScreenMonitors.h"
#include "Zivuvuru/Tabs.h"
#include "Zivuvuru/Zivuvuru.h"

namespace
{
// The focus sits on a frame rather than on a working control.
bool IsFrameClass(HWND wnd)
{
    // GetFocus gives null when no window of this thread has the focus; that counts as not being on
    // a frame.
    wchar_t name[100] = {};
    if (!wnd || !GetClassNameW(wnd, name, 100))
        return false;
    std::wstring_view cls(name);
    return cls == L"TfrmWorkspace" || cls == L"TJamSystemShellView" || cls == L"TZivuvuruInstance";
}
} // namespace

void TfrmWorkspace::FormCreate()
{
    FuzzyRegisterInit(this, hlWorkspace);
    FuzzyRegisterFinish(this);
}

void TfrmWorkspace::FormShow()
{
}

void TfrmWorkspace::FormCloseQuery(bool &canClose)
{
    canClose = true;
}

void TfrmWorkspace::FormClose(Ui::TCloseAction &)
{
}

void TfrmWorkspace::FormDestroy()
{
    FuzzyUnregister(this);
}

void TfrmWorkspace::WndProc(Rtl::WindowMessage &msg)
{
    if (FolderMenuMessage(msg))
        return;
    Ui::TForm::WndProc(msg);
}

void TfrmWorkspace::WMActivate(Rtl::WindowMessage &)
{
}

void TfrmWorkspace::WMQueryEndSession(Rtl::WindowMessage &)
{
}

void TfrmWorkspace::FocusCheckerTimer()
{
    // Turned off first, so each start of the timer makes one check, even when a test below returns
    // early.
    tmrFocusChecker->SetEnabled(false);
    if (Destroying() || !HandleAllocated() || GetForegroundWindow() != Handle())
        return;
    if (!IsFrameClass(GetFocus()))
        return;
    if (TZivuvuruInstance *zivuvuru = ActiveTabs() ? ActiveTabs()->CurrentZivuvuru() : nullptr)
        zivuvuru->SetZivuvuruFocus(false, true, true);
}

void TfrmWorkspace::SwitchHelpMode()
{
}

void TfrmWorkspace::IdleMaintain()
{
}

void TfrmWorkspace::SaveConfiguration()
{
}

void TfrmWorkspace::GenerateDynamicActions(bool)
{
}

int TfrmWorkspace::MonitorNum() const
{
    auto *self = const_cast<TfrmWorkspace *>(this);
    // The handle is asked for only once it exists; before that the monitor is looked up with null.
    return ScreenMonitors().NearestTo(self->HandleAllocated() ? self->Handle() : nullptr);
}

void TfrmWorkspace::RefreshAll(bool)
{
}

void TfrmWorkspace::UpdateCurrentZivuvurusVisibility()
{
}
