#include "Folder/Ui/Container.h"

#include <algorithm>
#include <utility>
#include <memory>

#include "Common/CommandLine.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/SpecialFolders.h"
#include "Common/Utils.h"
#include "Common/XString.h"
#include "Common/XWindow.h"
#include "Folder/Model/Settings.h"
#include "Folder/Ui/ContainerRules.h"
#include "Folder/ListHost.h"
#include "Folder/Model/MenuRecent.h"
#include "Folder/Model/RecentFolders.h"
#include "Folder/Model/Pins.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Panel.h"

namespace
{

// The live lists in registration order; made with the first, gone with the last.
std::unique_ptr<std::vector<TFolders *>> containers;

bool IsRegistered(const TFolders *folders)
{
    return containers && std::find(containers->begin(), containers->end(), folders) != containers->end();
}

// The idle handler of the deferred rebuilds, while one waits.
int deferredRefreshIdle = 0;

void StopDeferredRefreshes()
{
    if (deferredRefreshIdle)
        Ui::Application().RemoveIdleHandler(std::exchange(deferredRefreshIdle, 0));
}

// At each idle turn, which follows every wake-up of the main thread: the deferred rebuilds that may run
// now run. No clock asks meanwhile.
void RunDeferredRefreshes(bool &)
{
    bool waiting = false;
    if (containers)
    {
        // A rebuild may free or add lists: walk a copy and skip what left meanwhile.
        const std::vector<TFolders *> all = *containers;
        for (TFolders *folders : all)
        {
            if (!IsRegistered(folders) || !folders->RefreshPending())
                continue;
            folders->RunDeferredRefresh();
            waiting = waiting || (IsRegistered(folders) && folders->RefreshPending());
        }
    }
    if (!waiting)
        StopDeferredRefreshes();
}

// An autostart loads every icon at once: the first menu after logon then shows them all.
bool IsStartupRun()
{
    const std::wstring tail = GetCommandLineTail();
    const std::wstring first = tail.substr(0, tail.find(L' '));
    return first == L"/startup";
}

// A row whose state a showing asks again though nothing the list knows of changed: a folder or recent
// entry whose disk slept when it was asked whether it is a folder (its buttons and its place over a
// dialog follow a guess until the disk answers), and a group over a dialog, which its members decide.
bool AskedAtEveryShowing(const TFolderItem &item, TWindowType windowType)
{
    const TFavorite &favorite = *item.Favorite();
    if (favorite.ItemType == ftGroup)
        return IsDialogLikeWindow(windowType);
    return (favorite.ItemType == ftFavorite || ContainerRules::IsRecentType(favorite.ItemType)) &&
           !favorite.FolderKnown();
}

Ui::TPanel *NewSeparator(TFolders *owner)
{
    auto *line = Ui::CreateControl<Ui::TPanel>(owner, owner);
    line->SetBevelOuter(Ui::TBevelCut::bvNone);
    line->SetParentColor(false);
    line->SetColor(Ui::clBtnFace);
    line->SetBounds(0, 1000, 1000, 1);
    return line;
}

} // namespace

TFolders::TFolders(Ui::TControl *owner, std::unique_ptr<TFavoriteCollection> recent, bool allowEdit, bool isFloatMenu,
                   bool allowTags, TFolderClick folderClick, Ui::TColor backColor, int groupID,
                   TContainerType containerType, bool inSlices)
    : Ui::TRowList(owner, backColor)
{
    AllowPaint = true;
    // A number key chooses the entry in its main part, Enter in the part the keys stepped to.
    OnActivate = [](Ui::TListRow &row, bool byNumber) {
        auto &item = static_cast<TFolderItem &>(row);
        if (byNumber)
            item.Activate(fbMain, false);
        else
            item.Activate(false);
    };
    containerType_ = containerType;
    allowTags_ = allowTags;
    if (containerType == ctRecent)
        ownFavorites_ = recent ? std::move(recent) : std::make_unique<TFavoriteCollection>();
    favorites_ = ownFavorites_.get();
    isFloatMenu_ = isFloatMenu;
    allowEdit_ = allowEdit;
    folderClick_ = std::move(folderClick);
    SetTabStop(false);
    SetAlign(Ui::TAlign::alClient);
    SetParent(owner);
    if (inSlices)
        BuildInSlices(allowEdit, groupID);
    else
    {
        CreateItems(true, allowEdit, groupID);
        if (FolderListHost().ListsPreloadIconsAtStartup() && IsStartupRun())
            PreloadIcons();
    }
    SetColor(backColor);
    OnDragOver = [this](Ui::TComponent *, Ui::TComponent *source, int x, int y, Ui::TDragState state, bool &accept) {
        ListDragOver(source, x, y, state, accept);
    };
    OnDragDrop = [this](Ui::TComponent *, Ui::TComponent *source, int x, int y) { ListDragDrop(source, x, y); };
    RegisterContainer(this);
    // A row's command changes the favourites and then rebuilds its own list at once; the event's rebuild,
    // a turn later, covers every other change and runs only where none ran meanwhile. A recent list
    // rebuilds at once, as the change happens.
    if (containerType_ == ctMain)
        changed_ = FolderCollection::OnChanged().Subscribe(
            [this] { rebuildOnChange_.Start(0, [this] { RebuildOnChange(); }); });
    else
        changed_ = RecentFoldersChanged().Subscribe([this] { RebuildOnChange(); });
    // The first change after the start (a pin, most often) finds its row's window ready as well.
    MakeSpareRowLater();
}

void TFolders::RebuildOnChange()
{
    if (IsProgramTerminated)
        return;
    if (containerType_ == ctRecent && !FolderListHost().RecentListsFollowChanges())
        return; // its menu's list is filled anew at every show
    if (CanRefreshNow(this))
        RefreshContainer(this);
    else
        RefreshLater();
}

TFolders::~TFolders()
{
    BeginDestroy();
    if (containerType_ == ctMain)
        FolderCollection::OnChanged().Unsubscribe(changed_);
    else
        RecentFoldersChanged().Unsubscribe(changed_);
    rebuildOnChange_.Cancel();
    updateDelay_.Cancel();
    pendingDrop_.Cancel();
    slices_.Call.Cancel();
    slices_.Active = false;
    StopSpareRow();
    UnregisterContainer(this);
    if (dropTarget_)
        dropTarget_->Revoke();
    dropTarget_.reset();
    ClearItems();
    if (brushBack_)
    {
        // Every list shares the window class: one that lives on must not keep a deleted brush.
        if (HandleAllocated() &&
            GetClassLongPtrW(Handle(), GCLP_HBRBACKGROUND) == reinterpret_cast<ULONG_PTR>(brushBack_))
            SetClassLongPtrW(Handle(), GCLP_HBRBACKGROUND, static_cast<LONG_PTR>(COLOR_WINDOW + 1));
        DeleteObject(brushBack_);
        brushBack_ = nullptr;
    }
}

void TFolders::CreateWnd()
{
    Ui::TControl::CreateWnd();
    if (!brushBack_)
        brushBack_ = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    SetClassLongPtrW(Handle(), GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brushBack_));
    if (!FolderListHost().ListsTakeDrops())
        return;
    if (!dropTarget_)
    {
        dropTarget_ = std::make_unique<Ui::TOleDropTarget>();
        dropTarget_->OnDragEnter = [this](Ui::TOleDragEvent &e) { OleDragEnter(e); };
        dropTarget_->OnDragOver = [this](Ui::TOleDragEvent &e) { OleDragOver(e); };
        dropTarget_->OnDragLeave = [this] { OleDragLeave(); };
        dropTarget_->OnDrop = [this](Ui::TOleDragEvent &e) { OleDrop(e); };
    }
    const HRESULT hr = dropTarget_->Register(Handle());
    if (FAILED(hr))
    {
        wchar_t code[16];
        swprintf(code, 16, L"%08X", static_cast<unsigned>(hr));
        XLog::Error(L"TFolders.Create", L"RegisterDragDrop 1 fail", code);
    }
}

void TFolders::WndProc(Rtl::WindowMessage &msg)
{
    if (msg.Msg == WM_KEYDOWN)
    {
        // The form decides what a key does (stepping, digits, Esc); the list itself does nothing.
        if (mainForm_ && mainForm_->OnKeyDown)
        {
            WORD key = static_cast<WORD>(msg.WParam);
            Ui::FireEvent(mainForm_->OnKeyDown, static_cast<Ui::TComponent *>(this), key, Ui::KeyboardShiftState());
        }
        msg.Result = 0;
        return;
    }
    if (msg.Msg == WM_GETDLGCODE && isFloatMenu_)
    {
        // In the menu window every key is the form's to decide, also one that the menu lets go its
        // ordinary way (a key typed within a few milliseconds of the last): the form's dialog handling
        // must not take the arrows, Tab or Enter for focus moves of its own.
        msg.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
        return;
    }
    if (msg.Msg == WM_MOUSEWHEEL)
    {
        ScrollByWheel(static_cast<short>(HIWORD(msg.WParam)));
        msg.Result = 0;
        return;
    }
    // A left pane's list leaves Tab and the arrows to the dialog handling of its window.
    if (msg.Msg == WM_GETDLGCODE)
    {
        Ui::TControl::WndProc(msg);
        return;
    }
    Ui::TRowList::WndProc(msg);
}

void TFolders::LockRedraw()
{
    if (!items_.empty())
        return;
    // The folder program's list sits in a panel of the menu window; the panel's own parent shows.
    const Ui::TControl *watched = Parent();
    if (watched && FolderListHost().MenuServesOtherPrograms())
        watched = watched->Parent();
    if (watched && watched->Visible() && HandleAllocated())
    {
        XWindow::LockWindowUpdate(Handle());
        isWindowLocked_ = true;
    }
}

void TFolders::UnlockRedraw()
{
    if (isWindowLocked_)
    {
        isWindowLocked_ = false;
        XWindow::UnlockWindowUpdate(Handle());
    }
}

void TFolders::ClearItems()
{
    FreeKeptRows();
    ForgetRows();
    folderItemOver_.Reset();
    folderItemOverGroup_.Reset();
    addItem_ = nullptr;
    removeItem_ = nullptr;
    std::vector<TFolderItem *> items;
    items.swap(items_);
    for (TFolderItem *item : items)
        Ui::FreeAndNil(item);
}

void TFolders::FreeKeptRows()
{
    for (TFolderItem *row : kept_.Rows)
        if (row && !KeepAsSpare(row))
            Ui::FreeAndNil(row);
    kept_ = {};
}

bool TFolders::KeepAsSpare(TFolderItem *row)
{
    // A workspace or command entry's row takes no edits, unlike the list's own; a dragged row ends its
    // drag on its own window: these go the ordinary way.
    const TFavoriteType type = row->Favorite()->ItemType;
    if (isFloatMenu_ || spares_.size() >= MaxSpareRows || !row->HandleAllocated() || type == ftWorkspace ||
        type == ftMenu || isFolderItemDragging_ || IsProgramTerminated || Destroying())
        return false;
    row->SetInactive();
    row->SetVisible(false);
    // As a new row: whatever the entry it takes next, the build and the search set these anew.
    row->SetHiddenForTarget(false);
    row->SetSearchMask({});
    spares_.push_back(row);
    return true;
}

TFolderItem *TFolders::TakeKeptRow(const TFavoritePtr &favorite)
{
    if (kept_.Rows.empty() || !favorite)
        return nullptr;
    size_t at = kept_.Rows.size();
    if (auto same = kept_.ByFavorite.find(favorite.get()); same != kept_.ByFavorite.end() && kept_.Rows[same->second])
        at = same->second;
    else
        for (auto [it, end] = kept_.ByEntry.equal_range(ContainerRules::EntryKey(*favorite)); it != end; ++it)
            if (kept_.Rows[it->second])
            {
                at = it->second;
                break;
            }
    if (at == kept_.Rows.size())
        return nullptr;
    TFolderItem *row = std::exchange(kept_.Rows[at], nullptr);
    row->Rebind(favorite);
    return row;
}

void TFolders::BeginItems(bool initial, int groupID, bool reuse)
{
    RowsChanged();
    rebuildOnChange_.Cancel();
    slices_.Call.Cancel();
    slices_.Active = false;
    slices_.IconsOnly = false;
    slices_.ToMake.clear();
    slices_.Next = 0;
    // Entries a stopped slicing made are the list's children: they go with the rest.
    for (TFolderItem *item : slices_.Made)
        Ui::FreeAndNil(item);
    slices_.Made.clear();
    // A row kept for the next build is no longer hot: the rebuild's caller makes it active again.
    if (TFolderItem *active = ActiveItem())
        active->SetInactive();
    ForgetRows();
    folderItemOver_.Reset();
    folderItemOverGroup_.Reset();
    if (groupID >= 0)
        groupID_ = groupID;
    searchPrev_ = SearchSentinel;
    if (reuse)
    {
        FreeKeptRows();
        kept_.Rows.swap(items_);
        addItem_ = nullptr;
        removeItem_ = nullptr;
        kept_.ByFavorite.reserve(kept_.Rows.size());
        kept_.ByEntry.reserve(kept_.Rows.size());
        for (size_t i = 0; i < kept_.Rows.size(); ++i)
        {
            const TFavoritePtr &favorite = kept_.Rows[i]->Favorite();
            kept_.ByFavorite.emplace(favorite.get(), i);
            kept_.ByEntry.emplace(ContainerRules::EntryKey(*favorite), i);
        }
    }
    else if (!initial)
        ClearItems();
    extraFavorites_.clear();
    if (containerType_ == ctMain)
        favorites_ = &FolderCollection::GetFavoriteCollection();
    IFolderListHost &host = FolderListHost();
    const bool showFavorites = host.ShowItemsInBuildInFavorites();
    if (showFavorites && favorites_)
    {
        slices_.ToMake.reserve(static_cast<size_t>(favorites_->Count()));
        // The entry keeps its favourite alive: a reload meanwhile frees nothing a later slice makes.
        for (const TFavoritePtr &favorite : *favorites_)
            if (favorite && ContainerRules::BuildsEntry(*favorite, groupID_))
                slices_.ToMake.push_back(favorite);
    }
    slices_.Made.reserve(slices_.ToMake.size());
}

TFolderItem *TFolders::TakeSpareRow(const TFavoritePtr &favorite, bool allowEdit)
{
    // The spares were made for the list's own entries: a workspace or command entry takes no edits.
    if (spares_.empty() || !favorite || allowEdit != allowEdit_)
        return nullptr;
    const std::wstring key = ContainerRules::EntryKey(*favorite);
    auto same = std::ranges::find_if(
        spares_, [&key](TFolderItem *spare) { return ContainerRules::EntryKey(*spare->Favorite()) == key; });
    if (same == spares_.end())
        same = spares_.end() - 1;
    TFolderItem *row = *same;
    spares_.erase(same);
    row->Rebind(favorite);
    MakeSpareRowLater();
    return row;
}

void TFolders::MakeSpareRowLater()
{
    if (isFloatMenu_ || !spares_.empty() || spareIdle_)
        return;
    spareIdle_ = Ui::Application().AddIdleHandler(Ui::BindTo(this, [this](bool &) {
        StopSpareRow();
        MakeSpareRow();
    }));
}

void TFolders::StopSpareRow()
{
    if (spareIdle_)
        Ui::Application().RemoveIdleHandler(std::exchange(spareIdle_, 0));
}

void TFolders::MakeSpareRow()
{
    if (!spares_.empty() || IsProgramTerminated || !HandleAllocated())
        return;
    TFolderItem *row = nullptr;
    try
    {
        // Hidden, the row is no entry of the list: the rows shown and their order never hold it.
        auto placeholder = std::make_shared<TFavorite>(L"", L"", L"");
        row = new TFolderItem(this, allowEdit_, isFloatMenu_, std::move(placeholder));
        // As wide and high as a row, where a row joining the bottom (the newest pin) goes: taken, it
        // lays out no new size and, most often, moves nowhere.
        row->SetBounds(0, RowsBottom(), Width(), RowHeight());
        row->HandleNeeded();
        spares_.push_back(std::exchange(row, nullptr));
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"TFolders.MakeSpareRow", L"Fail", Rtl::FromUtf8(e.what()));
        // A row without its window is no spare: the next entry makes its own.
        Ui::FreeAndNil(row);
    }
}

TFolderItem *TFolders::MakeEntry(const TFavoritePtr &favorite, bool allowEdit, bool initial)
{
    TFolderItem *item = TakeKeptRow(favorite);
    if (!item)
        item = TakeSpareRow(favorite, allowEdit);
    // An entry takes its list as owner and parent, which frees it (Own passes a plain component).
    if (!item)
        item = new TFolderItem(this, allowEdit, isFloatMenu_, favorite);
    if (!initial)
    {
        // A rebuilt entry shows as the target last set lets it.
        TFavorite &shown = *item->Favorite();
        item->SetHiddenForTarget(!ContainerRules::ShownForTarget(
            shown.ItemType, lastWindowType_, [&] { return shown.IsOpenSaveDialogFriendly(lastWindowType_); }));
        item->UpdateState(allowTab_, allowVertical_, allowHorizontal_, allowWorkspace_);
    }
    return item;
}

void TFolders::EndItems(bool initial, bool createWorkspaces)
{
    RowsChanged();
    IFolderListHost &host = FolderListHost();
    const bool showFavorites = host.ShowItemsInBuildInFavorites();
    // Built top-down, kept bottom-first.
    items_.assign(slices_.Made.rbegin(), slices_.Made.rend());
    slices_.Made.clear();
    slices_.ToMake.clear();
    slices_.Next = 0;
    const bool topMain = groupID_ == 0 && containerType_ == ctMain;
    if (topMain)
    {
        Ui::FreeAndNil(separator_);
        if (createWorkspaces)
        {
            std::vector<TWorkspaceEntry> workspaces = host.Workspaces();
            if (!workspaces.empty())
            {
                if (showFavorites)
                    separator_ = NewSeparator(this);
                TFolderItem *first = nullptr;
                for (auto it = workspaces.rbegin(); it != workspaces.rend(); ++it)
                {
                    if (!host.MenuServesOtherPrograms() && it->Temporary)
                        continue;
                    auto favorite = std::make_shared<TFavorite>(it->Name, it->ID, L"");
                    favorite->ItemType = favorite->ItemTypeInitial = ftWorkspace;
                    favorite->IconIndex = it->IconIndex;
                    extraFavorites_.push_back(favorite);
                    TFolderItem *item = MakeEntry(favorite, false, initial);
                    item->SetTop(1000);
                    items_.insert(items_.begin(), item);
                    if (!first)
                        first = item;
                }
                if (separator_)
                {
                    separator_->SetTag(reinterpret_cast<intptr_t>(first));
                    if (!first)
                        Ui::FreeAndNil(separator_);
                }
            }
        }
    }
    if (topMain && host.ListsHaveCommandEntries())
    {
        Ui::FreeAndNil(commandSeparator_);
        commandSeparator_ = NewSeparator(this);
        auto command = [&](const wchar_t *caption, const wchar_t *params) {
            auto favorite = std::make_shared<TFavorite>(caption, Path(), params);
            favorite->ItemType = favorite->ItemTypeInitial = ftMenu;
            favorite->IconIndex = -1;
            extraFavorites_.push_back(favorite);
            TFolderItem *item = MakeEntry(favorite, false, initial);
            items_.insert(items_.begin(), item);
            return item;
        };
        addItem_ = command(L"Add to Favorites", L"add");
        removeItem_ = command(L"Remove from Favorites", L"remove");
    }
    FreeKeptRows();
}

void TFolders::CreateItems(bool initial, bool createWorkspaces, int groupID)
{
    // A rebuild while the slices run (the data changed during the start) slices again.
    if (slices_.Active)
    {
        BuildInSlices(createWorkspaces, groupID);
        return;
    }
    // A rebuild moves no row that shows (the search that follows places them, in its own update) and
    // nothing paints before the next message: a window lock here would only repaint every row.
    const bool lock = initial;
    if (lock)
        BeginUpdate();
    DisableAlign();
    try
    {
        BeginItems(initial, groupID, !initial);
        for (const TFavoritePtr &favorite : slices_.ToMake)
            slices_.Made.push_back(MakeEntry(favorite, allowEdit_, initial));
        EndItems(initial, createWorkspaces);
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"TFolders.CreateItems", L"Fail", Rtl::FromUtf8(e.what()));
    }
    // A failed build keeps no row aside.
    FreeKeptRows();
    EnableAlign();
    if (lock)
        EndUpdate();
    // A list whose window came after its making gets its spare now.
    if (!initial)
        MakeSpareRowLater();
}

void TFolders::BuildInSlices(bool createWorkspaces, int groupID)
{
    try
    {
        BeginItems(false, groupID);
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"TFolders.BuildInSlices", L"Fail", Rtl::FromUtf8(e.what()));
    }
    slices_.Active = true;
    slices_.CreateWorkspaces = createWorkspaces;
    slices_.Call.Start(0, [this] { NextSlice(); });
}

void TFolders::NextSlice()
{
    if (!slices_.Active)
        return;
    // A slice is short enough for a peer's send to be answered well within its wait.
    constexpr uint64_t SliceMs = 40;
    const uint64_t start = Rtl::TickCount64();
    auto inTime = [start] { return Rtl::TickCount64() - start < SliceMs; };
    try
    {
        if (!slices_.IconsOnly)
        {
            BeginUpdate();
            DisableAlign();
            // The entries' windows come with the showing, for the rows in view only.
            while (slices_.Next < slices_.ToMake.size() && inTime())
                slices_.Made.push_back(MakeEntry(slices_.ToMake[slices_.Next++], allowEdit_, true));
            if (slices_.Next >= slices_.ToMake.size())
            {
                EndItems(true, slices_.CreateWorkspaces);
                slices_.IconsOnly = true;
            }
            EnableAlign();
            EndUpdate();
        }
        else
        {
            while (slices_.Next < items_.size() && inTime())
                items_[slices_.Next++]->ItemIcon();
            if (slices_.Next >= items_.size())
            {
                slices_.Active = false;
                slices_.IconsOnly = false;
                slices_.Next = 0;
                return;
            }
        }
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"TFolders.NextSlice", L"Fail", Rtl::FromUtf8(e.what()));
        slices_.Active = false;
        return;
    }
    slices_.Call.Start(0, [this] { NextSlice(); });
}

void TFolders::FinishItems()
{
    if (!slices_.Active)
        return;
    slices_.Call.Cancel();
    slices_.Active = false;
    if (slices_.IconsOnly)
    {
        // The entries are all there; the icons not loaded yet load as their rows paint.
        slices_.IconsOnly = false;
        slices_.Next = 0;
        return;
    }
    BeginUpdate();
    DisableAlign();
    try
    {
        while (slices_.Next < slices_.ToMake.size())
            slices_.Made.push_back(MakeEntry(slices_.ToMake[slices_.Next++], allowEdit_, true));
        EndItems(true, slices_.CreateWorkspaces);
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"TFolders.FinishItems", L"Fail", Rtl::FromUtf8(e.what()));
    }
    EnableAlign();
    EndUpdate();
}

bool TFolders::Search(const std::wstring &text, bool force)
{
    IFolderListHost &host = FolderListHost();
    const bool commandEntries = host.ListsHaveCommandEntries();
    // The folder program's list follows a switch between a dialog and another window even when the
    // text stayed: a dialog shows fewer entries.
    const bool targetKindChanged = host.MenuServesOtherPrograms() &&
                                   IsDialogLikeWindow(lastSearchWindowType_) != IsDialogLikeWindow(lastWindowType_);
    if (!force && text == searchPrev_ && !targetKindChanged)
        return false;
    searchPrev_ = text;
    lastSearchWindowType_ = lastWindowType_;
    BeginUpdate();
    DisableAlign();
    searchText_ = ContainerRules::SearchLower(text);
    const bool searching = !searchText_.empty();
    bool workspaceShown = false;
    const int total = static_cast<int>(items_.size());
    // The rows shown with their rank and their place among every row.
    struct TRanked
    {
        TFolderItem *Item;
        ContainerRules::TRankKey Key;
    };
    std::vector<TRanked> ranked;
    ranked.reserve(items_.size());
    for (int i = 0; i < total; ++i)
    {
        TFolderItem *item = items_[static_cast<size_t>(i)];
        const TFavorite &favorite = *item->Favorite();
        if (searching)
        {
            if (item->HiddenForTarget())
                continue;
            std::wstring mask;
            int score = 0;
            if (FuzzyMatch(ContainerRules::SearchLower(favorite.Caption), searchText_, mask, score))
            {
                item->SetSearchMask(std::move(mask));
                ranked.push_back({item, {score, i}});
            }
        }
        else
        {
            item->SetSearchMask({});
            if (item->HiddenForTarget())
                continue;
            if (ContainerRules::ShownWithoutSearch(favorite, groupID_))
            {
                ranked.push_back({item, {total - i, i}});
                if (favorite.ItemType == ftWorkspace)
                    workspaceShown = true;
            }
        }
    }
    if (searching)
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const TRanked &a, const TRanked &b) { return ContainerRules::SortsBefore(a.Key, b.Key); });
    // Only the rows that leave are hidden: a row shown before and after keeps its window shown, which
    // saves two window calls per row and a flicker.
    std::vector<Ui::TListRow *> shown;
    shown.reserve(ranked.size());
    {
        std::vector<bool> stays(items_.size(), false);
        for (const TRanked &r : ranked)
        {
            shown.push_back(r.Item);
            stays[static_cast<size_t>(r.Key.Index)] = true;
        }
        for (int i = 0; i < total; ++i)
            if (!stays[static_cast<size_t>(i)])
            {
                items_[static_cast<size_t>(i)]->SetVisible(false);
                items_[static_cast<size_t>(i)]->ReleaseWindow();
            }
    }
    EnableAlign();
    std::vector<TFavoriteType> types;
    types.reserve(ranked.size());
    for (const TRanked &r : ranked)
        types.push_back(r.Item->Favorite()->ItemType);
    const std::vector<int> tops =
        ContainerRules::RowTops(types, searching, workspaceShown, RowHeight(), commandEntries);
    const int count = static_cast<int>(ranked.size());
    if (showGroups_)
        for (int i = 0; i < count; ++i)
            ranked[static_cast<size_t>(i)].Item->SetTopDownPosition(ContainerRules::TopDownPosition(i, count));
    // Places the rows from the top, none active.
    ShowRows(std::move(shown), tops);
    if (commandEntries && commandSeparator_)
        for (const TRanked &r : ranked)
            if (r.Item->Favorite()->ItemType == ftMenu)
                commandSeparator_->SetTop(r.Item->ListTop() - 1);
    if (separator_)
    {
        auto *first = reinterpret_cast<TFolderItem *>(separator_->Tag());
        if (first && std::find(items_.begin(), items_.end(), first) != items_.end())
            separator_->SetTop(first->Top() - 1);
        separator_->SetVisible(workspaceShown && !searching);
    }
    if (commandEntries && commandSeparator_ && searching)
        commandSeparator_->SetVisible(false);
    if (commandEntries)
        UpdateMenuItems();
    ShowRowsInView();
    EndUpdate();
    return true;
}

void TFolders::UpdateState(TWindowType windowType, bool allowTab, bool allowVertical, bool allowHorizontal,
                           bool allowWorkspace, const std::wstring &path)
{
    IFolderListHost &host = FolderListHost();
    const bool commandEntries = host.ListsHaveCommandEntries();
    BeginUpdate();
    DisableAlign();
    lastWindowType_ = windowType;
    allowTab_ = allowTab;
    allowVertical_ = allowVertical;
    allowHorizontal_ = allowHorizontal;
    allowWorkspace_ = allowWorkspace;
    if (host.MenuServesOtherPrograms() || path != NoPathEntered)
        SetPath(path);
    if (commandEntries && commandSeparator_)
    {
        const bool pinnable = IsFolderPath(Path());
        // The disk is asked once per showing: Init, which follows, takes the answer.
        targetIsFolder_ = pinnable;
        for (TFolderItem *command : {addItem_, removeItem_})
            if (command)
                command->SetPinnable(pinnable);
        UpdateDynamicState(false);
    }
    const bool dialogLike = IsDialogLikeWindow(windowType);
    const ContainerRules::TRowState state =
        ContainerRules::RowStateFor(windowType, allowTab, allowVertical, allowHorizontal, allowWorkspace,
                                    FolderSettings, host.MenuServesOtherPrograms());
    if (rowState_ != state)
    {
        unsettledRows_.clear();
        for (TFolderItem *item : items_)
        {
            ApplyRowState(*item);
            if (AskedAtEveryShowing(*item, windowType))
                unsettledRows_.emplace_back(item);
        }
        rowState_ = state;
    }
    else
    {
        // The rows keep the answers of the last walk but those that cannot keep them.
        std::erase_if(unsettledRows_, [this, windowType](const Ui::ComponentRef<TFolderItem> &row) {
            TFolderItem *item = row.Get();
            if (item)
                ApplyRowState(*item);
            return !item || !AskedAtEveryShowing(*item, windowType);
        });
    }
    if (separator_ && dialogLike)
        separator_->SetVisible(false);
    else if (separator_)
        separator_->SetVisible(true);
    EnableAlign();
    EndUpdate();
    if (commandEntries)
        UpdateMenuItems();
}

void TFolders::ApplyRowState(TFolderItem &item)
{
    const bool shown = ContainerRules::ShownForTarget(item.Favorite()->ItemType, lastWindowType_,
                                                      [&] { return item.DialogFriendly(lastWindowType_); });
    item.SetHiddenForTarget(!shown);
    if (shown)
        item.UpdateState(allowTab_, allowVertical_, allowHorizontal_, allowWorkspace_);
    else if (item.PositionFromTop() != 0)
        RemoveFromOrder(&item);
}

void TFolders::RowsChanged()
{
    rowState_.reset();
    unsettledRows_.clear();
    widths_ = {};
}

void TFolders::UpdateState()
{
    UpdateState(lastWindowType_, allowTab_, allowVertical_, allowHorizontal_, allowWorkspace_, Path());
}

void TFolders::Init()
{
    if (!FolderListHost().ListsHaveCommandEntries() || !commandSeparator_)
        return;
    const std::wstring &path = Path();
    const bool isFavorite = FolderCollection::FindFavoriteByPath(path) != nullptr;
    const std::optional<bool> isFolder = std::exchange(targetIsFolder_, std::nullopt);
    const bool addShown = containerType_ == ctMain && !isFavorite && (isFolder ? *isFolder : IsFolderPath(path));
    const bool removeShown = containerType_ == ctMain && isFavorite;
    if (addItem_)
        addItem_->SetHiddenForTarget(!addShown);
    if (removeItem_)
        removeItem_->SetHiddenForTarget(!removeShown);
}

void TFolders::CheckState()
{
}

void TFolders::UpdateDynamicState(bool repaint)
{
    if (!FolderListHost().ListsHaveCommandEntries() || !commandSeparator_ || !addItem_ || !removeItem_)
        return;
    const bool pinned = addItem_->Pinnable() && IsPinned(Path());
    addItem_->SetMenuPinned(pinned);
    removeItem_->SetMenuPinned(pinned);
    if (repaint && Showing())
        for (TFolderItem *command : {addItem_, removeItem_})
            if (command->Visible())
                command->Invalidate();
}

void TFolders::UpdateMenuItems()
{
    if (!FolderListHost().ListsHaveCommandEntries() || !commandSeparator_ || !addItem_ || !removeItem_)
        return;
    // A command entry shows where the search listed it; whether its row is in view is another matter.
    auto listed = [this](TFolderItem *command) {
        return std::find(ShownRows().begin(), ShownRows().end(), command) != ShownRows().end();
    };
    if (Path() != NoPathEntered)
    {
        addItem_->Favorite()->Path = Path();
        removeItem_->Favorite()->Path = Path();
        commandSeparator_->SetVisible((listed(addItem_) || listed(removeItem_)) && searchText_.empty());
        for (TFolderItem *command : {addItem_, removeItem_})
            if (listed(command))
                command->SetWidth(Width());
    }
    else
    {
        commandSeparator_->SetVisible(false);
        for (TFolderItem *command : {addItem_, removeItem_})
        {
            RemoveFromOrder(command);
            command->SetVisible(false);
        }
    }
    for (TFolderItem *command : {addItem_, removeItem_})
        if (listed(command))
        {
            command->SetPinnable(true);
            command->UpdateState();
        }
    if (searchText_.empty())
    {
        const bool separatorShown = separator_ && separator_->Visible();
        const int top = ContainerRules::CommandEntryTop(Count(), RowHeight(), addItem_->Height(), separatorShown);
        for (TFolderItem *command : {addItem_, removeItem_})
        {
            command->SetListTop(top);
            command->SetTop(top - RowsScrolled());
        }
        commandSeparator_->SetTop(top - 1 - RowsScrolled());
    }
    ShowRowsInView();
}

std::vector<TFolderItem *> TFolders::VisibleItems() const
{
    return ShownRowsAs<TFolderItem>();
}

int TFolders::GetHeight() const
{
    int height = Count() * RowHeight();
    if (FolderListHost().ListsHaveCommandEntries())
    {
        if (commandSeparator_ && commandSeparator_->Visible())
            ++height;
        if (separator_ && separator_->Visible())
            ++height;
    }
    return height;
}

int TFolders::GetWidth(int buttonsWidth)
{
    // The folder-menu program's "Add to Favorites" and "Remove from Favorites" carry the pin of the
    // target's folder at their right end: their caption needs its room beside them.
    const bool commandPin = FolderSettings.Pin;
    auto widthOf = [&](TFolderItem *item) {
        const bool command = (item == addItem_ || item == removeItem_) && commandPin;
        return item->GetCaptionWidth(buttonsWidth + (command ? MenuRowHeight + 1 : 0));
    };
    const Ui::TFont &font = Font();
    TWidths &w = widths_;
    // A showing lists the rows of the last one most often: only the disk rows are measured again.
    if (!w.Valid || w.Rows != ShownRows() || w.Buttons != buttonsWidth || w.CommandPin != commandPin ||
        w.FontHeight != font.Height() || w.FontStyle != static_cast<int>(font.Style()) || w.FontName != font.Name())
    {
        w = {true, ShownRows(), buttonsWidth, commandPin, font.Height(), static_cast<int>(font.Style()), font.Name(),
             100,  {}};
        for (Ui::TListRow *row : w.Rows)
        {
            auto *item = static_cast<TFolderItem *>(row);
            if (item->IsDisk())
                w.Disks.emplace_back(item);
            else
                w.Widest = std::max(w.Widest, widthOf(item));
        }
    }
    int width = w.Widest;
    for (const Ui::ComponentRef<TFolderItem> &disk : w.Disks)
        if (TFolderItem *item = disk.Get())
            width = std::max(width, widthOf(item));
    if (width != Width())
        SetWidth(width);
    // Rows placed before the list had this width take it as well.
    UpdateRowWidths();
    return width;
}

void TFolders::UpdateItemWidth()
{
    if (Count() > 0 && ShownRows().front()->Width() != Width())
        UpdateRowWidths();
    // The box around the list was resized: other rows may be in view now.
    ShowRowsInView();
}

void TFolders::ScrolledWithin(int delta)
{
    for (Ui::TPanel *line : {separator_, commandSeparator_})
        if (line)
            line->SetTop(line->Top() + delta);
}

void TFolders::RepaintItems(bool diskOnly)
{
    for (Ui::TListRow *row : ShownRows())
        if (!diskOnly || static_cast<TFolderItem *>(row)->IsDisk())
            row->Invalidate();
}

void TFolders::PreloadIcons()
{
    for (TFolderItem *item : items_)
        item->ItemIcon();
}

void TFolders::SetPath(const std::wstring &path)
{
    if (path == path_)
        return;
    path_ = path;
    targetIsFolder_.reset();
    for (TFolderItem *item : items_)
        if (item->Visible())
            item->Invalidate();
}

void TFolders::RowActivated(TFolderItem &row, const TFolderActivation &activation)
{
    if (!OnRowActivated)
    {
        XLog::Error(L"TFolders.RowActivated", L"No presenter",
                    activation.Favorite ? activation.Favorite->Caption : L"");
        return;
    }
    // The choice may close the menu and free this list, and its presenter with it.
    const auto presenter = OnRowActivated;
    presenter(row, activation);
}

bool TFolders::IsLeftestActive()
{
    TFolderItem *item = ActiveItem();
    return !item || item->HotPart() == fbMain;
}

bool TFolders::IsRightestACtive()
{
    TFolderItem *item = ActiveItem();
    return item && item->IsRightestActive();
}

void TFolders::ClickItemByIndex(int index)
{
    // Only a menu numbers its rows. A group's menu opens beside its row: the row shows first.
    const int position = ContainerRules::DigitPosition(index) + 1;
    if (showGroups_)
        ScrollIntoView(RowAt(position));
    if (showGroups_ && ActivatePosition(position))
        return;
    Ui::ErrorBeep();
    XLog::Info(L"TFolders.ClickItemByIndex", L"Not found:" + std::to_wstring(position - 1));
}

void TFolders::UpdateContainersDelay()
{
    UpdateContainers(this, ctMain);
}

// --- the registry and the rebuilds

void RegisterContainer(TFolders *folders)
{
    if (!containers)
        containers = std::make_unique<std::vector<TFolders *>>();
    if (!IsRegistered(folders))
        containers->push_back(folders);
}

void UnregisterContainer(TFolders *folders)
{
    if (!containers)
    {
        XLog::Error(L"UnregisterContainer", L"Not Assigned");
        return;
    }
    containers->erase(std::remove(containers->begin(), containers->end(), folders), containers->end());
    if (containers->empty())
    {
        containers.reset();
        StopDeferredRefreshes();
    }
}

void RefreshContainer(TFolders *folders)
{
    if (!folders)
        return;
    IFolderListHost &host = FolderListHost();
    const bool commandEntries = host.ListsHaveCommandEntries();
    // The row the pointer or the keys were on stays active when the rebuild keeps it.
    const Ui::ComponentRef<TFolderItem> active(folders->ActiveItem());
    folders->BeginUpdate();
    // The rows keep their favourites alive: the refill frees nothing a row shows.
    if (folders->ContainerType() == ctRecent && host.RecentListsFollowChanges() && folders->Favorites())
        FillRecentFavorites(*folders->Favorites(), false, nullptr, false);
    folders->CreateItems(false, folders->ContainerType() == ctMain, -1);
    // A recent list's rows took the target's state as the build made them; a main list's lines and
    // command entries follow the target as well.
    if (folders->ContainerType() == ctMain)
        folders->UpdateState();
    // The command entries' membership must be known before the rows are placed.
    if (commandEntries)
        folders->Init();
    folders->Search(folders->SearchText(), false);
    if (!commandEntries)
        folders->Init();
    if (TFolderItem *row = active.Get())
        if (const auto shown = folders->VisibleItems(); std::ranges::find(shown, row) != shown.end())
            folders->SetActiveItem(row);
    Ui::FireEvent(folders->OnChange, static_cast<Ui::TComponent *>(folders));
    folders->EndUpdate();
}

bool CanRefreshNow(TFolders *folders)
{
    if (!folders)
        return true;
    // A pin or a new recent folder would otherwise make every entry of every hidden left pane anew (the
    // spare window's, a section switched off) on the user's wait. A menu's list stays as it was: its menu
    // fills it anew at every showing.
    if (folders->ContainerType() == ctRecent && !folders->IsFloatMenu() && !folders->Showing())
        return false;
    return FolderListHost().CanRefreshNow(folders->MainForm());
}

void TFolders::RefreshLater()
{
    // One deferral per list: later requests while one waits change nothing, the rebuild reads the data
    // as it is then.
    refreshPending_ = true;
    if (!deferredRefreshIdle)
        deferredRefreshIdle = Ui::Application().AddIdleHandler(RunDeferredRefreshes);
}

bool TFolders::RefreshPending() const
{
    return refreshPending_;
}

void TFolders::RunDeferredRefresh()
{
    if (!refreshPending_)
        return;
    if (IsProgramTerminated || !IsRegistered(this))
    {
        refreshPending_ = false;
        return;
    }
    if (!CanRefreshNow(this))
        return;
    refreshPending_ = false;
    RefreshContainer(this);
}

void UpdateContainers(TFolders *sender, TContainerType containerType)
{
    if (sender && sender->ContainerType() != containerType)
        XLog::Error(L"UpdateContainers", L"Different ContainerType");
    if (sender)
        RefreshContainer(sender);
    if (!containers)
        return;
    // A rebuild may free or add lists: walk a copy and skip what left meanwhile.
    const std::vector<TFolders *> all = *containers;
    for (TFolders *folders : all)
    {
        if (folders == sender || !IsRegistered(folders) || folders->ContainerType() != containerType)
            continue;
        if (CanRefreshNow(folders))
            RefreshContainer(folders);
        else
            folders->RefreshLater();
    }
}

void RefreshAllContainers(TFolders *sender)
{
    UpdateContainers(sender, ctRecent);
}

void UpdateAllDynamicStates()
{
    if (!containers)
        return;
    const std::vector<TFolders *> all = *containers;
    for (TFolders *folders : all)
        if (IsRegistered(folders) && folders->ContainerType() == ctMain)
            folders->UpdateDynamicState(true);
}

void UpdateRecentPinStates()
{
    if (!containers)
        return;
    for (TFolders *folders : *containers)
    {
        if (folders->ContainerType() != ctRecent)
            continue;
        for (TFolderItem *item : folders->VisibleItems())
        {
            TFavorite &favorite = *item->Favorite();
            const bool pinned = IsPinned(favorite.Path);
            if (favorite.ItemType == ftRecentPin)
            {
                if (pinned)
                    continue;
                favorite.ItemType = favorite.ItemTypeInitial == ftRecentPin ? ftRecentDialog : favorite.ItemTypeInitial;
                item->Invalidate();
            }
            else if (pinned)
            {
                favorite.ItemType = ftRecentPin;
                item->Invalidate();
            }
        }
    }
}
