// Drops onto a folder-menu list and the hover timers. In-process drags (breadcrumb items, tabs,
// entries) become favourites or pins at once; shell items from other programs are only noted while
// the system's drag loop runs, and added once the drop has returned: the source program waits for
// Drop, and the question and the favourite editor must not run inside its drag.
#include <memory>
#include <vector>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/SpecialFolders.h"
#include "Folder/Ui/Container.h"
#include "Folder/Ui/DropRules.h"
#include "Folder/ListHost.h"
#include "Folder/Model/Pins.h"
#include "Folder/Targets/WinZivuvuru.h"
#include "Folder/Ui/Favorites.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/IdListArray.h"
#include "Platform/Ui/AskUser.h"

namespace
{

constexpr unsigned TimerOverInterval = 2000;
constexpr unsigned TimerOverGroupInterval = 1000;

// The drag rests on row: what opens is the presenter's.
void ReportDragHover(TFolders &list, TFolderItem &row)
{
    if (!list.OnDragHover || !row.Favorite())
        return;
    // What opens may free the list, and its presenter with it.
    const auto report = list.OnDragHover;
    report(row, {row.Favorite(), row.HotPart()});
}

} // namespace

void TFolders::ListDragOver(Ui::TComponent *source, int, int, Ui::TDragState, bool &accept)
{
    std::wstring path;
    accept = ListAcceptsDrag(ClassifyDragSource(source, path), source == this, !FolderListHost().ListsTakeDrops());
}

void TFolders::ListDragDrop(Ui::TComponent *source, int, int)
{
    constexpr wchar_t tag[] = L"TFolders.ItemDragDrop";
    BeginUpdate();
    if (!FolderListHost().ListsTakeDrops())
    {
        EndUpdate();
        return;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    TFavoritePtr target;
    if (TFolderItem *under = GetItemUnderMouse(cursor); under && under->Favorite())
        target = under->Favorite();
    const int index = target && favorites_ ? favorites_->IndexOf(target.get()) : -1;
    std::wstring path;
    const TDragFrom from = ClassifyDragSource(source, path);
    switch (from)
    {
    case TDragFrom::BreadcrumbBar:
    case TDragFrom::TabBar:
        path = CleanPath(path);
        if (containerType_ == ctMain)
        {
            if (FavoriteCommands::ShowAddToFavorites(path, cursor, index, 0, L"", L"", nullptr))
                UpdateContainers(this, ctMain);
        }
        else if (containerType_ == ctRecent)
            PinPath(L"", path, true);
        else
            XLog::Error(tag,
                        from == TDragFrom::BreadcrumbBar ? L"Unknown ContainerType 1" : L"Unknown ContainerType 2");
        break;
    case TDragFrom::Entry: {
        auto *item = static_cast<TFolderItem *>(source);
        const TFavoritePtr dragged = item->Favorite();
        if (!dragged)
            break;
        if (containerType_ == ctRecent)
            PinPath(CleanDroppedCaption(dragged->Caption), CleanPath(dragged->Path), true);
        else if (containerType_ == ctMain)
        {
            if (dragged->GroupIndex > 0 && dragged->ItemType != ftGroup)
                FolderCollection::RemoveItemFromFavoriteGroup(dragged);
            FolderCollection::MoveFavorite(dragged, -1);
            UpdateContainersAfterDrag(this, ctMain);
        }
        else
            XLog::Error(tag, L"Unknown ContainerType 3");
        break;
    }
    case TDragFrom::Other: {
        auto *control = dynamic_cast<Ui::TControl *>(source);
        XLog::Error(tag, L"Unknown Sender", control ? control->ClassName() : std::wstring(L"nil"));
        break;
    }
    }
    if (containerType_ == ctRecent)
    {
        // An entry is the drag's source: a recent one would be freed by the refill under the drag.
        if (from == TDragFrom::Entry)
            UpdateContainersAfterDrag(this, ctRecent);
        else
            RefreshAllContainers(this);
    }
    EndUpdate();
}

void TFolders::OleDragEnter(Ui::TOleDragEvent &e)
{
    // A link or a copy, never a move: a source that honours a move would delete what was dropped.
    e.Effect = !FolderListHost().ListsTakeDrops() ? DROPEFFECT_NONE : OleDropEffect(e.Effect);
}

void TFolders::OleDragOver(Ui::TOleDragEvent &e)
{
    e.Effect = !FolderListHost().ListsTakeDrops() ? DROPEFFECT_NONE : OleDropEffect(e.Effect);
    if (e.Effect == DROPEFFECT_NONE)
        return;
    TFolderItem *item = GetItemUnderMouse(e.Point);
    TFolderItem *previous = folderItemOver_.Get();
    if (item)
    {
        auto alive = item->AliveToken();
        item->MouseEnter();
        if (*alive)
        {
            POINT p = item->ScreenToClient(e.Point);
            item->ItemMouseMove({}, p.x, p.y);
        }
        if (!*alive)
            item = nullptr;
    }
    else if (previous)
        previous->MouseLeave();
    if (item == folderItemOver_.Get() && (!item || item->HotPart() == hotPartOver_))
        return;
    folderItemOver_ = item;
    if (!item)
    {
        hotPartOver_ = fbInvalid;
        if (timerOver_)
            timerOver_->SetEnabled(false);
        return;
    }
    hotPartOver_ = item->HotPart();
    if (!timerOver_)
    {
        timerOver_ = Ui::Own<Ui::TTimer>(this);
        timerOver_->SetEnabled(false);
        timerOver_->SetInterval(TimerOverInterval);
        // Resting on an entry is reported: the presenter opens it (a folder in the part under the
        // pointer, a group's menu), so that the drag can go on into it.
        timerOver_->SetOnTimer([this](Ui::TComponent *) {
            timerOver_->SetEnabled(false);
            if (TFolderItem *over = folderItemOver_.Get())
                ReportDragHover(*this, *over);
        });
    }
    // A new entry or part waits its full time again.
    timerOver_->SetEnabled(false);
    timerOver_->SetEnabled(true);
}

void TFolders::OleDragLeave()
{
    if (TFolderItem *item = folderItemOver_.Get())
        item->MouseLeave();
    folderItemOver_ = nullptr;
    if (timerOver_)
        timerOver_->SetEnabled(false);
}

void TFolders::OleDrop(Ui::TOleDragEvent &e)
{
    constexpr wchar_t tag[] = L"TFolders.Drop";
    if (timerOver_)
        timerOver_->SetEnabled(false);
    if (TFolderItem *item = folderItemOver_.Get())
        item->MouseLeave();
    folderItemOver_ = nullptr;
    if (!FolderListHost().ListsTakeDrops())
    {
        e.Effect = DROPEFFECT_NONE;
        return;
    }
    e.Effect = OleDropEffect(e.Effect);
    if (e.Effect == DROPEFFECT_NONE)
        return;
    Shl::Pidl parent;
    Shl::TIDArray ids;
    Shl::TIdListReadFailure failure;
    if (!Shl::GetIDListArrayFromDataObject(e.DataObject, parent, 0, ids, failure))
    {
        XLog::Error(tag, L"No items", failure.Step ? failure.Step : L"refused");
        e.Effect = DROPEFFECT_NONE;
        return;
    }
    std::vector<std::wstring> paths;
    const std::wstring computer = GetMyComputerName();
    for (const Shl::Pidl &id : ids)
    {
        std::wstring path = GetPathFromIDList(id.Get());
        paths.push_back(path == computer ? path : CleanPath(path));
    }
    TFavoritePtr target;
    if (TFolderItem *under = GetItemUnderMouse(e.Point); under && under->Favorite())
        target = under->Favorite();
    const POINT point = e.Point;
    // Cancelled with the list; a rebuild meanwhile leaves the target favourite alive, and its place is
    // looked up when the drop runs.
    pendingDrop_.Start(0, [this, paths = std::move(paths), target, point] {
        if (OleDropAsks(paths.size()) && Ui::AskUser(Rtl::Format(L"Are you sure you want to proceed with %d items?",
                                                                 {static_cast<int>(paths.size())}),
                                                     MB_YESNO | MB_ICONQUESTION, L"") == IDNO)
            return;
        auto alive = AliveToken();
        const TContainerType type = containerType_;
        const int group = target ? target->GroupIndex : 0;
        BeginUpdate();
        for (const std::wstring &path : paths)
        {
            if (!IsFolderPath(path) && !IsFilePath(path))
            {
                XLog::Error(L"TFolders.Drop", L"Wrong path", path);
                continue;
            }
            if (type == ctMain)
            {
                const int index = target && *alive && favorites_ ? favorites_->IndexOf(target.get()) : -1;
                if (!FavoriteCommands::ShowAddToFavorites(path, point, index, group, L"", L"", nullptr))
                    break;
            }
            else if (type == ctRecent)
                PinPath(L"", path, true);
            else
                XLog::Error(L"TFolders.Drop", L"Unknown ContainerType");
            // The editor's modal loop may have freed the list.
            if (!*alive)
                break;
        }
        if (!*alive)
        {
            if (type == ctMain)
                UpdateContainers(nullptr, ctMain);
            return;
        }
        EndUpdate();
        if (type == ctMain)
            UpdateContainers(this, ctMain);
        else if (type == ctRecent)
            RefreshAllContainers(this);
        else
            XLog::Error(L"TFolders.Drop", L"Unknown ContainerType 2");
    });
}

void TFolders::StartTimerOverGroup(TFolderItem *item)
{
    if (item && folderItemOverGroup_.Get() == item && GroupMenuShows && GroupMenuShows())
        return;
    folderItemOverGroup_ = item;
    if (!timerOverGroup_)
    {
        timerOverGroup_ = Ui::Own<Ui::TTimer>(this);
        timerOverGroup_->SetEnabled(false);
        timerOverGroup_->SetInterval(TimerOverGroupInterval);
        timerOverGroup_->SetOnTimer([this](Ui::TComponent *) {
            timerOverGroup_->SetEnabled(false);
            TFolderItem *group = folderItemOverGroup_.Get();
            if (!group)
                return;
            POINT cursor{};
            GetCursorPos(&cursor);
            if (Ui::TControl::FindControl(WindowFromPoint(cursor)) != group)
                return;
            ReportDragHover(*this, *group);
        });
    }
    timerOverGroup_->SetEnabled(false);
    timerOverGroup_->SetEnabled(true);
}

void TFolders::StopTimerOverGroup()
{
    if (timerOverGroup_)
        timerOverGroup_->SetEnabled(false);
}
