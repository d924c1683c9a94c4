#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Tabs/GridPosition.h"

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Fuzzy/Collection.h"
#include "Fuzzy/Menu.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/CustomEdit.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/Splitter.h"
#include "Platform/Ui/Timer.h"
#include "Service/Browser.h"
#include "Service/XInternet.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceEditor.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Hints/Hints.h"
#include "Zivuvuru/Shortcuts/HotkeyRules.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/View/JamExtensions.h"
#include "Zivuvuru/Services/ProgramServices.h"
#include "Zivuvuru/Pane/PanePath.h"
#include "Zivuvuru/Tabs/ScreenMonitors.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

namespace
{

constexpr int WorkspaceHint = 0;

// The tab set whose window holds wnd; null outside every cell.
TfrmTabs *TabsHolding(const TfrmWorkspace &w, HWND wnd)
{
    for (TGridPosition position : GridCellOrder)
        if (TfrmTabs *tabs = w.TabsAt(position);
            tabs && tabs->HandleAllocated() && (tabs->Handle() == wnd || IsChild(tabs->Handle(), wnd)))
            return tabs;
    return nullptr;
}

// The thread's focus as last seen by FollowClickOrFocus.
HWND followedFocus = nullptr;

// A click into a cell, or the focus arriving in one, makes its tab set the active one, as a click on
// its strip does. The shell's list is a window tree of its own: its clicks and focus never reach our
// controls' enter events, so the cell is found from the window that takes the click or holds the
// focus. This runs before any key is dispatched, so shortcuts act on the cell the user works in.
void FollowClickOrFocus(TfrmWorkspace &w, const MSG &msg)
{
    if (w.IsLoading() || w.Destroying() || !w.HandleAllocated())
        return;
    HWND target = nullptr;
    switch (msg.message)
    {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        target = msg.hwnd;
        break;
    default:
        if (GetActiveWindow() != w.Handle())
            return;
        if (HWND focus = GetFocus(); focus != followedFocus)
            target = followedFocus = focus;
        break;
    }
    if (!target || !IsChild(w.Handle(), target))
        return;
    if (TfrmTabs *tabs = TabsHolding(w, target); tabs && tabs != w.ActiveTabs() && tabs->GetCount() > 0)
        w.SetActiveTabs(tabs);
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

bool IsListClass(HWND wnd)
{
    wchar_t name[20] = {};
    return wnd && GetClassNameW(wnd, name, 20) && std::wstring_view(name) == L"SysListView32";
}

// The shift state of a key message: Shift and Ctrl as held now, Alt as the message says (its
// context bit), so that a key whose Alt belongs to the message is judged by it.
Ui::TShiftState KeyMessageShiftState(LPARAM lParam)
{
    Ui::TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        shift |= Ui::ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        shift |= Ui::ssCtrl;
    if (lParam & 0x20000000)
        shift |= Ui::ssAlt;
    return shift;
}

// The focused window edits text and the key is one of its editing keys: the quick filter, an edit
// box of the address bar and the list's rename box keep Backspace, Delete and the clipboard keys.
bool IsKeyOfFocusedEditBox(WORD key, Ui::TShiftState shift)
{
    if (!IsTextEditingKey(key, shift))
        return false;
    HWND focus = GetFocus();
    if (!focus)
        return false;
    if (dynamic_cast<Ui::TCustomEdit *>(Ui::TControl::FindControl(focus)))
        return true;
    wchar_t name[20] = {};
    return GetClassNameW(focus, name, 20) && std::wstring_view(name) == L"Edit";
}

} // namespace

void TfrmWorkspace::FormCreate()
{
    SetKeyPreview(true);
    UseSegoeUIOnVista();
    if (lblBanner)
        lblBanner->FontForChange().SetSize(Ui::IsWindowsVistaOrLater() ? 12 : 10);
    const Ui::TColor splitterColor = Rtl::OsVersionAtLeast(10, 0) ? 0xFFE8CC : 0xFFDFBF;
    for (Ui::TSplitter *splitter : {splHorizontal, splVerticalBottom, splVerticalTop, leftPane_->Splitter()})
        if (splitter)
            splitter->SetColor(splitterColor);
    if (pnlBanner)
        pnlBanner->SetVisible(false);
    // From the first workspace window on the user knows the features: no hint shows any more.
    ZivuvuruHints::DisableAllHints();

    if (!aclCommands)
    {
        aclCommands = Ui::Own<Ui::TActionList>(this);
        aclCommands->SetName(L"aclCommands");
    }
    if (!aclActionsDynamic)
    {
        aclActionsDynamic = Ui::Own<Ui::TActionList>(this);
        aclActionsDynamic->SetName(L"aclActionsDynamic");
    }
    if (!tmrFocusChecker)
    {
        tmrFocusChecker = Ui::Own<Ui::TTimer>(this);
        tmrFocusChecker->SetEnabled(false);
        tmrFocusChecker->SetInterval(250);
        tmrFocusChecker->SetOnTimer(Ui::BindTo(this, [this](Ui::TComponent *) { FocusCheckerTimer(); }));
    }
    if (!tmrFocusBugChecker)
    {
        tmrFocusBugChecker = Ui::Own<Ui::TTimer>(this);
        tmrFocusBugChecker->SetInterval(300);
        tmrFocusBugChecker->SetOnTimer(
            Ui::BindTo(this, [this](Ui::TComponent *) { tmrFocusBugChecker->SetEnabled(false); }));
    }

    // The window's command shortcuts go into the registry once per process.
    if (!IsStaticHotkeyListRegistered(hlWorkspace))
        RegisterHotkeys(aclCommands, hlWorkspace, false);
    FuzzyRegisterInit(this, hlWorkspace);
    FuzzyRegisterFinish(this);

    OnShow = Ui::BindTo(this, [this](Ui::TComponent *) { FormShow(); });
    OnCloseQuery = Ui::BindTo(this, [this](Ui::TComponent *, bool &canClose) { FormCloseQuery(canClose); });
    OnClose = Ui::BindTo(this, [this](Ui::TComponent *, Ui::TCloseAction &action) { FormClose(action); });
    messageHookId_ = Ui::Application().AddMessageHook(
        Ui::BindTo(this, [this](MSG &msg, bool &handled) { ApplicationEvents1Message(msg, handled); }));
}

void TfrmWorkspace::FormShow()
{
    // A window shown again is in use: it is not freed under its user.
    delayedFree_.Cancel();
    ShowWindow(Ui::Application().Handle(), SW_HIDE);
    wasVisible_ = true;
    // The window is not on the screen yet: the sections that wait get their entries now, so that its
    // first paint shows them and not empty boxes.
    while (leftPane_->MakeWaitingListSection())
    {
    }
    leftPane_->CatchUpLists();
    if (TfrmTabs *tabs = ActiveTabs())
    {
        tabs->SetActive();
        if (TZivuvuruInstance *zivuvuru = tabs->CurrentZivuvuru())
            zivuvuru->SetZivuvuruFocus(true, true, false);
    }
    if (aclActionsDynamic && aclActionsDynamic->ActionCount() == 0)
        GenerateDynamicActions(false);
    SetDynamicActionsTick(Rtl::TickCount64());
}

void TfrmWorkspace::FormCloseQuery(bool &canClose)
{
    const bool visible = HandleAllocated() && IsWindowVisible(Handle());
    if (!IsProgramTerminated && visible)
        HintShow(WorkspaceHint);
    canClose = true;
    if (!visible)
        return;
    ForEachShownCurrentPane([](TZivuvuruInstance &zivuvuru) {
        zivuvuru.SaveFolderState();
        zivuvuru.ShellUnRegister();
    });
    if (AllowChangeZOrder || IsProgramTerminated)
        return;
    // The window goes down to the taskbar as it disappears.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (GetWindowPlacement(Handle(), &placement))
    {
        placement.showCmd = SW_SHOWMINIMIZED;
        SetWindowPlacement(Handle(), &placement);
    }
    Hide();
}

void TfrmWorkspace::FormClose(Ui::TCloseAction &action)
{
    // The next request for the open-folders block recomputes it.
    LastZivuvuruActivation = Rtl::TickCount64();
    action = Ui::TCloseAction::caHide;
    // Its editor would otherwise apply the user's answer to a window that is gone or on its way out.
    CloseWorkspaceEditorOf(this);
    auto freeLater = [this] {
        Ui::ComponentRef<TfrmWorkspace> self(this);
        delayedFree_.Start(FreeDelayMs, [self] {
            TfrmWorkspace *workspace = self.Get();
            Ui::FreeAndNil(workspace);
        });
    };
    if (IsTemporary() || isRemoving_)
    {
        if (IsProgramTerminated)
            return;
        if (HandleAllocated())
            SetWindowLongPtrW(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Ui::Application().Handle()));
        // Only a temporary workspace leaves the list here. A regular one being deleted left it, with its
        // files, when the deletion was confirmed; one whose last tab closed keeps its file, and a
        // removal here would delete it.
        if (IsTemporary())
            RemoveWorkspace(this, false);
        else
            UnloadWorkspace(this);
        freeLater();
    }
    else if (saveChanges_)
    {
        // Saved and hidden, it stays loaded and shows again at once.
        SaveWorkspace(WorkSpaceName(), WorkspaceID(), this, false);
    }
    else if (!IsProgramTerminated)
    {
        UnloadWorkspace(this);
        freeLater();
    }
}

void TfrmWorkspace::FormDestroy()
{
    delayedFree_.Cancel();
    leftPane_->StopLeftMenuPrecreation();
    if (messageHookId_)
        Ui::Application().RemoveMessageHook(messageHookId_);
    messageHookId_ = 0;
    // Commands acknowledged but not run yet die with the window; their atoms are still ours.
    for (ATOM atom : std::exchange(postedAtoms_, {}))
        GlobalDeleteAtom(atom);
    if (IsTemporary())
        RemoveWorkspace(this, true);
    // At the end the removal above does nothing, and a freed window must not stay the target.
    if (CurrentWorkspace == this)
        CurrentWorkspace = nullptr;
    if (tmrFocusChecker)
        tmrFocusChecker->SetEnabled(false);
    if (tmrFocusBugChecker)
        tmrFocusBugChecker->SetEnabled(false);
    if (aclActionsDynamic && RegisteredDynamicList(hlWorkspace) == aclActionsDynamic)
    {
        UnregisterActionList(aclActionsDynamic);
        SetRegisteredDynamicList(hlWorkspace, nullptr);
    }
    FuzzyUnregister(this);
}

void TfrmWorkspace::WndProc(Rtl::WindowMessage &msg)
{
    if (FolderMenuMessage(msg))
        return;
    switch (msg.Msg)
    {
    case WM_ACTIVATE:
        Ui::TForm::WndProc(msg);
        WMActivate(msg);
        return;
    case WM_QUERYENDSESSION:
        WMQueryEndSession(msg);
        return;
    default:
        Ui::TForm::WndProc(msg);
    }
}

void TfrmWorkspace::WMActivate(Rtl::WindowMessage &msg)
{
    const WORD state = LOWORD(msg.WParam);
    if (state != WA_ACTIVE && state != WA_CLICKACTIVE)
        return;
    LastWindowActivated = Rtl::TickCount64();
    // What the user comes back to shows the disks' free space of now.
    if (!IsProgramTerminated && !Destroying())
        LeftPane().RefreshDiskEntries();
    TZivuvuruInstance *zivuvuru = ActiveTabs() ? ActiveTabs()->CurrentZivuvuru() : nullptr;
    if (!zivuvuru || IsProgramTerminated || Destroying())
        return;
    zivuvuru->TouchLastActive();
    // A popup menu that just closed hands the window back with an activation of its own; the focus
    // return after the menu decides then, once the menu's messages are over.
    if (tmrSetFocusDelayDelay_ && tmrSetFocusDelayDelay_->Enabled())
        return;
    zivuvuru->SetZivuvuruFocus(true, true, false);
    if (tmrFocusChecker)
    {
        tmrFocusChecker->SetEnabled(false);
        tmrFocusChecker->SetEnabled(true);
    }
}

void TfrmWorkspace::WMQueryEndSession(Rtl::WindowMessage &msg)
{
    if (!IsTemporary() && saveChanges_ && !isRemoving_)
        SaveWorkspace(WorkSpaceName(), WorkspaceID(), this, false);
    msg.Result = 1;
    if (ShutDownHook)
        ShutDownHook();
    else
        RequestProgramShutDown();
}

void TfrmWorkspace::FocusCheckerTimer()
{
    tmrFocusChecker->SetEnabled(false);
    if (Destroying() || !HandleAllocated() || GetForegroundWindow() != Handle())
        return;
    if (!IsFrameClass(GetFocus()))
        return;
    if (TZivuvuruInstance *zivuvuru = ActiveTabs() ? ActiveTabs()->CurrentZivuvuru() : nullptr)
        zivuvuru->SetZivuvuruFocus(false, true, true);
}

void TfrmWorkspace::ApplicationEvents1Message(MSG &msg, bool &handled)
{
    FollowClickOrFocus(*this, msg);
    // An Alt combination ends the pure Alt press here too: the list takes the press of a registered
    // shortcut (Alt+Left) before the window's own key handling would see it.
    if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && (msg.lParam & 0x20000000) &&
        msg.wParam != VK_MENU && IsPureAltMode && HandleAllocated() &&
        (msg.hwnd == Handle() || IsChild(Handle(), msg.hwnd)))
        IsPureAltMode = false;
    // Typing in a list of this window goes to the active pane's quick search before the list or a
    // shortcut sees the key.
    if (msg.message != WM_KEYDOWN || !HandleAllocated() || !IsListClass(msg.hwnd) || !IsChild(Handle(), msg.hwnd))
        return;
    if (TZivuvuruInstance *zivuvuru = ActiveTabs() ? ActiveTabs()->CurrentZivuvuru() : nullptr)
        handled = zivuvuru->PreTranslateTyping(msg);
}

bool TfrmWorkspace::PreTranslateMessage(MSG &msg)
{
    switch (msg.message)
    {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const WORD key = static_cast<WORD>(msg.wParam);
        // Alt combinations are the window's own: neither the shortcuts nor the system act on them.
        if ((msg.lParam & 0x20000000) && key != VK_MENU)
        {
            IsPureAltMode = false;
            return true;
        }
        if (KeyMessageShiftState(msg.lParam) == Ui::ssAlt)
        {
            IsAltMode = true;
            // An Alt still held from the activation (Alt+Tab) is no press of its own.
            if (key == VK_MENU && Rtl::TickCount64() - LastWindowActivated > 100)
                IsPureAltMode = true;
        }
        else
            IsAltMode = false;
        break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (FormKeyUp(static_cast<WORD>(msg.wParam), KeyMessageShiftState(msg.lParam)))
            return true;
        break;
    default:
        break;
    }
    return Ui::TForm::PreTranslateMessage(msg);
}

bool TfrmWorkspace::FormKeyUp(WORD key, Ui::TShiftState shift)
{
    if (key == VK_TAB && shift == 0)
    {
        if (ActiveTabs())
            ActiveTabs()->SetActive();
        return false;
    }
    if (key == VK_MENU)
    {
        // Alt alone opens the palette, unless the press came with the window's activation.
        TZivuvuruInstance *zivuvuru = ActiveTabs() ? ActiveTabs()->CurrentZivuvuru() : nullptr;
        const bool palette = IsPureAltMode && zivuvuru && Rtl::TickCount64() - zivuvuru->LastActive() > 300;
        // Cleared also when the palette opens: a later Alt release whose press was no pure one must
        // not open it again.
        IsPureAltMode = false;
        if (palette)
        {
            ShowCommandPalette(zivuvuru, this, zivuvuru->AllowBasicOperations(), L"", true, true);
            return true;
        }
    }
    if (key == VK_F1 && shift == 0)
    {
        SwitchHelpMode();
        return true;
    }
    if (key == VK_F4 && shift == Ui::ssAlt)
    {
        // Only an Alt+F4 pressed in this window closes it, not the release of one from another.
        const bool close = IsAltMode && Rtl::TickCount64() - LastWindowActivated > 300;
        IsAltMode = false;
        if (close)
            Close();
        return close;
    }
    if (!IsDispatchedKey(key, shift) || IsKeyOfFocusedEditBox(key, shift))
        return false;
    if (TZivuvuruInstance *zivuvuru = ActiveTabs() ? ActiveTabs()->CurrentZivuvuru() : nullptr)
        ExecuteHotkey(this, key, shift, zivuvuru->AllowBasicOperations());
    return false;
}

void TfrmWorkspace::StartFocusCheck()
{
    if (tmrFocusChecker)
        tmrFocusChecker->SetEnabled(true);
}

void TfrmWorkspace::ShowInitialHelpBanner(const std::wstring &text)
{
    IsInitialHelpMode = true;
    // The label is made hidden with its strip; the notice needs both shown.
    if (lblBanner)
    {
        lblBanner->SetCaption(text);
        lblBanner->SetVisible(true);
    }
    if (pnlBanner)
        pnlBanner->SetVisible(true);
}

void TfrmWorkspace::SwitchHelpMode()
{
    isHelpMode_ = !isHelpMode_;
    for (TfrmTabs *tabs : Grid)
        if (tabs)
            tabs->SetHelpMode(isHelpMode_);
    if (!isHelpMode_ && IsInitialHelpMode)
    {
        IsInitialHelpMode = false;
        if (pnlBanner)
            pnlBanner->SetVisible(false);
    }
    if (isHelpMode_)
        ShowBrowser(XInternet::ServiceUrl() + L"/windows-zivuvuru/embed/", this);
    else
        CloseBrowser();
}

void TfrmWorkspace::IdleMaintain()
{
    if (IsPreGenerated)
        return;
    for (TGridPosition position : {gpLeftBottom, gpRightBottom, gpRightTop})
    {
        if (Grid[position])
            continue;
        TfrmTabs *tabs = CreateTabsForm(position, this);
        AddToGrid(position, tabs, 0, true);
    }
    leftPane_->PrecreateLeftMenuSections();
    IsPreGenerated = true;
}

void TfrmWorkspace::SaveConfiguration()
{
    if (IsTemporary())
        return;
    bool changed = std::exchange(StateChanged, false);
    for (TfrmTabs *tabs : Grid)
        if (tabs)
            changed = std::exchange(tabs->StateChanged, false) || changed;
    if (changed)
        SaveWorkspace(WorkSpaceName(), WorkspaceID(), this, false);
}

void TfrmWorkspace::GenerateDynamicActions(bool registerHotkeys)
{
    if (!aclActionsDynamic)
        return;
    if (!registerHotkeys && RegisteredDynamicList(hlWorkspace) == aclActionsDynamic)
        registerHotkeys = true;
    if (registerHotkeys && RegisteredDynamicList(hlWorkspace))
        UnregisterActionList(RegisteredDynamicList(hlWorkspace));
    // The window makes no dynamic actions of its own: the registration only marks its entries fresh.
    FuzzyRegisterDynamicInit(this, hlWorkspace);
    FuzzyRegisterDynamicFinish(this);
    if (registerHotkeys || !RegisteredDynamicList(hlWorkspace))
    {
        RegisterHotkeys(aclActionsDynamic, hlWorkspace, true);
        SetRegisteredDynamicList(hlWorkspace, aclActionsDynamic);
    }
}

int TfrmWorkspace::MonitorNum() const
{
    auto *self = const_cast<TfrmWorkspace *>(this);
    return ScreenMonitors().NearestTo(self->HandleAllocated() ? self->Handle() : nullptr);
}

void TfrmWorkspace::RefreshAll(bool saveState)
{
    ForEachShownCurrentPane([saveState](TZivuvuruInstance &zivuvuru) { zivuvuru.RefreshFull(saveState); });
}

void TfrmWorkspace::ForEachShownCurrentPane(const std::function<void(TZivuvuruInstance &)> &action)
{
    for (TGridPosition position : GridCellOrder)
    {
        TfrmTabs *tabs = Grid[position];
        Ui::TPanel *panel = CellPanel(position);
        if (!tabs || !panel || !panel->Visible())
            continue;
        if (TZivuvuruInstance *zivuvuru = tabs->CurrentZivuvuru())
            action(*zivuvuru);
    }
}

void TfrmWorkspace::UpdateCurrentZivuvurusVisibility()
{
    for (TGridPosition position : GridCellOrder)
        if (TfrmTabs *tabs = Grid[position])
            if (TZivuvuruInstance *zivuvuru = tabs->CurrentZivuvuru())
                zivuvuru->UpdateVisibility();
}
