// The explorer pane between the request to show a folder and the folder shown and ready: the view
// state of the folder left behind, the settings of the new one, the completion poll, the selection
// after the listing, the tab's caption and icon, the unavailable-path page and removal monitoring.
#include "Zivuvuru/Pane/Zivuvuru.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <utility>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/ShellLaunch.h"
#include "Common/SpecialFolders.h"
#include "Common/XFile.h"
#include "Fuzzy/Collection.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/ShellView/ChangeNotifier.h"
#include "Platform/ShellView/FilePreviewControl.h"
#include "Platform/ShellView/ShellLink.h"
#include "Platform/ShellView/SystemImageList.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/SpeedButton.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Services/WorkspaceServices.h"
#include "Zivuvuru/Shell/FileOperation.h"
#include "Zivuvuru/Pane/FilePreview.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "Zivuvuru/View/ViewStateText.h"
#include "Zivuvuru/Pane/NonConnected.h"
#include "Zivuvuru/Pane/PanePath.h"
#include "Zivuvuru/Pane/PaneRules.h"
#include "Zivuvuru/Pane/FolderItemCountTesting.h"
#include "Zivuvuru/Pane/PathProbe.h"

namespace
{

void ErrorBeep()
{
    MessageBeep(MB_ICONERROR);
}

// The crumb bar as a control: its own class comes with the bar's subclass.
Ui::TControl *CrumbBar(const TZivuvuruInstance &pane)
{
    if (!pane.JamShellBreadCrumbBar1)
        return nullptr;
    return dynamic_cast<Ui::TControl *>(pane.FindComponent(L"JamShellBreadCrumbBar1"));
}

Shl::ShellItem ItemOf(PCIDLIST_ABSOLUTE idList)
{
    return Shl::ShellItem(Shl::Pidl::Copy(idList));
}

bool SameIdList(PCIDLIST_ABSOLUTE a, PCIDLIST_ABSOLUTE b)
{
    if (!a || !b)
        return a == b;
    return Shl::IdListsEqual(a, b);
}

// Whether the Recycle Bin holds nothing; a failed query counts as not empty.
bool RecycleBinIsEmpty()
{
    SHQUERYRBINFO info{};
    info.cbSize = sizeof(info);
    HRESULT hr = SHQueryRecycleBinW(nullptr, &info);
    if (FAILED(hr))
    {
        XLog::Error(L"TZivuvuruInstance.PopulatedTimer", L"SHQueryRecycleBin", XLog::HResultText(hr), GetLastError());
        return false;
    }
    return info.i64NumItems == 0;
}

// Whether the shell's enumeration of the folder yields no item.
bool ShellFolderIsEmpty(PCIDLIST_ABSOLUTE folder)
{
    if (!folder)
        return false;
    Rtl::ComPtr<IShellFolder> shellFolder;
    if (ILIsEmpty(folder))
    {
        if (FAILED(SHGetDesktopFolder(shellFolder.Put())))
            return false;
    }
    else
    {
        Rtl::ComPtr<IShellFolder> desktop;
        if (FAILED(SHGetDesktopFolder(desktop.Put())) ||
            FAILED(desktop->BindToObject(folder, nullptr, IID_IShellFolder, shellFolder.PutVoid())))
            return false;
    }
    Rtl::ComPtr<IEnumIDList> items;
    HRESULT hr = shellFolder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, items.Put());
    if (hr == S_FALSE || !items)
        return SUCCEEDED(hr);
    if (FAILED(hr))
        return false;
    PITEMID_CHILD child = nullptr;
    ULONG fetched = 0;
    bool empty = items->Next(1, &child, &fetched) != S_OK || fetched == 0;
    if (child)
        CoTaskMemFree(child);
    return empty;
}

// Applies the icon edge to the view shown now; false when the view cannot take it.
bool ApplyIconPixels(TJamSystemShellView &view, int pixels)
{
    IFolderView *folderView = view.FolderView();
    if (!folderView || pixels <= 0)
        return false;
    Rtl::ComPtr<IFolderView2> folderView2;
    if (FAILED(folderView->QueryInterface(IID_IFolderView2, folderView2.PutVoid())) || !folderView2)
        return false;
    return SUCCEEDED(folderView2->SetViewModeAndIconSize(static_cast<FOLDERVIEWMODE>(view.ViewMode()), pixels));
}

void SelectRow(TJamSystemShellView &view, int row, UINT extra)
{
    view.SelectItem(row, SVSI_SELECT | SVSI_FOCUSED | extra);
}

} // namespace

bool TZivuvuruInstance::NonConnectedShown(const TZivuvuruInstance &pane)
{
    return pane.NonConnected && pane.NonConnected->Visible();
}

// The emptiness test of a listing that shows no item.
bool TZivuvuruInstance::ListedFolderIsEmpty(TZivuvuruInstance &pane)
{
    TEmptinessInputs inputs;
    inputs.QuickSearch = pane.IsQuickSearchMode();
    inputs.Filter = pane.IndividualSettings.Filter;
    inputs.DisableTillRefresh = pane.quick_.DisableTillRefresh;
    inputs.Kind = pane.SpecialFolder;
    inputs.Path = pane.View()->GetPathDirect();
    // The drive type is asked of drive letters only; a "\\" path never reaches the system here.
    inputs.DriveType = inputs.Path.size() >= 2 && inputs.Path[1] == L':' ? GetPathDriveType(inputs.Path) : 0;
    switch (ChooseEmptinessCheck(inputs))
    {
    case TEmptinessCheck::ecEmpty:
        return true;
    case TEmptinessCheck::ecRecycleBin:
        return RecycleBinIsEmpty();
    case TEmptinessCheck::ecEnumerate:
        return ShellFolderIsEmpty(pane.View()->IdList());
    case TEmptinessCheck::ecSearchFolder:
        return !FolderHasVisibleEntry(inputs.Path);
    case TEmptinessCheck::ecWait:
    default:
        return false;
    }
}

// The path of the folder the listing being prepared shows: during a navigation the view still
// reports the folder it leaves. The target is named as the pane names a shown folder, so that a
// virtual folder's settings are found under its own name, not under the empty one of My Computer.
std::wstring TZivuvuruInstance::ListingFolderPath(TZivuvuruInstance &pane)
{
    TJamSystemShellView &view = *pane.View();
    if (!view.ListingIdList() || view.ListingIdList() == view.IdList())
        return pane.ShownFolderPath();
    std::wstring display = GetItemIdListPath(ItemOf(view.ListingIdList()));
    std::wstring direct = view.ListingPath();
    return CleanPath(!IsSpecialFolderName(display) && !direct.empty() ? direct : display);
}

// --- the events of a listing

void TZivuvuruInstance::BeforeRealRefresh(Ui::TComponent *)
{
    if (IndividualSettingsPath == NotInitYetPath || !shvShellView_)
        return;
    IsRefreshing = true;
    SetIsPopulated(false);
    std::wstring path = ShownFolderPath();
    if (IndividualSettingsPath != path && !NonConnectedShown(*this))
        XLog::Error(L"TZivuvuruInstance.BeforeRealRefresh", L"Incorrect path", IndividualSettingsPath + L" " + path);
    SaveFolderState();
}

void TZivuvuruInstance::shvShellViewBeforeFullRefresh(Ui::TComponent *)
{
    if (isRemoving_ || Destroying() || !shvShellView_)
        return;
    IsRefreshing = true;
    if (selection_.tmrSelectionUpdateDelay)
        selection_.tmrSelectionUpdateDelay->SetEnabled(false);
    StopRemovalMonitoring();
    if (selection_.DelayedItemsToSelectTimer)
        Ui::FreeAndNil(selection_.DelayedItemsToSelectTimer);
    // The listing being replaced must not complete while the new one is prepared.
    if (population_.tmrPopulated)
        population_.tmrPopulated->SetEnabled(false);
    population_.FolderCount.Cancel();
    population_.FolderItemCount = -1;
    SetIsPopulated(false);

    if (!isQuickSearchMode_)
        quick_.NoFilterMode = false;
    selection_.AttributesSelection = 0;
    shvShellView_->IsSelectAll = false;

    // The settings are those of the folder being listed, not of the one left behind.
    std::wstring path = ListingFolderPath(*this);
    SettingsLoadedForListing = IndividualSettingsPath != path;
    if (SettingsLoadedForListing)
    {
        shvShellView_->ShowNewItemsAnyway = false;
        CancelQuickSearch(false);
        UpdateIndividualSettings();
    }

    if (!path.empty() && IsCDROMPath(path) && !XFile::DirectoryExists(path))
    {
        IsNonConnectedPath = true;
        SwitchToNonConnected(path);
        if (probe_.BrowseBeeps)
            ErrorBeep();
        return;
    }

    bool showHidden = HiddenTillRefresh || IndividualSettings.ShowHiddenFiles;
    if (shvShellView_->ShowHidden() != showHidden)
        shvShellView_->SetShowHidden(showHidden);

    if (isQuickSearchMode_)
        SetViewMode(4, 0);
    else
    {
        int mode = 0;
        int iconSize = 0;
        ViewStyleCodeToMode(IndividualSettings.ViewStyle, mode, iconSize);
        SetViewMode(mode, iconSize);
    }
    // Counted beside the view's own listing, with the settings of the folder listed.
    StartFolderItemCount(shvShellView_->ListingIdList() ? shvShellView_->ListingIdList() : shvShellView_->IdList(),
                         path);
}

void TZivuvuruInstance::shvShellViewPathChanged(Ui::TComponent *)
{
    if (isRemoving_ || Destroying() || !shvShellView_)
        return;
    if (selection_.tmrSelectionUpdateDelay)
        selection_.tmrSelectionUpdateDelay->SetEnabled(false);
    // A running file operation no longer reports to the pane once it shows another folder; a refresh
    // of its own folder keeps it.
    if (FileOperationThread &&
        !ZivuvuruFileOps::FileOperationThreadTargets(FileOperationThread, shvShellView_->IdList()))
    {
        ZivuvuruFileOps::CutOffFileOperationThread(FileOperationThread);
        FileOperationThread = nullptr;
    }

    IsRefreshing = true;
    if (!isQuickSearchMode_ && controls_.lblFileSize)
        controls_.lblFileSize->SetCaption(L"");
    SetIsPopulated(false);
    ShellUnRegister();
    UpdateTabCaption();
    // The kind is known for sure only now that the view shows the folder.
    SpecialFolder = shvShellView_->SpecialFolder();

    std::wstring path = ShownFolderPath();
    // A virtual folder may go by another name in the pane than its listing's path.
    if (SettingsLoadedForListing && IndividualSettingsPath != path)
        IndividualSettingsPath = path;
    SettingsLoadedForListing = false;
    if (IndividualSettingsPath != path && !NonConnectedShown(*this))
        XLog::Error(L"TZivuvuruInstance.shvShellViewPathChanged", L"Incorrect path",
                    IndividualSettingsPath + L" " + path);

    if (PendingIconPixels > 0)
        ApplyIconPixels(*shvShellView_, PendingIconPixels);
    shvShellView_->SetSortColumn(IndividualSettings.SortColumn);
    shvShellView_->SetColumns(IndividualSettings.Columns);
    shvShellView_->SetGroupBy(IndividualSettings.GroupBy);
    AllowSaveFolderState = true;

    if (IPaneContainer *container = Container())
        container->RepaintTabs();
    isFolder_ = shvShellView_->IdList() && ItemOf(shvShellView_->IdList()).IsFolder();
    lastActive_ = Rtl::TickCount64();
    LastZivuvuruActivation = lastActive_;
    if (isActive_)
        SetActive();
    else
        SetInactive();

    RestartPopulatedPoll(true);

    if (!shvShellView_->ListViewHandle())
    {
        XLog::Error(L"TZivuvuruInstance.shvShellViewPathChanged", L"Access denied?", {}, GetLastError());
        ErrorBeep();
        GoBackOrClearCall.Start(10, [this] { GoBackOrClear(); });
    }
}

void TZivuvuruInstance::shvShellViewRefresh(Ui::TComponent *)
{
    if (isRemoving_ || Destroying() || !shvShellView_)
        return;
    // What the listing being replaced was doing ends with it; the folder's settings, view state, tab
    // and entry in the shell's window list stay, as does the file operation reporting to the pane.
    IsRefreshing = true;
    if (selection_.tmrSelectionUpdateDelay)
        selection_.tmrSelectionUpdateDelay->SetEnabled(false);
    if (selection_.DelayedItemsToSelectTimer)
        Ui::FreeAndNil(selection_.DelayedItemsToSelectTimer);
    SetIsPopulated(false);
    if (!isQuickSearchMode_)
        quick_.NoFilterMode = false;
    selection_.AttributesSelection = 0;
    shvShellView_->IsSelectAll = false;
    // The quick filter lists in details, as its preparation of a full listing does.
    if (isQuickSearchMode_)
        SetViewMode(4, 0);
    else if (controls_.lblFileSize)
        controls_.lblFileSize->SetCaption(L"");
    StartFolderItemCount(shvShellView_->IdList(), ShownFolderPath());
    RestartPopulatedPoll(false);
}

void TZivuvuruInstance::RestartPopulatedPoll(bool viewListed)
{
    if (!population_.tmrPopulated)
    {
        population_.tmrPopulated = Ui::Own<Ui::TTimer>(this);
        population_.tmrPopulated->SetEnabled(false);
        population_.tmrPopulated->SetInterval(PopulatedPollInterval);
        population_.tmrPopulated->SetOnTimer([this](Ui::TComponent *sender) { PopulatedTimer(sender); });
    }
    population_.DoneCall.Cancel();
    TPopulatedPollState poll = StartPopulatedPoll(Rtl::TickCount32(), viewListed ? PopulatedStartItemCount() : -1,
                                                  population_.FolderItemCount);
    population_.PopulatedIterations = poll.StartTick;
    population_.PopulatedLastItemCount = poll.LastItemCount;
    population_.PopulatedTicks = poll.UnchangedTicks;
    population_.PopulatedStartItemCount = poll.StartItemCount;
    // A restart begins a full interval.
    population_.tmrPopulated->SetEnabled(false);
    population_.tmrPopulated->SetEnabled(true);
    // The view may have finished listing before its navigation completed, or already hold all the
    // folder's items.
    if (shvShellView_ &&
        (shvShellView_->EnumerationDone() ||
         (viewListed && ListingReachedFolderCount(shvShellView_->ItemCount(), population_.FolderItemCount))))
        CompleteOnEnumerationDone();
}

void TZivuvuruInstance::StartFolderItemCount(PCIDLIST_ABSOLUTE folder, const std::wstring &path)
{
    population_.FolderCount.Cancel();
    population_.FolderItemCount = -1;
    // A filter or the quick search admits fewer items than the folder holds, and a view that
    // announces its end needs no count; a folder on a network or a medium is not asked at all.
    if (!FolderItemCountTesting::Enabled() || !shvShellView_ || !folder || shvShellView_->EnumerationSignalled() ||
        shvShellView_->OnAdmit || !Rtl::IsDrivePath(path) ||
        ListingMayPause(TJamSpecialFolder::sfFileSystem, path, GetPathDriveType(path)))
        return;
    population_.FolderCount.Start(folder, shvShellView_->ShowHidden(),
                                  [this](int count) { FolderItemCountArrived(count); });
}

void TZivuvuruInstance::FolderItemCountArrived(int count)
{
    population_.FolderItemCount = count;
    if (isRemoving_ || IsProgramTerminated || Destroying() || !shvShellView_ || !population_.tmrPopulated ||
        !population_.tmrPopulated->Enabled() || population_.DoneCall.Pending())
        return;
    if (ListingReachedFolderCount(shvShellView_->ItemCount(), count))
    {
        population_.tmrPopulated->SetEnabled(false);
        NotifyPopulated();
    }
}

// A view that announces the end of its listings is trusted to announce this one: its count may
// still be growing when the navigation completes, so only the normal pace of the poll backs it up.
// Elsewhere the count seen now may be the final one, unless the folder lists at a medium's pace.
int TZivuvuruInstance::PopulatedStartItemCount()
{
    if (!shvShellView_ || shvShellView_->EnumerationSignalled())
        return -1;
    std::wstring path = shvShellView_->GetPathDirect();
    // The drive type is asked of drive letters only; a "\\" path never reaches the system here.
    UINT driveType = path.size() >= 2 && path[1] == L':' ? GetPathDriveType(path) : 0;
    if (ListingMayPause(SpecialFolder, path, driveType))
        return -1;
    return shvShellView_->ItemCount();
}

void TZivuvuruInstance::shvShellViewEnumerationDone(Ui::TComponent *)
{
    // Only a listing the poll still waits for; a view listing anew on its own starts none.
    if (isRemoving_ || Destroying() || !shvShellView_ || !population_.tmrPopulated ||
        !population_.tmrPopulated->Enabled())
        return;
    CompleteOnEnumerationDone();
}

void TZivuvuruInstance::CompleteOnEnumerationDone()
{
    population_.tmrPopulated->SetEnabled(false);
    // The view announces it from inside its own work; what follows selects and renames in it.
    population_.DoneCall.Start(1, [this] {
        if (!isRemoving_ && !IsProgramTerminated && !Destroying() && shvShellView_)
            NotifyPopulated();
    });
}

void TZivuvuruInstance::PopulatedTimer(Ui::TComponent *)
{
    if (isRemoving_ || IsProgramTerminated || Destroying() || !shvShellView_)
    {
        if (population_.tmrPopulated)
            population_.tmrPopulated->SetEnabled(false);
        return;
    }
    TPopulatedPollState poll{population_.PopulatedIterations, population_.PopulatedLastItemCount,
                             population_.PopulatedTicks, population_.PopulatedStartItemCount,
                             population_.FolderItemCount};
    TPopulatedPollStep step = PopulatedPollTick(poll, Rtl::TickCount32(), shvShellView_->ItemCount(),
                                                [this] { return ListedFolderIsEmpty(*this); });
    population_.PopulatedLastItemCount = poll.LastItemCount;
    population_.PopulatedTicks = poll.UnchangedTicks;
    if (step.ShowLoadingLook)
        ShowLoadingLook();
    if (step.Complete)
    {
        population_.tmrPopulated->SetEnabled(false);
        NotifyPopulated();
    }
}

void TZivuvuruInstance::NotifyPopulated()
{
    Populated();
}

void TZivuvuruInstance::Populated()
{
    if (isRemoving_ || Destroying() || !shvShellView_)
        return;
    if (viewMode_ == emNonConnected)
    {
        // The page covers the listing: nothing to select, but the wait it showed is over.
        HideLoadingLook();
        return;
    }
    TJamSystemShellView &view = *shvShellView_;
    std::wstring path = ShownFolderPath();
    view.AttributesFolder = view.GetAttributes(view.IdList(), path);
    quick_.ListedWithoutFolderFilter = quick_.DisableTillRefresh;
    quick_.DisableTillRefresh = false;
    HiddenTillRefresh = false;

    if (view.fEditLastSelectedFileAfterPopulation)
    {
        for (const std::wstring &name : view.fLastSelectedFile)
            if (int row = view.IndexOf(name); row >= 0)
            {
                view.SelectNone();
                SelectRow(view, row, SVSI_ENSUREVISIBLE);
                view.ItemRename();
            }
        view.fEditLastSelectedFileAfterPopulation = false;
        view.fLastSelectedFile.clear();
    }
    else if (view.fFocusLastSelectedFileAfterPopulation)
    {
        for (const std::wstring &name : view.fLastSelectedFile)
            if (int row = view.IndexOf(name); row >= 0)
                view.ItemFocus(row);
        view.fFocusLastSelectedFileAfterPopulation = false;
        view.fLastSelectedFile.clear();
    }
    else if (view.fSelectLastSelectedFileAfterPopulation)
    {
        view.SelectNone();
        for (const std::wstring &name : view.fLastSelectedFile)
            if (int row = view.IndexOf(name); row >= 0)
                SelectRow(view, row, SVSI_ENSUREVISIBLE);
        view.fSelectLastSelectedFileAfterPopulation = false;
        view.fLastSelectedFile.clear();
    }
    else if (std::wstring child = ChildAfterGoingUp(LastPath, LastPathRaw, path); !child.empty())
    {
        if (int row = view.IndexOf(child); row >= 0)
        {
            view.SelectNone();
            SelectRow(view, row, SVSI_ENSUREVISIBLE);
        }
    }

    StartSelectionUpdateTimer();
    LastPath = Rtl::LowerCase(path);
    LastPathRaw = path;
    SetIsPopulated(true);

    quick_.IsQuickSearchPopulated = true;
    // Text typed while the list was being built is applied now, once, with its latest value.
    if (std::exchange(quick_.QuickSearchOnPopulate, false))
        edtQuickSearchChange();
    if (shell_.IsShellRegisterPending)
        ShellRegister();
    SetDynamicActionsTick(Rtl::TickCount64());
    RemoveMonitoringStart();
    SyncShellLink();
}

std::wstring TZivuvuruInstance::ShownFolderPath()
{
    // GetPath answers with the path a pending probe asks for; the listing's handlers and the
    // stored view state belong to the folder shown.
    struct Restore
    {
        std::wstring &Field;
        std::wstring Saved;
        ~Restore()
        {
            Field = std::move(Saved);
        }
    } restore{probe_.Path, std::exchange(probe_.Path, {})};
    return GetPath();
}

// --- looks and captions

void TZivuvuruInstance::ShowLoadingLook()
{
    if (isLoading_ || !shvShellView_)
        return;
    isLoading_ = true;
    if (controls_.pnlTop)
        controls_.pnlTop->SetColor(static_cast<Ui::TColor>(LoadingColor));
    if (Ui::TControl *bar = CrumbBar(*this))
        bar->SetColor(static_cast<Ui::TColor>(LoadingColor));
    if (controls_.lblFileSize)
        controls_.lblFileSize->SetCaption(L"");
}

void TZivuvuruInstance::HideLoadingLook()
{
    if (!isLoading_)
        return;
    if (controls_.pnlTop)
        controls_.pnlTop->SetColor(Ui::clBtnFace);
    if (Ui::TControl *bar = CrumbBar(*this))
        bar->SetColor(Ui::clBtnFace);
    isLoading_ = false;
}

void TZivuvuruInstance::SaveFolderState()
{
    if (!AllowSaveFolderState || !shvShellView_ || isQuickSearchMode_ || ActualViewMode != emZivuvuru ||
        viewMode_ != emZivuvuru)
        return;
    TJamSystemShellView &view = *shvShellView_;
    bool changed = false;
    // An answer the view cannot give keeps what is stored.
    if (std::optional<int> style = view.CurrentViewStyle(); style && *style != IndividualSettings.ViewStyle)
    {
        IndividualSettings.ViewStyle = *style;
        changed = true;
    }
    auto take = [&changed](std::optional<std::wstring> value, std::wstring &stored) {
        if (value && *value != stored)
        {
            stored = std::move(*value);
            changed = true;
        }
    };
    take(view.SortColumn(), IndividualSettings.SortColumn);
    take(view.Columns(), IndividualSettings.Columns);
    take(view.GroupBy(), IndividualSettings.GroupBy);
    // Stored under the folder the settings were loaded for: while a probe runs, the pane's path is
    // already the one asked for, and the settings in hand are no folder's during a reload.
    if (changed && !IsSettingsPathSentinel(IndividualSettingsPath))
        AddOrUpdateIndividualSettings(IndividualSettingsPath, IndividualSettings, ItemOf(view.IdList()));
}

void TZivuvuruInstance::SetViewMode(int value, int piImageSize)
{
    TViewModeChange change = ViewModeChange(value, piImageSize, Ui::IsWindowsVistaOrLater());
    if (!change.Valid)
    {
        XLog::Error(L"TZivuvuruInstance.SetViewMode", L"puViewMode invalid", std::to_wstring(value));
        return;
    }
    if (!shvShellView_)
        return;
    shvShellView_->SetViewMode(FolderViewModeOfStyle(change.Style));
    PendingIconPixels = change.SetIconSize ? IconSizePixels(change.IconSize) : 0;
    if (PendingIconPixels > 0)
        ApplyIconPixels(*shvShellView_, PendingIconPixels);
}

void TZivuvuruInstance::UpdateTabCaption()
{
    std::wstring caption = GetPath();
    if (caption.empty())
        caption = GetCaptionTab();
    SetCaption(caption);
    if (!brige_)
        return;
    IPaneContainer *container = brige_->Container;
    if (!container)
        return;
    PCIDLIST_ABSOLUTE folder = shvShellView_ ? shvShellView_->IdList() : nullptr;
    std::wstring captionTab = CaptionTabCache;
    std::wstring path = PathCache;
    if (viewMode_ != emNonConnected || IsNonConnectedPath)
    {
        captionTab = viewMode_ != emNonConnected ? GetCaptionTab()
                     : folder                    ? ItemOf(folder).DisplayName()
                                                 : CaptionTabCache;
        path = GetPath();
    }

    Shl::TSystemImageList images(nullptr, Shl::TSystemImageSize::Small);
    int index = -1;
    if (viewMode_ != emNonConnected || IsNonConnectedPath)
        index = folder ? images.IconIndex(folder) : -1;
    else if (GetPath().size() < 4)
    {
        // The removable drive's stock icon.
        SHSTOCKICONINFO info{};
        info.cbSize = sizeof(info);
        index = SUCCEEDED(SHGetStockIconInfo(SIID_DRIVEREMOVE, SHGSI_SYSICONINDEX, &info)) ? info.iSysImageIndex : 7;
    }
    else
        index = images.IconIndexOfName(L"folder", FILE_ATTRIBUTE_DIRECTORY);
    container->ShowTabCaption(*brige_, caption, captionTab, path, index);
}

// --- the unavailable-path page and removal monitoring

void TZivuvuruInstance::SwitchToNonConnected(const std::wstring &path)
{
    StopRemovalMonitoring();
    if (PathCache != path)
    {
        size_t pos = path.find_last_of(L"\\:");
        CaptionTabCache = path.size() > 3 && pos != std::wstring::npos ? path.substr(pos + 1) : path;
        PathCache = path;
    }
    if (viewMode_ == emPreview)
        HideFilePreview();
    std::wstring root = PathDriveRoot(path);
    // A share the probe found unreachable has no root directory; the system is not asked again, as
    // it would wait on the network.
    bool unreachableShare = IsNonConnectedPath && root.starts_with(L"\\\\");
    UINT driveType = root.empty() || unreachableShare ? DRIVE_NO_ROOT_DIR : GetPathDriveType(root);
    ShowNonConnected(this, NonConnectedPageKind(driveType, path), path);
    viewMode_ = emNonConnected;
}

void TZivuvuruInstance::RemoveMonitoringStart()
{
    if (JamShellChangeNotifier && JamShellChangeNotifier->Enabled())
        return;
    std::wstring path = GetPath();
    if (IsFixedDrivePath(path))
        return;
    if (!JamShellChangeNotifier)
    {
        JamShellChangeNotifier = Ui::Own<Shl::TChangeNotifier>(this);
        JamShellChangeNotifier->SetEnabled(false);
        JamShellChangeNotifier->SetEvents(SHCNE_DRIVEREMOVED | SHCNE_MEDIAREMOVED | SHCNE_SERVERDISCONNECT);
        JamShellChangeNotifier->OnChange = [this](Ui::TComponent *sender, LONG event, const std::wstring &path1,
                                                  const std::wstring &path2) {
            DriveRemovedNotify(sender, event, path1, path2);
        };
    }
    JamShellChangeNotifier->SetEnabled(true);
}

void TZivuvuruInstance::StopRemovalMonitoring()
{
    if (JamShellChangeNotifier)
        JamShellChangeNotifier->SetEnabled(false);
}

void TZivuvuruInstance::DriveRemovedNotify(Ui::TComponent *, LONG, const std::wstring &path1, const std::wstring &)
{
    if (isRemoving_)
        return;
    // An announcement without a file-system path names no drive of ours.
    std::wstring removed = CleanPath(path1);
    if (removed.empty())
        return;
    std::wstring path = GetPath();
    if (PathStartsWithComponents(path, removed))
        SwitchToNonConnected(path);
}

// --- the crumb bar's link

void TZivuvuruInstance::ShellLinkPathChanged()
{
    if (IsSettingPath || !shvShellView_ || !JamShellLink1)
        return;
    PCIDLIST_ABSOLUTE target = JamShellLink1->IdList();
    if (!target || SameIdList(target, shvShellView_->IdList()))
        return;
    shvShellView_->BrowseTo(target);
}

void TZivuvuruInstance::SyncShellLink()
{
    if (!shvShellView_ || !JamShellLink1)
        return;
    IsSettingPath = true;
    PCIDLIST_ABSOLUTE shown = shvShellView_->IdList();
    if (shown && !SameIdList(shown, JamShellLink1->IdList()))
        JamShellLink1->FolderChanged(shown);
    IsSettingPath = false;
}

// --- toolbar, history and crumb handlers

void TZivuvuruInstance::GoBackOrClear()
{
    if (isRemoving_)
        return;
    if (shvShellView_ && shvShellView_->IsMovePossible(-1))
        shvShellView_->MoveInHistory(-1);
    else
        SetPath(L"");
}

void TZivuvuruInstance::actBackExecute()
{
    if (shvShellView_)
        shvShellView_->MoveInHistory(-1);
}

void TZivuvuruInstance::actBackUpdate()
{
    bool enabled = shvShellView_ && shvShellView_->IsMovePossible(-1);
    if (controls_.actBack)
        controls_.actBack->SetEnabled(enabled);
    if (controls_.btnBack)
        controls_.btnBack->SetEnabled(enabled);
}

std::wstring TZivuvuruInstance::actBackHint()
{
    std::wstring hint = controls_.actBack ? controls_.actBack->Hint() : std::wstring(L"Back");
    HotkeyCaption(L"actBack", hint);
    return hint;
}

void TZivuvuruInstance::actForwardExecute()
{
    if (shvShellView_)
        shvShellView_->MoveInHistory(1);
}

void TZivuvuruInstance::actForwardUpdate()
{
    bool enabled = shvShellView_ && shvShellView_->IsMovePossible(1);
    if (controls_.actForward)
        controls_.actForward->SetEnabled(enabled);
    if (controls_.btnForward)
        controls_.btnForward->SetEnabled(enabled);
}

void TZivuvuruInstance::actUpExecute()
{
    if (viewMode_ == emNonConnected)
    {
        std::optional<std::wstring> target =
            UpTargetFromPage(GetPath(), [](const std::wstring &folder) { return XFile::DirectoryExists(folder); });
        if (target)
            SetPath(*target);
        return;
    }
    if (!shvShellView_)
        return;
    CancelQuickSearch(true);
    SaveFolderState();
    shvShellView_->GoUp();
    SetActiveTabs();
}

void TZivuvuruInstance::actUpUpdate()
{
    bool enabled;
    if (viewMode_ == emNonConnected)
        enabled = true;
    else if (SpecialFolder == TJamSpecialFolder::sfDesktop)
        enabled = false;
    else if (SpecialFolder != TJamSpecialFolder::sfNone && SpecialFolder != TJamSpecialFolder::sfFileSystem)
        enabled = true;
    else
    {
        std::wstring path = GetPath();
        enabled = LooksLikeFileSystemPath(path) || IsSpecialFolderName(path);
    }
    if (controls_.actUp)
        controls_.actUp->SetEnabled(enabled);
}

void TZivuvuruInstance::btnRefreshClick()
{
    if (viewMode_ == emNonConnected)
    {
        std::wstring path = GetPath();
        if (IsCDROMPath(path) && !XFile::DirectoryExists(path))
        {
            ErrorBeep();
            return;
        }
        SetPath(path, true);
        return;
    }
    if (!shvShellView_)
        return;
    CancelQuickSearch(true);
    SaveFolderState();
    shvShellView_->ShowNewItemsAnyway = false;
    shvShellView_->Refresh(Shl::TRefreshLevel::rfFull);
    SetActiveTabs();
}

void TZivuvuruInstance::btnUndoClick()
{
    if (shvShellView_)
        shvShellView_->InvokeCommandOnFolder(L"undo");
    SetActiveTabs();
}

void TZivuvuruInstance::BreadCrumbItemClick()
{
    SaveFolderState();
    SetActiveTabs();
}

void TZivuvuruInstance::BreadCrumbMenuItemClick()
{
    SaveFolderState();
    SetActiveTabs();
}

void TZivuvuruInstance::BreadCrumbPopupCommand(TBreadCrumbPopupCommand command, const std::wstring &path)
{
    IPaneContainer *container = Container();
    switch (command)
    {
    case bcOpenNewTab:
        if (container)
            container->OpenInTab(path, true);
        return;
    case bcOpenNewWorkspace:
        WorkspaceServices().OpenNewTempWorkspace(path, -1, false);
        return;
    case bcVerticalSplit:
    case bcHorizontalSplit:
        if (container)
            container->OpenInSplit(path, command == bcVerticalSplit);
        return;
    case bcOpenAddress: {
        std::unique_ptr<Rtl::StringList> list;
        if (!GetPathsFromClipboard(list, false) || !list || list->Count() == 0)
        {
            XLog::Info(L"TZivuvuruInstance.BreadCrumbPopupCommand: No pathes");
            return;
        }
        std::vector<std::wstring> paths(list->begin(), list->end());
        if (container)
            container->OpenPaths(paths, brige_, true);
        return;
    }
    default:
        XLog::Info(L"TZivuvuruInstance.BreadCrumbPopupCommand: Unknown command", std::to_wstring(command));
        return;
    }
}

void TZivuvuruInstance::ShowHiddenTillRefresh()
{
    HiddenTillRefresh = true;
    SaveFolderState();
    // The listing's preparation shows the hidden items.
    if (shvShellView_)
        shvShellView_->Refresh(Shl::TRefreshLevel::rfFull);
    quick_.NoFilterMode = true;
}

void TZivuvuruInstance::UpdateVisibility()
{
    // The shell's preview handler draws in a window of its own, which a layout change of the
    // workspace leaves stale.
    if (viewMode_ != emPreview || !FilePreview || !FilePreview->jfpPreview)
        return;
    Ui::TControl *preview = FilePreview->jfpPreview;
    if (preview->Visible() && preview->HandleAllocated())
        preview->Repaint();
}

void TZivuvuruInstance::SetIsPopulated(bool value)
{
    population_.FIsPopulated = value;
    if (!value)
        return;
    if (population_.tmrPopulated)
        population_.tmrPopulated->SetEnabled(false);
    HideLoadingLook();
}

void TZivuvuruInstance::UpdateIndividualSettings()
{
    if (!shvShellView_)
        return;
    std::wstring path = ListingFolderPath(*this);
    IndividualSettingsPath = path;
    GetIndividualSettings(path, ItemOf(shvShellView_->ListingIdList()), IndividualSettings);

    // The masks are compiled once per load: the admission asks them for every listed item.
    quick_.FolderFilterMasks.Load(IndividualSettings.ExcludeFilter, IndividualSettings.IncludeFilter);
    shvShellView_->IsFilteredFile = quick_.FolderFilterMasks.Any();
    UpdateAdmissionHooks();
    UpdateFilterButton();
    UpdateIndividualCommandButtons();
}

void TZivuvuruInstance::RefreshFull(bool saveState)
{
    if (saveState)
        SaveFolderState();
    IndividualSettingsPath = FullRefreshPath;
    if (shvShellView_)
        shvShellView_->Refresh(Shl::TRefreshLevel::rfFull);
}
