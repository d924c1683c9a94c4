#include "Zivuvuru/Workspace.h"

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Fuzzy/Collection.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/JvTabBar.h"
#include "Zivuvuru/Tabs.h"
#include "Zivuvuru/Zivuvuru.h"

namespace
{

// The popup-state senders put a folder button into the low byte, so the guard is a bit test.
bool IsPopupStateGuard(WPARAM wParam)
{
    return (wParam & WorkspaceGuardAck) != 0;
}

// The focus sits on a frame rather than on a working control.
bool IsFrameClass(HWND wnd)
{
    wchar_t name[100] = {};
    if (!wnd || !GetClassNameW(wnd, name, 100))
        return false;
    std::wstring_view cls(name);
    return cls == L"TfrmWorkspace" || cls == L"TJamSystemShellView" || cls == L"TZivuvuruInstance";
}

} // namespace

TfrmWorkspace::TfrmWorkspace(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetWidth(900);
    SetHeight(600);
    tmrFocusChecker = Ui::Own<Ui::TTimer>(this);
    tmrFocusChecker->SetName(L"tmrFocusChecker");
    tmrFocusChecker->SetEnabled(false);
    tmrFocusChecker->SetInterval(250);
    tmrFocusChecker->SetOnTimer(Ui::BindTo(this, [this](Ui::TComponent *) { FocusCheckerTimer(); }));
    tabs_ = Ui::Own<TfrmTabs>(this, this);
    tabs_->SetParent(this);
    tabs_->SetAlign(Ui::TAlign::alClient);
    tabs_->SetVisible(true);
    SetActiveTabs(tabs_);
    FuzzyRegisterInit(this, hlWorkspace);
    FuzzyRegisterFinish(this);
}

TfrmWorkspace::~TfrmWorkspace()
{
    BeginDestroy();
    FuzzyUnregister(this);
}

void TfrmWorkspace::Notification(Ui::TComponent *component, Ui::TOperation operation)
{
    Ui::TForm::Notification(component, operation);
    // The window owns its tab sets; one that goes early must not stay behind as the active cell.
    if (operation != Ui::TOperation::opRemove)
        return;
    if (component == activeTabs_)
        activeTabs_ = nullptr;
    if (component == tabs_)
        tabs_ = nullptr;
}

void TfrmWorkspace::SetActiveTabs(TfrmTabs *tabs)
{
    if (tabs == activeTabs_ || IsProgramTerminated)
        return;
    TfrmTabs *previous = activeTabs_;
    activeTabs_ = tabs;
    if (previous)
        previous->SetInactive();
    if (tabs)
        tabs->SetActive();
}

void TfrmWorkspace::SyncLeftMenu(TZivuvuruInstance *)
{
    // No left pane yet.
}

void TfrmWorkspace::UpdateVisibility()
{
    Realign();
}

void TfrmWorkspace::SetWorkSpaceNameTab(const std::wstring &caption)
{
    workSpaceNameTab_ = caption;
    const std::wstring &title = Ui::Application().Title();
    std::wstring text = IsTemporary ? caption + L" - " + title : caption + L" - " + WorkspaceName + L" - " + title;
    if (text != Caption())
        SetCaption(text);
}

void TfrmWorkspace::BeginUpdate()
{
    if (updateCount_++ > 0)
        return;
    if (HandleAllocated() && IsWindowVisible(Handle()))
    {
        SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
        windowLocked_ = true;
    }
    DisableAlign();
}

void TfrmWorkspace::EndUpdate(bool)
{
    if (!IsUpdating())
    {
        XLog::Error(L"TfrmWorkspace.EndUpdate", L"not IsUpdating");
        return;
    }
    if (--updateCount_ > 0)
        return;
    EnableAlign();
    if (windowLocked_)
    {
        windowLocked_ = false;
        if (HandleAllocated())
        {
            SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
            RedrawWindow(Handle(), nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
        }
    }
}

bool TfrmWorkspace::AllowHorizontalSplit(TfrmTabs *) const
{
    return false;
}

bool TfrmWorkspace::AllowVerticalSplit(TfrmTabs *) const
{
    return false;
}

namespace
{
// The work area of the monitor numbered Wanted, in the order the system enumerates monitors.
struct MonitorSearch
{
    int Wanted;
    int Index = 0;
    RECT Work{};
    bool Found = false;
};

BOOL CALLBACK FindMonitorWorkArea(HMONITOR m, HDC, LPRECT, LPARAM data)
{
    auto *s = reinterpret_cast<MonitorSearch *>(data);
    if (s->Index++ != s->Wanted)
        return TRUE;
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (GetMonitorInfoW(m, &mi))
    {
        s->Work = mi.rcWork;
        s->Found = true;
    }
    return FALSE;
}
} // namespace

void TfrmWorkspace::ShowOn(int monitor)
{
    if (monitor >= 0)
    {
        MonitorSearch search{monitor};
        EnumDisplayMonitors(nullptr, nullptr, FindMonitorWorkArea, reinterpret_cast<LPARAM>(&search));
        if (search.Found)
            SetBounds(search.Work.left + (search.Work.right - search.Work.left - Width()) / 2,
                      search.Work.top + (search.Work.bottom - search.Work.top - Height()) / 2, Width(), Height());
    }
    Show();
}

void TfrmWorkspace::Resize()
{
    Ui::TForm::Resize();
}

void TfrmWorkspace::WndProc(Rtl::WindowMessage &msg)
{
    if (msg.Msg == WM_WORKSPACE_POPUP_STATE)
    {
        WMPopupMenuState(msg);
        return;
    }
    Ui::TForm::WndProc(msg);
}

void TfrmWorkspace::WMPopupMenuState(Rtl::WindowMessage &msg)
{
    if (!IsPopupStateGuard(msg.WParam))
        return;
    if (msg.LParam == 1)
        IsPopupMenuShowed = true;
    else if (msg.LParam == 2)
    {
        IsPopupMenuShowed = false;
        if (!tmrSetFocusDelay_)
        {
            tmrSetFocusDelay_ = Ui::Own<Ui::TTimer>(this);
            tmrSetFocusDelay_->SetName(L"tmrSetFocusDelayDelay");
            tmrSetFocusDelay_->SetInterval(100);
            tmrSetFocusDelay_->SetOnTimer(Ui::BindTo(this, [this](Ui::TComponent *) {
                if (IsProgramTerminated)
                    return;
                tmrSetFocusDelay_->SetEnabled(false);
                if (IsPopupMenuShowed || !activeTabs_ || !HandleAllocated() || GetForegroundWindow() != Handle())
                    return;
                if (TZivuvuruInstance *zivuvuru = activeTabs_->CurrentZivuvuru())
                    zivuvuru->SetZivuvuruFocus(true, true, false);
            }));
        }
        // One shot from now, also when an earlier one is still waiting.
        tmrSetFocusDelay_->SetEnabled(false);
        tmrSetFocusDelay_->SetEnabled(true);
    }
}

void TfrmWorkspace::FocusCheckerTimer()
{
    tmrFocusChecker->SetEnabled(false);
    if (Destroying() || !HandleAllocated() || GetForegroundWindow() != Handle())
        return;
    if (!IsFrameClass(GetFocus()))
        return;
    if (TZivuvuruInstance *zivuvuru = activeTabs_ ? activeTabs_->CurrentZivuvuru() : nullptr)
        zivuvuru->SetZivuvuruFocus(false, true, true);
}
