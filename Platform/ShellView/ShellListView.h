#pragma once
// The shell's own folder view as our list view: an IExplorerBrowser hosted in a control of ours.
// The control decides which items are listed (admission), paints rows in colours it is given,
// keeps its own history of folders, and sees keys before the view and its list do.
#include <windows.h>

#include <shlobj.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/ComPtr.h"
#include "Platform/Shell/Pidl.h"
#include "Platform/ShellView/FolderViewEvents.h"
#include "Platform/ShellView/ShellLink.h"
#include "Platform/Ui/Control.h"
#include "Platform/Ui/WindowSubclass.h"

namespace Shl
{

enum class TRefreshLevel
{
    rfFull,
    rfSmart
};

// An item the view is about to list.
class TAdmitItem
{
  public:
    explicit TAdmitItem(PCIDLIST_ABSOLUTE idList) : idList_(idList)
    {
    }
    // An item of a folder at hand: its path is asked of that folder, which spares the walk from the
    // desktop down that the absolute ID list costs on every item.
    TAdmitItem(PCIDLIST_ABSOLUTE idList, IShellFolder *folder, PCUITEMID_CHILD child)
        : idList_(idList), folder_(folder), child_(child)
    {
    }
    PCIDLIST_ABSOLUTE IdList() const
    {
        return idList_;
    }
    // The file-system path; empty for virtual items. Read on first use only.
    const std::wstring &Path() const;
    // The name the user sees (the shell's normal display name); asked of the folder at hand where
    // there is one. Empty when the shell has none.
    std::wstring DisplayName() const;

  private:
    PCIDLIST_ABSOLUTE idList_;
    IShellFolder *folder_ = nullptr;
    PCUITEMID_CHILD child_ = nullptr;
    mutable bool pathRead_ = false;
    mutable std::wstring path_;
};

// Answers whether the item is listed.
using TAdmitEvent = std::function<bool(const TAdmitItem &item)>;
// Colours of one row of the list while it is painted: text and back hold the list's own colours
// on entry. False leaves the row as the list paints it.
using TRowColorsEvent = std::function<bool(int row, COLORREF &text, COLORREF &back)>;
using TRowEvent = std::function<void(Ui::TComponent *sender, int row)>;

class TShellListView : public Ui::TControl
{
  public:
    explicit TShellListView(Ui::TComponent *owner);
    ~TShellListView() override;

    std::wstring ClassName() const override
    {
        return L"TShellListView";
    }

    // --- navigation. Each of these is our own navigation: OnBeforeRealRefresh fires first. False
    // when the folder cannot be shown (or there is nowhere to go).
    bool BrowseTo(const std::wstring &path);
    bool BrowseTo(PCIDLIST_ABSOLUTE idList);
    bool GoUp();
    // offset -1 goes back, +1 forward, in our own history of folders.
    bool MoveInHistory(int offset);
    bool IsMovePossible(int offset) const;
    // Forgets the folders behind and ahead; the shown folder stays as the only entry.
    void ClearHistory();
    // The result of the browser's last navigation request of ours; S_OK before the first.
    HRESULT LastBrowseResult() const
    {
        return lastBrowseResult_;
    }
    // The shown folder; empty before the first navigation.
    PCIDLIST_ABSOLUTE IdList() const
    {
        return history_.empty() ? nullptr : history_[historyPos_].Get();
    }
    // Its file-system path; empty for virtual folders.
    std::wstring Path() const;
    // The folder the listing being prepared shows: while OnBeforeFullRefresh runs for a navigation
    // the folder it goes to (the shown one is still the old), at any other time the shown folder.
    PCIDLIST_ABSOLUTE ListingIdList() const
    {
        return listing_ ? listing_.Get() : IdList();
    }
    std::wstring ListingPath() const;
    // The link that follows the shown folder and brings other controls' requests to this view.
    TShellLink *ShellLink() const
    {
        return link_.Get();
    }
    void SetShellLink(TShellLink *link);
    // Lists the shown folder anew; the admission runs again. rfFull is the round a navigation makes
    // (OnBeforeFullRefresh, the listing, OnPathChanged); rfSmart only lists anew, announced by OnRefresh.
    void Refresh(TRefreshLevel level);

    // --- the hosted view
    IShellView *ShellView() const
    {
        return shellView_.Get();
    }
    IFolderView *FolderView() const
    {
        return folderView_.Get();
    }
    HWND DefViewHandle() const
    {
        return defView_.Handle();
    }
    // The shown view announces the end of each of its listings (OnEnumerationDone); without that,
    // completion can only be judged by watching the item count.
    bool EnumerationSignalled() const
    {
        return viewEvents_.Connected();
    }
    // The view announced that its current listing (since it was made or last listed anew) is complete.
    bool EnumerationDone() const
    {
        return enumerationDone_;
    }
    // The list control inside the view; null when the folder cannot be shown.
    HWND ListViewHandle() const
    {
        return list_.Handle();
    }
    // Moves on with every message the list handles and with each new list: its rows and their states
    // change only while it handles one, so what was read of them holds while the stamp stays. 0 while
    // the list handles a message, when nothing read of it holds.
    uint64_t ListStamp() const
    {
        return listBusy_ ? 0 : listStamp_;
    }

    // --- items and selection (rows of the list)
    int ItemCount() const;
    int SelectedCount() const;
    // The first selected row, -1 when none is.
    int SelectedIndex() const;
    // The rows that are selected, in row order.
    std::vector<int> SelectedRows() const;
    // The absolute ID lists of the selected items.
    std::vector<Pidl> SelectedIdLists() const;
    // The absolute ID list of a row; empty when there is no such row.
    Pidl ItemIdList(int row) const;
    // The row's text in the first column.
    std::wstring ItemText(int row) const;
    // The first-column text the view last gave the list for this row, kept from the list's own ask
    // until the row is painted, the rows move or a paint begins; none when the last answer was for
    // another row (asking with ItemText would make the view build the text again).
    std::optional<std::wstring> TextPaintedFor(int row) const;
    // flags: SVSI_* of the shell.
    bool SelectItem(int row, UINT flags);

    // --- shell verbs ("copy", "paste", "delete", "properties"...): the selection's menu, or the
    // menu of the shown folder's background. False when the view has no such menu or the verb
    // fails. mask: further CMIC_MASK_* flags of the invocation (CMIC_MASK_SHIFT_DOWN).
    bool InvokeCommandOnSelected(const std::wstring &verb, DWORD mask = 0);
    bool InvokeCommandOnFolder(const std::wstring &verb, DWORD mask = 0);

    // --- look
    // The view mode (FVM_*); the mode the next view is made with when none is shown yet.
    UINT ViewMode() const;
    void SetViewMode(UINT mode);
    // The list's background; CLR_DEFAULT leaves the system's. Kept for every new view.
    COLORREF BackgroundColor() const
    {
        return background_;
    }
    void SetBackgroundColor(COLORREF color);

    // Hidden items are listed only when asked, whatever the user's setting of the file manager;
    // a change lists the folder anew, except from OnBeforeFullRefresh, where the listing being
    // prepared takes it.
    bool ShowHidden() const
    {
        return showHidden_;
    }
    void SetShowHidden(bool show);

    // --- events
    // Before our own navigation leaves the shown folder (not raised by a refresh).
    Ui::TNotifyEvent OnBeforeRealRefresh;
    // The view of a new listing is about to be built; also on a full refresh.
    Ui::TNotifyEvent OnBeforeFullRefresh;
    // The view of the new listing exists; items may still be arriving. Also after a full refresh.
    Ui::TNotifyEvent OnPathChanged;
    // A smart refresh is about to list the shown folder anew: the folder and its view stay.
    Ui::TNotifyEvent OnRefresh;
    // A double click in the list, before the view opens the item (which may leave the folder).
    Ui::TNotifyEvent OnListDblClick;
    // The view finished listing its folder: every item it lists is in the list. Raised only by
    // views that announce it (EnumerationSignalled), possibly before OnPathChanged.
    Ui::TNotifyEvent OnEnumerationDone;
    // Items or the selection changed.
    Ui::TNotifyEvent OnChanged;
    Ui::TNotifyEvent OnSelectionChanged;
    // A row was added to the list (also one the shell adds on its own, which skips admission).
    TRowEvent OnInsertItem;
    TRowEvent OnColumnClick;
    // Asked for each item the view lists; unset admits all. An exception is routed as at every
    // COM boundary and the item is admitted.
    TAdmitEvent OnAdmit;
    // Asked for each row while it is painted; unset paints as the list does.
    TRowColorsEvent OnRowColors;

  protected:
    void CreateParams(Ui::TCreateParams &params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Resize() override;
    // The focus given to the control goes on to the list inside the view.
    void WndProc(Rtl::WindowMessage &msg) override;
    // Keys of the list reach OnKeyDown (after the forms' key preview), then FilterKey, before the
    // shell's accelerators and the list itself; a key set to 0 is swallowed.
    bool PreTranslateMessage(MSG &msg) override;

    // What FilterKey made of a key of the list.
    enum class TKeyVerdict
    {
        kvPass,      // on to the shell's accelerators and the list
        kvTaken,     // handled here: nothing else sees the key
        kvSwallowed, // the shell and the list never see the key, but its character still forms
    };
    // A new shell view (and list) shows: state kept about the old list is stale.
    virtual void ShellViewCreated()
    {
    }
    // A derived control's say on each key of the list that OnKeyDown left alone.
    virtual TKeyVerdict FilterKey(WORD key, Ui::TShiftState shift)
    {
        (void)key;
        (void)shift;
        return TKeyVerdict::kvPass;
    }

  private:
    class Site;
    class Events;
    friend class Site;
    friend class Events;

    bool Navigate(PCIDLIST_ABSOLUTE idList, int historyTarget);
    void CreateBrowser();
    void DestroyBrowser();
    void ViewCreated(IShellView *view);
    void NavigationComplete(PCIDLIST_ABSOLUTE idList);
    void ViewEnumerationDone();
    bool Admit(IShellView *view, PCUITEMID_CHILD child);
    void AttachViewWindows();
    void DefViewMessage(Rtl::WindowMessage &msg);
    void ListMessage(Rtl::WindowMessage &msg);
    void HandleListMessage(Rtl::WindowMessage &msg);
    static uint64_t NextListStamp();
    bool RunKeyHook(WORD key);
    TKeyVerdict RunKeyFilter(WORD key);
    bool InvokeVerb(UINT items, const std::wstring &verb, DWORD mask);
    void ApplyBackground();
    void Fire(const Ui::TNotifyEvent &event);
    void FireBeforeFullRefresh(PCIDLIST_ABSOLUTE target);

    Ui::ComponentRef<TShellLink> link_;
    Rtl::ComPtr<IExplorerBrowser> browser_;
    Rtl::ComPtr<IShellView> shellView_;
    Rtl::ComPtr<IFolderView> folderView_;
    Site *site_ = nullptr;
    Events *events_ = nullptr;
    DWORD cookie_ = 0;
    // The browser's calls into us under way.
    int browserCalls_ = 0;
    UINT viewMode_ = FVM_DETAILS;
    bool showHidden_ = false;
    COLORREF background_ = CLR_DEFAULT;
    std::vector<Pidl> history_;
    size_t historyPos_ = 0;
    // Our navigation under way, and the history entry it goes to (-1: a new entry).
    Pidl pending_;
    int historyTarget_ = -1;
    bool navigating_ = false;
    // While OnBeforeFullRefresh runs: the navigation's target (empty for a refresh).
    Pidl listing_;
    bool preparingListing_ = false;
    // OnBeforeFullRefresh ran for the target of our navigation under way.
    bool targetPrepared_ = false;
    HRESULT lastBrowseResult_ = S_OK;
    // The folder of the view asking IncludeObject, read once per view.
    IShellView *admitView_ = nullptr;
    Pidl admitFolder_;
    Rtl::ComPtr<IShellFolder> admitShellFolder_;
    TFolderViewEvents viewEvents_;
    bool enumerationDone_ = false;
    // Between a navigation's start and its new view: the view still shown is on its way out.
    bool viewPending_ = false;
    Ui::TWindowSubclass defView_;
    Ui::TWindowSubclass list_;
    // The view's last answer to the list's ask for a row's first-column text.
    int answeredRow_ = -1;
    std::wstring answeredText_;
    uint64_t listStamp_ = NextListStamp();
    int listBusy_ = 0;
    // The selected count and the stamp it was read at.
    mutable uint64_t selectedCountStamp_ = 0;
    mutable int selectedCount_ = 0;
    // A key message of the list whose hook already ran in the loop's pre-translation.
    MSG hookedKey_{};
};

} // namespace Shl
