#include "Folder/Ui/Container.h"

#include <algorithm>
#include <memory>

#include "Common/CommandLine.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/SpecialFolders.h"
#include "Common/Utils.h"
#include "Common/XString.h"
#include "Common/XWindow.h"
#include "Folder/Common.h"
#include "Folder/Ui/ContainerRules.h"
#include "Folder/Ui/ListHost.h"
#include "Folder/Model/MenuRecent.h"
#include "Folder/Model/Pins.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/ScrollBox.h"

namespace
{

// The live lists in registration order; made with the first, gone with the last.
std::unique_ptr<std::vector<TFolders *>> containers;

bool IsRegistered(const TFolders *folders)
{
    return containers && std::find(containers->begin(), containers->end(), folders) != containers->end();
}

bool IsFolderProgram()
{
    return FolderListHost().IsFolderProgram();
}

// An autostart loads every icon at once: the first menu after logon then shows them all.
bool IsStartupRun()
{
    const std::wstring tail = GetCommandLineTail();
    const std::wstring first = tail.substr(0, tail.find(L' '));
    return first == L"/startup";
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
    : Ui::TControl(owner)
{
    ContainerType = containerType;
    AllowTags = allowTags;
    if (containerType == ctRecent)
        ownFavorites_ = recent ? std::move(recent) : std::make_unique<TFavoriteCollection>();
    Favorites = ownFavorites_.get();
    IsFloatMenu = isFloatMenu;
    AllowEdit = allowEdit;
    FolderClick = std::move(folderClick);
    SetTabStop(false);
    SetAlign(Ui::TAlign::alClient);
    SetParent(owner);
    if (inSlices)
        BuildInSlices(allowEdit, groupID);
    else
    {
        CreateItems(true, allowEdit, groupID);
        if (!IsFolderProgram() && IsStartupRun())
            PreloadIcons();
    }
    SetColor(backColor);
    OnDragOver = [this](Ui::TComponent *, Ui::TComponent *source, int x, int y, Ui::TDragState state, bool &accept) {
        ListDragOver(source, x, y, state, accept);
    };
    OnDragDrop = [this](Ui::TComponent *, Ui::TComponent *source, int x, int y) { ListDragDrop(source, x, y); };
    RegisterContainer(this);
}

TFolders::~TFolders()
{
    BeginDestroy();
    updateDelay_.Cancel();
    pendingDrop_.Cancel();
    slices_.Call.Cancel();
    slices_.Active = false;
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
    if (IsFolderProgram())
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
        if (MainForm && MainForm->OnKeyDown)
        {
            WORD key = static_cast<WORD>(msg.WParam);
            Ui::FireEvent(MainForm->OnKeyDown, static_cast<Ui::TComponent *>(this), key, Ui::KeyboardShiftState());
        }
        msg.Result = 0;
        return;
    }
    if (msg.Msg == WM_GETDLGCODE && IsFloatMenu)
    {
        // In the menu window every key is the form's to decide, also one that the menu lets go its
        // ordinary way (a key typed within a few milliseconds of the last): the form's dialog handling
        // must not take the arrows, Tab or Enter for focus moves of its own.
        msg.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
        return;
    }
    if (msg.Msg == WM_MOUSEWHEEL)
    {
        if (auto *box = dynamic_cast<Ui::TScrollBox *>(Parent()))
        {
            const int delta = static_cast<short>(HIWORD(msg.WParam));
            box->SetVertPosition(box->VertPosition() - delta / 3);
            msg.Result = 0;
            return;
        }
    }
    Ui::TControl::WndProc(msg);
}

void TFolders::BeginUpdate()
{
    if (IsUpdating)
        return;
    IsUpdating = true;
    // The folder program's list sits in a panel of the menu window; the panel's own parent shows.
    const Ui::TControl *watched = Parent();
    if (watched && IsFolderProgram())
        watched = watched->Parent();
    if (watched && watched->Visible() && HandleAllocated())
    {
        XWindow::LockWindowUpdate(Handle());
        isWindowLocked_ = true;
    }
}

void TFolders::EndUpdate()
{
    IsUpdating = false;
    if (isWindowLocked_)
    {
        isWindowLocked_ = false;
        XWindow::UnlockWindowUpdate(Handle());
    }
}

void TFolders::ClearItems()
{
    activeItem_.Reset();
    folderItemOver_.Reset();
    folderItemOverGroup_.Reset();
    VisibleItemList.clear();
    AddItem = nullptr;
    RemoveItem = nullptr;
    std::vector<TFolderItem *> items;
    items.swap(Items);
    for (TFolderItem *item : items)
        Ui::FreeAndNil(item);
}

void TFolders::BeginItems(bool initial, int groupID)
{
    slices_.Call.Cancel();
    slices_.Active = false;
    slices_.IconsOnly = false;
    slices_.ToMake.clear();
    slices_.Next = 0;
    // Entries a stopped slicing made are the list's children: they go with the rest.
    for (TFolderItem *item : slices_.Made)
        Ui::FreeAndNil(item);
    slices_.Made.clear();
    activeItem_.Reset();
    folderItemOver_.Reset();
    folderItemOverGroup_.Reset();
    if (groupID >= 0)
        GroupID = groupID;
    SearchPrev = SearchSentinel;
    VisibleItemList.clear();
    if (!initial)
        ClearItems();
    ExtraFavorites.clear();
    if (ContainerType == ctMain)
        Favorites = &FolderCollection::GetFavoriteCollection();
    IFolderListHost &host = FolderListHost();
    const bool showFavorites = host.IsFolderProgram() || host.ShowItemsInBuildInFavorites();
    if (showFavorites && Favorites)
    {
        slices_.ToMake.reserve(static_cast<size_t>(Favorites->Count()));
        // The entry keeps its favourite alive: a reload meanwhile frees nothing a later slice makes.
        for (const TFavoritePtr &favorite : *Favorites)
            if (favorite && ContainerRules::BuildsEntry(*favorite, GroupID))
                slices_.ToMake.push_back(favorite);
    }
    slices_.Made.reserve(slices_.ToMake.size());
}

TFolderItem *TFolders::MakeEntry(const TFavoritePtr &favorite, bool allowEdit, bool initial)
{
    // An entry takes its list as owner and parent, which frees it (Own passes a plain component).
    auto *item = new TFolderItem(this, allowEdit, IsFloatMenu, favorite, FolderClick);
    if (!initial)
        item->UpdateState(AllowTab, AllowVertical, AllowHorizontal, AllowWorkspace);
    return item;
}

void TFolders::EndItems(bool initial, bool createWorkspaces)
{
    IFolderListHost &host = FolderListHost();
    const bool folderProgram = host.IsFolderProgram();
    const bool showFavorites = folderProgram || host.ShowItemsInBuildInFavorites();
    // Built top-down, kept bottom-first.
    Items.assign(slices_.Made.rbegin(), slices_.Made.rend());
    slices_.Made.clear();
    slices_.ToMake.clear();
    slices_.Next = 0;
    const bool topMain = GroupID == 0 && ContainerType == ctMain;
    if (topMain)
    {
        Ui::FreeAndNil(Separator);
        if (createWorkspaces)
        {
            std::vector<TWorkspaceEntry> workspaces = host.Workspaces();
            if (!workspaces.empty())
            {
                if (showFavorites)
                    Separator = NewSeparator(this);
                TFolderItem *first = nullptr;
                for (auto it = workspaces.rbegin(); it != workspaces.rend(); ++it)
                {
                    if (!folderProgram && it->Temporary)
                        continue;
                    auto favorite = std::make_shared<TFavorite>(it->Name, it->ID, L"");
                    favorite->ItemType = favorite->ItemTypeInitial = ftWorkspace;
                    favorite->IconIndex = it->IconIndex;
                    ExtraFavorites.push_back(favorite);
                    TFolderItem *item = MakeEntry(favorite, false, initial);
                    item->WorkspaceID = it->ID;
                    item->SetTop(1000);
                    Items.insert(Items.begin(), item);
                    if (!first)
                        first = item;
                }
                if (Separator)
                {
                    Separator->SetTag(reinterpret_cast<intptr_t>(first));
                    if (!first)
                        Ui::FreeAndNil(Separator);
                }
            }
        }
    }
    if (topMain && folderProgram)
    {
        Ui::FreeAndNil(Separator2);
        Separator2 = NewSeparator(this);
        auto command = [&](const wchar_t *caption, const wchar_t *params) {
            auto favorite = std::make_shared<TFavorite>(caption, Path(), params);
            favorite->ItemType = favorite->ItemTypeInitial = ftMenu;
            favorite->IconIndex = -1;
            ExtraFavorites.push_back(favorite);
            TFolderItem *item = MakeEntry(favorite, false, initial);
            Items.insert(Items.begin(), item);
            return item;
        };
        AddItem = command(L"Add to Favorites", L"add");
        RemoveItem = command(L"Remove from Favorites", L"remove");
    }
}

void TFolders::CreateItems(bool initial, bool createWorkspaces, int groupID)
{
    // A rebuild while the slices run (the data changed during the start) slices again.
    if (slices_.Active)
    {
        BuildInSlices(createWorkspaces, groupID);
        return;
    }
    BeginUpdate();
    DisableAlign();
    try
    {
        BeginItems(initial, groupID);
        for (const TFavoritePtr &favorite : slices_.ToMake)
            slices_.Made.push_back(MakeEntry(favorite, AllowEdit, initial));
        EndItems(initial, createWorkspaces);
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"TFolders.CreateItems", L"Fail", Rtl::FromUtf8(e.what()));
    }
    EnableAlign();
    EndUpdate();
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
            // Each entry's window is made with it, as a list made at once makes them: the first
            // showing only places them.
            const bool windows = HandleAllocated();
            while (slices_.Next < slices_.ToMake.size() && inTime())
            {
                TFolderItem *item = MakeEntry(slices_.ToMake[slices_.Next++], AllowEdit, true);
                slices_.Made.push_back(item);
                if (windows)
                    item->HandleNeeded();
            }
            if (slices_.Next >= slices_.ToMake.size())
            {
                EndItems(true, slices_.CreateWorkspaces);
                if (windows)
                    for (TFolderItem *item : Items)
                        if (!item->HandleAllocated())
                            item->HandleNeeded();
                slices_.IconsOnly = true;
            }
            EnableAlign();
            EndUpdate();
        }
        else
        {
            while (slices_.Next < Items.size() && inTime())
                Items[slices_.Next++]->ItemIcon();
            if (slices_.Next >= Items.size())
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
            slices_.Made.push_back(MakeEntry(slices_.ToMake[slices_.Next++], AllowEdit, true));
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
    const bool folderProgram = IsFolderProgram();
    // The folder program's list follows a switch between a dialog and another window even when the
    // text stayed: a dialog shows fewer entries.
    const bool targetKindChanged =
        folderProgram && IsDialogLikeWindow(LastSearchWindowType) != IsDialogLikeWindow(LastWindowType);
    if (!force && text == SearchPrev && !targetKindChanged)
        return false;
    SearchPrev = text;
    LastSearchWindowType = LastWindowType;
    BeginUpdate();
    DisableAlign();
    VisibleItemList.clear();
    SearchText = ContainerRules::SearchLower(text);
    const bool searching = !SearchText.empty();
    bool workspaceShown = false;
    const int total = static_cast<int>(Items.size());
    for (int i = 0; i < total; ++i)
    {
        TFolderItem *item = Items[static_cast<size_t>(i)];
        item->Index = i;
        if (searching)
        {
            if (item->HiddenInitially)
                continue;
            std::wstring mask;
            int score = 0;
            if (FuzzyMatch(ContainerRules::SearchLower(item->Favorite->Caption), SearchText, mask, score))
            {
                item->TextMask = std::move(mask);
                item->FindRank = score;
                VisibleItemList.push_back(item);
            }
        }
        else
        {
            item->TextMask.clear();
            item->FindRank = total - i;
            if (item->HiddenInitially)
                continue;
            if (ContainerRules::ShownWithoutSearch(*item->Favorite, GroupID))
            {
                VisibleItemList.push_back(item);
                if (item->Favorite->ItemType == ftWorkspace)
                    workspaceShown = true;
            }
        }
    }
    if (searching)
        std::stable_sort(VisibleItemList.begin(), VisibleItemList.end(),
                         [](const TFolderItem *a, const TFolderItem *b) {
                             return ContainerRules::SortsBefore({a->FindRank, a->Index}, {b->FindRank, b->Index});
                         });
    // Only the rows that leave are hidden: a row shown before and after keeps its window shown, which
    // saves two window calls per row and a flicker.
    {
        std::vector<bool> stays(Items.size(), false);
        for (const TFolderItem *item : VisibleItemList)
            stays[static_cast<size_t>(item->Index)] = true;
        for (int i = 0; i < total; ++i)
            if (!stays[static_cast<size_t>(i)])
                Items[static_cast<size_t>(i)]->SetVisible(false);
    }
    EnableAlign();
    std::vector<TFavoriteType> types;
    types.reserve(VisibleItemList.size());
    for (const TFolderItem *item : VisibleItemList)
        types.push_back(item->Favorite->ItemType);
    const int rowHeight = MenuRowHeight;
    const std::vector<int> tops = ContainerRules::RowTops(types, searching, workspaceShown, rowHeight, folderProgram);
    const int count = static_cast<int>(VisibleItemList.size());
    const int width = Width();
    for (int i = 0; i < count; ++i)
    {
        TFolderItem *item = VisibleItemList[static_cast<size_t>(i)];
        if (ShowGroups)
            item->IndexVisible = ContainerRules::TopDownPosition(i, count);
        item->SetBounds(0, tops[static_cast<size_t>(i)], width, rowHeight);
        item->SetVisible(true);
        if (folderProgram && Separator2 && item->Favorite->ItemType == ftMenu)
            Separator2->SetTop(item->Top() - 1);
    }
    SetActiveItem(nullptr);
    if (Separator)
    {
        auto *first = reinterpret_cast<TFolderItem *>(Separator->Tag());
        if (first && std::find(Items.begin(), Items.end(), first) != Items.end())
            Separator->SetTop(first->Top() - 1);
        Separator->SetVisible(workspaceShown && !searching);
    }
    if (folderProgram && Separator2 && searching)
        Separator2->SetVisible(false);
    if (folderProgram)
        UpdateMenuItems();
    EndUpdate();
    return true;
}

void TFolders::UpdateState(TWindowType windowType, bool allowTab, bool allowVertical, bool allowHorizontal,
                           bool allowWorkspace, const std::wstring &path)
{
    const bool folderProgram = IsFolderProgram();
    BeginUpdate();
    DisableAlign();
    LastWindowType = windowType;
    AllowTab = allowTab;
    AllowVertical = allowVertical;
    AllowHorizontal = allowHorizontal;
    AllowWorkspace = allowWorkspace;
    if (folderProgram || path != NoPathEntered)
        SetPath(path);
    if (folderProgram && Separator2)
    {
        const bool pinnable = IsFolderPath(Path());
        for (TFolderItem *command : {AddItem, RemoveItem})
            if (command)
                command->AllowPin = pinnable;
        UpdateDynamicState(false);
    }
    const bool dialogLike = IsDialogLikeWindow(windowType);
    for (TFolderItem *item : Items)
    {
        const TFavoritePtr &favorite = item->Favorite;
        const bool shown = ContainerRules::ShownForTarget(
            favorite->ItemType, windowType, [&] { return favorite->IsOpenSaveDialogFriendly(windowType); });
        if (shown)
        {
            item->HiddenInitially = false;
            item->UpdateState(allowTab, allowVertical, allowHorizontal, allowWorkspace);
        }
        else
        {
            item->HiddenInitially = true;
            VisibleItemList.erase(std::remove(VisibleItemList.begin(), VisibleItemList.end(), item),
                                  VisibleItemList.end());
        }
    }
    if (Separator && dialogLike)
        Separator->SetVisible(false);
    else if (Separator)
        Separator->SetVisible(true);
    EnableAlign();
    EndUpdate();
    if (folderProgram)
        UpdateMenuItems();
}

void TFolders::UpdateState()
{
    UpdateState(LastWindowType, AllowTab, AllowVertical, AllowHorizontal, AllowWorkspace, Path());
}

void TFolders::Init()
{
    if (!IsFolderProgram() || !Separator2)
        return;
    const std::wstring &path = Path();
    const bool isFavorite = FolderCollection::FindFavoriteByPath(path) != nullptr;
    const bool addShown = ContainerType == ctMain && !isFavorite && IsFolderPath(path);
    const bool removeShown = ContainerType == ctMain && isFavorite;
    if (AddItem)
        AddItem->HiddenInitially = !addShown;
    if (RemoveItem)
        RemoveItem->HiddenInitially = !removeShown;
}

void TFolders::CheckState()
{
}

void TFolders::UpdateDynamicState(bool repaint)
{
    if (!IsFolderProgram() || !Separator2 || !AddItem || !RemoveItem)
        return;
    const bool pinned = AddItem->AllowPin && IsPinned(Path());
    AddItem->IsMenuPinned = pinned;
    RemoveItem->IsMenuPinned = pinned;
    if (repaint && Showing())
        for (TFolderItem *command : {AddItem, RemoveItem})
            if (command->Visible())
                command->Invalidate();
}

void TFolders::UpdateMenuItems()
{
    if (!IsFolderProgram() || !Separator2 || !AddItem || !RemoveItem)
        return;
    if (Path() != NoPathEntered)
    {
        AddItem->Favorite->Path = Path();
        RemoveItem->Favorite->Path = Path();
        Separator2->SetVisible((AddItem->Visible() || RemoveItem->Visible()) && SearchText.empty());
        for (TFolderItem *command : {AddItem, RemoveItem})
            if (command->Visible())
                command->SetWidth(Width());
    }
    else
    {
        Separator2->SetVisible(false);
        AddItem->SetVisible(false);
        RemoveItem->SetVisible(false);
    }
    for (TFolderItem *command : {AddItem, RemoveItem})
    {
        auto at = std::find(VisibleItemList.begin(), VisibleItemList.end(), command);
        if (command->Visible())
        {
            if (at == VisibleItemList.end())
                VisibleItemList.insert(VisibleItemList.begin(), command);
            command->AllowPin = true;
            command->UpdateState();
        }
        else if (at != VisibleItemList.end())
            VisibleItemList.erase(at);
    }
    if (SearchText.empty())
    {
        const bool separatorShown = Separator && Separator->Visible();
        const int top = ContainerRules::CommandEntryTop(static_cast<int>(VisibleItemList.size()), MenuRowHeight,
                                                        AddItem->Height(), separatorShown);
        AddItem->SetTop(top);
        Separator2->SetTop(top - 1);
        RemoveItem->SetTop(top);
    }
}

int TFolders::Count() const
{
    return static_cast<int>(VisibleItemList.size());
}

int TFolders::GetHeight() const
{
    int height = Count() * MenuRowHeight;
    if (IsFolderProgram())
    {
        if (Separator2 && Separator2->Visible())
            ++height;
        if (Separator && Separator->Visible())
            ++height;
    }
    return height;
}

int TFolders::GetWidth(int buttonsWidth)
{
    int width = 100;
    for (TFolderItem *item : VisibleItemList)
    {
        // The folder-menu program's "Add to Favorites" and "Remove from Favorites" carry the pin of
        // the target's folder at their right end: their caption needs its room beside them.
        const bool command = (item == AddItem || item == RemoveItem) && FolderSettings.Pin;
        width = std::max(width, item->GetCaptionWidth(buttonsWidth + (command ? MenuRowHeight + 1 : 0)));
    }
    if (width != Width())
    {
        SetWidth(width);
        for (TFolderItem *item : VisibleItemList)
            item->SetWidth(width);
    }
    return width;
}

void TFolders::UpdateItemWidth()
{
    if (VisibleItemList.empty() || VisibleItemList.front()->Width() == Width())
        return;
    for (TFolderItem *item : VisibleItemList)
        item->SetWidth(Width());
}

void TFolders::RepaintItems(bool diskOnly)
{
    for (TFolderItem *item : VisibleItemList)
        if (!diskOnly || item->IsDisk)
            item->Invalidate();
}

void TFolders::PreloadIcons()
{
    for (TFolderItem *item : Items)
        item->ItemIcon();
}

void TFolders::SetPath(const std::wstring &path)
{
    if (path == path_)
        return;
    path_ = path;
    for (TFolderItem *item : Items)
        if (item->Visible())
            item->Invalidate();
}

void TFolders::SetActiveItem(TFolderItem *item)
{
    TFolderItem *old = activeItem_.Get();
    if (old == item)
        return;
    if (old)
        old->SetInactive();
    activeItem_ = item;
    if (item)
        item->SetActive();
}

TFolderItem *TFolders::GetItemUnderMouse(POINT screen)
{
    if (!HandleAllocated())
        return nullptr;
    const POINT p = ScreenToClient(screen);
    for (TFolderItem *item : VisibleItemList)
    {
        const RECT r = item->BoundsRect();
        if (item->Visible() && PtInRect(&r, p))
            return item;
    }
    return nullptr;
}

namespace
{
// The keys move the highlight; the mouse-enter messages that the move causes must not take it back.
template <class Step> void ByKeyboard(TFolders &folders, Step step)
{
    Ui::ComponentRef<TFolders> alive(&folders);
    folders.IsKeyboard = true;
    step();
    Ui::Application().ProcessMessages();
    if (TFolders *still = alive.Get())
        still->IsKeyboard = false;
}
} // namespace

void TFolders::Down()
{
    ByKeyboard(*this, [this] {
        auto at = std::find(VisibleItemList.begin(), VisibleItemList.end(), ActiveItem());
        if (!ActiveItem() || at == VisibleItemList.end())
            SelectFirst();
        else if (at != VisibleItemList.begin())
            SetActiveItem(*(at - 1));
    });
}

void TFolders::Up()
{
    ByKeyboard(*this, [this] {
        auto at = std::find(VisibleItemList.begin(), VisibleItemList.end(), ActiveItem());
        if (!ActiveItem() || at == VisibleItemList.end())
            SelectLast();
        else if (at + 1 != VisibleItemList.end())
            SetActiveItem(*(at + 1));
    });
}

void TFolders::SelectFirst()
{
    if (VisibleItemList.empty())
        return;
    if (HandleAllocated() && Showing())
        SetFocus();
    SetActiveItem(VisibleItemList.back());
}

void TFolders::SelectLast()
{
    if (!VisibleItemList.empty())
        SetActiveItem(VisibleItemList.front());
}

bool TFolders::IsFirstActive()
{
    return !ActiveItem() || (!VisibleItemList.empty() && ActiveItem() == VisibleItemList.back());
}

bool TFolders::IsLastActive()
{
    return ActiveItem() && !VisibleItemList.empty() && ActiveItem() == VisibleItemList.front();
}

void TFolders::Left()
{
    if (TFolderItem *item = ActiveItem())
        item->Left();
}

void TFolders::Right()
{
    if (TFolderItem *item = ActiveItem())
        item->Right();
}

bool TFolders::IsLeftestActive()
{
    TFolderItem *item = ActiveItem();
    return !item || item->HotPart == fbMain;
}

bool TFolders::IsRightestACtive()
{
    TFolderItem *item = ActiveItem();
    return item && item->IsRightestActive();
}

void TFolders::ClickItemByIndex(int index)
{
    const int position = ContainerRules::DigitPosition(index);
    for (TFolderItem *item : VisibleItemList)
    {
        if (item->IndexVisible != position)
            continue;
        // The click may rebuild the list and free the entry.
        Ui::ComponentRef<TFolderItem> alive(item);
        item->ForbitChangeHotPart = true;
        item->HotPart = fbMain;
        item->MouseClick();
        if (TFolderItem *still = alive.Get())
            still->ForbitChangeHotPart = false;
        return;
    }
    Ui::ErrorBeep();
    XLog::Info(L"TFolders.ClickItemByIndex", L"Not found:" + std::to_wstring(position));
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
        containers.reset();
}

void RefreshContainer(TFolders *folders)
{
    if (!folders)
        return;
    const bool folderProgram = IsFolderProgram();
    folders->BeginUpdate();
    if (folders->ContainerType == ctRecent && !folderProgram && folders->Favorites)
    {
        folders->ClearItems();
        FillRecentFavorites(*folders->Favorites, false, nullptr, false);
    }
    folders->CreateItems(false, folders->ContainerType == ctMain, -1);
    folders->UpdateState();
    // The command entries' membership must be known before the rows are placed.
    if (folderProgram)
        folders->Init();
    folders->Search(folders->SearchText, false);
    if (!folderProgram)
        folders->Init();
    Ui::FireEvent(folders->OnChange, static_cast<Ui::TComponent *>(folders));
    folders->EndUpdate();
}

bool CanRefreshNow(TFolders *folders)
{
    if (!folders || IsFolderProgram())
        return true;
    return FolderListHost().CanRefreshNow(folders->MainForm);
}

void TFolders::RefreshLater()
{
    // One timer per list: later requests while one waits change nothing, the rebuild reads the data
    // as it is then.
    if (!refreshLater_)
    {
        refreshLater_ = Ui::Own<Ui::TTimer>(this);
        refreshLater_->SetEnabled(false);
        refreshLater_->SetInterval(1000);
        refreshLater_->SetOnTimer([this](Ui::TComponent *) { RefreshLaterTick(); });
    }
    refreshLater_->SetEnabled(true);
}

bool TFolders::RefreshPending() const
{
    return refreshLater_ && refreshLater_->Enabled();
}

void TFolders::RefreshLaterTick()
{
    if (IsProgramTerminated || !IsRegistered(this))
    {
        refreshLater_->SetEnabled(false);
        return;
    }
    if (!CanRefreshNow(this))
        return;
    refreshLater_->SetEnabled(false);
    Ui::ComponentRef<TFolders> alive(this);
    Ui::Application().ProcessMessages();
    if (IsProgramTerminated || !alive.Get())
        return;
    RefreshContainer(this);
}

void UpdateContainers(TFolders *sender, TContainerType containerType)
{
    if (sender && sender->ContainerType != containerType)
        XLog::Error(L"UpdateContainers", L"Different ContainerType");
    if (sender)
        RefreshContainer(sender);
    if (!containers)
        return;
    // A rebuild may free or add lists: walk a copy and skip what left meanwhile.
    const std::vector<TFolders *> all = *containers;
    for (TFolders *folders : all)
    {
        if (folders == sender || !IsRegistered(folders) || folders->ContainerType != containerType)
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
        if (IsRegistered(folders) && folders->ContainerType == ctMain)
            folders->UpdateDynamicState(true);
}

void UpdateRecentPinStates()
{
    if (!containers)
        return;
    for (TFolders *folders : *containers)
    {
        if (folders->ContainerType != ctRecent)
            continue;
        for (TFolderItem *item : folders->VisibleItemList)
        {
            TFavorite &favorite = *item->Favorite;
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
