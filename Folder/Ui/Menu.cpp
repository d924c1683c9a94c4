/*
 * Runs the pop-up window that lists folders: a main list, a recent list beside it when there is
 * one, and a search box above them. A showing runs from ShowMain or ShowGroup into ShowFor, which
 * asks the target for its state, fills and filters the lists, sizes and places the window and then
 * shows it. A click comes back through FavoriteClick, which hides the menu and hands the path to
 * the target in the way its window kind needs. Build has to come before ShowFor, which uses the
 * main list unchecked. InShowing, ownPopups_ and escapeDown_ carry state between the message
 * handlers and decide what a deactivation or a released Esc does.
 */
#include "Folder/Ui/Menu.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "Common/DebugForm.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/PeerMessages.h"
#include "Common/ShellLaunch.h"
#include "Common/Utils.h"
#include "Common/WorkspaceMessages.h"
#include "Common/XFile.h"
#include "Common/XWindow.h"
#include "Folder/Model/Settings.h"
#include "Folder/Setup/CommonSetup.h"
#include "Folder/Ui/Container.h"
#include "Folder/Ui/HotkeyEditor.h"
#include "Folder/ListHost.h"
#include "Folder/Model/CurrentFolders.h"
#include "Folder/Model/MenuRecent.h"
#include "Folder/Ui/MenuRules.h"
#include "Folder/Targets/MenuTargets.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/SpeedButton.h"
#include "Platform/Ui/Timer.h"

namespace
{

constexpr wchar_t kShowTag[] = L"ShowFolderMenu";
constexpr wchar_t kClickTag[] = L"TfrmFolderMenu.FavoriteClick";
// In milliseconds. It bounds each wait for another program's window, so a hung target delays a
// showing or a click but does not freeze it. One showing can wait more than once: for the status
// and for the collecting of paths.
constexpr UINT kSendTimeout = 200;

// Get is tested for null at each use, because the menus belong to the application object and can
// be gone while these references live on.
Ui::ComponentRef<TfrmFolderMenu> mainMenu;
Ui::ComponentRef<TfrmFolderMenu> groupMenu;
// An empty function means the built-in way: ChangeHotkey then opens ShowFolderHotkeyEditor and
// FillRecentList calls FillRecentFavorites. An empty programPicker has no substitute, its menu
// item just writes a log line.
std::function<bool(TfrmFolderMenu *, Ui::TShortCut &)> hotkeyEditorHook;
std::function<void(TFavoriteCollection &)> recentHook;
std::function<void()> programPicker;

// The lists cover the panels' faces: erasing them first would only flicker.
class TMenuPanel : public Ui::TPanel
{
  public:
    using Ui::TPanel::TPanel;

  protected:
    void EraseBackground(HDC) override
    {
    }
};

// Window handles carry 32 significant bits even in a 64-bit process, so the cast loses nothing. A
// handle of 0x1A2B gives "00001A2B": eight digits and the terminator, well within the 16
// characters.
std::wstring Hex8(HWND wnd)
{
    wchar_t text[16];
    swprintf(text, 16, L"%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(wnd)));
    return text;
}

// The workspace window's status: its flags and the current folder of the tab set asked for. Only a
// string atom is an answer; its text is read and the atom deleted.
MenuRules::TWorkspaceStatus ReadWorkspaceStatus(HWND window, int statusRequest)
{
    DWORD_PTR answer = 0;
    // A result of zero means a timeout or a failed send. The caller then gets an empty status and
    // the showing goes on with it.
    if (!SendMessageTimeoutW(window, WM_WORKSPACE_GET_STATUS, WorkspaceGuardFirst, statusRequest, SMTO_NORMAL,
                             kSendTimeout, &answer))
    {
        XLog::Error(kShowTag, L"No status answer", Rtl::IntToStr(static_cast<int>(GetLastError())));
        return {};
    }
    if (answer == 0)
        return {};
    if (!IsStringAtom(static_cast<LPARAM>(answer)))
    {
        // Not an atom a window can have added for us: deleting it could take another's reference.
        XLog::Error(kShowTag, L"Status answer is no string atom", Rtl::IntToStr(static_cast<int>(answer)));
        return {};
    }
    const auto atom = static_cast<ATOM>(answer);
    // The count passed below includes the terminator. A string atom holds at most 255 characters,
    // so its text is not cut here.
    wchar_t buffer[MAX_PATH + 2] = {};
    const UINT length = GlobalGetAtomNameW(atom, buffer, MAX_PATH + 1);
    MenuRules::TWorkspaceStatus status;
    if (length == 0)
        XLog::Error(kShowTag, L"GlobalGetAtomName fail",
                    Rtl::IntToStr(static_cast<int>(GetLastError())) + L" " + Rtl::IntToStr(atom));
    else
        status = MenuRules::ParseWorkspaceStatus(std::wstring(buffer, length));
    // Deleted even when its text could not be read: the answer hands this side one reference, and
    // an atom left undeleted would stay in the global table, which has limited room. It comes
    // after the logging, which needs the last error untouched.
    GlobalDeleteAtom(atom);
    return status;
}

// The thumbnail window of the taskbar would cover the menu shown over the taskbar.
HWND ThumbnailWindow()
{
    return FindWindowW(L"TaskListThumbnailWnd", nullptr);
}

} // namespace

// The lists are not made here: Favorites comes from Build, and Current from the first
// FillRecentList that finds entries. Handlers installed here that can run before that, or in a
// menu without a recent list, therefore test both for null.
TfrmFolderMenu::TfrmFolderMenu(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetName(L"frmFolderMenu");
    SetBorderStyle(Ui::TBorderStyle::bsNone);
    SetFormStyle(Ui::TFormStyle::fsStayOnTop);
    // The form sees keys before the focused control does. FormKeyDown and FormKeyUp depend on it
    // to get the arrows, letters and digits while a list or the search box has the focus.
    SetKeyPreview(true);
    // The form's own face shows only as the pixel around and between its panels: a picture of the whole
    // window for it costs more than that pixel is worth.
    SetDoubleBuffered(false);
    Ui::TFont font = Font();
    font.SetName(L"Tahoma");
    font.SetHeight(-11);
    SetFont(font);
    SetClientWidth(651);
    SetClientHeight(375);
    // These have to be set before the window is made: the drop shadow is a style of the window
    // class. The tool-window style keeps the menu off the taskbar and out of Alt+Tab, and the
    // app-window style is removed since it would force a taskbar button.
    OnCreateParams = [](Ui::TCreateParams &params) {
        params.ClassStyle |= CS_DROPSHADOW;
        params.ExStyle = (params.ExStyle | WS_EX_TOOLWINDOW | WS_EX_TOPMOST) & ~WS_EX_APPWINDOW;
        params.WndParent = nullptr;
    };

    auto panel = [this](const wchar_t *name, Ui::TAlign align) {
        auto *p = Ui::CreateControl<TMenuPanel>(this, this);
        p->SetName(name);
        p->SetBevelOuter(Ui::TBevelCut::bvNone);
        p->SetColor(Ui::clWindow);
        p->SetAlignWithMargins(true);
        p->SetMargins(1, 1, 1, 1);
        p->SetAlign(align);
        return p;
    };
    // Aligned to the top, whatever its name says. Its bottom margin is 0 because the panels below
    // bring a top margin of 1, so a single pixel separates them; UpdateHeight adds just that 1 for
    // the row.
    pnlBottom = panel(L"pnlBottom", Ui::TAlign::alTop);
    pnlBottom->SetMargins(1, 1, 1, 0);
    pnlBottom->SetHeight(MenuRowHeight);
    pnlMain = panel(L"pnlMain", Ui::TAlign::alLeft);
    pnlCurrent = panel(L"pnlCurrent", Ui::TAlign::alLeft);
    // No left margin, as the right margin of pnlMain already leaves the pixel between the two.
    // LayOut counts on this sum: 1 + main + 1 + recent + 1, the two widths plus 3. A change here
    // has to be made there too.
    pnlCurrent->SetMargins(0, 1, 1, 1);
    pnlCurrent->SetVisible(false);

    btnOptions = Ui::CreateControl<Ui::TSpeedButton>(this, pnlBottom);
    btnOptions->SetName(L"btnOptions");
    btnOptions->SetAlign(Ui::TAlign::alRight);
    btnOptions->SetWidth(MenuRowHeight);
    btnOptions->SetFlat(true);
    btnOptions->SetHint(L"Options");
    btnOptions->SetShowHint(true);
    btnOptions->SetImages(&FolderMenuImages());
    btnOptions->SetImageIndex(17); // "More"
    btnOptions->OnClick = [this](Ui::TComponent *) {
        // This timer raises the menu over the top-most windows every 100 ms and would soon cover
        // the options menu. It stays off until the next OnShow for a taskbar target.
        tmrCheckThumbnails->SetEnabled(false);
        RECT r{};
        GetWindowRect(btnOptions->Handle(), &r);
        PopupOwnMenu(*pmnOptions, POINT{r.left, r.bottom});
    };

    edtSearch = Ui::CreateControl<Ui::TEdit>(this, pnlBottom);
    edtSearch->SetName(L"edtSearch");
    edtSearch->SetBorderSingle(false);
    edtSearch->SetAlign(Ui::TAlign::alClient);
    edtSearch->SetTabStop(false);
    Ui::TFont searchFont = Font();
    searchFont.SetName(L"Segoe UI");
    searchFont.SetHeight(-13);
    edtSearch->SetFont(searchFont);
    edtSearch->SetTextHint(L"Quick search", true);
    edtSearch->OnChange = [this](Ui::TComponent *) { edtSearchChange(); };
    edtSearch->OnKeyPress = [this](Ui::TComponent *, wchar_t &key) { edtSearchKeyPress(key); };
    edtSearch->OnKeyUp = [this](Ui::TComponent *, WORD &key, Ui::TShiftState) { edtSearchKeyUp(key); };

    tmrCheckForeground = Ui::Own<Ui::TTimer>(this);
    tmrCheckForeground->SetEnabled(false);
    tmrCheckForeground->SetInterval(250);
    // Acts once for each start: CheckForeground switches the timer off as its first step, and
    // ShowFor starts it again at the end of a showing.
    tmrCheckForeground->SetOnTimer([this](Ui::TComponent *) { CheckForeground(); });
    tmrCheckThumbnails = Ui::Own<Ui::TTimer>(this);
    tmrCheckThumbnails->SetEnabled(false);
    tmrCheckThumbnails->SetInterval(100);
    tmrCheckThumbnails->SetOnTimer([this](Ui::TComponent *) {
        SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    });

    pmnOptions = Ui::Own<Ui::TPopupMenu>(this);
    pmnOptions->SetImages(&FolderMenuImages());
    pmnOptions->OnPopup = [this](Ui::TComponent *) { pmnOptionsPopup(); };
    Ui::TMenuItem *items = pmnOptions->Items();
    mitAddprogramfile = items->NewItem(L"Add program/file...", [this](Ui::TComponent *) {
        // Once the options menu is done: the menu window takes the foreground back when it returns,
        // which would hide the picker at once.
        if (programPicker)
            Ui::CallDelayed(0, [self = Ui::ComponentRef<TfrmFolderMenu>(this)] {
                // Tested a second time because this runs later from the message loop, when the
                // picker may have been taken back through SetProgramPicker.
                if (!programPicker)
                    return;
                // The menu gives way only once the picker is active. Hidden by its deactivation, it would
                // still be the active window and hand the activation to the window below: that one comes
                // over the picker and takes the keys.
                TfrmFolderMenu *menu = self.Get();
                // While the count is above zero, WndProc tells HidesOnDeactivation that a pop-up
                // of the menu's own is open. The count has to go down again below, or later
                // deactivations would be judged as if the picker were still there.
                if (menu)
                    ++menu->ownPopups_;
                programPicker();
                // Fetched again, since the menu can be destroyed while the picker call runs. The
                // old pointer must not be used after it.
                menu = self.Get();
                if (!menu)
                    return;
                --menu->ownPopups_;
                // Does the hiding that was held back: if another window has the front by now the
                // menu goes, and if the menu still has it, it stays.
                if (menu->Visible() && GetForegroundWindow() != menu->Handle())
                    menu->Hide();
            });
        else
            XLog::Info(L"TfrmFolderMenu.mitAddprogramfileClick", L"No program picker in this build");
    });
    mitShowlogs = items->NewItem(L"Show logs", [](Ui::TComponent *) { ShowDebugWindow(); });
    mitOptions1 = items->NewItem(L"Options");
    mitShowrecentmenu = mitOptions1->NewItem(L"Show recent menu", [](Ui::TComponent *) {
        FolderSettings.ShowFolderRecentMenu = !FolderSettings.ShowFolderRecentMenu;
        SaveFolderSettings();
    });
    mitShowthefavoritesatmiddleclick = mitOptions1->NewItem(L"Show on middle click", [](Ui::TComponent *) {
        FolderSettings.ShowMenuOnMiddleClick = !FolderSettings.ShowMenuOnMiddleClick;
        SaveFolderSettings();
        ReinstallFolderHook(true, false);
    });
    mitChangehotkey = mitOptions1->NewItem(L"Change hotkey...", [this](Ui::TComponent *) { ChangeHotkey(); });
    // "Ctrl twice" stands where a shortcut would, right-aligned.
    mitChangehotkey->OnDrawItem = [this](Ui::TComponent *, Ui::TCanvas &canvas, const RECT &rect, bool) {
        canvas.FillRect(rect);
        canvas.SetBrushClear(true);
        RECT r = rect;
        r.left += GetSystemMetrics(SM_CXMENUCHECK) + 4;
        r.right -= 8;
        canvas.TextRect(r, Rtl::Trim(mitChangehotkey->Caption()), DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (mitChangehotkey->ShortCut())
            canvas.TextRect(r, Ui::ShortCutToText(mitChangehotkey->ShortCut()),
                            DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
        else
        {
            const std::wstring twice = L"Ctrl twice";
            // Placed by its left edge: with rect.right at 200 and a text 60 pixels wide it starts
            // at 124 and ends at 184, 16 pixels from the edge. Blanks that pmnOptionsPopup adds to
            // the caption make the item wide enough for it.
            canvas.TextOut(rect.right - 16 - canvas.TextWidth(twice), rect.top + 3, twice);
        }
    };
    mitButtons = mitOptions1->NewItem(L"Buttons");
    // The setting is passed as a pointer to member and looked up in FolderSettings at the click,
    // so one handler serves the part buttons and writes the live value.
    auto button = [this](const wchar_t *caption, int image, bool TFolderSettings::*setting) {
        Ui::TMenuItem *item = mitButtons->NewItem(
            caption, [this, setting](Ui::TComponent *) { ToggleButtonSetting(FolderSettings.*setting); });
        item->SetImageIndex(image);
        return item;
    };
    mitWorkspace = button(L"Open in New Workspace", 18, &TFolderSettings::Workspace);
    mitNewtab = button(L"New tab", 0, &TFolderSettings::NewTab);
    mitVerticalsplit = button(L"Vertical split", 9, &TFolderSettings::VertSplit);
    mitHorizontalsplit = button(L"Horizontal split", 10, &TFolderSettings::HorzSplit);
    mitPin = button(L"Pin", 19, &TFolderSettings::Pin);
    items->NewItem(L"-");
    mitExit = items->NewItem(L"Exit", [](Ui::TComponent *) {
        if (Ui::TForm *main = Ui::Application().MainForm())
            main->Close();
    });

    // A key set to 0 counts as used and does not reach the focused control. FormKeyDown and
    // FormKeyUp answer true for the keys they have dealt with.
    OnKeyDown = [this](Ui::TComponent *, WORD &key, Ui::TShiftState shift) {
        if (FormKeyDown(key, shift))
            key = 0;
    };
    OnKeyUp = [this](Ui::TComponent *, WORD &key, Ui::TShiftState shift) {
        if (FormKeyUp(key, shift))
            key = 0;
    };
    // The wheel scrolls the list under the pointer, wherever the focus is (the search box has it).
    OnMouseWheel = [this](Ui::TComponent *, Ui::TShiftState, int delta, POINT at, bool &handled) {
        for (TFolders *list : {Favorites, Current})
        {
            // The pointer position is compared with the list's rectangle in screen coordinates. A
            // list without a window, or one that is not showing, is passed over before its
            // rectangle is asked for.
            RECT r{};
            if (list && list->HandleAllocated() && list->Showing() && GetWindowRect(list->Handle(), &r) &&
                PtInRect(&r, at))
            {
                list->ScrollByWheel(delta);
                handled = true;
                return;
            }
        }
    };
    OnShow = [this](Ui::TComponent *) {
        // An Esc already held down when the menu appears does not close it on release; the press
        // has to be seen while the menu is visible.
        escapeDown_ = false;
        // Put below the other windows for the time of the showing; OnHide makes it top-most again.
        // Both places test for null, as the window need not exist.
        if (HWND thumbnails = ThumbnailWindow())
            SetWindowPos(thumbnails, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (WindowType == wtTaskbar)
            tmrCheckThumbnails->SetEnabled(true);
        SetActiveContainer(Favorites && pnlMain->Visible() ? Favorites : Current);
    };
    OnHide = [this](Ui::TComponent *) {
        tmrCheckForeground->SetEnabled(false);
        tmrCheckThumbnails->SetEnabled(false);
        if (HWND thumbnails = ThumbnailWindow())
            SetWindowPos(thumbnails, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    };
    OnClose = [this](Ui::TComponent *, Ui::TCloseAction &action) {
        // Closing just hides the form, so the main menu with its lists is used again by the next
        // showing instead of being built anew.
        action = Ui::TCloseAction::caHide;
        if (activeContainer_)
            activeContainer_->SetActiveItem(nullptr);
        activeContainer_ = nullptr;
    };

    // A key-down for a list goes to the list with the keyboard selection. The folder-menu program lets
    // a repeat within 10 ms go its ordinary way.
    messageHook_ = Ui::Application().AddMessageHook([this](MSG &msg, bool &handled) {
        if (msg.message != WM_KEYDOWN || !Visible())
            return;
        // Set by a press of Esc and cleared by a press of another key. Esc down, A down, Esc up
        // therefore leaves the menu open, as FormKeyUp finds the flag false.
        if (HandleAllocated() && (msg.hwnd == Handle() || IsChild(Handle(), msg.hwnd)))
            escapeDown_ = msg.wParam == VK_ESCAPE;
        if (!activeContainer_)
            return;
        // The focus can be in the main list while the selection is in the recent one. The key-down
        // is handed to the list with the selection, and handled keeps the focused list from acting
        // on it as well.
        const bool forList = (activeContainer_->HandleAllocated() && msg.hwnd == activeContainer_->Handle()) ||
                             (Favorites && Favorites->HandleAllocated() && msg.hwnd == Favorites->Handle());
        if (!forList)
            return;
        const uint64_t now = Rtl::TickCount64();
        if (FolderListHost().MenuServesOtherPrograms() && !MenuRules::KeyForwarded(now, LastKeyForwarded))
            return;
        LastKeyForwarded = now;
        activeContainer_->Perform(WM_KEYDOWN, msg.wParam, msg.lParam);
        handled = true;
    });
}

// Both callbacks captured this form. Left in place, the next read of the folders or the next
// message would call into a destroyed object.
TfrmFolderMenu::~TfrmFolderMenu()
{
    CurrentFolders::Changed().Unsubscribe(currentFolders_);
    Ui::Application().RemoveMessageHook(messageHook_);
}

// Clears the selection in the list that is left and in the one entered, so the two do not both
// show one. Afterwards nothing is selected; a caller that wants an entry marked has to call
// SelectFirst or SelectLast. Null is allowed and leaves no list active.
void TfrmFolderMenu::SetActiveContainer(TFolders *container)
{
    if (activeContainer_)
        activeContainer_->SetActiveItem(nullptr);
    activeContainer_ = container;
    if (activeContainer_)
        activeContainer_->SetActiveItem(nullptr);
}

bool TfrmFolderMenu::SearchBarShows() const
{
    return pnlBottom->Visible();
}

// ShowGroup calls this after ShowFor, so GroupListChanged is not bound to a new list while that
// list is being filled.
void TfrmFolderMenu::SetShownGroup(const TFavoritePtr &group)
{
    shownGroup_ = group;
    if (Favorites)
        Favorites->OnChange = Ui::BindTo(this, [this](Ui::TComponent *) { GroupListChanged(); });
}

void TfrmFolderMenu::GroupListChanged()
{
    if (!Visible() || !Favorites)
        return;
    const TFavoritePtr group = shownGroup_.lock();
    // The group has to exist as an object and still be in the favourites: a deleted group that
    // something else keeps alive counts as no longer listed.
    const bool listed = group && FolderCollection::GetFavoriteCollection().IndexOf(group.get()) >= 0;
    if (MenuRules::GroupMenuStays(listed, Favorites->Count()))
        UpdateHeight();
    else
        Close();
}

// Popup returns when the pop-up menu is done. Until then the raised ownPopups_ tells the
// WM_ACTIVATE handling that the deactivation comes from the menu's own pop-up. The flag for Esc is
// cleared so that the key that dismisses the pop-up does not close this window too when it is
// released.
void TfrmFolderMenu::PopupOwnMenu(Ui::TPopupMenu &menu, POINT at)
{
    Ui::ComponentRef<TfrmFolderMenu> self(this);
    ++ownPopups_;
    escapeDown_ = false;
    menu.Popup(at.x, at.y);
    // The chosen command may have destroyed the form. Writing to ownPopups_ would then touch freed
    // memory, so nothing of the object is used before this test.
    if (!self.Get())
        return;
    --ownPopups_;
    if (Visible() && HandleAllocated() && GetForegroundWindow() != Handle())
        SetForegroundWindow(Handle());
}

// The taller of the two lists decides. Lists of 200 and 240 pixels with a search row of 24 give
// 240 + 2 + 24 + 1 = 267. Panel visibility has to be settled before the call, because a hidden
// recent list or search row is not counted.
void TfrmFolderMenu::UpdateHeight()
{
    int height = Favorites ? Favorites->GetHeight() : 0;
    if (pnlCurrent->Visible() && Current)
        height = std::max(height, Current->GetHeight());
    height += 2;
    if (pnlBottom->Visible())
        height += pnlBottom->Height() + 1;
    // A menu taller than its monitor scrolls its lists instead.
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // A hidden window may still stand where it was last shown, so before a showing the monitor is
    // found from the point that LayOut stored in layoutPoint_.
    HMONITOR monitor = HandleAllocated() && Visible() ? MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST)
                                                      : MonitorFromPoint(layoutPoint_, MONITOR_DEFAULTTONEAREST);
    if (monitor && GetMonitorInfoW(monitor, &info))
        height = std::min(height,
                          static_cast<int>(info.rcMonitor.bottom - info.rcMonitor.top) - (Height() - ClientHeight()));
    SetClientHeight(height);
}

bool TfrmFolderMenu::SearchActive()
{
    return pnlBottom->Visible() && edtSearch->HandleAllocated() && edtSearch->Focused();
}

bool TfrmFolderMenu::BothShow()
{
    return Favorites && pnlMain->Visible() && Current && pnlCurrent->Visible();
}

// Goes to the recent list from the main one, and to the main one from anything else. The target
// can be null or hidden, so the key handling asks BothShow first; it also selects an entry
// afterwards, since the change of list clears the selection.
void TfrmFolderMenu::Switch()
{
    TFolders *other = activeContainer_ == Favorites ? Current : Favorites;
    SetActiveContainer(other);
    if (other && other->HandleAllocated())
        other->SetFocus();
}

// Returns true when the key was used. While the search box has the focus, the arrows, Tab and
// letters are left to it, but Enter and the menu key still act on the active list.
bool TfrmFolderMenu::FormKeyDown(WORD key, Ui::TShiftState shift)
{
    if (!activeContainer_)
        SetActiveContainer(Favorites);
    TFolders *active = activeContainer_;
    if (!active)
        return false;
    const bool searchActive = SearchActive();
    switch (key)
    {
    case VK_DOWN:
        if (searchActive)
            return false;
        // Down on the last entry goes to the first entry of the other list when both show, else
        // round to the first entry of the same list. Up mirrors this with the last entry.
        if (active->IsLastActive())
        {
            if (BothShow())
                Switch();
            // Read from the member and not from active, because Switch may have just changed the
            // list.
            activeContainer_->SelectFirst();
        }
        else
            active->Down();
        return true;
    case VK_UP:
        if (searchActive)
            return false;
        if (active->IsFirstActive())
        {
            if (BothShow())
                Switch();
            activeContainer_->SelectLast();
        }
        else
            active->Up();
        return true;
    case VK_RIGHT:
    case VK_LEFT: {
        if (searchActive)
            return false;
        const bool right = key == VK_RIGHT;
        TFolders *other = active == Favorites ? Current : Favorites;
        const bool atEnd = right ? active->IsRightestACtive() : active->IsLeftestActive();
        // At the outer part of a row, Left and Right both cross to the other list. A list emptied
        // by the search is not entered; the key then goes to the current list, as it does when one
        // list shows alone.
        if (atEnd && BothShow() && other && other->Count() > 0)
        {
            Switch();
            activeContainer_->SelectFirst();
        }
        else if (right)
            active->Right();
        else
            active->Left();
        return true;
    }
    case VK_TAB:
        if (searchActive || !BothShow())
            return false;
        Switch();
        activeContainer_->SelectFirst();
        return true;
    case VK_RETURN:
        return active->ActivateActive();
    case VK_APPS:
        // An entry without a favourite, or one of type ftMenu, has no menu of its own; the key is
        // then reported as not used.
        if (TFolderItem *item = active->ActiveItem(); item && item->Favorite() && item->Favorite()->ItemType != ftMenu)
        {
            ShowFolderItemMenu(item);
            return true;
        }
        return false;
    default:
        break;
    }
    // Typing a letter anywhere in the menu starts a search. The virtual-key codes of the letters
    // equal 'A' to 'Z'; the character itself comes from GetCharFromVirtualKey. Shift is let
    // through, Ctrl and Alt combinations are not.
    if (key >= 'A' && key <= 'Z' && pnlBottom->Visible() && !searchActive && !(shift & (Ui::ssCtrl | Ui::ssAlt)))
    {
        const std::wstring typed = GetCharFromVirtualKey(key);
        if (typed.empty())
            return false;
        edtSearch->SetText(edtSearch->Text() + typed);
        edtSearch->SetFocus();
        // An empty selection at the end puts the caret behind the text. Setting the text leaves
        // the caret at the start, where the next letter would go in front of the first.
        const auto end = static_cast<WPARAM>(edtSearch->Text().size());
        SendMessageW(edtSearch->Handle(), EM_SETSEL, end, static_cast<LPARAM>(end));
        return true;
    }
    return false;
}

bool TfrmFolderMenu::FormKeyUp(WORD key, Ui::TShiftState shift)
{
    if (key == VK_ESCAPE)
    {
        // The exchange reads the flag and clears it, so one press counts for one release. A
        // release without a press seen here is swallowed and does nothing.
        if (!std::exchange(escapeDown_, false))
            return true;
        // Esc works in two stages: with text in the box the first press empties it and the menu
        // stays, the next one closes the menu.
        if (pnlBottom->Visible() && !edtSearch->Text().empty())
        {
            edtSearch->SetText(L"");
            return true;
        }
        CloseToPrevious();
        return true;
    }
    // Digits pick from the main list, even when the selection is in the recent one. The digit is
    // passed as it is, 3 for '3' and 0 for '0', like the numbers in front of the captions. While
    // the search box has the focus, edtSearchKeyPress does this instead.
    if (key >= '0' && key <= '9' && !(shift & (Ui::ssShift | Ui::ssCtrl | Ui::ssAlt)) && !SearchActive() && Favorites)
    {
        Favorites->ClickItemByIndex(key - '0');
        return true;
    }
    return false;
}

void TfrmFolderMenu::edtSearchChange()
{
    // ShowFor sets the text while the menu is hidden and runs the search itself once the lists are
    // initialised, so a change made then is passed over.
    if (!Visible())
        return;
    const std::wstring text = edtSearch->Text();
    if (Favorites)
        Favorites->Search(text, false);
    if (Current && pnlCurrent->Visible())
        Current->Search(text, false);
    UpdateHeight();
}

void TfrmFolderMenu::edtSearchKeyPress(wchar_t &key)
{
    // A digit picks an entry and does not become part of the search text. The key is cleared
    // before the click, which may hide the menu.
    if (key >= L'0' && key <= L'9')
    {
        const int digit = key - L'0';
        key = 0;
        if (Favorites)
            Favorites->ClickItemByIndex(digit);
        return;
    }
    // Esc, Enter and Ctrl+F are the menu's; the box would only beep at them.
    if (key == VK_ESCAPE || key == VK_RETURN || key == 6)
        key = 0;
}

// Leads from the search box into the main list on the release of the arrow, since FormKeyDown
// leaves the press to the box. Down enters at the first entry and Up at the last.
void TfrmFolderMenu::edtSearchKeyUp(WORD key)
{
    if ((key != VK_DOWN && key != VK_UP) || !Favorites)
        return;
    SetActiveContainer(Favorites);
    if (!Favorites->ActiveItem())
    {
        if (key == VK_DOWN)
            Favorites->SelectFirst();
        else
            Favorites->SelectLast();
    }
    if (Favorites->HandleAllocated())
        Favorites->SetFocus();
}

// The check marks are read from the settings each time the menu opens, so the handlers that change
// a setting need not touch the items.
void TfrmFolderMenu::pmnOptionsPopup()
{
    mitShowlogs->SetVisible(XFile::FileExists(L"c:\\debug.log.pc"));
    mitShowrecentmenu->SetChecked(FolderSettings.ShowFolderRecentMenu);
    mitShowthefavoritesatmiddleclick->SetChecked(FolderSettings.ShowMenuOnMiddleClick);
    mitWorkspace->SetChecked(FolderSettings.Workspace);
    mitNewtab->SetChecked(FolderSettings.NewTab);
    mitVerticalsplit->SetChecked(FolderSettings.VertSplit);
    mitHorizontalsplit->SetChecked(FolderSettings.HorzSplit);
    mitPin->SetChecked(FolderSettings.Pin);
    // Trimmed first because the caption may still carry the blanks of the last opening. Without it
    // they would pile up: 24, then 48, then 72.
    std::wstring caption = Rtl::Trim(mitChangehotkey->Caption());
    mitChangehotkey->SetShortCut(FolderSettings.ShowFolderMenuOnHotkey);
    // Room for "Ctrl twice", which the item draws where a shortcut would stand.
    if (FolderSettings.ShowFolderMenuOnHotkey == 0)
        caption += std::wstring(24, L' ');
    mitChangehotkey->SetCaption(caption);
}

void TfrmFolderMenu::ToggleButtonSetting(bool &setting)
{
    // The parameter refers into FolderSettings itself. The change is saved before the message goes
    // out, so a receiver that reads the settings then finds the new value.
    setting = !setting;
    SaveFolderSettings();
    SendFolderZivuvuruMessage(pcFolderSettingsChanged, 0, false);
}

void TfrmFolderMenu::ChangeHotkey()
{
    // A copy is edited, so an editor that is cancelled leaves the setting, the saved file and the
    // hook as they were.
    Ui::TShortCut hotKey = FolderSettings.ShowFolderMenuOnHotkey;
    const bool changed =
        hotkeyEditorHook ? hotkeyEditorHook(this, hotKey) : ShowFolderHotkeyEditor(this, nullptr, hotKey);
    if (!changed)
        return;
    FolderSettings.ShowFolderMenuOnHotkey = static_cast<WORD>(hotKey);
    SaveFolderSettings();
    ReinstallFolderHook(false, true);
}

void TfrmFolderMenu::CheckForeground()
{
    tmrCheckForeground->SetEnabled(false);
    if (IsProgramTerminated || !Visible() || !HandleAllocated())
        return;
    constexpr wchar_t tag[] = L"TfrmFolderMenu.tmrCheckForegroundTimer";
    RECT r{};
    GetWindowRect(Handle(), &r);
    // The window found at the menu's own top left corner shows whether something covers it. This
    // is just logged; the foreground is dealt with separately below.
    HWND atCorner = WindowFromPoint(POINT{r.left, r.top});
    if (atCorner && atCorner != Handle() && !IsChild(Handle(), atCorner))
        XLog::Error(tag, Hex8(atCorner));
    if (GetForegroundWindow() == Handle())
        return;
    // Input attached to the foreground window's thread lets this thread take the foreground; it is
    // detached at once.
    HWND foreground = GetForegroundWindow();
    const DWORD own = GetCurrentThreadId();
    // Stays 0 without a foreground window, and the threads are then not attached. A foreground
    // window of this same thread needs no attaching either.
    const DWORD other = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    const bool attached = other && other != own && AttachThreadInput(own, other, TRUE);
    SetForegroundWindow(Handle());
    if (attached)
        AttachThreadInput(own, other, FALSE);
    if (GetForegroundWindow() != Handle())
        XLog::Error(tag, L"Not top", Hex8(GetForegroundWindow()));
}

void TfrmFolderMenu::WndProc(Rtl::WindowMessage &msg)
{
    if (msg.Msg == WM_ACTIVATE)
    {
        // A showing's own activation comes with the window raised over every top-most window already;
        // any other (back from a pop-up menu, the foreground check) raises it again.
        if (LOWORD(msg.WParam) == WA_ACTIVE && !InShowing)
        {
            SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            SendMessageW(Handle(), WM_NCACTIVATE, TRUE, 0);
        }
        else if (LOWORD(msg.WParam) == WA_INACTIVE &&
                 MenuRules::HidesOnDeactivation(Visible(), InShowing,
                                                ownPopups_ > 0 || Ui::TPopupMenu::IsPopupShowing()))
        {
            // The base class handles the deactivation while the window still shows. Returning
            // afterwards keeps the same message from being passed to it a second time.
            Ui::TForm::WndProc(msg);
            Hide();
            return;
        }
    }
    Ui::TForm::WndProc(msg);
}

// The order matters: the menu is hidden and the earlier window brought forward first, and then the
// target gets the path, so a dialog or window that reacts to it is no longer behind the menu.
// ClickKind decides from the window type and the button which way is taken, so it can differ from
// WindowType.
void TfrmFolderMenu::FavoriteClick(Ui::TComponent *, TFolderButton folderButton, const std::wstring &path,
                                   const std::wstring &params)
{
    Hide();
    IFolderListHost &host = FolderListHost();
    if (PreviousForeground)
        XWindow::MoveWindowToFront(PreviousForeground);
    const TWindowType kind = MenuRules::ClickKind(WindowType, folderButton);
    switch (kind)
    {
    case wtZivuvuru: {
        const std::wstring target = MenuRules::ShellNameForPath(path, MenuTargets::ShellNames());
        if (folderButton == fbTab)
        {
            // Windows lets a started program take the front only with permission, and this process
            // can give it just while it may take the front itself. It therefore comes before the
            // launch.
            AllowSetForegroundWindow(ASFW_ANY);
            ShellExecutePlus(target, false, L"", L"", L"", SW_SHOWNORMAL);
        }
        else
            MenuTargets::SetZivuvuruPath(Window, target);
        break;
    }
    case wtQuorvelle: {
        if (host.MenuServesOtherPrograms())
            XWindow::MoveWindowToFront(Window);
        // An empty path stands for the computer folder, and the window is sent that folder's name
        // instead.
        const std::wstring text = path.empty() ? GetMyComputerName() : path;
        const ATOM atom = AddTextAtom(text, kClickTag);
        if (!atom)
            break;
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(Window, WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardAck | folderButton, atom, SMTO_NORMAL,
                                kSendTimeout, &answer))
        {
            // WorkspaceGuardAck as the answer means that the window took the atom and deletes it.
            // With a different answer the reference is still held here and has to be dropped.
            if (answer != WorkspaceGuardAck)
                GlobalDeleteAtom(atom);
        }
        else if (GetLastError() == ERROR_TIMEOUT)
            // The window may still take the atom and delete it: deleting it here too could free another's.
            XLog::Error(kClickTag, L"Workspace window did not answer in time", text);
        else
            GlobalDeleteAtom(atom);
        break;
    }
    case wtOpenSaveDialog:
    case wtOfficeDialog:
        MenuTargets::SetDialogFolder(Window, Rtl::WithTrailingBackslash(path));
        break;
    case wtDesktop:
    case wtTaskbar:
        host.OpenFromDesktop(path, params, folderButton == fbWorkspace, HandleAllocated() ? Handle() : nullptr);
        break;
    case wtBrowseFolder: {
        // The dialog takes the folder reliably only when it is set a second time a moment later.
        const std::wstring folder = Rtl::WithTrailingBackslash(path);
        // The handle and the folder are copied because 50 ms later the menu may be gone or serve
        // another target. The dialog too may have closed in that time, hence the IsWindow test
        // before the second call.
        HWND dialog = Window;
        MenuTargets::SetBrowseFolder(dialog, folder);
        Ui::CallDelayed(50, [dialog, folder] {
            if (IsWindow(dialog))
                MenuTargets::SetBrowseFolder(dialog, folder);
        });
        break;
    }
    case wtBrowseFolderInno:
        MenuTargets::SetBrowseFolder(Window, Rtl::WithTrailingBackslash(path));
        break;
    case wtUnknown:
    case wtMenuItself:
        XLog::Error(kClickTag, L"WindowType invalid");
        break;
    }
}

// Completes a form that NewMenu has just made: the main list for the given group, the click
// handler and the window. A caller without a handler gets one that leads to FavoriteClick, through
// a reference that turns null with the form, so a late click does nothing.
void TfrmFolderMenu::Build(int groupID, TFolderClick onClick, bool ahead)
{
    UseSegoeUIOnVista();
    GroupID = groupID;
    if (!onClick)
    {
        Ui::ComponentRef<TfrmFolderMenu> self(this);
        onClick = [self](Ui::TComponent *sender, TFolderButton button, const std::wstring &path,
                         const std::wstring &params) {
            if (TfrmFolderMenu *menu = self.Get())
                menu->FavoriteClick(sender, button, path, params);
        };
    }
    Favorites = new TFolders(pnlMain, nullptr, true, true, false, onClick, Ui::clWindow, groupID, ctMain, ahead);
    TFolderMenuPresenter::Attach(*Favorites, FolderMenuWindows());
    Favorites->SetMainForm(this);
    Favorites->SetShowGroups(true);
    // A newer read of the file-manager windows fills in the recent list of the showing.
    if (groupID == 0)
        currentFolders_ = CurrentFolders::Changed().Subscribe([this] { CurrentFoldersChanged(); });
    // The window has to exist before its owner can be cleared below.
    HandleNeeded();
    // Nobody owns the menu's window: it must not go down with another window or follow its taskbar button.
    SetWindowLongPtrW(Handle(), GWLP_HWNDPARENT, 0);
}

void TfrmFolderMenu::MakeAhead()
{
    // The slices load the icons of a menu made just now.
    if (!Favorites->BuildingInSlices())
        Favorites->PreloadIcons();
}

// Fills the collection that Current already has, or a new one that becomes Current's when the list
// is first made. With no entries the panel is hidden but Current may still exist, so callers have
// to test the panel as well as the pointer.
void TfrmFolderMenu::FillRecentList(bool refresh, const std::wstring &listPath, const MenuRules::TKindState &state,
                                    bool askWorkspace)
{
    HWND workspace = FindZivuvuruWorkspaceWindow();
    // The workspace window is asked to collect its paths before the list is read. Its answer is
    // not used; the call just waits for it up to the timeout. A refill during a showing passes
    // false, as the window was already asked.
    if (refresh && workspace && askWorkspace)
    {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(workspace, WM_WORKSPACE_COLLECT_PATHS, WorkspaceGuardFirst, 0, SMTO_NORMAL, kSendTimeout,
                            &ignored);
    }
    auto fresh = std::make_unique<TFavoriteCollection>();
    TFavoriteCollection &into = Current ? *Current->Favorites() : *fresh;
    if (recentHook)
    {
        into.Clear();
        recentHook(into);
    }
    else
        FillRecentFavorites(into, workspace != nullptr, Window, refresh);
    if (into.Count() == 0)
    {
        pnlCurrent->SetVisible(false);
        return;
    }
    Ui::ComponentRef<TfrmFolderMenu> self(this);
    TFolderClick click = [self](Ui::TComponent *sender, TFolderButton button, const std::wstring &path,
                                const std::wstring &params) {
        if (TfrmFolderMenu *menu = self.Get())
            menu->FavoriteClick(sender, button, path, params);
    };
    if (!Current)
    {
        Current = new TFolders(pnlCurrent, std::move(fresh), true, true, false, click, Ui::clWindow, 0, ctRecent);
        TFolderMenuPresenter::Attach(*Current, FolderMenuWindows());
    }
    else
        Current->CreateItems(false, false, 0);
    Current->UpdateState(WindowType, state.AllowTab, state.AllowVertical, state.AllowHorizontal, state.AllowWorkspace,
                         listPath);
    Current->SetPath(listPath);
    Current->SetMainForm(this);
    pnlCurrent->SetVisible(true);
}

// The lists' widths and the height fitted, the form placed beside point.
void TfrmFolderMenu::LayOut(int reservedWidth, POINT point, bool recentShows)
{
    // Main and recent lists of 250 and 180 pixels make a client width of 250 + 180 + 3 = 433; the
    // main list alone makes 252.
    const int mainWidth = Favorites->GetWidth(reservedWidth);
    pnlMain->SetWidth(mainWidth);
    int width = mainWidth + 2;
    if (recentShows)
    {
        // The Pin setting counts as 0 or 1 here, so the recent list reserves the width of one more
        // square button when pins are on.
        const int currentWidth = Current->GetWidth(reservedWidth + MenuRowHeight * FolderSettings.Pin);
        pnlCurrent->SetWidth(currentWidth);
        width = mainWidth + currentWidth + 3;
    }
    SetClientWidth(width);
    // Stored before UpdateHeight, which picks the monitor of a hidden window from it. Width and
    // height have to be final before PlaceMenu below is asked.
    layoutPoint_ = point;
    UpdateHeight();

    // A point outside every monitor is placed on the nearest one.
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    RECT bounds{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (monitor && GetMonitorInfoW(monitor, &info))
        bounds = info.rcMonitor;
    const MenuRules::TMenuPlacement place = MenuRules::PlaceMenu(point, Width(), Height(), bounds, mainWidth + 2);
    // The recent panel stands on the side away from the point.
    const bool recentLeft = place.Flipped && recentShows;
    // The margins change places with the panels: whichever stands on the right has no left margin,
    // so the gap between them stays 1 pixel and the width computed above still fits.
    pnlMain->SetMargins(recentLeft ? 0 : 1, 1, 1, 1);
    pnlCurrent->SetMargins(recentLeft ? 1 : 0, 1, 1, 1);
    // Panels aligned to the left line up in the order of their left edges. At -1 a panel comes
    // before the other one and takes the outer left place.
    if (recentLeft)
        pnlCurrent->SetLeft(-1);
    else
        pnlMain->SetLeft(-1);

    SetBounds(place.Left, place.Top, Width(), Height());
}

void TfrmFolderMenu::CurrentFoldersChanged()
{
    // A change that arrives while the menu is hidden is dropped, as the next ShowFor fills the
    // list itself. During a showing it is dropped too, so the lists do not change under ShowFor.
    if (recentRefill_ && Visible() && !InShowing)
        recentRefill_();
}

// Shows the menu for one target and returns false, with nothing shown, when the main list is empty
// after the search. The steps depend on each other: the target's state sets up the lists, Init and
// Search settle their entries, the count decides on the search row, and LayOut needs all of these.
bool TfrmFolderMenu::ShowFor(const TFolderMenuRequest &request)
{
    // A showing before the start's slices are done makes the rest of the entries now.
    Favorites->FinishItems();
    if (Visible())
        Hide();

    // Read after the Hide above, when a menu that was showing no longer holds the front and is not
    // taken for the window to go back to.
    PreviousForeground = request.PreviousForeground ? request.PreviousForeground : GetForegroundWindow();
    Window = request.Window;
    WindowType = request.WindowType;
    pnlCurrent->SetVisible(false);
    edtSearch->SetText(request.SearchText);
    btnOptions->SetVisible(GroupID == 0 && FolderListHost().MenuHasOptions());

    int flags = 0;
    std::wstring path;
    if (request.WindowType == wtQuorvelle)
    {
        const MenuRules::TWorkspaceStatus status = ReadWorkspaceStatus(request.Window, request.StatusRequest);
        flags = status.Flags;
        path = status.Path;
    }
    const MenuRules::TKindState state = MenuRules::KindState(request.WindowType, flags, FolderSettings, MenuRowHeight);
    // For these two sources the path is read from the target window itself; for wtQuorvelle it
    // came with the status answer.
    if (state.PathSource == MenuRules::TPathSource::ZivuvuruWindow ||
        state.PathSource == MenuRules::TPathSource::Dialog)
        path = MenuTargets::TargetPath(request.WindowType, request.Window);
    const std::wstring listPath = path.empty() ? std::wstring(NoPathEntered) : path;
    Favorites->UpdateState(request.WindowType, state.AllowTab, state.AllowVertical, state.AllowHorizontal,
                           state.AllowWorkspace, listPath);
    // Drops the refill of an earlier showing, which holds that showing's path and point. If none
    // is set below, newer reads of the folders leave this showing alone.
    recentRefill_ = nullptr;
    if (GroupID == 0 && state.ShowRecent && FolderSettings.ShowFolderRecentMenu)
    {
        FillRecentList(state.RefreshPaths, listPath, state);
        // Only a list with the file-manager windows follows their newer reads; the workspace window
        // was asked for this showing already.
        if (state.RefreshPaths)
            recentRefill_ = [this, listPath, state, point = request.Point] {
                FillRecentList(true, listPath, state, false);
                const bool shows = pnlCurrent->Visible() && Current;
                if (shows)
                {
                    Current->Init();
                    // Uses the text now in the box, not that of the request, because the user may
                    // have typed since the menu appeared.
                    Current->Search(edtSearch->Text(), true);
                }
                else if (ActiveContainer() == Current)
                    SetActiveContainer(Favorites);
                // The recent panel may have come, gone or changed its width, so the window is
                // fitted again beside the showing's original point.
                LayOut(state.ReservedWidth, point, shows);
            };
    }
    const bool recentShows = pnlCurrent->Visible() && Current;

    Favorites->Init();
    if (recentShows)
        Current->Init();
    Favorites->Search(request.SearchText, true);
    if (recentShows)
        Current->Search(request.SearchText, true);

    if (Favorites->Count() == 0)
    {
        // Nothing was shown, so the front is given back here; no later close would do it.
        Ui::ErrorBeep();
        XLog::Info(kShowTag, L"Empty result");
        if (PreviousForeground)
            XWindow::MoveWindowToFront(PreviousForeground);
        return false;
    }
    // Set before LayOut, because UpdateHeight adds the search row only when it is visible.
    pnlBottom->SetVisible(MenuRules::ShowsSearchBar(GroupID, Favorites->Count()));

    LayOut(state.ReservedWidth, request.Point, recentShows);
    // The showing's activation hands the keys straight to the first list; focusing it now, hidden,
    // would activate the window twice.
    TFolders *first = Favorites && pnlMain->Visible() ? Favorites : Current;
    SetActiveControl(first);
    XWindow::LockWindowUpdate(Handle());
    // While this is set, WndProc does not raise the window again on activation,
    // HidesOnDeactivation is told that a showing is under way, and CurrentFoldersChanged does not
    // refill.
    InShowing = true;
    try
    {
        Show();
        XLog::Info(kShowTag, L"Left=" + Rtl::IntToStr(Left()) + L", Top=" + Rtl::IntToStr(Top()));
        // Refused the front (a program may take it only from its holder): the holder's helper hands it on.
        if (GetForegroundWindow() != Handle())
            XWindow::MoveWindowToFront(Handle());
        if (first && first->HandleAllocated() && first->Showing() && !first->Focused())
            first->SetFocus();
    }
    catch (...)
    {
        // Undone before the exception goes on. Otherwise the window would keep its updates locked,
        // and later activations would be treated as part of a showing.
        InShowing = false;
        XWindow::UnlockWindowUpdate(Handle());
        throw;
    }
    InShowing = false;
    XWindow::UnlockWindowUpdate(Handle());
    // Every row in view is painted in one pass, then the rest of the window, but for the search box.
    for (TFolders *list : {Favorites, Current})
        if (list && list->Showing())
            list->PaintRowsInView();
    PaintWindowsNow({Favorites, Current});
    tmrCheckForeground->SetEnabled(true);
    return true;
}

TfrmFolderMenu *TfrmFolderMenu::NewMenu(int groupID, TFolderClick onClick, bool ahead)
{
    // Owned by the application object, so the form goes with it at the latest. The caller keeps a
    // reference and not ownership.
    auto *form = Ui::Own<TfrmFolderMenu>(&Ui::Application());
    form->Build(groupID, std::move(onClick), ahead);
    return form;
}

TfrmFolderMenu *TfrmFolderMenu::Main()
{
    return mainMenu.Get();
}

TfrmFolderMenu *TfrmFolderMenu::MakeMain(TFolderClick onClick, bool ahead)
{
    // A menu that already exists is returned as it is, and the arguments are then ignored. The
    // reference is set after NewMenu has succeeded, so a failed attempt leaves it empty and the
    // next call tries again.
    if (!mainMenu.Get())
        mainMenu = NewMenu(0, std::move(onClick), ahead);
    return mainMenu.Get();
}

void TfrmFolderMenu::MakeMainAhead()
{
    try
    {
        // A failure here is logged and goes no further: ShowMain makes the menu when it is first
        // needed.
        MakeMain(nullptr, true)->MakeAhead();
    }
    catch (const std::exception &e)
    {
        XLog::Error(kShowTag, L"Fail", Rtl::FromUtf8(e.what()));
    }
}

bool TfrmFolderMenu::ShowMain(const TFolderMenuRequest &request)
{
    try
    {
        return MakeMain(nullptr, false)->ShowFor(request);
    }
    catch (const std::exception &e)
    {
        XLog::Error(kShowTag, L"Fail", Rtl::FromUtf8(e.what()));
        return false;
    }
}

void TfrmFolderMenu::CloseMain()
{
    if (TfrmFolderMenu *menu = mainMenu.Get(); menu && menu->Visible())
        menu->CloseToPrevious();
}

bool TfrmFolderMenu::MainShows()
{
    TfrmFolderMenu *menu = mainMenu.Get();
    return menu && menu->Visible();
}

TfrmFolderMenu *TfrmFolderMenu::Group()
{
    return groupMenu.Get();
}

// Opens the menu of a group entry, 5 pixels right of the cursor or 5 pixels left of the entry: a
// cursor at x = 400 gives 405, an entry at 400 gives 395. The target is taken from the main menu,
// from the menu window the entry is in, or else from the form that holds it.
void TfrmFolderMenu::ShowGroup(TFolderItem *entry, bool atCursor)
{
    if (!entry || !entry->Favorite())
        return;
    const int group = entry->Favorite()->GroupIndex;
    if (group == 0)
        XLog::Error(L"ShowGroupFolderMenu", L"GroupIndex = 0");
    TFolderMenuRequest request;
    if (atCursor)
    {
        GetCursorPos(&request.Point);
        request.Point.x += 5;
    }
    else
    {
        request.Point = entry->ClientToScreen(POINT{0, 0});
        request.Point.x -= 5;
    }
    request.WindowType = wtQuorvelle;
    request.StatusRequest = 786;
    TfrmFolderMenu *main = mainMenu.Get();
    if (FolderListHost().GroupMenuFollowsMainMenu() && main)
    {
        request.Window = main->Window;
        request.WindowType = main->WindowType;
        // The front goes back once, from the group menu.
        request.PreviousForeground = std::exchange(main->PreviousForeground, nullptr);
    }
    else
    {
        Ui::TForm *host = entry->ParentForm();
        // A group entry in a menu window stands for the menu's own target.
        if (auto *menu = dynamic_cast<TfrmFolderMenu *>(host))
        {
            request.Window = menu->Window;
            request.WindowType = menu->WindowType;
            request.PreviousForeground = menu->PreviousForeground;
        }
        else if (host && host->HandleAllocated())
            request.Window = request.PreviousForeground = host->Handle();
    }
    // Taken before the old group menu is released below: the entry may belong to that menu, and it
    // is not used after this point.
    const TFavoritePtr shown = entry->Favorite();
    TFolders *list = entry->Container();
    const TFolderClick click = list ? list->FolderClick() : TFolderClick();
    try
    {
        if (TfrmFolderMenu *old = groupMenu.Get())
        {
            // The reference is emptied first, so GroupShows and CloseGroup no longer find the old
            // menu while it goes. It is released and not deleted outright, as this call may come
            // from one of its own entries.
            groupMenu.Reset();
            old->Hide();
            old->Release();
        }
        TfrmFolderMenu *menu = NewMenu(group, click, false);
        // Set before the showing, so that GroupShows and FitGroupHeight already find the new menu
        // while ShowFor runs.
        groupMenu = menu;
        menu->ShowFor(request);
    }
    catch (const std::exception &e)
    {
        XLog::Error(kShowTag, L"Fail", Rtl::FromUtf8(e.what()));
    }
    // Fetched again because the block above may have failed before a menu was made; the reference
    // is then empty.
    if (TfrmFolderMenu *menu = groupMenu.Get())
        menu->SetShownGroup(shown);
}

// Bundles the operations on the two menus as callables. Build and FillRecentList attach them to
// each list they make, so that its entries can open, close and fit the menu windows.
TFolderMenuWindows FolderMenuWindows()
{
    TFolderMenuWindows windows;
    windows.CloseMain = TfrmFolderMenu::CloseMain;
    windows.CloseGroup = TfrmFolderMenu::CloseGroup;
    windows.ShowGroup = TfrmFolderMenu::ShowGroup;
    windows.GroupShows = TfrmFolderMenu::GroupShows;
    windows.FitGroup = TfrmFolderMenu::FitGroupHeight;
    windows.PopupEntryMenu = [](Ui::TForm *form, Ui::TPopupMenu &menu, POINT at) {
        // Over a menu window the menu window stays while its entry's menu shows, and has the keys again
        // after; the folder-menu program's menu window, raising itself over every top-most window, would
        // cover the pop-up menu.
        auto *menuWindow = dynamic_cast<TfrmFolderMenu *>(form);
        if (!menuWindow)
        {
            menu.Popup(at.x, at.y);
            return;
        }
        if (FolderListHost().MenuServesOtherPrograms())
            menuWindow->StopRaising();
        menuWindow->PopupOwnMenu(menu, at);
    };
    return windows;
}

void TfrmFolderMenu::CloseGroup()
{
    // Hides the group menu without bringing another window forward, unlike CloseMain, which goes
    // through CloseToPrevious.
    if (TfrmFolderMenu *menu = groupMenu.Get(); menu && menu->Visible())
        menu->Close();
}

bool TfrmFolderMenu::GroupShows()
{
    TfrmFolderMenu *menu = groupMenu.Get();
    return menu && menu->Visible();
}

void TfrmFolderMenu::FitGroupHeight()
{
    if (TfrmFolderMenu *menu = groupMenu.Get(); menu && menu->Visible())
        menu->UpdateHeight();
}

void TfrmFolderMenu::StopRaising()
{
    tmrCheckThumbnails->SetEnabled(false);
}

void TfrmFolderMenu::CloseToPrevious()
{
    // Copied before Close, whose handlers run in between. The window is moved forward after the
    // menu has gone, and nothing is moved when none was recorded.
    const HWND previous = PreviousForeground;
    Close();
    if (previous)
        XWindow::MoveWindowToFront(previous);
}

void SetProgramPicker(std::function<void()> open)
{
    programPicker = std::move(open);
}

namespace FolderMenuTesting
{
void SetHotkeyEditor(std::function<bool(TfrmFolderMenu *menu, Ui::TShortCut &hotKey)> editor)
{
    hotkeyEditorHook = std::move(editor);
}
void SetRecentFolders(std::function<void(TFavoriteCollection &recent)> fill)
{
    recentHook = std::move(fill);
}
void FreeMenus()
{
    for (auto *ref : {&groupMenu, &mainMenu})
        if (TfrmFolderMenu *menu = ref->Get())
        {
            // Emptied before the form is freed, so code that runs during its destruction gets null
            // from Main or Group and not a half-destroyed menu.
            ref->Reset();
            Ui::FreeAndNil(menu);
        }
}
} // namespace FolderMenuTesting
