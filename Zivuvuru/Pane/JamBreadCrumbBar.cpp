/*
 * Turns mouse input on a pane's crumb bar into navigation, drags and menu commands, and keeps the
 * one crumb menu that the bars share. A left press or a right click first stores a copy of the
 * crumb it hit in activeItem_, and opening, copying and the menu commands then work from that
 * copy. A press on a caption arms a drag, and the release or the drag's end decides whether it was
 * a click after all. Opening a crumb, moving the focus or running the menu can destroy the bar, so
 * the handlers hold an alive token and test it before they touch members again.
 */
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"

#include <windowsx.h>

#include <cstdlib>
#include <utility>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/ShellLaunch.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/DragDrop.h"
#include "Platform/Ui/MenuItem.h"
#include "Zivuvuru/Images/Images.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

namespace
{

// A crumb's caption is dragged only once the pointer has gone this far from the press.
constexpr int CrumbDragThreshold = 10;
// A drag that ends this close to its press was a click.
constexpr int CrumbClickSlop = 5;

Ui::ComponentRef<TBreadCrumbPopupMenu> sharedPopup;

} // namespace

// ------------------------------------------------------------------ the shared crumb menu

TBreadCrumbPopupMenu::TBreadCrumbPopupMenu(Ui::TComponent *owner) : Ui::TPopupMenu(owner)
{
    // The pictures come from the data form's small icons, given each time the menu is fetched.
    Ui::TMenuItem *root = Items();
    // The command travels in the item's Tag, and BreadCrumbPopupClick casts it back, so one
    // handler serves all the items. An image of -1 leaves the item without a picture, as with the
    // two address items.
    auto add = [this, root](const std::wstring &caption, TBreadCrumbPopupCommand command, int image = -1) {
        Ui::TMenuItem *item = root->NewItem(caption, [this](Ui::TComponent *s) { BreadCrumbPopupClick(s); });
        item->SetTag(command);
        item->SetImageIndex(image);
        return item;
    };
    VerticalItem = add(L"Vertical split", bcVerticalSplit, siVertical);
    HorizontalItem = add(L"Horizontal split", bcHorizontalSplit, siHorizontal);
    splitLine_ = root->NewItem(L"-");
    NewItemItem = add(L"Open in new tab", bcOpenNewTab, siAdd);
    NewWorkspaceItem = add(L"Open in a new workspace", bcOpenNewWorkspace, siWorkspace);
    addressLine_ = root->NewItem(L"-");
    CopyAddressItem = add(L"Copy address to the Clipboard", bcCopy);
    OpenAddressItem = add(L"Open address from the Clipboard", bcOpenAddress);
    OnPopup = [this](Ui::TComponent *s) { BreadCrumbPopupPopup(s); };
}

// The path is passed empty because the menu knows no crumb; the bar that receives the command
// fills in its own ActivePath.
void TBreadCrumbPopupMenu::BreadCrumbPopupClick(Ui::TComponent *sender)
{
    if (!sender || !PopupCommand)
        return;
    PopupCommand(static_cast<TBreadCrumbPopupCommand>(sender->Tag()), std::wstring());
}

void TBreadCrumbPopupMenu::BreadCrumbPopupPopup(Ui::TComponent *)
{
    // The list is filled just to learn whether the clipboard yields paths, and is dropped on
    // return.
    std::unique_ptr<Rtl::StringList> paths;
    OpenAddressItem->SetEnabled(GetPathsFromClipboard(paths, true));
    CopyAddressItem->SetEnabled(BreadCrumbBar && !BreadCrumbBar->ActivePath().empty());
    NewItemItem->SetVisible(IsItem);
    HorizontalItem->SetVisible(IsItem);
    VerticalItem->SetVisible(IsItem);
    NewWorkspaceItem->SetVisible(IsItem);
    splitLine_->SetVisible(IsItem);
    addressLine_->SetVisible(IsItem);
    if (IsItem)
    {
        HorizontalItem->SetEnabled(Container && Container->AllowSplit(false));
        VerticalItem->SetEnabled(Container && Container->AllowSplit(true));
    }
}

// Every call overwrites the container, the crumb flag, the handler and the bar, so nothing of the
// previous opening survives. The menu serves one bar at a time: a second call points the same
// object elsewhere, so callers should not keep the result for later.
TBreadCrumbPopupMenu *GetBreadCrumbPopup(IPaneContainer *container, bool isItem,
                                         TBreadCrumbPopupCommandFunc popupCommand, TJamShellBreadCrumbBar *bar)
{
    TBreadCrumbPopupMenu *menu = sharedPopup.Get();
    if (!menu)
    {
        menu = Ui::Own<TBreadCrumbPopupMenu>(&Ui::Application());
        sharedPopup = menu;
    }
    menu->Container = container;
    menu->IsItem = isItem;
    menu->PopupCommand = std::move(popupCommand);
    menu->BreadCrumbBar = bar;
    menu->SetImages(SmallIconList());
    // Its pictures take the resolution of the bar it opens for.
    menu->SetPopupComponent(bar);
    return menu;
}

// ------------------------------------------------------------------ the bar

TJamShellBreadCrumbBar::TJamShellBreadCrumbBar(Ui::TComponent *owner) : Shl::TBreadCrumbBar(owner)
{
    OnMouseUp = [this](Ui::TComponent *s, Ui::TMouseButton b, Ui::TShiftState shift, int x, int y) {
        BreadCrumbBarMouseUp(s, b, shift, x, y);
    };
    OnEndDrag = [this](Ui::TComponent *s, Ui::TComponent *target, int x, int y) {
        BreadCrumbBarEndDrag(s, target, x, y);
    };
}

void TJamShellBreadCrumbBar::ServeContainer(IPaneContainer *container)
{
    if (container)
        Container = container;
}

// Any index outside the crumbs, such as -1, clears the active item. Otherwise the crumb is cloned,
// ID list included, so the active item does not depend on the bar's own items staying as they are.
void TJamShellBreadCrumbBar::SetActiveItem(int index)
{
    if (index < 0 || index >= ItemCount())
    {
        activeItem_.reset();
        return;
    }
    const Shl::TBreadCrumbItem &item = Items(index);
    activeItem_ = std::make_unique<Shl::TBreadCrumbItem>();
    activeItem_->AbsoluteIdList = item.AbsoluteIdList.Clone();
    activeItem_->Caption = item.Caption;
    activeItem_->Path = item.Path;
}

// The crumb's own path wins; an item without one falls back to the display path of its ID list.
// With no active item the same two steps run on the folder the bar shows.
std::wstring TJamShellBreadCrumbBar::ActivePath()
{
    std::wstring path;
    if (activeItem_)
    {
        path = activeItem_->Path;
        if (path.empty() && activeItem_->AbsoluteIdList)
            path = Shl::ShellItem(activeItem_->AbsoluteIdList.Clone()).DisplayPath();
    }
    else
    {
        path = Path();
        if (path.empty() && AbsoluteIdList())
            path = Shl::ShellItem(Shl::Pidl::Copy(AbsoluteIdList())).DisplayPath();
    }
    return CleanPath(path);
}

TZivuvuruInstance *TJamShellBreadCrumbBar::Pane() const
{
    Ui::TControl *panel = Parent();
    return panel ? dynamic_cast<TZivuvuruInstance *>(panel->Parent()) : nullptr;
}

void TJamShellBreadCrumbBar::ActivateTabs()
{
    if (Container)
        Container->ShowActiveLook();
}

// The target is a local clone, so it stays valid even if the active item is replaced while
// ConfirmReachable runs.
void TJamShellBreadCrumbBar::OpenActiveItem()
{
    TZivuvuruInstance *pane = Pane();
    if (!activeItem_ || !pane || !pane->View())
        return;
    // The list's own navigation runs the pane's BeforeRealRefresh first.
    Shl::Pidl target = activeItem_->AbsoluteIdList.Clone();
    if (!ConfirmReachable(target.Get()))
        return;
    pane->View()->BrowseTo(target.Get());
}

void TJamShellBreadCrumbBar::BeginEdit()
{
    TZivuvuruInstance *pane = Pane();
    if (!pane && Container)
        pane = Container->SelectedPane();
    if (pane)
        pane->StartQuickSearch(pane->Path(), true, true);
}

void TJamShellBreadCrumbBar::BreadCrumbBarMouseUp(Ui::TComponent *, Ui::TMouseButton button, Ui::TShiftState, int x,
                                                  int y)
{
    auto alive = AliveToken();
    if (button == Ui::TMouseButton::mbRight)
    {
        if (Container)
            if (TZivuvuruInstance *pane = Container->SelectedPane())
                pane->SetZivuvuruFocus(true, true, false);
        if (!*alive)
            return;
        int index = ItemAt(x, y);
        // Must precede the menu: whether a crumb was hit becomes the menu's IsItem, and the
        // commands read the path from this item.
        SetActiveItem(index);
        TBreadCrumbPopupMenu *menu = GetBreadCrumbPopup(
            Container, activeItem_ != nullptr,
            [this](TBreadCrumbPopupCommand c, const std::wstring &p) { BreadCrumbPopupCommand(c, p); }, this);
        POINT at{};
        GetCursorPos(&at);
        menu->Popup(at.x, at.y);
        if (!*alive)
            return;
    }
    ActivateTabs();
}

// Every command but the copy goes to OnPopupCommand with ActivePath; the path argument is ignored.
// A copied "C:" becomes "C:\", since the bare form would mean the drive's current directory.
void TJamShellBreadCrumbBar::BreadCrumbPopupCommand(TBreadCrumbPopupCommand command, const std::wstring &)
{
    if (command != bcCopy)
    {
        if (OnPopupCommand)
            OnPopupCommand(command, ActivePath());
        return;
    }
    std::wstring text = ActivePath();
    // A bare drive means its root.
    if (text.size() == 2 && text[1] == L':')
        text += L'\\';
    if (!Ui::SetClipboardText(text))
    {
        XLog::Error(L"TJamShellBreadCrumbBar.BreadCrumbPopupCommand", L"Clipboard fail", L"MessageBeep",
                    GetLastError());
        Ui::ErrorBeep();
    }
}

void TJamShellBreadCrumbBar::BreadCrumbBarEndDrag(Ui::TComponent *, Ui::TComponent *, int, int)
{
    // A release before the threshold is a click, which the release itself opens. The drop point
    // comes as the target's coordinates, or none when nothing took it: the pointer's last place
    // over the bar (it holds the capture throughout) is what counts. Whatever ended the drag, its
    // release is no click any more.
    releasePending_ = false;
    if (!std::exchange(dragStarted_, false) || !activeItem_)
        return;
    // Reached when a drag passed its threshold but came back to its press. From a press at (100,
    // 10), a last place of (104, 12) is 4 and 2 pixels off and opens the crumb; (105, 10) is 5 off
    // and does not.
    if (std::abs(dragLast_.x - DragInitX) < CrumbClickSlop && std::abs(dragLast_.y - DragInitY) < CrumbClickSlop)
    {
        auto alive = AliveToken();
        OpenActiveItem();
        if (*alive)
            ActivateTabs();
    }
}

void TJamShellBreadCrumbBar::WndProc(Rtl::WindowMessage &msg)
{
    switch (msg.Msg)
    {
    case WM_LBUTTONDOWN: {
        int x = GET_X_LPARAM(msg.LParam), y = GET_Y_LPARAM(msg.LParam);
        Shl::TCrumbHit hit = Editing() ? Shl::TCrumbHit{} : HitTest(x, y);
        // A chevron clears the active item, so it neither arms a drag nor opens a crumb here; the
        // press goes on to the base class.
        SetActiveItem(hit.Part == Shl::TCrumbPart::cpChevron ? -1 : hit.Index);
        IsDragInit = false;
        releasePending_ = false;
        dragStarted_ = false;
        if (!activeItem_ || hit.Part != Shl::TCrumbPart::cpCaption)
            break;
        IsDragInit = true;
        releasePending_ = true;
        DragInitX = x;
        DragInitY = y;
        dragLast_ = {x, y};
        Ui::TDragManager::NoteMouseDown(ClientToScreen({x, y}));
        BeginDrag(false, CrumbDragThreshold);
        msg.Result = 0;
        return;
    }
    case WM_MOUSEMOVE:
        if (releasePending_)
        {
            dragLast_ = {GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)};
            auto alive = AliveToken();
            Shl::TBreadCrumbBar::WndProc(msg);
            // Remembered here because BreadCrumbBarEndDrag needs to know later whether the drag
            // had really started. The token comes first, as the base call may have destroyed the
            // bar.
            if (*alive && Ui::TDragManager::Source() == this && Ui::TDragManager::Started())
                dragStarted_ = true;
            return;
        }
        break;
    case WM_LBUTTONUP: {
        // IsDragInit stays set until the next left press, so a stray second release is swallowed
        // here too, and the cleared releasePending_ keeps it from opening anything.
        if (!IsDragInit)
            break;
        // Taken into a local before the drag manager runs, because BreadCrumbBarEndDrag clears
        // releasePending_. Read afterwards, a plain click would look already handled and open
        // nothing.
        bool pending = std::exchange(releasePending_, false);
        // Stored before the drag ends, since BreadCrumbBarEndDrag measures the distance from this
        // point.
        dragLast_ = {GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)};
        msg.Result = 0;
        auto alive = AliveToken();
        // The drag sees the release first: a started drag drops and ends here.
        if (Dragging() && Ui::TDragManager::HandleSourceMessage(this, msg))
            return;
        if (!*alive || !pending)
            return;
        dragStarted_ = false;
        OpenActiveItem();
        // This release skips the base window procedure, so the pane's active look is shown from
        // here instead of from BreadCrumbBarMouseUp.
        if (*alive)
            ActivateTabs();
        return;
    }
    }
    Shl::TBreadCrumbBar::WndProc(msg);
}
