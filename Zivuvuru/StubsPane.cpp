// TEMPORARY: trivial definitions of what other packages define, so that the pane links and its
// tests run before the merge. Deleted at merge.
#include "Fuzzy/Collection.h"
#include "Zivuvuru/Configuration.h"
#include "Zivuvuru/ExPopupList.h"
#include "Zivuvuru/FileOperations.h"
#include "Zivuvuru/Hotkeys.h"
#include "Zivuvuru/JamExtensions.h"
#include "Zivuvuru/NonConnected.h"
#include "Zivuvuru/PathProbe.h"
#include "Zivuvuru/Tabs.h"
#include "Zivuvuru/Workspace.h"
#include "Zivuvuru/Zivuvuru.h"

// --- navigation group of the pane
void TZivuvuruInstance::BeforeRealRefresh(Ui::TComponent *)
{
}
// Empty body: a full refresh goes ahead with nothing saved or reset here beforehand.
void TZivuvuruInstance::shvShellViewBeforeFullRefresh(Ui::TComponent *)
{
}
void TZivuvuruInstance::shvShellViewPathChanged(Ui::TComponent *)
{
}
void TZivuvuruInstance::ShowLoadingLook()
{
    // A plain flag, not a counter: after two calls of ShowLoadingLook a single HideLoadingLook
    // ends the loading state. Nothing is drawn.
    IsLoading = true;
}
void TZivuvuruInstance::HideLoadingLook()
{
    IsLoading = false;
}
void TZivuvuruInstance::SaveFolderState()
{
}
void TZivuvuruInstance::UpdateTabCaption()
{
}
void TZivuvuruInstance::SwitchToNonConnected(const std::wstring &path)
{
    // Only records the state: the mode changes and the path is kept in PathCache, while no browse
    // starts and no page is built here.
    ViewMode = emNonConnected;
    PathCache = path;
}
void TZivuvuruInstance::RemoveMonitoringStart()
{
}
void TZivuvuruInstance::StopRemovalMonitoring()
{
}
void TZivuvuruInstance::ShellLinkPathChanged()
{
}
void TZivuvuruInstance::SyncShellLink()
{
}
void TZivuvuruInstance::GoBackOrClear()
{
}
void TZivuvuruInstance::actBackExecute()
{
}
void TZivuvuruInstance::actBackUpdate()
{
}
void TZivuvuruInstance::actForwardExecute()
{
}
void TZivuvuruInstance::actForwardUpdate()
{
}
void TZivuvuruInstance::actUpExecute()
{
}
void TZivuvuruInstance::actUpUpdate()
{
}
void TZivuvuruInstance::btnRefreshClick()
{
}
void TZivuvuruInstance::btnUndoClick()
{
}
void TZivuvuruInstance::BreadCrumbItemClick()
{
}
void TZivuvuruInstance::BreadCrumbMenuItemClick()
{
}
void TZivuvuruInstance::SetIsPopulated(bool value)
{
    FIsPopulated = value;
}

// --- the list view's members
bool TJamSystemShellView::SetPathDirect(const std::wstring &value, bool)
{
    // The unnamed bool has no effect; success or failure is whatever BrowseTo reports for the
    // path.
    return BrowseTo(value);
}
void TJamSystemShellView::ClearHistory()
{
}
int TJamSystemShellView::IndexOf(const std::wstring &)
{
    // Gives -1 for every path, so a caller has to test the result before using it as an index.
    return -1;
}
uint32_t TJamSystemShellView::GetAttributes(PCIDLIST_ABSOLUTE, const std::wstring &)
{
    // No attribute bit is set for any item, so a caller's test of a mask against the result fails.
    return 0;
}
TJamSpecialFolder TJamSystemShellView::SpecialFolder() const
{
    return TJamSpecialFolder::sfNone;
}
int TJamSystemShellView::SelCount() const
{
    return SelectedCount();
}
int TJamSystemShellView::SelectedIndex() const
{
    // The qualified name reaches the base class; an unqualified call would find this same method
    // and recurse without end.
    return Shl::TShellListView::SelectedIndex();
}
void TJamSystemShellView::SelectNone()
{
}
void TJamSystemShellView::ItemFocus(int)
{
}
bool TJamSystemShellView::IsEditMode()
{
    return false;
}

// --- tab sets and workspaces
void TfrmWorkspace::SetActiveTabs(TfrmTabs *tabs)
{
    // Stores the pointer and nothing else: neither the previous nor the new tab set has its
    // IsActive changed here, and null is stored like any other value.
    activeTabs_ = tabs;
}
void TfrmWorkspace::SyncLeftMenu(TZivuvuruInstance *)
{
}
void TfrmWorkspace::SetWorkSpaceNameTab(const std::wstring &)
{
}
void TfrmTabs::tbrTabsDragOver(Ui::TComponent *, Ui::TComponent *, int, int, bool &)
{
}
void TfrmTabs::tbrTabsDragDrop(Ui::TComponent *, Ui::TComponent *, int, int)
{
}

// --- palette, shortcuts, pool
void FuzzyRegisterInit(Ui::TComponent *, THotkeyLevel)
{
}
void FuzzyRegister(const std::wstring &, TFuzzyItemType, Ui::TAction *, int, bool, Ui::TImageList *)
{
}
void FuzzyRegisterFinish(Ui::TComponent *)
{
}
void FuzzyUnregister(Ui::TComponent *)
{
}
void RegisterHotkeys(Ui::TActionList *, THotkeyLevel, bool)
{
}
void ApplyMenuShortcuts(Ui::TPopupMenu *)
{
}
void CancelZivuvuruFree(TZivuvuruInstance *)
{
}
bool PopupMenuLoopActive()
{
    // Code that waits for an open popup menu to close sees none and goes on at once.
    return false;
}
void HideNonConnected(TZivuvuruInstance *)
{
}

// --- path probe
TPathCheck CheckPathBeforeBrowse(const std::wstring &)
{
    // Every path, an empty one included, may be browsed directly, so the answer gives a caller no
    // cause to start a probe.
    return TPathCheck::pcBrowse;
}
TBrowseFailure ClassifyBrowseFailure(HRESULT)
{
    // The code passed in is ignored: E_ACCESSDENIED gives the same answer as a file that was not
    // found.
    return TBrowseFailure::bfUnavailable;
}
// Defined ahead of the constructor and destructor so that both see a complete type, which an
// owning smart pointer such as std::unique_ptr needs in order to delete one.
struct TPathProbe::State
{
};
TPathProbe::TPathProbe() = default;
TPathProbe::~TPathProbe() = default;
// The callback is dropped without being called, so nothing may wait for its answer. Running stays
// false after this, and Cancel has nothing to stop.
void TPathProbe::Start(const std::wstring &, uint32_t, std::function<void(bool)>)
{
}
void TPathProbe::Cancel()
{
}
bool TPathProbe::Running() const
{
    return false;
}

// --- file operations
namespace ZivuvuruFileOps
{
bool FileOperation(TZivuvuruInstance *, TJamSystemShellView *, const void *, size_t, bool, TJamOperationType)
{
    // Reports failure for every operation without touching a file, so a caller must not update its
    // view as if items had moved.
    return false;
}
bool FileOperationDelete(TJamSystemShellView *, bool)
{
    return false;
}
} // namespace ZivuvuruFileOps
