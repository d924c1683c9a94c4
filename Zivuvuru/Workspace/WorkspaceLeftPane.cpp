// The workspace window's left pane: favourites, the folder tree and recent folders under a strip of
// three toggle buttons, the fly-out of one section while the mouse rests on its button, and the sizes
// that temporary workspaces keep in "settings.ini".
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Monitors.h"
#include "Common/SpecialFolders.h"
#include "Common/Utils.h"
#include "Common/XWindow.h"
#include "Folder/Ui/Container.h"
#include "Folder/Ui/Menu.h"
#include "Folder/Ui/MenuPresenter.h"
#include "Folder/Model/MenuRecent.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/ShellView/ChangeNotifier.h"
#include "Platform/ShellView/ShellLink.h"
#include "Platform/ShellView/ShellTree.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/ImageList.h"
#include "Platform/Ui/OleDragDrop.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/ScrollBox.h"
#include "Platform/Ui/SpeedButton.h"
#include "Platform/Ui/Splitter.h"
#include "Platform/Ui/Timer.h"
#include "Platform/Ui/WindowClass.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceLeftPane.h"
#include "Zivuvuru/Workspace/WorkspaceLeftPaneRules.h"

using namespace LeftPaneRules;

namespace
{

constexpr int kStripHeight = 26;
// Below the last entry of a list section's scroll range.
constexpr int kRangeMargin = 3;

Ui::TColor LeftSplitterColor()
{
    return Rtl::OsVersionAtLeast(10, 0) ? Ui::TColor(0xFFE8CC) : Ui::TColor(0xFFDFBF);
}

int MenuItemHeight()
{
    return SmallIconSize + 6;
}

// Width of the monitor nearest to the window without its taskbar, used to clamp the pane's width;
// when the monitor cannot be read, the primary screen's full width stands in.
int WorkAreaWidth(HWND window)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info))
        return GetSystemMetrics(SM_CXSCREEN);
    return info.rcWork.right - info.rcWork.left;
}

// The hover timer's tag carries the section it waits to fly out. Whatever is neither favourites
// nor recent becomes the tree, lmNone included, so callers pass a real section.
int HoverTagOf(TLeftMenuMode mode)
{
    return mode == lmFavorites ? htFavorites : mode == lmRecent ? htRecent : htTree;
}

// Reverses HoverTagOf. htWatch and htGrace name no section and would come out as the tree, so it
// is asked when a fly-out is due.
TLeftMenuMode ModeOfHoverTag(intptr_t tag)
{
    return tag == htFavorites ? lmFavorites : tag == htRecent ? lmRecent : lmTree;
}

// The strip under the buttons: a drag from another program over it opens the section of the button
// under the cursor, and nothing is dropped on it.
class TLeftMenuStrip : public Ui::TPanel
{
  public:
    explicit TLeftMenuStrip(Ui::TComponent *owner) : Ui::TPanel(owner)
    {
        SetBevelOuter(Ui::TBevelCut::bvNone);
    }
    // The registration is revoked here because dropTarget_ is a member of this class and is gone
    // by the time the base destructor runs.
    ~TLeftMenuStrip() override
    {
        BeginDestroy();
        if (dropTarget_)
            dropTarget_->Revoke();
    }
    std::function<void(POINT screen)> OnDragAt;
    IDropTarget *DropTargetInterface() const
    {
        return dropTarget_ ? dropTarget_->Interface() : nullptr;
    }

  protected:
    // An OLE registration belongs to one window handle, so each creation of the window registers
    // again, while the target object and its callbacks are made once and kept.
    void CreateWnd() override
    {
        Ui::TPanel::CreateWnd();
        if (!dropTarget_)
        {
            dropTarget_ = std::make_unique<Ui::TOleDropTarget>();
            auto over = [this](Ui::TOleDragEvent &e) {
                e.Effect = DROPEFFECT_NONE;
                Ui::FireEvent(OnDragAt, e.Point);
            };
            dropTarget_->OnDragEnter = over;
            dropTarget_->OnDragOver = over;
            dropTarget_->OnDrop = [](Ui::TOleDragEvent &e) { e.Effect = DROPEFFECT_NONE; };
        }
        const HRESULT hr = dropTarget_->Register(Handle());
        if (FAILED(hr))
        {
            wchar_t code[16];
            swprintf(code, 16, L"%08X", static_cast<unsigned>(hr));
            XLog::Error(L"TfrmWorkspace.Create", L"RegisterDragDrop fail", code);
        }
    }

  private:
    std::unique_ptr<Ui::TOleDropTarget> dropTarget_;
};

} // namespace

// The system's drop target of the strip (null before its window exists).
IDropTarget *LeftMenuStripDropTarget(Ui::TPanel *strip)
{
    auto *s = dynamic_cast<TLeftMenuStrip *>(strip);
    return s ? s->DropTargetInterface() : nullptr;
}

// The panel and its splitter are handed in; the other controls are made with the window as their
// owner, so the destructor deletes none of them.
TWorkspaceLeftPane::TWorkspaceLeftPane(TfrmWorkspace &window, Ui::TPanel *panel, Ui::TSplitter *splitter)
    : window_(window), pnlLeftMenu_(panel), splLeftMenu_(splitter)
{
    CreateLeftMenuComponents();
}

// Idle handlers are held by the application, not by the pane: both must be removed here, as the
// hover handler works on this object directly. StopLeftMenuPrecreation takes off the other one.
TWorkspaceLeftPane::~TWorkspaceLeftPane()
{
    StopLeftMenuPrecreation();
    if (hoverIdleId_)
        Ui::Application().RemoveIdleHandler(std::exchange(hoverIdleId_, 0));
}

TFolders *TWorkspaceLeftPane::Favorites() const
{
    return favorites_.Get();
}

TFolders *TWorkspaceLeftPane::Recent() const
{
    return recent_.Get();
}

bool TWorkspaceLeftPane::Visible() const
{
    return pnlLeftMenu_->Visible();
}

int TWorkspaceLeftPane::Width() const
{
    return pnlLeftMenu_->Width();
}

bool TWorkspaceLeftPane::ContainsPoint(POINT screen) const
{
    return pnlLeftMenu_->HandleAllocated() && PointInControl(screen, pnlLeftMenu_->Handle());
}

void TWorkspaceLeftPane::KeepAtLeftEdge(bool withSplitter)
{
    pnlLeftMenu_->SetLeft(0);
    if (withSplitter)
        splLeftMenu_->SetLeft(10);
}

// Runs once, from the constructor, and builds the frame: strip, buttons, empty hidden boxes,
// splitters, disk watch and hover timer. The lists and the tree come later from
// CreateLeftMenuSection, so handlers bound here must cope with their absence. The strip precedes
// the buttons because it is their parent.
void TWorkspaceLeftPane::CreateLeftMenuComponents()
{
    pnlLeftMenu_->OnResize = Ui::BindTo(&window_, [this](Ui::TComponent *) { pnlLeftMenuResize(); });
    pnlLeftMenu_->SetColor(Ui::clWindow);

    auto *strip = Ui::Own<TLeftMenuStrip>(&window_);
    strip->OnDragAt = Ui::BindTo(&window_, [this](POINT screen) { LeftMenuStripDragAt(screen); });
    pnlLeftMenuButtons = strip;
    pnlLeftMenuButtons->SetName(L"pnlLeftMenuButtons");
    pnlLeftMenuButtons->SetParent(pnlLeftMenu_);
    pnlLeftMenuButtons->SetBounds(0, 0, pnlLeftMenu_->Width(), kStripHeight);
    pnlLeftMenuButtons->SetAlign(Ui::TAlign::alTop);
    pnlLeftMenuButtons->OnResize = Ui::BindTo(&window_, [this](Ui::TComponent *) { pnlLeftMenuButtonsResize(); });
    // A drag of our own over the strip opens the section of the button under the cursor; nothing
    // drops there.
    pnlLeftMenuButtons->OnDragOver =
        Ui::BindTo(&window_, [this](Ui::TComponent *, Ui::TComponent *, int x, int y, Ui::TDragState, bool &accept) {
            accept = false;
            LeftMenuStripDragAt(pnlLeftMenuButtons->ClientToScreen({x, y}));
        });

    auto *images = Ui::Own<Ui::TImageList>(&window_, 16, 16);
    auto button = [this, images](Ui::TSpeedButton *&b, const wchar_t *name, const wchar_t *picture, const wchar_t *hint,
                                 int group, TLeftMenuMode mode) {
        b = Ui::Own<Ui::TSpeedButton>(&window_);
        b->SetWindowless(true);
        b->SetName(name);
        b->SetParent(pnlLeftMenuButtons);
        b->SetBounds(1, 1, 48, kStripHeight - 2);
        b->SetFlat(true);
        // A group of its own for each button, with AllowAllUp, makes the three independent
        // toggles: one can be pressed or released without touching the others.
        b->SetGroupIndex(group);
        b->SetAllowAllUp(true);
        b->SetHint(hint);
        b->SetShowHint(true);
        b->SetImages(images);
        b->SetImageIndex(images->AddNamed(picture));
        Ui::TSpeedButton *self = b;
        b->OnClick = Ui::BindTo(&window_, [this, self, mode](Ui::TComponent *) { LeftMenuButtonClick(self, mode); });
        b->OnMouseEnter = Ui::BindTo(&window_, [this, mode](Ui::TComponent *) { LeftMenuButtonEnter(mode); });
    };
    button(btnFavorites, L"btnFavorites", L"LeftFavorites", L"Favorite items", 1, lmFavorites);
    button(btnTree, L"btnTree", L"LeftTree", L"Folder tree view", 2, lmTree);
    button(btnRecent, L"btnRecent", L"LeftRecent", L"Recent items", 3, lmRecent);
    pnlLeftMenuButtonsResize();

    // Both boxes start hidden and with a provisional height of 100; ArrangeLeftMenu sets alignment
    // and height once a section is on.
    auto box = [this](Ui::TScrollBox *&b, const wchar_t *name, Ui::TAlign align) {
        b = Ui::Own<Ui::TScrollBox>(&window_);
        b->SetName(name);
        b->SetBorderSingle(false);
        b->SetColor(Ui::clWindow);
        b->SetVisible(false);
        b->SetParent(pnlLeftMenu_);
        b->SetBounds(0, kStripHeight, pnlLeftMenu_->Width(), 100);
        b->SetAlign(align);
    };
    box(scrlbxFavorites, L"scrlbxFavorites", Ui::TAlign::alTop);
    box(scrlbxRecent, L"scrlbxRecent", Ui::TAlign::alClient);
    scrlbxFavorites->OnResize =
        Ui::BindTo(&window_, [this](Ui::TComponent *) { ScrollBoxResize(scrlbxFavorites, Favorites()); });
    scrlbxRecent->OnResize =
        Ui::BindTo(&window_, [this](Ui::TComponent *) { ScrollBoxResize(scrlbxRecent, Recent()); });

    // Both splitters start hidden, one pixel thick, beside the provisional boxes: the upper one at
    // 26 + 100 = 126. ArrangeLeftMenu shows and places them when its arrangement calls for them.
    auto splitter = [this](Ui::TSplitter *&s, const wchar_t *name, Ui::TAlign align) {
        s = Ui::Own<Ui::TSplitter>(&window_);
        s->SetName(name);
        s->SetMinSize(40);
        s->SetAutoSnap(false);
        s->SetColor(LeftSplitterColor());
        s->SetWindowWhenShown(true);
        s->SetVisible(false);
        s->SetParent(pnlLeftMenu_);
        s->SetBounds(0, align == Ui::TAlign::alTop ? kStripHeight + 100 : pnlLeftMenu_->Height() - 100,
                     pnlLeftMenu_->Width(), 1);
        s->SetAlign(align);
        s->SetCursor(Ui::SystemCursor(IDC_SIZENS));
    };
    splitter(splLeftMenu1, L"splLeftMenu1", Ui::TAlign::alTop);
    splitter(splLeftMenu2, L"splLeftMenu2", Ui::TAlign::alBottom);
    splLeftMenu1->OnMoved = Ui::BindTo(&window_, [this](Ui::TComponent *) { splLeftMenu1Moved(); });
    splLeftMenu2->OnMoved = Ui::BindTo(&window_, [this](Ui::TComponent *) { splLeftMenu2Moved(); });
    // Only a drag of the pane's own splitter is the user's choice of its width: a width the window
    // had to fit is no new setting.
    splLeftMenu_->OnMoved = Ui::BindTo(&window_, [this](Ui::TComponent *) {
        if (window_.IsTemporary() && !window_.IsUpdating() && pnlLeftMenu_->Visible())
        {
            FavoritesWidth = pnlLeftMenu_->Width();
            DropPregeneratedWorkspace();
        }
    });

    favDiskWatch = Ui::Own<Shl::TChangeNotifier>(&window_);
    favDiskWatch->SetEvents(SHCNE_FREESPACE | SHCNE_DRIVEADD | SHCNE_DRIVEREMOVED | SHCNE_MEDIAINSERTED |
                            SHCNE_MEDIAREMOVED);
    favDiskWatch->OnChange = Ui::BindTo(&window_, [this](Ui::TComponent *, LONG, const std::wstring &,
                                                         const std::wstring &) { FavDiskSpaceChanged(); });
    // One timer serves three waits, told apart by its tag: 300 ms on a button before a fly-out,
    // checks of the pointer every 100 ms, and 2000 ms of grace.
    tmrLeftMenuHover = Ui::Own<Ui::TTimer>(&window_);
    tmrLeftMenuHover->SetEnabled(false);
    tmrLeftMenuHover->SetInterval(100);
    tmrLeftMenuHover->SetOnTimer(Ui::BindTo(&window_, [this](Ui::TComponent *) { tmrLeftMenuHoverTimer(); }));
    // While the pointer rests where the watch wants it, nothing changes until the pointer moves or
    // leaves, which wakes the program: the watch looks again at the idle turn after that, not by a
    // clock.
    hoverIdleId_ = Ui::Application().AddIdleHandler(Ui::BindTo(&window_, [this](bool &) {
        // The flag is cleared before the tick, which may park the watch again; an idle turn with
        // nothing parked does nothing.
        if (std::exchange(hoverParked_, false))
            tmrLeftMenuHoverTimer();
    }));
}

void TWorkspaceLeftPane::SetHoverInterval(unsigned ms)
{
    // A change of the interval restarts a running watch; a parked one runs again.
    tmrLeftMenuHover->SetInterval(ms);
    // Parked means that the timer is off and the idle handler is on duty; clearing the flag hands
    // the watch back to the timer.
    if (std::exchange(hoverParked_, false))
        tmrLeftMenuHover->SetEnabled(true);
}

void TWorkspaceLeftPane::CatchUpLists()
{
    for (TFolders *folders : {Favorites(), Recent()})
        if (folders)
            folders->RunDeferredRefresh();
}

// A temporary workspace follows the global setting, another one its own flag. A visible pane with
// all three sections off gets the favourites, so that it does not come up empty.
void TWorkspaceLeftPane::UpdateLeftMenu()
{
    const bool visible = window_.IsTemporary() ? ::ShowLeftPane : showLeftPane_;
    SetLeftPaneVisible(visible);
    if (visible && !showFavorites_ && !showTree_ && !showRecent_)
        SetShowFavorites(true);
}

// Showing or hiding the pane also changes the window's rectangle: d, the width of pane and
// splitter, goes to PlacementForPane, which gives the new one. That part runs on a real change;
// the visibility calls at the end run every time.
void TWorkspaceLeftPane::SetLeftPaneVisible(bool visible)
{
    if (pnlLeftMenu_->Visible() != visible)
    {
        // The main panel is taken out of alignment so that the cells do not follow the window
        // while its bounds change; it is aligned again once the window has its place.
        window_.pnlMain->SetAlign(Ui::TAlign::alNone);
        if (window_.IsTemporary())
            pnlLeftMenu_->SetWidth(ClampPaneWidth(FavoritesWidth, WorkAreaWidth(window_.Handle())));
        RECT normal{};
        const bool readable = XWindow::GetWindowPlacementQoz(window_.Handle(), normal);
        const DWORD error = readable ? 0 : GetLastError();
        const int d = pnlLeftMenu_->Width() + splLeftMenu_->Width();
        Ui::TPanel *activeCell = window_.ActiveTabs() ? window_.CellPanel(window_.ActiveTabs()->GridPosition) : nullptr;
        const bool shrink =
            ShrinkOnHide(activeCell != nullptr, window_.pnlMain->Width(), activeCell ? activeCell->Width() : 0);
        const RECT r = PlacementForPane(readable ? &normal : nullptr, window_.BoundsRect(), error, d, visible, shrink);
        XWindow::SetWindowPlacementQoz(window_.Handle(), r);
        if (!window_.Visible())
            window_.SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        window_.CheckPosition(nullptr);
        window_.pnlMain->SetAlign(Ui::TAlign::alClient);
    }
    // Must be worked out before SetVisible below, after which the old state can no longer be seen.
    const bool shown = visible && !pnlLeftMenu_->Visible();
    splLeftMenu_->SetVisible(visible);
    pnlLeftMenu_->SetVisible(visible);
    splLeftMenu_->SetLeft(10);
    // The sections were laid out for the pane's height while it was hidden (a window being loaded
    // or made has its size only now).
    if (shown)
        ArrangeLeftMenu();
}

// Sets width and visibility and nothing more: unlike SetLeftPaneVisible it leaves the window's
// rectangle alone and does not arrange the sections.
void TWorkspaceLeftPane::SetLeftPaneShown(bool visible, int width)
{
    pnlLeftMenu_->SetWidth(ClampPaneWidth(width, WorkAreaWidth(window_.Handle())));
    splLeftMenu_->SetVisible(visible);
    pnlLeftMenu_->SetVisible(visible);
    splLeftMenu_->SetLeft(10);
}

// Makes the list or tree of a section the first time it is asked for; a repeated call, or lmNone,
// changes nothing. It does not switch the section on: showing it is up to ApplyListSection,
// SetShowTree or ShowLeftMenuSection.
void TWorkspaceLeftPane::CreateLeftMenuSection(TLeftMenuMode mode)
{
    // The click handler holds a reference that it tests, not a plain pointer, so a click that
    // arrives after the window is gone does nothing.
    Ui::ComponentRef<TfrmWorkspace> self(&window_);
    TFolderClick click = [self](Ui::TComponent *sender, TFolderButton button, const std::wstring &path,
                                const std::wstring &params) {
        if (TfrmWorkspace *w = self.Get())
            w->FavoriteClick(sender, button, path, params);
    };
    auto setUp = [this](TFolders *folders) {
        // The box scrolls the list: the list is as tall as its entries, not as the box.
        folders->SetAlign(Ui::TAlign::alNone);
        folders->SetBounds(0, 0, folders->Parent()->ClientWidth(), folders->GetHeight());
        folders->SetMainForm(&window_);
        TFolderMenuPresenter::Attach(*folders, FolderMenuWindows());
        folders->Search(L"", false);
        UpdateLeftMenuState(folders);
        // Bound after the first search and state update, then called once by hand, so the box gets
        // its scroll range for the finished list.
        folders->OnChange = Ui::BindTo(&window_, [this, folders](Ui::TComponent *) { ContainerChange(folders); });
        ContainerChange(folders);
    };
    switch (mode)
    {
    case lmFavorites:
        if (!Favorites())
        {
            favorites_ = new TFolders(scrlbxFavorites, nullptr, true, false, false, click, Ui::clWindow, 0, ctMain);
            setUp(favorites_.Get());
        }
        break;
    case lmRecent:
        if (!Recent())
        {
            // The recent entries are collected first; the filled collection then moves into the
            // list, and this function keeps no hold on it.
            auto collection = std::make_unique<TFavoriteCollection>();
            FillRecentFavorites(*collection, false, nullptr, false);
            recent_ = new TFolders(scrlbxRecent, std::move(collection), false, false, false, click, Ui::clWindow, 0,
                                   ctRecent);
            setUp(recent_.Get());
        }
        break;
    case lmTree:
        if (!Tree)
        {
            Tree = Ui::Own<Shl::TShellTree>(&window_);
            Tree->SetName(L"Tree");
            Tree->SetVisible(false);
            Tree->SetShowHidden(DefaultShowHiddenFiles);
            Tree->SetParent(pnlLeftMenu_);
            Tree->SetBounds(0, kStripHeight, pnlLeftMenu_->ClientWidth(), 100);
            Tree->SetAlign(Ui::TAlign::alClient);
            Tree->OnBeforeShellCommand =
                Ui::BindTo(&window_, [this](Ui::TComponent *, const std::wstring &verb, bool &allow,
                                            PCIDLIST_ABSOLUTE idList) { TreeBeforeShellCommand(verb, allow, idList); });
        }
        break;
    default:
        break;
    }
}

void TWorkspaceLeftPane::PrecreateLeftMenuSections()
{
    if (leftMenuIdleId_ || IsProgramTerminated)
        return;
    // Each section costs a list of entry windows or a listing of the desktop: one at an idle turn
    // keeps the window answering between them.
    Ui::ComponentRef<TfrmWorkspace> self(&window_);
    leftMenuIdleId_ = Ui::Application().AddIdleHandler([self](bool &done) {
        TfrmWorkspace *w = self.Get();
        done = !w || !w->LeftPane().PrecreateNextLeftMenuSection();
    });
}

// Makes at most one section and returns true while more wait. Say no switched-on list waits and
// tree and recent are missing: the first call passes over favourites, makes the tree with the step
// at 2 and returns true; the next makes recent, the step reaches 3, the handler is removed and the
// result is false.
bool TWorkspaceLeftPane::PrecreateNextLeftMenuSection()
{
    constexpr TLeftMenuMode order[] = {lmFavorites, lmTree, lmRecent};
    constexpr int steps = int(std::size(order));
    auto made = [this](TLeftMenuMode mode) {
        return mode == lmFavorites ? Favorites() != nullptr : mode == lmTree ? Tree != nullptr : Recent() != nullptr;
    };
    // A section that is on is made before those that wait for their first showing.
    if (MakeWaitingListSection())
        return true;
    // The step moves on before the section is made: one that fails is not tried at every idle turn
    // (it is made when it is first shown).
    while (!IsProgramTerminated && leftMenuPrecreateStep_ < steps)
        if (const TLeftMenuMode mode = order[leftMenuPrecreateStep_++]; !made(mode))
        {
            CreateLeftMenuSection(mode);
            break;
        }
    for (int i = leftMenuPrecreateStep_; i < steps && !IsProgramTerminated; ++i)
        if (!made(order[i]))
            return true;
    // The step is not set back, so after a full pass a later run makes just the switched-on lists
    // that still wait.
    StopLeftMenuPrecreation();
    return false;
}

void TWorkspaceLeftPane::StopLeftMenuPrecreation()
{
    if (leftMenuIdleId_)
        Ui::Application().RemoveIdleHandler(std::exchange(leftMenuIdleId_, 0));
}

// Scroll range of the whole favourites list, margin included: entries 440 high give 443. Without a
// list it is 0.
int TWorkspaceLeftPane::FavoritesRange() const
{
    return Favorites() ? Favorites()->GetHeight() + kRangeMargin : 0;
}

void TWorkspaceLeftPane::ContainerChange(TFolders *folders)
{
    if (!folders)
        return;
    folders->SetHeight(folders->GetHeight());
    // The last entry scrolls a little clear of the box's edge.
    if (auto *box = dynamic_cast<Ui::TScrollBox *>(folders->Parent()))
        box->SetVertRange(folders->GetHeight() + kRangeMargin);
}

void TWorkspaceLeftPane::UpdateLeftMenuState(TFolders *folders)
{
    if (!folders)
        return;
    // The split buttons of the entries offer what the active cell can do now.
    const bool vertical = window_.AllowVerticalSplit(window_.ActiveTabs());
    const bool horizontal = window_.AllowHorizontalSplit(window_.ActiveTabs());
    // UpdateState runs only when something differs from what the list already holds, so repeated
    // calls skip the work.
    if (folders->LastWindowType() != wtQuorvelle || folders->AllowVertical() != vertical ||
        folders->AllowHorizontal() != horizontal)
        folders->UpdateState(wtQuorvelle, true, vertical, horizontal, false, NoPathEntered);
}

void TWorkspaceLeftPane::UpdateLeftMenuState()
{
    UpdateLeftMenuState(Favorites());
    UpdateLeftMenuState(Recent());
}

// A remembered height changes only while its section is switched on and its box shows; otherwise
// the last one stays.
void TWorkspaceLeftPane::NoteLeftMenuHeights()
{
    // What a minimized window, a fly-out or a layout halfway through shows is no size of a section.
    if (!window_.HandleAllocated() || IsIconic(window_.Handle()) || window_.IsUpdating() || !pnlLeftMenu_->Visible() ||
        CurrentLeftMenuMode != lmNone)
        return;
    if (showFavorites_ && scrlbxFavorites->Visible())
        favoritesHeight_ = scrlbxFavorites->Height();
    if (showRecent_ && scrlbxRecent->Visible())
        recentHeight_ = scrlbxRecent->Height();
}

void TWorkspaceLeftPane::ScrollBoxResize(Ui::TScrollBox *box, TFolders *folders)
{
    if (!folders)
        return;
    const int client = box->ClientWidth();
    // The box has no border, so a client width below its own width means a vertical scroll bar;
    // the list then reaches one pixel further. A box 200 wide with 183 inside gives 184, without a
    // bar 200.
    folders->SetWidth(client + (client != box->Width() ? 1 : 0));
    folders->UpdateItemWidth();
    NoteLeftMenuHeights();
}

void TWorkspaceLeftPane::SetShowFavorites(bool value)
{
    SetListSection(lmFavorites, value);
}

void TWorkspaceLeftPane::SetShowRecent(bool value)
{
    SetListSection(lmRecent, value);
}

void TWorkspaceLeftPane::SetListSection(TLeftMenuMode mode, bool value)
{
    bool &flag = mode == lmFavorites ? showFavorites_ : showRecent_;
    if (flag == value)
        return;
    // Set before ApplyListSection, because ArrangeLeftMenu and ListSectionWaits read the flags.
    flag = value;
    // A window being built is not held up by its lists' entries (a window each, and the drives' free
    // space): they are made at the idle turns while it stays hidden, or as it is shown (FormShow),
    // before its first paint.
    ApplyListSection(mode, value, window_.WasVisible());
    if (value && !window_.WasVisible())
        PrecreateLeftMenuSections();
}

bool TWorkspaceLeftPane::MakeWaitingListSection()
{
    // Tried once each: one that fails is made when it is next switched on.
    for (TLeftMenuMode mode : {lmFavorites, lmRecent})
    {
        const unsigned bit = 1u << mode;
        if (IsProgramTerminated || !ListSectionWaits(mode) || (waitingSectionsTried_ & bit))
            continue;
        // Recorded before the attempt, so one that throws counts as tried too.
        waitingSectionsTried_ |= bit;
        ApplyListSection(mode, true, true);
        return true;
    }
    return false;
}

bool TWorkspaceLeftPane::ListSectionWaits(TLeftMenuMode mode) const
{
    return mode == lmFavorites ? showFavorites_ && !Favorites() : mode == lmRecent && showRecent_ && !Recent();
}

// Carries out a switch whose flag is already set: makes the list if make is true, then sets box,
// button and layout. With make false a switched-on section can have an empty box;
// MakeWaitingListSection later calls this again with both values true.
void TWorkspaceLeftPane::ApplyListSection(TLeftMenuMode mode, bool value, bool make)
{
    const bool favorites = mode == lmFavorites;
    Ui::TScrollBox *box = favorites ? scrlbxFavorites : scrlbxRecent;
    Ui::TSpeedButton *button = favorites ? btnFavorites : btnRecent;
    window_.BeginUpdate();
    try
    {
        if (value && make)
            CreateLeftMenuSection(mode);
        if (TFolders *folders = favorites ? Favorites() : Recent())
        {
            ContainerChange(folders);
            folders->UpdateItemWidth();
        }
        if (favorites)
            favDiskWatch->SetEnabled(value);
        if (value && window_.ActiveTabs() && window_.ActiveTabs()->CurrentZivuvuru())
            SyncLeftMenu(window_.ActiveTabs()->CurrentZivuvuru());
        if (window_.ActiveTabs() && window_.ActiveTabs()->tbrTabs)
            if (TJvTabBarItem *selected = window_.ActiveTabs()->tbrTabs->SelectedTab())
                window_.SetWorkSpaceNameTab(selected->Caption());
        box->SetVisible(value);
        if (value)
            box->BringToFront();
        button->SetDown(value);
        ArrangeLeftMenu();
    }
    catch (...)
    {
        // Without this the window would stay in its update, where pnlLeftMenuResize,
        // NoteLeftMenuHeights and the splitter handlers return early.
        window_.EndUpdate();
        throw;
    }
    window_.EndUpdate();
    window_.pnlMainResize();
}

// Switches the tree section. Unlike a list, the tree is made at once, also in a window that is not
// shown yet, and it is pointed at the current pane's folder before it is made visible.
void TWorkspaceLeftPane::SetShowTree(bool value)
{
    if (showTree_ == value)
        return;
    window_.BeginUpdate();
    try
    {
        showTree_ = value;
        if (value)
            CreateLeftMenuSection(lmTree);
        if (value && window_.ActiveTabs() && window_.ActiveTabs()->CurrentZivuvuru())
            PointTreeAtPane(window_.ActiveTabs()->CurrentZivuvuru());
        if (Tree)
        {
            Tree->SetVisible(value);
            if (value)
                Tree->BringToFront();
        }
        btnTree->SetDown(value);
        ArrangeLeftMenu();
    }
    catch (...)
    {
        window_.EndUpdate();
        throw;
    }
    window_.EndUpdate();
    window_.pnlMainResize();
}

void TWorkspaceLeftPane::PointTreeAtPane(TZivuvuruInstance *zivuvuru)
{
    if (!Tree || !zivuvuru)
        return;
    Shl::TShellLink *link = zivuvuru->ShellLink();
    // Unlinked while it selects, so that the selection is not passed back over the link to the
    // pane it came from; linked again at the end, or left unlinked when the pane has no link.
    Tree->SetShellLink(nullptr);
    // The item id list comes first, since some shell folders, such as Control Panel, have no file
    // system path; the pane's path is the fallback.
    if (link && link->IdList())
        Tree->SelectIdList(link->IdList());
    else
        Tree->SelectPath(zivuvuru->Path());
    Tree->SetShellLink(link);
}

void TWorkspaceLeftPane::SyncLeftMenu(TZivuvuruInstance *zivuvuru)
{
    // A pane of another cell, or a tab of the active cell that is not shown, may still report its
    // activation (a navigation that ends there does): the sections stay with the active cell.
    if (!window_.IsFollowedPane(zivuvuru))
        return;
    if (TFolders *favorites = Favorites(); favorites && scrlbxFavorites->Visible())
        favorites->SetPath(zivuvuru->Path());
    if (TFolders *recent = Recent(); recent && scrlbxRecent->Visible())
        recent->SetPath(zivuvuru->Path());
    if (showTree_)
        PointTreeAtPane(zivuvuru);
}

// Lays out the switched-on sections and ends any fly-out: switches, heights and defaults go into
// Arrange, and place applies its answer to each box. Alignment is held off until all boxes and
// splitters are set, so half-finished bounds are not aligned.
void TWorkspaceLeftPane::ArrangeLeftMenu()
{
    window_.BeginUpdate();
    pnlLeftMenu_->DisableAlign();
    try
    {
        // Cleared first: while a fly-out counts as open, NoteLeftMenuHeights at the end would take
        // no heights.
        CurrentLeftMenuMode = lmNone;
        TArrangeInput in;
        in.On = {showFavorites_, showTree_, showRecent_};
        in.Temporary = window_.IsTemporary();
        in.HeightDefault2 = LeftMenuHeightDefault2;
        in.HeightDefault3_1 = LeftMenuHeightDefault3_1;
        in.HeightDefault3_3 = LeftMenuHeightDefault3_3;
        in.PaneHeight = pnlLeftMenu_->ClientHeight();
        in.StripHeight = pnlLeftMenuButtons->Height();
        in.FavoritesRange = FavoritesRange();
        const TArrangement a = Arrange(in);
        const int strip = in.StripHeight;
        const int width = pnlLeftMenu_->ClientWidth();
        // The tree may not exist yet, hence the null test. A client box gets no bounds, because
        // alignment fits it into what the others leave.
        auto place = [&](Ui::TControl *box, const TBox &b) {
            if (!box)
                return;
            switch (b.Align)
            {
            case TBoxAlign::Hidden:
                box->SetVisible(false);
                return;
            case TBoxAlign::Top:
                box->SetAlign(Ui::TAlign::alTop);
                box->SetBounds(0, strip, width, b.Height);
                break;
            case TBoxAlign::Bottom:
                box->SetAlign(Ui::TAlign::alBottom);
                // With a pane 600 high and a recent box of 150 the box starts at 450.
                box->SetBounds(0, in.PaneHeight - b.Height, width, b.Height);
                break;
            case TBoxAlign::Client:
                box->SetAlign(Ui::TAlign::alClient);
                break;
            }
            box->SetVisible(true);
        };
        place(scrlbxFavorites, a.Favorites);
        place(Tree, a.Tree);
        place(scrlbxRecent, a.Recent);
        splLeftMenu1->SetVisible(a.Splitter1);
        splLeftMenu2->SetVisible(a.Splitter2);
        if (a.Splitter1)
            splLeftMenu1->SetBounds(0, strip + a.Splitter1Top, width, 1);
        // One pixel above the recent box: 600 - 150 - 1 = 449 in the same pane.
        if (a.Splitter2)
            splLeftMenu2->SetBounds(0, in.PaneHeight - a.Recent.Height - 1, width, 1);
    }
    catch (...)
    {
        pnlLeftMenu_->EnableAlign();
        window_.EndUpdate();
        throw;
    }
    pnlLeftMenu_->EnableAlign();
    window_.EndUpdate();
    NoteLeftMenuHeights();
    // The tree selected its folder at the size it had before: a smaller section would hide it.
    if (showTree_ && Tree && Tree->Visible())
        Tree->ShowSelection();
    CatchUpLists();
}

// Flies one section out over the whole pane without touching the switches, so ArrangeLeftMenu can
// bring back the normal layout. Nothing happens for a section that is out already or is the only
// one switched on.
void TWorkspaceLeftPane::ShowLeftMenuSection(TLeftMenuMode mode)
{
    if (mode == CurrentLeftMenuMode || mode == lmNone)
        return;
    const TSections on{showFavorites_, showTree_, showRecent_};
    if (CurrentLeftMenuMode == lmNone)
    {
        const bool modeOn = mode == lmFavorites ? on.Favorites : mode == lmTree ? on.Tree : on.Recent;
        if (on.Count() == 1 && modeOn)
            return;
        // Every favourite shows already.
        if (mode == lmFavorites && on.Count() > 1 && scrlbxFavorites->Visible() &&
            scrlbxFavorites->Height() >= FavoritesRange())
            return;
    }
    window_.BeginUpdate();
    pnlLeftMenu_->DisableAlign();
    try
    {
        CreateLeftMenuSection(mode);
        Ui::TControl *shown = mode == lmFavorites ? static_cast<Ui::TControl *>(scrlbxFavorites)
                              : mode == lmTree    ? static_cast<Ui::TControl *>(Tree)
                                                  : static_cast<Ui::TControl *>(scrlbxRecent);
        // The others also lose their alignment, so they claim no edge and the shown one gets
        // everything below the strip.
        for (Ui::TControl *box : {static_cast<Ui::TControl *>(scrlbxFavorites), static_cast<Ui::TControl *>(Tree),
                                  static_cast<Ui::TControl *>(scrlbxRecent)})
            if (box && box != shown)
            {
                box->SetVisible(false);
                box->SetAlign(Ui::TAlign::alNone);
            }
        shown->SetAlign(Ui::TAlign::alClient);
        shown->SetVisible(true);
        shown->BringToFront();
        if (mode == lmTree && window_.ActiveTabs() && window_.ActiveTabs()->CurrentZivuvuru())
            PointTreeAtPane(window_.ActiveTabs()->CurrentZivuvuru());
        splLeftMenu1->SetVisible(false);
        splLeftMenu2->SetVisible(false);
        // Set before the update ends: from then on this mode keeps the fly-out's size from being
        // noted as the section's own.
        CurrentLeftMenuMode = mode;
        // The watch that ends the fly-out starts here; the parked flag is cleared so that the idle
        // handler does not tick beside the timer.
        hoverParked_ = false;
        tmrLeftMenuHover->SetEnabled(false);
        tmrLeftMenuHover->SetTag(htWatch);
        tmrLeftMenuHover->SetInterval(100);
        tmrLeftMenuHover->SetEnabled(true);
    }
    catch (...)
    {
        pnlLeftMenu_->EnableAlign();
        window_.EndUpdate();
        throw;
    }
    pnlLeftMenu_->EnableAlign();
    window_.EndUpdate();
    if (mode == lmTree && Tree)
        Tree->ShowSelection();
    CatchUpLists();
}

// The pointer reached a button. With no fly-out open the section waits 300 ms, and reaching
// another button starts the wait anew for that one; with one open the new section takes its place
// at once. After a click fly-outs are forbidden: the clicked button stays quiet, and another
// button lifts the ban.
void TWorkspaceLeftPane::LeftMenuButtonEnter(TLeftMenuMode mode)
{
    if (ForbidLeftMenuHover)
    {
        if (LastHoverLeftMenuMode == mode)
            return;
        ForbidLeftMenuHover = false;
        SetHoverInterval(100);
    }
    if (CurrentLeftMenuMode == lmNone)
    {
        hoverParked_ = false;
        tmrLeftMenuHover->SetEnabled(false);
        tmrLeftMenuHover->SetInterval(300);
        tmrLeftMenuHover->SetTag(HoverTagOf(mode));
        tmrLeftMenuHover->SetEnabled(true);
    }
    else if (mode != LastHoverLeftMenuMode)
        ShowLeftMenuSection(mode);
    LastHoverLeftMenuMode = mode;
}

// The buttons are windowless and have no handle to test, so the point is compared with each
// button's screen origin and size. Without a strip window no button matches.
void TWorkspaceLeftPane::LeftMenuStripDragAt(POINT screen)
{
    for (auto [button, mode] :
         {std::pair{btnFavorites, lmFavorites}, std::pair{btnTree, lmTree}, std::pair{btnRecent, lmRecent}})
        if (pnlLeftMenuButtons->HandleAllocated() &&
            PointInArea(screen, button->ClientToScreen({0, 0}), button->Height(), button->Width()))
            LeftMenuButtonEnter(mode);
}

// Reads where the pointer is and lets HoverTick decide; this method carries out the answer. It is
// called by the timer and, for a parked watch, by the idle handler.
void TWorkspaceLeftPane::tmrLeftMenuHoverTimer()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    const bool overStrip = PointInControl(cursor, pnlLeftMenuButtons->Handle());
    const bool overPane = PointInControl(cursor, pnlLeftMenu_->Handle());
    const intptr_t tag = tmrLeftMenuHover->Tag();
    hoverParked_ = false;
    switch (HoverTick(static_cast<int>(tag), ForbidLeftMenuHover, overStrip, overPane))
    {
    case THoverAction::Nothing:
        // The pointer rests where the watch wants it: no clock asks again (see hoverIdleId_).
        if (ForbidLeftMenuHover || tag == htWatch)
        {
            // Other tags keep the timer running, because time itself is what they wait for.
            tmrLeftMenuHover->SetEnabled(false);
            hoverParked_ = true;
        }
        break;
    case THoverAction::Stop:
        tmrLeftMenuHover->SetEnabled(false);
        break;
    // Ends the quiet time after a click; with the last button forgotten, the same button can fly
    // out again.
    case THoverAction::StopAndAllow:
        tmrLeftMenuHover->SetEnabled(false);
        LastHoverLeftMenuMode = lmNone;
        ForbidLeftMenuHover = false;
        break;
    case THoverAction::FlyOut:
        tmrLeftMenuHover->SetEnabled(false);
        ShowLeftMenuSection(ModeOfHoverTag(tag));
        break;
    // The fly-out stays for another 2000 ms, and HoverTick decides anew at the next tick, now
    // tagged htGrace.
    case THoverAction::StartGrace:
        tmrLeftMenuHover->SetInterval(2000);
        tmrLeftMenuHover->SetTag(htGrace);
        tmrLeftMenuHover->SetEnabled(true); // the tick may come from a parked watch
        break;
    case THoverAction::Watch:
        tmrLeftMenuHover->SetInterval(100);
        tmrLeftMenuHover->SetTag(htWatch);
        tmrLeftMenuHover->SetEnabled(true);
        break;
    // Closes the fly-out through ArrangeLeftMenu, resets the hover state and makes the active tab
    // set active again.
    case THoverAction::Restore:
        tmrLeftMenuHover->SetEnabled(false);
        ArrangeLeftMenu();
        LastHoverLeftMenuMode = lmNone;
        ForbidLeftMenuHover = false;
        if (window_.ActiveTabs())
            window_.ActiveTabs()->SetActive();
        break;
    }
}

// Down already holds the state after the click. With just the tree on, clicking its button gives
// on false and othersOn 0, so the button is pressed again and nothing is switched. Otherwise the
// section follows the button, and a temporary workspace also stores the choice in the settings.
void TWorkspaceLeftPane::LeftMenuButtonClick(Ui::TSpeedButton *button, TLeftMenuMode mode)
{
    const bool on = button->Down();
    const int othersOn = int(showFavorites_ && mode != lmFavorites) + int(showTree_ && mode != lmTree) +
                         int(showRecent_ && mode != lmRecent);
    if (!on && othersOn == 0)
    {
        // The last section cannot go: the pane would show nothing.
        button->SetDown(true);
        Ui::ErrorBeep();
        return;
    }
    // The pointer still rests on the button just clicked: without the ban its section could fly
    // out right after being switched off.
    ForbidLeftMenuHover = true;
    SetHoverInterval(100);
    if (mode == lmFavorites)
        SetShowFavorites(on);
    else if (mode == lmTree)
        SetShowTree(on);
    else
        SetShowRecent(on);
    if (window_.IsTemporary())
    {
        (mode == lmFavorites ? ShowFavorite : mode == lmTree ? ::ShowTree : ::ShowRecent) = on;
        SaveSettings();
        DropPregeneratedWorkspace();
    }
    // The setters arrange only when a flag changes, so a fly-out still open at this point is
    // closed here.
    if (CurrentLeftMenuMode != lmNone)
        ArrangeLeftMenu();
}

void TWorkspaceLeftPane::RefreshDiskEntries()
{
    FavDiskSpaceChanged();
}

void TWorkspaceLeftPane::FavDiskSpaceChanged()
{
    if (IsProgramTerminated)
        return;
    TFolders *favorites = Favorites();
    if (showFavorites_ && favorites && !favorites->IsUpdating())
        favorites->RepaintItems(true);
}

// OnResize is bound before the buttons are made, hence the null test. Places come from
// ButtonPlaces in the order favourites, tree, recent, which the array must keep; a strip of 26
// makes buttons 24 high.
void TWorkspaceLeftPane::pnlLeftMenuButtonsResize()
{
    const TButtonPlaces p = ButtonPlaces(pnlLeftMenuButtons->Width());
    Ui::TSpeedButton *buttons[] = {btnFavorites, btnTree, btnRecent};
    for (int i = 0; i < 3; ++i)
        if (buttons[i])
            buttons[i]->SetBounds(p.Left[i], 1, p.Width[i], pnlLeftMenuButtons->Height() - 2);
    // The gaps between the buttons keep no trace of their old places.
    pnlLeftMenuButtons->Invalidate();
}

// Shares a new pane height among two or three sections through ResizeCuts. During a fly-out
// nothing is cut, as the boxes are not at their sections' sizes then.
void TWorkspaceLeftPane::pnlLeftMenuResize()
{
    if (window_.IsUpdating() || !window_.Visible() || !pnlLeftMenu_->Visible() || CurrentLeftMenuMode != lmNone)
        return;
    const TSections on{showFavorites_, showTree_, showRecent_};
    if (on.Count() < 2)
        return;
    TBoxHeights now{scrlbxFavorites->Height(), Tree ? Tree->Height() : 0, scrlbxRecent->Height()};
    const TBoxHeights cut =
        ResizeCuts(on, now, pnlLeftMenu_->ClientHeight(), pnlLeftMenuButtons->Height(), MenuItemHeight());
    if (cut.Favorites != now.Favorites && on.Favorites)
        scrlbxFavorites->SetHeight(cut.Favorites);
    // A client box follows the pane by alignment, so the tree gets a height just while it is held
    // at an edge.
    if (Tree && cut.Tree != now.Tree && on.Tree && Tree->Align() != Ui::TAlign::alClient)
        Tree->SetHeight(cut.Tree);
    if (cut.Recent != now.Recent && on.Recent && scrlbxRecent->Align() != Ui::TAlign::alClient)
        scrlbxRecent->SetHeight(cut.Recent);
    NoteLeftMenuHeights();
}

// Keeps the dragged height as a default for temporary workspaces: with favourites and recent on,
// 240 pixels go into LeftMenuHeightDefault2; with three sections on, the same drag sets
// LeftMenuHeightDefault3_1. A move during an update is ignored.
void TWorkspaceLeftPane::splLeftMenu1Moved()
{
    if (!window_.IsTemporary() || window_.IsUpdating())
        return;
    // The box above the splitter: the favourites when they show, else the tree.
    Ui::TControl *upper = showFavorites_ ? static_cast<Ui::TControl *>(scrlbxFavorites) : Tree;
    if (!upper)
        return;
    const TSections on{showFavorites_, showTree_, showRecent_};
    (on.Count() == 2 ? LeftMenuHeightDefault2 : LeftMenuHeightDefault3_1) = upper->Height();
    SaveSettings();
    DropPregeneratedWorkspace();
}

// The lower splitter lies right above the recent box, so its drag is stored as that box's height,
// again for temporary workspaces.
void TWorkspaceLeftPane::splLeftMenu2Moved()
{
    if (!window_.IsTemporary() || window_.IsUpdating())
        return;
    LeftMenuHeightDefault3_3 = scrlbxRecent->Height();
    SaveSettings();
    DropPregeneratedWorkspace();
}

// Lets the verb "open" pass untouched, in any letter case, and stops every other command; for
// those the item's path is shown in the active tab set instead, in a tab that has it already or in
// a new one.
void TWorkspaceLeftPane::TreeBeforeShellCommand(const std::wstring &verb, bool &allow, PCIDLIST_ABSOLUTE idList)
{
    std::wstring lower = verb;
    if (!lower.empty())
        CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    if (lower == L"open")
        return;
    allow = false;
    if (!idList || !window_.ActiveTabs())
        return;
    // ShellItem gets a copy, so the id list handed in is left alone.
    const std::wstring path = GetItemIdListPath(Shl::ShellItem(Shl::Pidl::Copy(idList)));
    if (path.empty())
        return;
    if (TTabZivuvuruBrige *brige = window_.ActiveTabs()->FindZivuvuru(path, false); brige && brige->Tab)
        window_.ActiveTabs()->SetActiveTab(brige->Tab->Index());
    else
        window_.AddToActiveTabs(path, false);
    // The tree goes back to the folder of the pane that is current now, whether a tab was found or
    // added.
    if (window_.ActiveTabs() && window_.ActiveTabs()->CurrentZivuvuru())
        PointTreeAtPane(window_.ActiveTabs()->CurrentZivuvuru());
}
