// Pressing, dragging and dropping entries: a left press on an editable favourite, group or recent
// entry may become a drag that reorders the favourites, moves them into and out of groups or pins a
// folder; a press that does not become a drag is a click; a right press opens the context menu.
#include <algorithm>
#include <cstdlib>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Folder/Model/Collection.h"
#include "Folder/Ui/Container.h"
#include "Folder/Ui/DropRules.h"
#include "Folder/Ui/Item.h"
#include "Folder/ListHost.h"
#include "Folder/Model/Pins.h"
#include "Folder/Ui/Favorites.h"
#include "Platform/Ui/DelayedCall.h"

TDragFrom ClassifyDragSource(Ui::TComponent *source, std::wstring &path)
{
    path.clear();
    if (!source)
        return TDragFrom::Other;
    if (dynamic_cast<TFolderItem *>(source))
        return TDragFrom::Entry;
    switch (FolderListHost().DragSource(source, path))
    {
    case TDragSourceKind::BreadcrumbBar:
        return TDragFrom::BreadcrumbBar;
    case TDragSourceKind::TabBar:
        return TDragFrom::TabBar;
    case TDragSourceKind::None:
        break;
    }
    return TDragFrom::Other;
}

namespace
{

std::wstring SourceClassName(Ui::TComponent *source)
{
    auto *control = dynamic_cast<Ui::TControl *>(source);
    return control ? control->ClassName() : std::wstring(L"nil");
}

} // namespace

void UpdateContainersAfterDrag(TFolders *container, TContainerType type)
{
    // The dragged entry is the drag's source, still used once the drop returns: the lists are rebuilt
    // after the drag has ended, not under it.
    Ui::ComponentRef<TFolders> list = container;
    Ui::CallDelayed(10, [list, type] {
        TFolders *c = list.Get();
        if (type == ctRecent)
            RefreshAllContainers(c);
        else if (c)
            c->UpdateContainersDelay();
        else
            UpdateContainers(nullptr, ctMain);
    });
}

TFolders *TFolderItem::Container() const
{
    return dynamic_cast<TFolders *>(list_);
}

void TFolderItem::ItemMouseDown(Ui::TMouseButton button, Ui::TShiftState, int, int)
{
    if (!favorite_)
        return;
    const TEntryKind kind = EntryKindOf(favorite_->ItemType);
    if (button == Ui::TMouseButton::mbLeft)
    {
        isDraging_ = false;
        if (!allowEdit_ || !Container() || !Container()->SearchText().empty())
            return;
        if (kind != TEntryKind::Favorite && kind != TEntryKind::Group && kind != TEntryKind::Recent)
            return;
        GetCursorPos(&mouseDownPoint_);
        BeginDrag(false, 10);
        // The release is clicked by the end of the drag (ItemEndDrag); the control's own click would
        // run the entry a second time.
        mousePressed_ = false;
        return;
    }
    if (button == Ui::TMouseButton::mbRight && kind != TEntryKind::Command)
        ShowFolderItemMenu(this);
}

void TFolderItem::ItemEndDrag(Ui::TComponent *, int, int)
{
    if (Container())
    {
        Container()->SetFolderItemDragging(false);
        Container()->StopTimerOverGroup();
    }
    if (isDraging_)
        return;
    POINT p{};
    GetCursorPos(&p);
    if (std::abs(p.x - mouseDownPoint_.x) > 4 || std::abs(p.y - mouseDownPoint_.y) > 4)
        return;
    // After the mouse message: the click may rebuild the list and free this entry.
    pendingClick_.Start(0, [this] { Activate(true); });
}

void TFolderItem::ItemDragOver(Ui::TComponent *source, int x, int y, Ui::TDragState, bool &accept)
{
    accept = false;
    if (!favorite_)
        return;
    auto alive = AliveToken();
    if (Container())
        Container()->SetFolderItemDragging(true);
    MouseEnter();
    if (*alive)
        ItemMouseMove({}, x, y);
    if (!*alive)
        return;
    if (Container())
    {
        Container()->SetFolderItemDragging(false);
        if (favorite_->ItemType == ftGroup)
            Container()->StartTimerOverGroup(this);
        else
            Container()->StopTimerOverGroup();
    }
    if (favorite_->ItemType != ftFavorite && favorite_->ItemType != ftGroup)
        return;
    isDraging_ = true;
    std::wstring path;
    TEntryDragFacts facts;
    facts.From = ClassifyDragSource(source, path);
    facts.SourceIsTarget = source == this;
    facts.TargetType = favorite_->ItemType;
    facts.TargetGroupIndex = favorite_->GroupIndex;
    if (auto *dragged = dynamic_cast<TFolderItem *>(source); dragged && dragged->Favorite())
        facts.DraggedIsGroup = dragged->Favorite()->ItemType == ftGroup;
    facts.FolderProgram = !FolderListHost().ListsTakeDrops();
    accept = EntryAcceptsDrag(facts);
}

void TFolderItem::ItemDragDrop(Ui::TComponent *source, int, int)
{
    constexpr wchar_t tag[] = L"TFolderItem.ItemDragDrop";
    TFolders *container = Container();
    if (!container || !favorite_)
        return;
    std::wstring sourcePath;
    const TDragFrom from = ClassifyDragSource(source, sourcePath);
    if (from == TDragFrom::Other || (from != TDragFrom::Entry && !FolderListHost().ListsTakeDrops()))
    {
        XLog::Error(tag, L"Unknown source", SourceClassName(source));
        return;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // The favourites stay alive through every step below, whatever rebuilds or reloads meanwhile.
    TFavoritePtr target;
    TFolderItem *under = container->GetItemUnderMouse(cursor);
    if (under && under->Favorite())
        target = under->Favorite();
    auto indexOf = [&](const TFavoritePtr &f) {
        return f && container->Favorites() ? container->Favorites()->IndexOf(f.get()) : -1;
    };

    if (from == TDragFrom::Entry)
    {
        auto *draggedItem = static_cast<TFolderItem *>(source);
        const TFavoritePtr dragged = draggedItem->Favorite();
        if (!dragged)
            return;
        if (container->ContainerType() == ctRecent)
        {
            PinPath(CleanDroppedCaption(dragged->Caption), CleanPath(dragged->Path), true);
            return;
        }
        if (container->ContainerType() != ctMain)
        {
            XLog::Error(tag, L"Unknown ContainerType 1");
            return;
        }
        TEntryDropFacts facts;
        facts.DraggedType = dragged->ItemType;
        facts.DraggedGroupIndex = dragged->GroupIndex;
        facts.HasTarget = target != nullptr;
        if (target)
        {
            facts.TargetType = target->ItemType;
            facts.TargetGroupIndex = target->GroupIndex;
        }
        const TEntryDropPlan plan = PlanEntryDrop(facts);
        if (plan.LeaveGroup)
        {
            FolderCollection::RemoveItemFromFavoriteGroup(dragged);
            container->HideRow(draggedItem);
        }
        if (plan.JoinGroup)
        {
            FolderCollection::AddItemToFavoriteGroup(dragged, target);
            // Only an entry of this list: a foreign one would outlive its own list here.
            if (draggedItem->Container() == container)
                container->ShowRowBefore(draggedItem, under);
        }
        // Indices are taken now: leaving a group may have removed the emptied group before the target.
        FolderCollection::MoveFavorite(dragged, DropInsertIndex(indexOf(target), indexOf(dragged)));
        UpdateContainersAfterDrag(container, ctMain);
        if (container->OnEntryDropped)
        {
            // The report may close the menu the list lives in.
            const auto report = container->OnEntryDropped;
            report();
        }
        return;
    }

    // A breadcrumb item or a tab: its folder.
    if (container->ContainerType() == ctMain)
    {
        if (FavoriteCommands::ShowAddToFavorites(sourcePath, cursor, indexOf(target), favorite_->GroupIndex, L"", L"",
                                                 nullptr))
            UpdateContainersAfterDrag(container, ctMain);
    }
    else if (container->ContainerType() == ctRecent)
    {
        PinPath(L"", sourcePath, true);
        RefreshAllContainers(container);
    }
    else
        XLog::Error(tag, from == TDragFrom::BreadcrumbBar ? L"Unknown ContainerType 2" : L"Unknown ContainerType 3");
}
