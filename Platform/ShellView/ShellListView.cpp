#include "Platform/ShellView/ShellListView.h"

#include <commctrl.h>
#include <shlwapi.h>

#include "Platform/Runtime/ComBoundary.h"
#include "Platform/Runtime/ComObject.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Types.h"
#include "Platform/Ui/UtilityWindow.h"

namespace Shl
{

namespace
{

void TearDownBrowser(const Rtl::ComPtr<IExplorerBrowser> &browser, DWORD cookie)
{
    if (cookie)
        browser->Unadvise(cookie);
    if (auto withSite = browser.As<IObjectWithSite>())
        withSite->SetSite(nullptr);
    browser->Destroy();
}

// A browser whose control went while the browser, its view or one of its windows was calling it: the
// caller still walks its own lists, state and windows once the call returns, so the browser is torn
// down and released only from the message loop, and its windows wait in a hidden window meanwhile
// (the control's own window, their parent, goes at once).
struct RetiredBrowser
{
    Rtl::ComPtr<IExplorerBrowser> Browser;
    DWORD Cookie = 0;
    std::unique_ptr<Ui::TUtilityWindow> Window;
};

constexpr UINT kTearDownMessage = WM_APP + 1;

void RetireBrowser(Rtl::ComPtr<IExplorerBrowser> browser, DWORD cookie, HWND host)
{
    auto *retired = new RetiredBrowser{std::move(browser), cookie, nullptr};
    try
    {
        retired->Window = std::make_unique<Ui::TUtilityWindow>([retired](Rtl::WindowMessage &msg) {
            if (msg.Msg != kTearDownMessage)
            {
                msg.Result = retired->Window->DefaultResult(msg);
                return;
            }
            std::unique_ptr<RetiredBrowser> owned(retired);
            TearDownBrowser(owned->Browser, owned->Cookie);
        });
        if (host)
        {
            std::vector<HWND> children;
            for (HWND child = GetWindow(host, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                children.push_back(child);
            for (HWND child : children)
            {
                ShowWindow(child, SW_HIDE);
                SetParent(child, retired->Window->Handle());
            }
        }
        if (PostMessageW(retired->Window->Handle(), kTearDownMessage, 0, 0))
            return;
    }
    catch (...)
    {
        Rtl::HandleComException("TShellListView.RetireBrowser", std::current_exception());
    }
    // Without a window to wait in, the browser is kept for good: releasing it here would free it
    // under its own call.
    retired->Browser.Detach();
    retired->Window.reset();
    delete retired;
}

} // namespace

const std::wstring &TAdmitItem::Path() const
{
    if (pathRead_)
        return path_;
    pathRead_ = true;
    if (folder_ && child_)
    {
        // Only file-system items have a path; their parsing name in their folder is that path.
        SFGAOF attributes = SFGAO_FILESYSTEM;
        STRRET name{};
        wchar_t *text = nullptr;
        PCUITEMID_CHILD children[] = {child_};
        if (SUCCEEDED(folder_->GetAttributesOf(1, children, &attributes)))
        {
            if ((attributes & SFGAO_FILESYSTEM) &&
                SUCCEEDED(folder_->GetDisplayNameOf(child_, SHGDN_FORPARSING, &name)) &&
                SUCCEEDED(StrRetToStrW(&name, child_, &text)) && text)
            {
                path_ = text;
                CoTaskMemFree(text);
            }
            return path_;
        }
    }
    wchar_t buf[MAX_PATH];
    if (idList_ && SHGetPathFromIDListW(idList_, buf))
        path_ = buf;
    return path_;
}

std::wstring TAdmitItem::DisplayName() const
{
    std::wstring text;
    wchar_t *name = nullptr;
    if (folder_ && child_)
    {
        // The same answer as the absolute ID list's, which binds to the parent folder first.
        STRRET ret{};
        if (SUCCEEDED(folder_->GetDisplayNameOf(child_, SHGDN_NORMAL, &ret)) &&
            SUCCEEDED(StrRetToStrW(&ret, child_, &name)) && name)
            text = name;
    }
    else if (idList_ && SUCCEEDED(SHGetNameFromIDList(idList_, SIGDN_NORMALDISPLAY, &name)) && name)
        text = name;
    CoTaskMemFree(name);
    return text;
}

// The browser's site: the shell view asks it for the dialog-browser callbacks, through which we
// decide which items are listed. It outlives neither the control nor its browser: Detach cuts it
// off when the browser goes, while the shell may still hold a reference.
class TShellListView::Site : public Rtl::ComObject<IServiceProvider, ICommDlgBrowser2>
{
  public:
    // Counts a call of the browser, its view or its windows into the control while it runs (in
    // browserCalls_): a control freed meanwhile leaves the browser and its windows to be torn down
    // after the call.
    class CallGuard
    {
      public:
        explicit CallGuard(TShellListView *view) : view_(view), alive_(view->AliveToken())
        {
            ++view->browserCalls_;
        }
        ~CallGuard()
        {
            if (*alive_)
                --view_->browserCalls_;
        }
        CallGuard(const CallGuard &) = delete;
        CallGuard &operator=(const CallGuard &) = delete;
        bool Alive() const
        {
            return *alive_;
        }

      private:
        TShellListView *view_;
        std::shared_ptr<const bool> alive_;
    };

    explicit Site(TShellListView *view) : view_(view)
    {
    }
    void Detach()
    {
        view_ = nullptr;
    }

    // The view asks for the first version of the callbacks too.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (out && iid == IID_ICommDlgBrowser)
        {
            *out = static_cast<ICommDlgBrowser *>(static_cast<ICommDlgBrowser2 *>(this));
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(iid, out);
    }

    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (service == SID_SExplorerBrowserFrame && view_)
            return QueryInterface(iid, out);
        return E_NOINTERFACE;
    }

    HRESULT STDMETHODCALLTYPE OnDefaultCommand(IShellView *) override
    {
        // The view opens the item itself.
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE OnStateChange(IShellView *, ULONG) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IncludeObject(IShellView *shellView, PCUITEMID_CHILD child) override
    {
        if (!view_)
            return S_OK;
        try
        {
            Site::CallGuard call(view_);
            return view_->Admit(shellView, child) ? S_OK : S_FALSE;
        }
        catch (...)
        {
            // A failing admission test must not hide the user's files.
            Rtl::HandleComException("TShellListView.IncludeObject", std::current_exception());
            return S_OK;
        }
    }

    HRESULT STDMETHODCALLTYPE Notify(IShellView *, DWORD) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDefaultMenuText(IShellView *, LPWSTR, int) override
    {
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetViewFlags(DWORD *flags) override
    {
        if (!flags)
            return E_POINTER;
        *flags = view_ && view_->showHidden_ ? CDB2GVF_SHOWALLFILES : 0;
        return S_OK;
    }

  private:
    TShellListView *view_;
};

class TShellListView::Events : public Rtl::ComObject<IExplorerBrowserEvents>
{
  public:
    explicit Events(TShellListView *view) : view_(view)
    {
    }
    void Detach()
    {
        view_ = nullptr;
    }

    HRESULT STDMETHODCALLTYPE OnNavigationPending(PCIDLIST_ABSOLUTE idList) override
    {
        return Call("TShellListView.OnNavigationPending", [&](TShellListView *view) {
            view->admitView_ = nullptr;
            view->FireBeforeFullRefresh(idList);
        });
    }
    HRESULT STDMETHODCALLTYPE OnViewCreated(IShellView *shellView) override
    {
        return Call("TShellListView.OnViewCreated", [&](TShellListView *view) { view->ViewCreated(shellView); });
    }
    HRESULT STDMETHODCALLTYPE OnNavigationComplete(PCIDLIST_ABSOLUTE idList) override
    {
        return Call("TShellListView.OnNavigationComplete",
                    [&](TShellListView *view) { view->NavigationComplete(idList); });
    }
    HRESULT STDMETHODCALLTYPE OnNavigationFailed(PCIDLIST_ABSOLUTE) override
    {
        return Call("TShellListView.OnNavigationFailed", [](TShellListView *view) { view->viewPending_ = false; });
    }

  private:
    template <class F> HRESULT Call(const char *where, F f)
    {
        return Rtl::ComBoundary(where, [&] {
            TShellListView *view = view_;
            if (!view)
                return;
            Site::CallGuard call(view);
            f(view);
        });
    }

    TShellListView *view_;
};

TShellListView::TShellListView(Ui::TComponent *owner) : TControl(owner)
{
    SetTabStop(true);
}

TShellListView::~TShellListView()
{
    // The base destructor destroys the window without our override.
    DestroyBrowser();
}

void TShellListView::CreateParams(Ui::TCreateParams &params)
{
    TControl::CreateParams(params);
    params.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

void TShellListView::CreateWnd()
{
    TControl::CreateWnd();
    CreateBrowser();
}

void TShellListView::DestroyWnd()
{
    DestroyBrowser();
    TControl::DestroyWnd();
}

void TShellListView::CreateBrowser()
{
    if (browser_ || !HandleAllocated())
        return;
    Rtl::ComPtr<IExplorerBrowser> browser;
    if (FAILED(CoCreateInstance(CLSID_ExplorerBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IExplorerBrowser,
                                browser.PutVoid())))
        return;
    site_ = new Site(this);
    if (auto withSite = browser.As<IObjectWithSite>())
        withSite->SetSite(static_cast<IServiceProvider *>(site_));
    RECT rc = ClientRect();
    FOLDERSETTINGS fs{viewMode_, FWF_NOWEBVIEW};
    if (FAILED(browser->Initialize(Handle(), &rc, &fs)))
    {
        if (auto withSite = browser.As<IObjectWithSite>())
            withSite->SetSite(nullptr);
        site_->Detach();
        site_->Release();
        site_ = nullptr;
        return;
    }
    // Our own history decides where back and forward go.
    browser->SetOptions(EBO_NOTRAVELLOG);
    events_ = new Events(this);
    if (FAILED(browser->Advise(events_, &cookie_)))
        cookie_ = 0;
    browser_ = browser;
    // A window made anew shows the folder it showed.
    if (!history_.empty())
        Navigate(history_[historyPos_].Get(), static_cast<int>(historyPos_));
}

void TShellListView::DestroyBrowser()
{
    viewEvents_.Disconnect();
    enumerationDone_ = false;
    viewPending_ = false;
    list_.Detach();
    defView_.Detach();
    folderView_.Reset();
    shellView_.Reset();
    admitView_ = nullptr;
    admitFolder_.Reset();
    admitShellFolder_.Reset();
    if (browser_)
    {
        if (browserCalls_ > 0)
            RetireBrowser(std::move(browser_), cookie_, HandleAllocated() ? Handle() : nullptr);
        else
            TearDownBrowser(browser_, cookie_);
        cookie_ = 0;
        browser_.Reset();
    }
    if (events_)
    {
        events_->Detach();
        events_->Release();
        events_ = nullptr;
    }
    if (site_)
    {
        site_->Detach();
        site_->Release();
        site_ = nullptr;
    }
}

void TShellListView::Resize()
{
    TControl::Resize();
    if (browser_)
    {
        RECT rc = ClientRect();
        browser_->SetRect(nullptr, rc);
    }
}

void TShellListView::WndProc(Rtl::WindowMessage &msg)
{
    TControl::WndProc(msg);
    if (msg.Msg == WM_SETFOCUS && list_.Attached())
        ::SetFocus(list_.Handle());
}

void TShellListView::Fire(const Ui::TNotifyEvent &event)
{
    if (event && EventsAllowed())
        event(this);
}

void TShellListView::FireBeforeFullRefresh(PCIDLIST_ABSOLUTE target)
{
    auto alive = AliveToken();
    listing_ = Pidl::Copy(target);
    if (target)
    {
        targetPrepared_ = true;
        viewPending_ = true;
    }
    enumerationDone_ = false;
    preparingListing_ = true;
    Fire(OnBeforeFullRefresh);
    if (!*alive)
        return;
    preparingListing_ = false;
    listing_.Reset();
}

// --- navigation

bool TShellListView::BrowseTo(const std::wstring &path)
{
    ShellItem item = ShellItem::Parse(path);
    return item.Valid() && BrowseTo(item.IdList());
}

bool TShellListView::BrowseTo(PCIDLIST_ABSOLUTE idList)
{
    return Navigate(idList, -1);
}

bool TShellListView::Navigate(PCIDLIST_ABSOLUTE idList, int historyTarget)
{
    HandleNeeded();
    if (!idList || !browser_ || navigating_)
        return false;
    auto alive = AliveToken();
    Fire(OnBeforeRealRefresh);
    if (!*alive || !browser_)
        return false;
    // The browser copies the list; our copy tells the completion which history entry it reaches,
    // also when the shell completes later.
    pending_ = Pidl::Copy(idList);
    historyTarget_ = historyTarget;
    navigating_ = true;
    targetPrepared_ = false;
    // The browser's events may free this view before the call returns.
    Rtl::ComPtr<IExplorerBrowser> browser = browser_;
    HRESULT hr = browser->BrowseToIDList(idList, SBSP_ABSOLUTE);
    if (!*alive)
        return SUCCEEDED(hr);
    navigating_ = false;
    lastBrowseResult_ = hr;
    if (FAILED(hr))
    {
        pending_.Reset();
        historyTarget_ = -1;
        viewPending_ = false;
        // Our handlers prepared a listing of the target that never comes: the shown folder is
        // prepared and listed anew, so that they end up with it again.
        if (targetPrepared_ && shellView_)
            Refresh(TRefreshLevel::rfFull);
        return false;
    }
    return true;
}

void TShellListView::ViewCreated(IShellView *view)
{
    viewEvents_.Disconnect();
    enumerationDone_ = false;
    viewPending_ = false;
    list_.Detach();
    defView_.Detach();
    shellView_.Reset();
    folderView_.Reset();
    if (!view)
        return;
    view->AddRef();
    shellView_ = Rtl::ComPtr<IShellView>(view);
    folderView_ = shellView_.As<IFolderView>();
    viewEvents_.Connect(view, [this] { ViewEnumerationDone(); });
    AttachViewWindows();
    ShellViewCreated();
}

void TShellListView::NavigationComplete(PCIDLIST_ABSOLUTE idList)
{
    viewPending_ = false;
    if (!shellView_ && browser_)
    {
        // Some browsers report the view only through GetCurrentView.
        Rtl::ComPtr<IShellView> view;
        if (SUCCEEDED(browser_->GetCurrentView(IID_IShellView, view.PutVoid())) && view)
            ViewCreated(view.Get());
    }
    else if (!defView_.Attached())
        AttachViewWindows();

    int target = -1;
    if (pending_ && idList && Shl::IdListsEqual(pending_.Get(), idList))
        target = historyTarget_;
    pending_.Reset();
    historyTarget_ = -1;
    if (idList)
    {
        if (target >= 0 && static_cast<size_t>(target) < history_.size())
            historyPos_ = static_cast<size_t>(target);
        else if (history_.empty() || !Shl::IdListsEqual(history_[historyPos_].Get(), idList))
        {
            // A new folder, reached by us or by the view itself (an opened folder): the entries
            // ahead are left behind.
            if (!history_.empty())
                history_.erase(history_.begin() + static_cast<ptrdiff_t>(historyPos_) + 1, history_.end());
            history_.push_back(Pidl::Copy(idList));
            historyPos_ = history_.size() - 1;
        }
    }
    // The link's listeners and our handlers may free this view.
    auto alive = AliveToken();
    if (TShellLink *link = link_.Get(); link && idList)
        link->FolderChanged(idList);
    if (!*alive)
        return;
    Fire(OnPathChanged);
    if (*alive)
        Fire(OnChanged);
}

void TShellListView::ViewEnumerationDone()
{
    // A view on its way out that finishes listing says nothing about the listing to come.
    if (viewPending_)
        return;
    Site::CallGuard call(this);
    enumerationDone_ = true;
    Fire(OnEnumerationDone);
}

void TShellListView::SetShellLink(TShellLink *link)
{
    if (TShellLink *old = link_.Get(); old && old != link)
        old->SetBrowser(nullptr, {});
    link_ = link;
    if (!link)
        return;
    link->SetBrowser(this, [this](PCIDLIST_ABSOLUTE idList) { return BrowseTo(idList); });
    if (PCIDLIST_ABSOLUTE shown = IdList())
        link->FolderChanged(shown);
}

bool TShellListView::GoUp()
{
    PCIDLIST_ABSOLUTE current = IdList();
    if (!current || ILIsEmpty(current))
        return false;
    Pidl parent = Pidl::Copy(current);
    if (!parent || !ILRemoveLastID(parent.Get()))
        return false;
    return BrowseTo(parent.Get());
}

bool TShellListView::IsMovePossible(int offset) const
{
    if (history_.empty() || offset == 0)
        return false;
    ptrdiff_t target = static_cast<ptrdiff_t>(historyPos_) + offset;
    return target >= 0 && target < static_cast<ptrdiff_t>(history_.size());
}

bool TShellListView::MoveInHistory(int offset)
{
    if (!IsMovePossible(offset))
        return false;
    size_t target = historyPos_ + static_cast<ptrdiff_t>(offset);
    // Navigate copies the list before the history may change under it.
    Pidl to = history_[target].Clone();
    return Navigate(to.Get(), static_cast<int>(target));
}

void TShellListView::ClearHistory()
{
    if (history_.empty())
        return;
    Pidl shown = std::move(history_[historyPos_]);
    history_.clear();
    history_.push_back(std::move(shown));
    historyPos_ = 0;
    // A move in the history under way aims at an entry that is gone: it arrives as a new folder.
    historyTarget_ = -1;
}

std::wstring TShellListView::Path() const
{
    PCIDLIST_ABSOLUTE current = IdList();
    wchar_t buf[MAX_PATH];
    if (current && SHGetPathFromIDListW(current, buf))
        return buf;
    return {};
}

std::wstring TShellListView::ListingPath() const
{
    PCIDLIST_ABSOLUTE listing = ListingIdList();
    wchar_t buf[MAX_PATH];
    if (listing && SHGetPathFromIDListW(listing, buf))
        return buf;
    return {};
}

void TShellListView::Refresh(TRefreshLevel level)
{
    // The shell view lists the folder anew either way; both levels run the admission again.
    if (!shellView_)
        return;
    auto alive = AliveToken();
    const bool full = level == TRefreshLevel::rfFull;
    // The view lists anew: an earlier end of its listing no longer holds.
    enumerationDone_ = false;
    if (full)
        FireBeforeFullRefresh(nullptr);
    else
        Fire(OnRefresh);
    if (!*alive)
        return;
    admitView_ = nullptr;
    if (Rtl::ComPtr<IShellView> view = shellView_)
    {
        // The listing runs our admission and the list's notifications: a handler may free this view.
        Site::CallGuard call(this);
        view->Refresh();
        if (!call.Alive())
            return;
    }
    if (full)
        Fire(OnPathChanged);
}

// --- admission

void TShellListView::SetShowHidden(bool show)
{
    if (show == showHidden_)
        return;
    showHidden_ = show;
    if (shellView_ && !preparingListing_)
        Refresh(TRefreshLevel::rfFull);
}

bool TShellListView::Admit(IShellView *view, PCUITEMID_CHILD child)
{
    if ((!OnAdmit && showHidden_) || !child || !EventsAllowed())
        return true;
    if (view != admitView_ || !admitFolder_)
    {
        admitFolder_.Reset();
        admitShellFolder_.Reset();
        Rtl::ComPtr<IFolderView> folderView;
        Rtl::ComPtr<IPersistFolder2> folder;
        if (view && SUCCEEDED(view->QueryInterface(IID_IFolderView, folderView.PutVoid())) &&
            SUCCEEDED(folderView->GetFolder(IID_IPersistFolder2, folder.PutVoid())))
        {
            folder->GetCurFolder(admitFolder_.Put());
            admitShellFolder_ = folder.As<IShellFolder>();
        }
        // The folder being listed is the one our navigation goes to.
        if (!admitFolder_ && pending_)
            admitFolder_ = pending_.Clone();
        admitView_ = view;
    }
    if (!showHidden_ && admitShellFolder_)
    {
        // The shell lists hidden items when the user's file manager shows them.
        SFGAOF attributes = SFGAO_HIDDEN;
        if (SUCCEEDED(admitShellFolder_->GetAttributesOf(1, &child, &attributes)) && (attributes & SFGAO_HIDDEN))
            return false;
    }
    if (!OnAdmit)
        return true;
    Pidl full(admitFolder_ ? ILCombine(admitFolder_.Get(), child) : nullptr);
    if (!full)
        return true;
    return OnAdmit(admitShellFolder_ ? TAdmitItem(full.Get(), admitShellFolder_.Get(), child) : TAdmitItem(full.Get()));
}

// --- the view's windows

// Stamps of all lists come from one count, so that no two lists (nor a list and the one before it
// at the same address) ever share one.
uint64_t TShellListView::NextListStamp()
{
    static uint64_t last = 0;
    return ++last;
}

void TShellListView::AttachViewWindows()
{
    HWND defView = nullptr;
    if (!shellView_ || FAILED(shellView_->GetWindow(&defView)) || !defView)
        return;
    defView_.Attach(defView, [this](Rtl::WindowMessage &msg) { DefViewMessage(msg); });
    if (HWND list = FindWindowExW(defView, nullptr, WC_LISTVIEWW, nullptr))
        list_.Attach(list, [this](Rtl::WindowMessage &msg) { ListMessage(msg); });
    listStamp_ = NextListStamp();
    answeredRow_ = -1;
    if (background_ != CLR_DEFAULT)
        ApplyBackground();
}

void TShellListView::SetBackgroundColor(COLORREF color)
{
    if (color == background_)
        return;
    background_ = color;
    ApplyBackground();
}

void TShellListView::ApplyBackground()
{
    if (!shellView_)
        return;
    // The view's own colour property where the system has one; the list's colours otherwise.
    if (auto visual = shellView_.As<IVisualProperties>())
        if (SUCCEEDED(visual->SetColor(VPCF_BACKGROUND, background_ == CLR_DEFAULT ? CLR_NONE : background_)))
            return;
    HWND list = list_.Handle();
    if (!list)
        return;
    COLORREF color = background_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : background_;
    SendMessageW(list, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(color));
    SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(color));
    InvalidateRect(list, nullptr, TRUE);
}

void TShellListView::DefViewMessage(Rtl::WindowMessage &msg)
{
    // A handler that frees this view leaves the view's windows standing until the message is done.
    Site::CallGuard call(this);
    if (msg.Msg != WM_NOTIFY || !msg.LParam)
    {
        defView_.DefaultHandler(msg);
        return;
    }
    auto *header = reinterpret_cast<NMHDR *>(msg.LParam);
    if (header->hwndFrom == list_.Handle())
        switch (header->code)
        {
        case LVN_GETDISPINFOW: {
            // The list draws a row right after asking its text: the answer is kept for that paint.
            defView_.DefaultHandler(msg);
            const LVITEMW &item = reinterpret_cast<NMLVDISPINFOW *>(msg.LParam)->item;
            if (!(item.mask & LVIF_TEXT) || item.iSubItem != 0)
                return;
            answeredRow_ = -1;
            if (!item.pszText || item.pszText == LPSTR_TEXTCALLBACKW || item.cchTextMax <= 0)
                return;
            const size_t length = wcsnlen(item.pszText, static_cast<size_t>(item.cchTextMax));
            // A text that fills the buffer may have been cut.
            if (length + 1 >= static_cast<size_t>(item.cchTextMax))
                return;
            answeredRow_ = item.iItem;
            answeredText_.assign(item.pszText, length);
            return;
        }
        case LVN_INSERTITEM:
        case LVN_DELETEITEM:
        case LVN_DELETEALLITEMS:
            answeredRow_ = -1;
            break;
        case NM_CUSTOMDRAW:
            if (reinterpret_cast<NMCUSTOMDRAW *>(msg.LParam)->dwDrawStage == CDDS_PREPAINT)
                answeredRow_ = -1;
            break;
        }
    if (header->hwndFrom != list_.Handle() || !EventsAllowed())
    {
        defView_.DefaultHandler(msg);
        return;
    }
    switch (header->code)
    {
    case NM_CUSTOMDRAW: {
        auto *draw = reinterpret_cast<NMLVCUSTOMDRAW *>(msg.LParam);
        defView_.DefaultHandler(msg);
        if (!OnRowColors)
            return;
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT)
            msg.Result |= CDRF_NOTIFYITEMDRAW;
        else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT)
        {
            COLORREF text = draw->clrText, back = draw->clrTextBk;
            const bool coloured = OnRowColors(static_cast<int>(draw->nmcd.dwItemSpec), text, back);
            if (call.Alive())
                answeredRow_ = -1;
            if (coloured)
            {
                draw->clrText = text;
                draw->clrTextBk = back;
                msg.Result |= CDRF_NEWFONT;
            }
        }
        return;
    }
    case LVN_ITEMCHANGED: {
        defView_.DefaultHandler(msg);
        auto *change = reinterpret_cast<NMLISTVIEW *>(msg.LParam);
        if ((change->uChanged & LVIF_STATE) && ((change->uOldState ^ change->uNewState) & LVIS_SELECTED))
        {
            Fire(OnSelectionChanged);
            if (call.Alive())
                Fire(OnChanged);
        }
        return;
    }
    case LVN_INSERTITEM: {
        defView_.DefaultHandler(msg);
        if (OnInsertItem)
            OnInsertItem(this, reinterpret_cast<NMLISTVIEW *>(msg.LParam)->iItem);
        return;
    }
    case NM_DBLCLK: {
        // Announced before the view opens the item.
        Fire(OnListDblClick);
        if (call.Alive())
            defView_.DefaultHandler(msg);
        return;
    }
    case LVN_COLUMNCLICK: {
        defView_.DefaultHandler(msg);
        if (OnColumnClick)
            OnColumnClick(this, reinterpret_cast<NMLISTVIEW *>(msg.LParam)->iSubItem);
        return;
    }
    default:
        defView_.DefaultHandler(msg);
    }
}

bool TShellListView::RunKeyHook(WORD key)
{
    WORD k = key;
    return DoKeyDown(k, Ui::KeyboardShiftState());
}

TShellListView::TKeyVerdict TShellListView::RunKeyFilter(WORD key)
{
    auto alive = AliveToken();
    TKeyVerdict verdict = FilterKey(key, Ui::KeyboardShiftState());
    // A filter that freed the control leaves nothing to see the key.
    return *alive ? verdict : TKeyVerdict::kvTaken;
}

void TShellListView::ListMessage(Rtl::WindowMessage &msg)
{
    Site::CallGuard call(this);
    // Questions that change nothing keep the stamp: otherwise each answer kept would be dropped by
    // the next question asked.
    switch (msg.Msg)
    {
    case LVM_GETSELECTEDCOUNT:
    case LVM_GETITEMCOUNT:
    case LVM_GETSELECTIONMARK:
    case LVM_GETITEMSTATE:
    case LVM_GETNEXTITEM:
    case LVM_GETITEMW:
        HandleListMessage(msg);
        return;
    }
    auto alive = AliveToken();
    ++listBusy_;
    listStamp_ = NextListStamp();
    HandleListMessage(msg);
    if (!*alive)
        return;
    --listBusy_;
    listStamp_ = NextListStamp();
}

void TShellListView::HandleListMessage(Rtl::WindowMessage &msg)
{
    if (msg.Msg == WM_KEYDOWN || msg.Msg == WM_SYSKEYDOWN)
    {
        // A key from the loop was offered to the hook before the shell's accelerators already.
        bool hooked = hookedKey_.hwnd == list_.Handle() && hookedKey_.message == msg.Msg &&
                      hookedKey_.wParam == msg.WParam && hookedKey_.lParam == msg.LParam;
        hookedKey_ = MSG{};
        if (!hooked)
        {
            auto alive = AliveToken();
            // A hook that freed the control leaves nothing to see the key.
            if (RunKeyHook(static_cast<WORD>(msg.WParam)) || !*alive ||
                RunKeyFilter(static_cast<WORD>(msg.WParam)) != TKeyVerdict::kvPass)
            {
                msg.Result = 0;
                return;
            }
        }
    }
    list_.DefaultHandler(msg);
}

bool TShellListView::PreTranslateMessage(MSG &msg)
{
    bool key = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    if (key && msg.hwnd && msg.hwnd == list_.Handle())
    {
        hookedKey_ = MSG{};
        auto alive = AliveToken();
        if (RunKeyHook(static_cast<WORD>(msg.wParam)) || !*alive)
            return true;
        if (TControl::PreTranslateMessage(msg) || !*alive)
            return true;
        switch (RunKeyFilter(static_cast<WORD>(msg.wParam)))
        {
        case TKeyVerdict::kvTaken:
            return true;
        case TKeyVerdict::kvSwallowed:
            // The loop translates no message taken here; the list's type-ahead still wants the
            // character of a letter kept from it.
            TranslateMessage(&msg);
            return true;
        case TKeyVerdict::kvPass:
            break;
        }
        if (shellView_ && shellView_->TranslateAccelerator(&msg) == S_OK)
            return true;
        hookedKey_ = msg;
        return false;
    }
    return TControl::PreTranslateMessage(msg);
}

// --- items

int TShellListView::ItemCount() const
{
    int n = 0;
    if (auto fv = folderView_)
        if (SUCCEEDED(fv->ItemCount(SVGIO_ALLVIEW, &n)))
            return n;
    HWND list = list_.Handle();
    return list ? static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

int TShellListView::SelectedCount() const
{
    HWND list = list_.Handle();
    if (!list)
        return 0;
    // The idle updates of the actions ask many times for a selection that does not change; a message
    // through the list's subclasses is not free.
    if (selectedCountStamp_ != 0 && selectedCountStamp_ == ListStamp())
        return selectedCount_;
    selectedCount_ = static_cast<int>(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0));
    selectedCountStamp_ = ListStamp();
    return selectedCount_;
}

int TShellListView::SelectedIndex() const
{
    HWND list = list_.Handle();
    return list ? static_cast<int>(
                      SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0)))
                : -1;
}

std::vector<int> TShellListView::SelectedRows() const
{
    std::vector<int> rows;
    HWND list = list_.Handle();
    if (!list)
        return rows;
    for (int i = -1; (i = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i),
                                                        MAKELPARAM(LVNI_SELECTED, 0)))) >= 0;)
        rows.push_back(i);
    return rows;
}

Pidl TShellListView::ItemIdList(int row) const
{
    auto fv = folderView_;
    PCIDLIST_ABSOLUTE folder = IdList();
    if (!fv || !folder || row < 0)
        return {};
    PITEMID_CHILD child = nullptr;
    if (FAILED(fv->Item(row, &child)) || !child)
        return {};
    Pidl full(ILCombine(folder, child));
    CoTaskMemFree(child);
    return full;
}

std::vector<Pidl> TShellListView::SelectedIdLists() const
{
    std::vector<Pidl> out;
    for (int row : SelectedRows())
        if (Pidl p = ItemIdList(row))
            out.push_back(std::move(p));
    return out;
}

std::wstring TShellListView::ItemText(int row) const
{
    HWND list = list_.Handle();
    if (!list || row < 0)
        return {};
    wchar_t buf[MAX_PATH + 1] = {};
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = buf;
    item.cchTextMax = MAX_PATH + 1;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buf;
}

std::optional<std::wstring> TShellListView::TextPaintedFor(int row) const
{
    if (row < 0 || row != answeredRow_)
        return std::nullopt;
    return answeredText_;
}

bool TShellListView::SelectItem(int row, UINT flags)
{
    auto fv = folderView_;
    return fv && SUCCEEDED(fv->SelectItem(row, flags));
}

bool TShellListView::InvokeCommandOnSelected(const std::wstring &verb, DWORD mask)
{
    return SelectedCount() > 0 && InvokeVerb(SVGIO_SELECTION, verb, mask);
}

bool TShellListView::InvokeCommandOnFolder(const std::wstring &verb, DWORD mask)
{
    return InvokeVerb(SVGIO_BACKGROUND, verb, mask);
}

bool TShellListView::InvokeVerb(UINT items, const std::wstring &verb, DWORD mask)
{
    Rtl::ComPtr<IContextMenu> menu;
    if (!shellView_ || verb.empty() || FAILED(shellView_->GetItemObject(items, IID_IContextMenu, menu.PutVoid())) ||
        !menu)
        return false;
    // Some handlers know their verbs only once they built their menu.
    HMENU popup = CreatePopupMenu();
    if (popup)
        menu->QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_NORMAL);
    std::string ansiVerb(verb.begin(), verb.end());
    CMINVOKECOMMANDINFOEX info{};
    info.cbSize = sizeof(info);
    info.fMask = CMIC_MASK_UNICODE | mask;
    info.hwnd = Handle();
    info.lpVerb = ansiVerb.c_str();
    info.lpVerbW = verb.c_str();
    info.nShow = SW_SHOWNORMAL;
    HRESULT hr = menu->InvokeCommand(reinterpret_cast<CMINVOKECOMMANDINFO *>(&info));
    if (popup)
        DestroyMenu(popup);
    return SUCCEEDED(hr);
}

UINT TShellListView::ViewMode() const
{
    UINT mode = 0;
    if (auto fv = folderView_)
        if (SUCCEEDED(fv->GetCurrentViewMode(&mode)))
            return mode;
    return viewMode_;
}

void TShellListView::SetViewMode(UINT mode)
{
    viewMode_ = mode;
    if (auto fv = folderView_)
        fv->SetCurrentViewMode(mode);
    // The next views of the browser are made in this mode too.
    if (browser_)
    {
        FOLDERSETTINGS fs{mode, FWF_NOWEBVIEW};
        browser_->SetFolderSettings(&fs);
    }
}

} // namespace Shl
