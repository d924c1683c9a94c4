#pragma once
// The explorer pane: one folder view inside one tab of a tab set. A borderless child form with a
// toolbar panel on top, the crumb bar inside it and the program's shell list view filling the rest.
// Every folder the program shows lands in such a pane, bound to its tab through CreateZivuvuruInstance.
//
// The pane's work is spread over files by concern: Zivuvuru.cpp (the form, its creation, path, look
// and focus), ZivuvuruNavigation.cpp (navigation and population), ZivuvuruSelection.cpp (selection
// tracking), ZivuvuruQuickSearch.cpp, ZivuvuruFilterMenu.cpp, ZivuvuruCommands.cpp, ZivuvuruViewCommands.cpp,
// ZivuvuruDynamicActions.cpp and ZivuvuruToolbar.cpp. The decisions they take live in PaneRules.h,
// FilterRules.h and PaneCommandRules.h as plain functions.
#include <windows.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Common/Masks.h"
#include "Platform/Shell/Pidl.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Form.h"
#include "Zivuvuru/Settings/ViewCodes.h"
#include "Zivuvuru/Settings/FilterRules.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Shell/FileOperation.h"
#include "Zivuvuru/Shell/SelectFile.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/View/JamExtensions.h"
#include "Zivuvuru/View/ZivuvuruMode.h"
#include "Zivuvuru/Pane/FolderItemCount.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Pane/ZivuvuruDynamicActions.h"

namespace Ui
{
class TPanel;
class TSpeedButton;
class TLabel;
class TEdit;
class TAction;
class TActionList;
struct TActionRow;
class TPopupMenu;
class TMenuItem;
class TTimer;
} // namespace Ui
namespace Shl
{
class TShellLink;
class TChangeNotifier;
class TBreadCrumbBar;
} // namespace Shl

class TfrmNonConnected;
class TfrmFilePreview;
class TJamShellBreadCrumbBar;
enum TBreadCrumbPopupCommand : int;
namespace ZivuvuruFileOps
{
class TInvokeFileOperationAsync;
}
using ZivuvuruFileOps::TInvokeFileOperationAsync;
class TTZivuvuruSelectFile;
class TPathProbe;

// What SetPath made of a path.
enum class TSetPathResult : uint8_t
{
    srShown,    // the list shows the folder, or lists it now
    srProbing,  // a network or removable path is probed first: the folder or the page follows later
    srPage,     // the unavailable-path page stands for the path
    srFailed,   // the path shows nowhere: the list stayed where it was, or went back
    srDeferred, // no list view yet: the path waits for CreateAllComponents
};

// The sentinels of IndividualSettingsPath: none equals a path, so each forces the next full refresh
// to load the folder's settings again.
inline constexpr wchar_t NotInitYetPath[] = L"notinityet";
inline constexpr wchar_t NonConnectedPath[] = L"nonconnected";
inline constexpr wchar_t FullRefreshPath[] = L"fullrefresh";
inline constexpr wchar_t FilterChangedPath[] = L"666";
// The "More" menu's item for a new folder, and the name a new folder starts from.
inline constexpr wchar_t NewFolderCaption[] = L"New Folder";

// Background colours of the list (0x00BBGGRR).
inline constexpr COLORREF InactiveBackground = 0xF5F5F5;
inline constexpr COLORREF FlashBackground = 0xFFDFBF;
inline constexpr COLORREF LoadingColor = 0xC7F3F5;

// The pane's state, one struct for each concern and owned by the file that works it.

// The toolbar's controls, the pane's menus and its fixed actions, and the pinned commands' menu
// (made in Zivuvuru.cpp, worked by ZivuvuruToolbar.cpp and the command files).
struct TPaneControls
{
    Ui::TPanel *pnlTop = nullptr;
    Ui::TSpeedButton *btnUp = nullptr;
    Ui::TSpeedButton *btnBack = nullptr;
    Ui::TSpeedButton *btnForward = nullptr;
    Ui::TSpeedButton *btnCopy = nullptr;
    Ui::TSpeedButton *btnCut = nullptr;
    Ui::TSpeedButton *btnPaste = nullptr;
    Ui::TSpeedButton *btnDelete = nullptr;
    Ui::TSpeedButton *btnUndo = nullptr;
    Ui::TSpeedButton *btnMore = nullptr;
    Ui::TSpeedButton *btnFilter = nullptr;
    Ui::TSpeedButton *btnListView = nullptr;
    Ui::TSpeedButton *btnFind = nullptr;
    Ui::TSpeedButton *btnOptions = nullptr;
    Ui::TSpeedButton *btnRefresh = nullptr;
    Ui::TLabel *lblFileSize = nullptr;
    // The status label has something to show; it shows while it also fits (FitStatusLabel).
    bool StatusLabelWanted = true;
    Ui::TPopupMenu *pmnFilters = nullptr;
    Ui::TPopupMenu *pmnIndivSettings = nullptr;
    Ui::TPopupMenu *pmnMore = nullptr;
    Ui::TPopupMenu *pmnDelete = nullptr;
    Ui::TPopupMenu *pmnListView = nullptr;
    Ui::TPopupMenu *pmnNavigation = nullptr;
    Ui::TMenuItem *mitNewfolder = nullptr;
    Ui::TMenuItem *mitCommandPalette = nullptr;
    // The menus and actions used by the pane's own commands only.
    Ui::TPopupMenu *pmnCopy = nullptr;
    Ui::TPopupMenu *pmnMove = nullptr;
    // The fixed actions by name (aclActions holds them all).
    Ui::TAction *actUp = nullptr;
    Ui::TAction *actBack = nullptr;
    Ui::TAction *actForward = nullptr;
    Ui::TAction *actCopy = nullptr;
    Ui::TAction *actCut = nullptr;
    Ui::TAction *actPaste = nullptr;
    Ui::TAction *actDelete = nullptr;
    Ui::TAction *actRefresh = nullptr;
    Ui::TAction *actListView = nullptr;
    // Where the pinned buttons' menu last opened: the command editor shows there.
    POINT IndivSettingsPopupPoint{};
};

// Quick search, the admission of items and the folder filter's masks and menu
// (ZivuvuruQuickSearch.cpp, ZivuvuruFilterMenu.cpp).
struct TPaneQuickSearch
{
    Ui::TEdit *edtQuickSearch = nullptr;
    bool NoFilterMode = false;
    bool DisableTillRefresh = false;
    bool IsQuickSearchPopulated = false;
    bool QuickSearchOnPopulate = false;
    std::wstring QuickSearchText;
    bool QuickSearchFiltered = false;
    TQuickFilterMask MaskFilter;
    // The folder filter's masks, compiled once per load of the folder's settings.
    TFolderFilterMasks FolderFilterMasks;
    // One smart refresh for rows the view added past the admission while a filter is in force.
    Ui::TDelayedCall AdmissionRefreshCall;
    // The list shown was built with the folder filter suspended ("Disable till refresh"), so rows
    // added to it later are not tested against the folder filter either.
    bool ListedWithoutFolderFilter = false;
    // Esc went down in the list's rename box: its release must not close the quick-search box.
    bool EscapeEndsRename = false;
    bool IsFiltered = false;
    // The box of the last quick search, freed when the next one opens (never inside its own events).
    Ui::TEdit *edtQuickSearchToFree = nullptr;
    uint32_t QuickSearchModeStarted = 0;
    std::wstring PreviousQuickSearch;
    // The filter items the last opening of pmnFilters inserted; the next opening removes exactly these.
    std::vector<Ui::ComponentRef<Ui::TMenuItem>> FilterMenuItems;
};

// Selection tracking: the selected items' attributes and the items to select once a file
// operation's results show (ZivuvuruSelection.cpp).
struct TPaneSelection
{
    uint32_t AttributesSelection = 0;
    Ui::TTimer *tmrSelectionUpdateDelay = nullptr;
    uint32_t AttributesSelectionLast = 0;
    std::wstring AttributesSelectionLastPath;
    std::vector<Shl::Pidl> DelayedPidlItemsToSelect;
    int DelayedItemsToSelectExpectedCount = -1;
    int DelayedItemsToSelectIndex = -1;
    TJamOperationType DelayedItemsToSelectOperation = otCopy;
    Ui::TTimer *DelayedItemsToSelectTimer = nullptr;
    int DelayedItemsToSelectRounds = 0;
};

// The poll that tells when the listing under way is complete (ZivuvuruNavigation.cpp).
struct TPanePopulation
{
    bool FIsPopulated = false;
    Ui::TTimer *tmrPopulated = nullptr;
    // Tick count at which the current listing started, and the count seen at the previous poll.
    uint32_t PopulatedIterations = 0;
    int PopulatedLastItemCount = -1;
    // Ticks with an unchanged count (the poll timer's tag).
    int PopulatedTicks = 0;
    // The count the first tick may take as final; -1 when it may not.
    int PopulatedStartItemCount = -1;
    // The completion the view's own word on the end of its listing brought forward.
    Ui::TDelayedCall DoneCall;
    // The folder's own count of the listing under way, where the view announces no end of it; -1
    // while unknown or not asked.
    TFolderItemCount FolderCount;
    int FolderItemCount = -1;
};

// The pane's entry in the shell's window list (ZivuvuruShellWindows.cpp).
struct TPaneShellRegistration
{
    bool IsShellRegister = false;
    bool IsShellRegisterPending = false;
    int ShellCookie = 0;
    TTZivuvuruSelectFile *ShellObject = nullptr;
};

// The reachability probe of a network or removable path, and the request it answers: a newer
// SetPath or a navigation of the list view in between makes the answer stale (Zivuvuru.cpp).
struct TPanePathProbe
{
    std::unique_ptr<TPathProbe> Probe;
    // The beep a SetPath made before the list view existed asked for, for when CreateAllComponents
    // goes there; and the one of the browse under way, for the listing's preparation it raises.
    bool DeferredBeep = false;
    bool BrowseBeeps = false;
    uint32_t Generation = 0;
    Shl::Pidl Folder;
    std::wstring Path;
};

// Besides its face the pane answers the parts below it through their own small faces: the list's
// keys, the shortcut dispatcher, the file operations and the site object.
class TZivuvuruInstance : public Ui::TForm,
                          public IDynamicActionsForm,
                          public IJamKeyForm,
                          public IHotkeyPane,
                          public ZivuvuruFileOps::IFileOperationPane,
                          public ISitePane
{
  public:
    TZivuvuruInstance(Ui::TComponent *owner, bool createComponents, TTabZivuvuruBrige *brige);
    ~TZivuvuruInstance() override;
    TZivuvuruInstance(const TZivuvuruInstance &) = delete;
    TZivuvuruInstance &operator=(const TZivuvuruInstance &) = delete;
    std::wstring ClassName() const override
    {
        return L"TZivuvuruInstance";
    }

    // ===== The face: what the tab sets, the workspace window and its open routines, the crumb bar,
    // the palette, the shortcuts and the hints ask of a pane.
    // --- the form (Zivuvuru.cpp)
    void CreateAllComponents();
    // Quotes around value are taken off here, for every way in.
    TSetPathResult SetPath(const std::wstring &value, bool beepOnFail = false);
    // The folder shown. Never a sentinel: on the unavailable-path page the page's path, My Computer
    // as an empty text, and after a forced reload the real path.
    std::wstring Path() override
    {
        return GetPath();
    }
    std::wstring CaptionTab() override
    {
        return GetCaptionTab();
    }
    // The folder link of the pane's view (null before its components exist): the left pane's tree
    // follows it and browses through it.
    Shl::TShellLink *ShellLink() const
    {
        return JamShellLink1;
    }
    void SetActive();
    void SetInactive();
    void Flash();
    void SetZivuvuruFocus(bool force, bool checkQuick, bool fromTimer);
    void SetActiveTabs();
    bool AllowBasicOperations();
    // Also shows or hides the pinned-command buttons, which live on the tab set's strip.
    void SetVisible(bool visible) override;
    void SetBounds(int left, int top, int width, int height) override;
    // A key meant for the list: the pane's action shortcuts have the first say. True when one ran.
    bool ListKeyShortCut(WORD key, Ui::TShiftState shift) override;

    // --- navigation and population (ZivuvuruNavigation.cpp)
    void SaveFolderState();
    void RemoveMonitoringStart();
    void ShowHiddenTillRefresh();
    void UpdateVisibility();
    // Loads the shown folder's settings (filter masks, hidden items, view state) into IndividualSettings.
    void UpdateIndividualSettings();
    void RefreshFull(bool saveState);

    // --- selection tracking (ZivuvuruSelection.cpp)
    void SelectFile(const std::wstring &fileToSelect, bool clearSelection);
    // Takes the lists over (copies them); the caller keeps its own.
    void SelectDelayedItems(const std::vector<Shl::Pidl> &listPidl, TJamOperationType operation, int index,
                            int expectedCount) override;

    // --- quick search (ZivuvuruQuickSearch.cpp)
    void StartQuickSearch(const std::wstring &initialText, bool selectAll, bool isPath);
    // A key going down in a list of the pane's workspace, before the list or any shortcut sees it (the
    // workspace's message hook asks the active pane): a character opens the quick-search box or types
    // on into it. True when the pane took the key.
    bool PreTranslateTyping(const MSG &msg);

    // --- the fixed commands (ZivuvuruCommands.cpp)
    void RegisterFileOperationThread(TInvokeFileOperationAsync *thread) override;
    // The operation ended: when it is still the pane's newest, the pane forgets it.
    void FileOperationThreadEnded(TInvokeFileOperationAsync *thread) override;
    Ui::TComponent &OperationComponent() override
    {
        return *this;
    }
    // The container's window.
    HWND OperationWindow() override;
    void HideFilePreview();

    // --- dynamic actions (ZivuvuruDynamicActions.cpp)
    void GenerateDynamicActions(bool registerHotkeys) override;

    // --- toolbar and pinned commands (ZivuvuruToolbar.cpp)
    void SetHelpMode(bool enable);

    // --- the shell's window list (ZivuvuruShellWindows.cpp)
    void ShellRegisterPending();
    void ShellUnRegister();
    // The pane is in the shell's window list, or is about to be.
    bool IsShellRegisteredOrPending() const
    {
        return shell_.IsShellRegister || shell_.IsShellRegisterPending;
    }

    // --- what the tab sets, the workspaces and the pane's own parts read
    TJamSystemShellView *View() const override
    {
        return shvShellView_;
    }
    // The tab's bridge, owned once bound.
    TTabZivuvuruBrige *Bridge() const
    {
        return brige_;
    }
    // The container of the pane's tab; null while the pane has none.
    IPaneContainer *Container() const;
    // What covers the pane: the list, the preview or the unavailable-path page.
    TZivuvuruMode ViewMode() const override
    {
        return viewMode_;
    }
    // The shown item is a folder.
    bool IsFolder() const
    {
        return isFolder_;
    }
    // The tick count of the pane's last activation or navigation.
    uint64_t LastActive() const
    {
        return lastActive_;
    }
    // The pane's tab set or window was just brought forward on it.
    void TouchLastActive();
    // The pane waits to be freed: its timers and notifications leave it alone from now on.
    void MarkRemoving();

    // --- fields (read by the tab sets, the workspaces and the pane's own parts)
    TJamShellBreadCrumbBar *JamShellBreadCrumbBar1 = nullptr;
    std::vector<Ui::TSpeedButton *> IndividualCommands;
    Ui::TActionList *aclActions = nullptr;
    Ui::TActionList *aclActionsDynamic = nullptr;

  protected:
    void Resize() override;

  private:
    // A spare pane is bound to its tab here.
    friend TZivuvuruInstance *CreateZivuvuruInstance(std::wstring &captionTab, std::wstring &path,
                                                     TTabZivuvuruBrige *brige, bool createComponents, bool beepOnFail);
    // The page and the preview cover the pane and uncover it.
    friend void ShowNonConnected(TZivuvuruInstance *pane, int type, const std::wstring &path);
    friend void HideNonConnected(TZivuvuruInstance *pane);
    friend bool ShowFilePreview(TZivuvuruInstance *pane);
    friend void HideFilePreview(TZivuvuruInstance *pane);
    friend void PreviewPaneFolderChanged(TZivuvuruInstance *pane);
    friend void PaneDeleteSelection(TZivuvuruInstance &pane, Ui::TShiftState shift);
    friend class TPaneAsPageHost;
    friend struct PaneTestAccess;

    // --- the list view, the tab's bridge and the pane's state flags
    TJamSystemShellView *shvShellView_ = nullptr;
    TTabZivuvuruBrige *brige_ = nullptr; // owned once bound
    bool isLoading_ = false;
    bool isActive_ = false;
    bool isQuickSearchMode_ = false;
    TZivuvuruMode viewMode_ = emZivuvuru;
    bool isFolder_ = false;
    bool isRemoving_ = false;
    uint64_t lastActive_ = 0;

    bool IsLoading() const
    {
        return isLoading_;
    }
    bool IsQuickSearchMode() const
    {
        return isQuickSearchMode_;
    }
    bool IsActive() const
    {
        return isActive_;
    }
    bool IsRemoving() const
    {
        return isRemoving_;
    }
    bool IsPopulated() const
    {
        return population_.FIsPopulated;
    }

    // --- the pane's state by concern
    TPaneControls controls_;
    TPaneQuickSearch quick_;
    TPaneSelection selection_;
    TPanePopulation population_;
    TPaneShellRegistration shell_;

    // --- the form (Zivuvuru.cpp)
    std::wstring GetPath();
    // The path of the folder the list shows, whatever a pending probe asks for.
    std::wstring ShownFolderPath();
    std::wstring GetCaptionTab();
    bool IsComponentsLoaded() const;
    void FormShow(Ui::TComponent *sender);
    void pnlTopDragOver(Ui::TComponent *sender, Ui::TComponent *source, int x, int y, bool &accept);
    void pnlTopDragDrop(Ui::TComponent *sender, Ui::TComponent *source, int x, int y);
    // The keys that edit text stay with an edit box of the pane (the address or quick-search box)
    // instead of running the action that has them as shortcut.
    bool PreTranslateMessage(MSG &msg) override;
    // A pinned button lives on the tab set's strip, which may free it first: the list forgets it then.
    void Notification(Ui::TComponent *component, Ui::TOperation operation) override;
    void CheckIntegrity(const std::wstring &stage, bool timer);
    // The form's and its controls' events.
    void ZivuvuruEnter(Ui::TComponent *sender);
    void ZivuvuruClick(Ui::TComponent *sender);
    // A size of 100 pixels or less either way is refused.
    static bool FormCanResize(int newWidth, int newHeight);
    // The clipboard and delete commands, on the list or on the preview's file list.
    static TJamSystemShellView *ActiveList(TZivuvuruInstance &pane);
    static void CutOrCopySelection(TZivuvuruInstance &pane, bool cut);
    static void UpdateCutOrCopy(TZivuvuruInstance &pane, Ui::TAction *action, uint32_t attribute);
    static void PasteIntoFolder(TZivuvuruInstance &pane);
    static void UpdatePaste(TZivuvuruInstance &pane, Ui::TAction *action);
    static void DeleteSelection(TZivuvuruInstance &pane, Ui::TShiftState shift);
    // The fixed commands' table, one for all panes (ZivuvuruCommandTable.cpp): aclActions has an action
    // of each row, whose routines get the pane as the owner of the list.
    static std::span<const Ui::TActionRow *const> CommandTable();
    static TZivuvuruInstance &CommandPane(Ui::TComponent &owner);
    static void UpdateLikeCopy(Ui::TComponent &owner, Ui::TAction &action);
    static void UpdateWhileListShown(Ui::TComponent &owner, Ui::TAction &action);
    template <TZivuvuruViewStyle Style> static void SetViewStyleOf(Ui::TComponent &owner, Ui::TAction &action);
    // The hints take their shortcuts once the shortcut map is filled.
    Ui::TDelayedCall HintShortcutsCall;

    // --- the path and the listing (Zivuvuru.cpp, ZivuvuruNavigation.cpp)
    // What GetPath reads from the shown folder's ID list, kept for that list (by its bytes): the idle
    // action updates ask for the path many times a second.
    struct TShownPathFacts
    {
        std::string IdList;
        std::wstring DisplayPath;
        bool DisplayPathIsSpecialName = false;
        std::wstring DirectPath;
    };
    TShownPathFacts shownPathFacts_;
    TJamSpecialFolder SpecialFolder = TJamSpecialFolder::sfNone;
    std::wstring IndividualSettingsPath = NotInitYetPath;
    TZivuvuruMode ActualViewMode = emZivuvuru;
    std::wstring ActualIndividualSettingsPath;
    TIndividualSettings IndividualSettings;
    std::wstring PathCache;
    std::wstring CaptionTabCache;
    TfrmFilePreview *FilePreview = nullptr;
    TfrmNonConnected *NonConnected = nullptr;
    bool IsNonConnectedPath = false;
    Shl::TChangeNotifier *JamShellChangeNotifier = nullptr;
    bool AllowSaveFolderState = false;
    bool IsRefreshing = false;
    std::wstring LastPath;
    std::wstring LastPathRaw;
    bool HiddenTillRefresh = false;
    bool IsSettingPath = false;
    Shl::TShellLink *JamShellLink1 = nullptr;
    // The step back after a folder that could not be opened; cancelled with the pane.
    Ui::TDelayedCall GoBackOrClearCall;
    // Icon edge in pixels that the next view takes (0: as it comes); the shell takes only the
    // mode when a view is made.
    int PendingIconPixels = 0;
    // The settings were loaded for the folder the current listing goes to: once the view shows it,
    // IndividualSettingsPath takes the pane's own name of that folder.
    bool SettingsLoadedForListing = false;

    // --- navigation and population (ZivuvuruNavigation.cpp)
    // The crumb menu's commands that open path somewhere (a tab, a workspace, a split, the clipboard's paths).
    void BreadCrumbPopupCommand(TBreadCrumbPopupCommand command, const std::wstring &path);
    void BeforeRealRefresh(Ui::TComponent *sender);
    void shvShellViewPathChanged(Ui::TComponent *sender);
    // A smart refresh of the list: the folder's listing is made anew, nothing of its navigation.
    void shvShellViewRefresh(Ui::TComponent *sender);
    void shvShellViewBeforeFullRefresh(Ui::TComponent *sender);
    // The view announced that its listing is complete.
    void shvShellViewEnumerationDone(Ui::TComponent *sender);
    void PopulatedTimer(Ui::TComponent *sender);
    void SetViewMode(int value, int piImageSize);
    void ShowLoadingLook();
    void HideLoadingLook();
    void SwitchToNonConnected(const std::wstring &path);
    void NotifyPopulated();
    void Populated();
    void UpdateTabCaption();
    void StopRemovalMonitoring();
    void DriveRemovedNotify(Ui::TComponent *sender, LONG event, const std::wstring &path1, const std::wstring &path2);
    void ShellLinkPathChanged();
    void SyncShellLink();
    void GoBackOrClear();
    void actUpExecute();
    void actUpUpdate();
    void actBackExecute();
    void actBackUpdate();
    std::wstring actBackHint();
    void actForwardExecute();
    void actForwardUpdate();
    void btnRefreshClick();
    void btnUndoClick();
    void BreadCrumbItemClick();
    void BreadCrumbMenuItemClick();
    void SetIsPopulated(bool value);
    // The poll that tells when the listing under way is complete, from a full interval on.
    // viewListed: the view's navigation or full refresh has just completed (not a smart refresh
    // about to list).
    void RestartPopulatedPoll(bool viewListed);
    int PopulatedStartItemCount();
    void CompleteOnEnumerationDone();
    // Has the folder about to be listed counted on a worker, where the count can tell the end of
    // the listing (a local file-system folder, no filter, a view that announces no end).
    void StartFolderItemCount(PCIDLIST_ABSOLUTE folder, const std::wstring &path);
    void FolderItemCountArrived(int count);
    static bool NonConnectedShown(const TZivuvuruInstance &pane);
    // The emptiness test of a listing that shows no item.
    static bool ListedFolderIsEmpty(TZivuvuruInstance &pane);
    static std::wstring ListingFolderPath(TZivuvuruInstance &pane);

    // --- selection tracking (ZivuvuruSelection.cpp)
    void UpdateAttributesSelection();
    void SelectDelayedItemsOnTimer();
    void StartSelectionUpdateTimer();
    void shvShellViewChanged(Ui::TComponent *sender);
    void SelectionUpdateTimer();
    void SelectFileTimer();
    // Names to look for on disk once the short wait of SelectFile is over.
    Ui::TTimer *selectFileTimer_ = nullptr;
    std::vector<std::wstring> filesToLookUp_;

    // --- quick search, item admission and the folder filter's masks and button (ZivuvuruQuickSearch.cpp)
    void ConnectQuickSearch(); // from CreateForm
    void HandleKeyChar(wchar_t ch);
    void CancelQuickSearch(bool refresh);
    void edtQuickSearchKeyUp(WORD key);
    // Esc and F5 while the box is open; true when the key was used.
    bool FormKeyUp(WORD key, Ui::TShiftState shift);
    // The filter button's look for IndividualSettings.Filter (step of UpdateIndividualSettings).
    void UpdateFilterButton();
    bool ExecuteQuickSearchText(const std::wstring &text);
    bool IsPathLikeText(const std::wstring &text);
    // The list view's admission of one item (its OnAdmit while a filter is in force).
    bool shvShellViewAddItem(const Shl::TAdmitItem &item);
    // A row the view added without asking the admission (change notification).
    void shvShellViewInsertItem(int row);
    void edtQuickSearchChange();
    void edtQuickSearchKeyPress(wchar_t &key);
    void QuickSearchEnter();
    static bool IsAutoSuggestDropdownVisible();
    // The list view's admission hooks, present while the folder filter or the quick filter is in force.
    void UpdateAdmissionHooks();
    // What the admission test reads of this pane now.
    static TAdmissionPane AdmissionPaneOf(TZivuvuruInstance &pane, const std::wstring &panePath);

    // --- filter menu and status label (ZivuvuruFilterMenu.cpp)
    void ConnectFilterMenu();  // from CreateForm
    void AddFilterMenuLines(); // from BuildMenuItems
    void pmnFiltersPopup();
    // Chooses the filter whose index is the sender's tag (0: none).
    void mitNofilterClick(Ui::TComponent *sender);
    void mitDisabletillrefreshClick();
    void mitEditfiltersClick();
    void actFilterUpdate(Ui::TAction *action);
    void actFilterDisableTillUpdate();
    void actFilterNoUpdate();
    void UpdateStatusLabel();
    // The status label shows only in the room the toolbar's buttons leave it: it gives way to them.
    void FitStatusLabel();

    // --- the fixed commands (ZivuvuruCommands.cpp)
    void ConnectCommands();    // from CreateForm
    void AddMoreMenuItems();   // from BuildMenuItems
    void AddDeleteMenuItems(); // from BuildMenuItems
    void FilePreviewExecute();
    void actSearchFilesExecute();
    void lblFileSizeClick();
    // The selected items' full paths (fullPath) or names, one a line, on the clipboard.
    void CopyPathOrName(bool fullPath);
    void DeletePermanently();
    void NewFolder();
    void NewTextDocument();
    void OpenCommandPrompt(bool asAdmin);
    // The system's dialog that maps (map) or disconnects a network drive.
    void NetworkDriveDialog(bool map);
    void FileEditExecute();
    void OpenSelectedInTabs();
    // The hints of the toolbar's actions with their current shortcuts.
    void ApplyHintShortcuts();
    // Edit's last answer on the selection, for the list's message count it was given at.
    struct TFileEditAnswer
    {
        uint64_t Stamp = 0;
        bool Enabled = false;
    };
    TFileEditAnswer fileEditAnswer_;
    TInvokeFileOperationAsync *FileOperationThread = nullptr;
    // The edit launches of several items, one per timer step.
    Ui::TDelayedCall EditLaunchCall;

    // --- sorting, view styles and the list-view menu (ZivuvuruViewCommands.cpp)
    void ConnectViewCommands();  // from CreateForm
    void AddListViewMenuItems(); // from BuildMenuItems
    bool TryToSwitchToNextViewStyle(TZivuvuruViewStyle viewStyle);
    // A "Configure" item was clicked (its check already flipped): the cycle set follows it.
    void mitLargeicons1Click(Ui::TComponent *sender);
    // Sort by column (0 name, 1 date, 2 type, 3 size), toggling the direction.
    void SortByColumn(int column);
    void SetFolderViewStyle(TZivuvuruViewStyle style);
    void actListViewExecute();
    // Shows the styles of this system, checks the current one and the cycle set's in "Configure".
    void pmnListViewPopup();

    // --- dynamic actions (ZivuvuruDynamicActions.cpp)
    void ShowCopyToPalette();
    void ShowMoveToPalette();
    static void SchedulePalette(TZivuvuruInstance *pane, void (TZivuvuruInstance::*show)());
    // "Copy to..." and "Move to...": enabled like their basic action, with another tab or panel to go to.
    static void UpdateTransferCommand(TZivuvuruInstance &pane, Ui::TAction *self, Ui::TAction *basic);
    // The palette that "Copy to..." and "Move to..." open a moment later; cancelled with the pane.
    Ui::TDelayedCall PaletteCall;

    // --- toolbar and pinned commands (ZivuvuruToolbar.cpp)
    void ConnectToolbar();     // from CreateForm
    void AddPinnedMenuItems(); // from BuildMenuItems
    // Rebuilds the pinned-command buttons from IndividualSettings.Commands (step of UpdateIndividualSettings).
    void UpdateIndividualCommandButtons();
    void UpdateButtonPosition();
    void btnCommandClick(Ui::TComponent *sender);
    void mitEditClick();
    void mitRemoveClick();
    void btnFindClick();
    void btnFilterClick();
    void btnMoreClick();
    void btnOptionsClick();

    // --- the shell's window list (ZivuvuruShellWindows.cpp)
    void ShellRegister();

    // --- the form's making, the reachability probe, flash and file selection (Zivuvuru.cpp)
    void CreateForm();
    // The items of one of the pane's menus (the menu's builder: made on the menu's first use).
    void BuildMenuItems(Ui::TPopupMenu *menu);
    void RestoreActiveLook();
    bool ShouldTakeFocus();
    void HandleSetPathFailure(const std::wstring &value);
    // The browse of SetPath once the path is known to be worth trying, and its outcome.
    // missing: the local checks or the probe found the path missing, so the page shows unbrowsed.
    TSetPathResult BrowseChecked(const std::wstring &value, bool missing, bool beepOnFail);
    void ProbeAnswered(const std::wstring &value, bool beepOnFail, uint32_t generation, bool reachable);
    std::unique_ptr<Ui::TTimer> flashTimer_;
    TPanePathProbe probe_;
    // The designed size is set before the size rule applies.
    bool formReady_ = false;
    std::unique_ptr<IJamViewOwner> viewOwner_;
};

// The process-wide stack of spare panes (last in, first out); kept filled by the idle pass.
extern std::vector<TZivuvuruInstance *> ZivuvuruPool;
// The tick count of the latest activation or navigation of any pane.
extern uint64_t LastZivuvuruActivation;

// Binds a pooled (or new) pane to the tab's bridge and opens path. Path comes back empty when the
// first navigation went wrong; captionTab gets the shown folder's name when it came empty or the
// navigation went wrong.
TZivuvuruInstance *CreateZivuvuruInstance(std::wstring &captionTab, std::wstring &path, TTabZivuvuruBrige *brige,
                                          bool createComponents, bool beepOnFail);
