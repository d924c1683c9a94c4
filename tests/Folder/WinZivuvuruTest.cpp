// The file-manager windows read from the shell's window list, through a fake list whose windows answer
// as the system's browser objects do: on the worker, within the budget, never the main program's panes.
#include <gtest/gtest.h>
#include <windows.h>

#include <exdisp.h>
#include <exdispid.h>
#include <ocidl.h>
#include <olectl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Folder/Model/CurrentFolders.h"
#include "Folder/Targets/WinZivuvuru.h"
#include "tests/Support/TempDir.h"

namespace
{

// Fakes the shell's window list in memory and checks what the folder-reading code makes of it. A
// test installs a factory that hands out a FakeShellWindows. Its items are FakeBrowser objects,
// and a reader steps from the item to the browser service, the active view, the folder view and
// the folder's item ID list. Real windows of chosen classes supply the handles. Ownership follows
// COM reference counts that start at one and pass from browser to list to reader. A variant of the
// list also raises events, and the factory is cleared before the windows are destroyed.
#define NOT_IMPLEMENTED                                                                                                \
    {                                                                                                                  \
        return E_NOTIMPL;                                                                                              \
    }

// One file-manager window as the shell lists it: its browser object, top-level browser, active view and
// folder are one object here.
class FakeBrowser : public IWebBrowserApp,
                    public IServiceProvider,
                    public IShellBrowser,
                    public IShellView,
                    public IFolderView,
                    public IPersistFolder2
{
  public:
    // ILCreateFromPathW gives null for a path it cannot resolve, so the directory must exist
    // before the fake is made. With a null list GetCurFolder answers E_FAIL.
    FakeBrowser(HWND wnd, std::wstring folder, std::wstring caption)
        : wnd_(wnd), folder_(ILCreateFromPathW(folder.c_str())), caption_(std::move(caption))
    {
    }
    // A window showing a location that has no path, taking over the list.
    FakeBrowser(HWND wnd, PIDLIST_ABSOLUTE location, std::wstring caption)
        : wnd_(wnd), folder_(location), caption_(std::move(caption))
    {
    }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void **out) override
    {
        *out = nullptr;
        // Several bases derive from IUnknown, so the cast must name one of them. Using
        // IWebBrowserApp for IUnknown as well keeps one identity pointer for the object.
        // IShellBrowser, IShellView and IPersistFolder2 are refused here and are reached through
        // QueryService, QueryActiveShellView and GetFolder instead.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IWebBrowser || riid == IID_IWebBrowserApp)
            *out = static_cast<IWebBrowserApp *>(this);
        else if (riid == IID_IServiceProvider)
            *out = static_cast<IServiceProvider *>(this);
        else if (riid == IID_IFolderView)
            *out = static_cast<IFolderView *>(this);
        else
            return E_NOINTERFACE;
        // The caller receives a counted reference and has to release it. This one override serves
        // the AddRef of all the bases, so the six roles share a single lifetime.
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override
    {
        return ++refs_;
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local because the object, and refs_ with it, may be gone by
        // the time the value is returned.
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT *) override NOT_IMPLEMENTED;
    // NOT_IMPLEMENTED expands to a whole function body, so the semicolon after it is just an empty
    // member declaration. A reader that starts to depend on one of these methods gets E_NOTIMPL,
    // with the out parameters left untouched.
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo **) override NOT_IMPLEMENTED;
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override NOT_IMPLEMENTED;
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                        UINT *) override NOT_IMPLEMENTED;

    // IWebBrowser, IWebBrowserApp: the name and the window are all that is read.
    STDMETHODIMP GoBack() override NOT_IMPLEMENTED;
    STDMETHODIMP GoForward() override NOT_IMPLEMENTED;
    STDMETHODIMP GoHome() override NOT_IMPLEMENTED;
    STDMETHODIMP GoSearch() override NOT_IMPLEMENTED;
    STDMETHODIMP Navigate(BSTR, VARIANT *, VARIANT *, VARIANT *, VARIANT *) override NOT_IMPLEMENTED;
    STDMETHODIMP Refresh() override NOT_IMPLEMENTED;
    STDMETHODIMP Refresh2(VARIANT *) override NOT_IMPLEMENTED;
    STDMETHODIMP Stop() override NOT_IMPLEMENTED;
    STDMETHODIMP get_Application(IDispatch **) override NOT_IMPLEMENTED;
    STDMETHODIMP get_Parent(IDispatch **) override NOT_IMPLEMENTED;
    STDMETHODIMP get_Container(IDispatch **) override NOT_IMPLEMENTED;
    STDMETHODIMP get_Document(IDispatch **) override NOT_IMPLEMENTED;
    STDMETHODIMP get_TopLevelContainer(VARIANT_BOOL *) override NOT_IMPLEMENTED;
    STDMETHODIMP get_Type(BSTR *) override NOT_IMPLEMENTED;
    STDMETHODIMP get_Left(LONG *) override NOT_IMPLEMENTED;
    STDMETHODIMP put_Left(LONG) override NOT_IMPLEMENTED;
    STDMETHODIMP get_Top(LONG *) override NOT_IMPLEMENTED;
    STDMETHODIMP put_Top(LONG) override NOT_IMPLEMENTED;
    STDMETHODIMP get_Width(LONG *) override NOT_IMPLEMENTED;
    STDMETHODIMP put_Width(LONG) override NOT_IMPLEMENTED;
    STDMETHODIMP get_Height(LONG *) override NOT_IMPLEMENTED;
    STDMETHODIMP put_Height(LONG) override NOT_IMPLEMENTED;
    // The caller gets its own BSTR and frees it with SysFreeString, so caption_ is not shared
    // across the interface.
    STDMETHODIMP get_LocationName(BSTR *name) override
    {
        *name = SysAllocString(caption_.c_str());
        return S_OK;
    }
    STDMETHODIMP get_LocationURL(BSTR *) override NOT_IMPLEMENTED;
    STDMETHODIMP get_Busy(VARIANT_BOOL *) override NOT_IMPLEMENTED;
    STDMETHODIMP Quit() override NOT_IMPLEMENTED;
    STDMETHODIMP ClientToWindow(int *, int *) override NOT_IMPLEMENTED;
    STDMETHODIMP PutProperty(BSTR, VARIANT) override NOT_IMPLEMENTED;
    STDMETHODIMP GetProperty(BSTR, VARIANT *) override NOT_IMPLEMENTED;
    STDMETHODIMP get_Name(BSTR *) override NOT_IMPLEMENTED;
    // The handle travels as an integer, as the interface demands. It belongs to a real window, so
    // a reader can ask the system for its class: CabinetWClass for first_ and second_,
    // TfrmWorkspace for pane_.
    STDMETHODIMP get_HWND(SHANDLE_PTR *wnd) override
    {
        *wnd = reinterpret_cast<SHANDLE_PTR>(wnd_);
        return S_OK;
    }
    STDMETHODIMP get_FullName(BSTR *) override NOT_IMPLEMENTED;
    STDMETHODIMP get_Path(BSTR *) override NOT_IMPLEMENTED;
    STDMETHODIMP get_Visible(VARIANT_BOOL *) override NOT_IMPLEMENTED;
    STDMETHODIMP put_Visible(VARIANT_BOOL) override NOT_IMPLEMENTED;
    STDMETHODIMP get_StatusBar(VARIANT_BOOL *) override NOT_IMPLEMENTED;
    STDMETHODIMP put_StatusBar(VARIANT_BOOL) override NOT_IMPLEMENTED;
    STDMETHODIMP get_StatusText(BSTR *) override NOT_IMPLEMENTED;
    STDMETHODIMP put_StatusText(BSTR) override NOT_IMPLEMENTED;
    STDMETHODIMP get_ToolBar(int *) override NOT_IMPLEMENTED;
    STDMETHODIMP put_ToolBar(int) override NOT_IMPLEMENTED;
    STDMETHODIMP get_MenuBar(VARIANT_BOOL *) override NOT_IMPLEMENTED;
    STDMETHODIMP put_MenuBar(VARIANT_BOOL) override NOT_IMPLEMENTED;
    STDMETHODIMP get_FullScreen(VARIANT_BOOL *) override NOT_IMPLEMENTED;
    STDMETHODIMP put_FullScreen(VARIANT_BOOL) override NOT_IMPLEMENTED;

    // IServiceProvider
    STDMETHODIMP QueryService(REFGUID service, REFIID riid, void **out) override
    {
        *out = nullptr;
        // Both the service and the interface must match. A request for the top-level browser under
        // another interface gets E_NOINTERFACE and a null pointer, so a reader that asks wrongly
        // fails its test.
        if (service != SID_STopLevelBrowser || riid != IID_IShellBrowser)
            return E_NOINTERFACE;
        *out = static_cast<IShellBrowser *>(this);
        AddRef();
        return S_OK;
    }

    // IOleWindow, IShellBrowser, IShellView
    STDMETHODIMP GetWindow(HWND *) override NOT_IMPLEMENTED;
    STDMETHODIMP ContextSensitiveHelp(WINBOOL) override NOT_IMPLEMENTED;
    STDMETHODIMP InsertMenusSB(HMENU, LPOLEMENUGROUPWIDTHS) override NOT_IMPLEMENTED;
    STDMETHODIMP SetMenuSB(HMENU, HOLEMENU, HWND) override NOT_IMPLEMENTED;
    STDMETHODIMP RemoveMenusSB(HMENU) override NOT_IMPLEMENTED;
    STDMETHODIMP SetStatusTextSB(LPCWSTR) override NOT_IMPLEMENTED;
    STDMETHODIMP EnableModelessSB(WINBOOL) override NOT_IMPLEMENTED;
    STDMETHODIMP TranslateAcceleratorSB(MSG *, WORD) override NOT_IMPLEMENTED;
    STDMETHODIMP BrowseObject(PCUIDLIST_RELATIVE, UINT) override NOT_IMPLEMENTED;
    STDMETHODIMP GetViewStateStream(DWORD, IStream **) override NOT_IMPLEMENTED;
    STDMETHODIMP GetControlWindow(UINT, HWND *) override NOT_IMPLEMENTED;
    STDMETHODIMP SendControlMsg(UINT, UINT, WPARAM, LPARAM, LRESULT *) override NOT_IMPLEMENTED;
    // The returned view is this same object. Asking it for IFolderView therefore lands in the
    // QueryInterface above, which answers that interface.
    STDMETHODIMP QueryActiveShellView(IShellView **view) override
    {
        *view = static_cast<IShellView *>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP OnViewWindowActive(IShellView *) override NOT_IMPLEMENTED;
    STDMETHODIMP SetToolbarItems(LPTBBUTTONSB, UINT, UINT) override NOT_IMPLEMENTED;
    STDMETHODIMP TranslateAccelerator(MSG *) override NOT_IMPLEMENTED;
    STDMETHODIMP EnableModeless(WINBOOL) override NOT_IMPLEMENTED;
    STDMETHODIMP UIActivate(UINT) override NOT_IMPLEMENTED;
    STDMETHODIMP CreateViewWindow(IShellView *, LPCFOLDERSETTINGS, IShellBrowser *, RECT *,
                                  HWND *) override NOT_IMPLEMENTED;
    STDMETHODIMP DestroyViewWindow() override NOT_IMPLEMENTED;
    STDMETHODIMP GetCurrentInfo(LPFOLDERSETTINGS) override NOT_IMPLEMENTED;
    STDMETHODIMP AddPropertySheetPages(DWORD, LPFNSVADDPROPSHEETPAGE, LPARAM) override NOT_IMPLEMENTED;
    STDMETHODIMP SaveViewState() override NOT_IMPLEMENTED;
    STDMETHODIMP SelectItem(PCUITEMID_CHILD, SVSIF) override NOT_IMPLEMENTED;
    STDMETHODIMP GetItemObject(UINT, REFIID, void **) override NOT_IMPLEMENTED;

    // IFolderView
    STDMETHODIMP GetCurrentViewMode(UINT *) override NOT_IMPLEMENTED;
    STDMETHODIMP SetCurrentViewMode(UINT) override NOT_IMPLEMENTED;
    // Hands out the last link of the chain, the folder object whose GetCurFolder tells the
    // location. Other interfaces are refused with a null pointer.
    STDMETHODIMP GetFolder(REFIID riid, void **out) override
    {
        *out = nullptr;
        if (riid != IID_IPersistFolder2)
            return E_NOINTERFACE;
        *out = static_cast<IPersistFolder2 *>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP Item(int, PITEMID_CHILD *) override NOT_IMPLEMENTED;
    STDMETHODIMP ItemCount(UINT, int *) override NOT_IMPLEMENTED;
    STDMETHODIMP Items(UINT, REFIID, void **) override NOT_IMPLEMENTED;
    STDMETHODIMP GetSelectionMarkedItem(int *) override NOT_IMPLEMENTED;
    STDMETHODIMP GetFocusedItem(int *) override NOT_IMPLEMENTED;
    STDMETHODIMP GetItemPosition(PCUITEMID_CHILD, POINT *) override NOT_IMPLEMENTED;
    STDMETHODIMP GetSpacing(POINT *) override NOT_IMPLEMENTED;
    STDMETHODIMP GetDefaultSpacing(POINT *) override NOT_IMPLEMENTED;
    STDMETHODIMP GetAutoArrange() override NOT_IMPLEMENTED;
    STDMETHODIMP SelectItem(int, DWORD) override NOT_IMPLEMENTED;
    STDMETHODIMP SelectAndPositionItems(UINT, PCUITEMID_CHILD_ARRAY, POINT *, DWORD) override NOT_IMPLEMENTED;

    // IPersistFolder2
    STDMETHODIMP GetClassID(CLSID *) override NOT_IMPLEMENTED;
    STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE) override NOT_IMPLEMENTED;
    // Returns a clone because the caller frees what it gets, while folder_ must last until the
    // destructor. Handing out folder_ itself would free the same list twice.
    STDMETHODIMP GetCurFolder(PIDLIST_ABSOLUTE *idList) override
    {
        *idList = folder_ ? ILClone(folder_) : nullptr;
        return *idList ? S_OK : E_FAIL;
    }

  private:
    // Private, so the object cannot live on the stack or be deleted from outside. Release is the
    // way to end it.
    virtual ~FakeBrowser()
    {
        ILFree(folder_);
    }

    // The count starts at one for the reference that new hands to the creator. The window list
    // takes that reference over and gives it back in its destructor. It is atomic because the test
    // thread and the worker may both hold references.
    std::atomic<ULONG> refs_{1};
    HWND wnd_;
    PIDLIST_ABSOLUTE folder_;
    std::wstring caption_;
};

// The shell's window list; a hung one does not answer its count until released.
class FakeShellWindows : public IShellWindows
{
  public:
    // gone, when given, is set once the last reference is released.
    explicit FakeShellWindows(std::vector<FakeBrowser *> windows, HANDLE hangUntil = nullptr, HANDLE gone = nullptr)
        : windows_(std::move(windows)), hangUntil_(hangUntil), gone_(gone)
    {
    }
    // The list answers as a single dispatch interface, so an unknown request, such as the one for
    // connection points, is refused here. EventingShellWindows adds that answer in its own
    // override.
    STDMETHODIMP QueryInterface(REFIID riid, void **out) override
    {
        *out = nullptr;
        if (riid != IID_IUnknown && riid != IID_IDispatch && riid != IID_IShellWindows)
            return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override
    {
        return ++refs_;
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    STDMETHODIMP GetTypeInfoCount(UINT *) override NOT_IMPLEMENTED;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo **) override NOT_IMPLEMENTED;
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override NOT_IMPLEMENTED;
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                        UINT *) override NOT_IMPLEMENTED;
    STDMETHODIMP get_Count(LONG *count) override
    {
        // The wait comes before lock_ is taken, so a hung count does not block Item or Add. The
        // test's event is manual-reset: once set, later counts pass straight through.
        if (hangUntil_)
            WaitForSingleObject(hangUntil_, INFINITE);
        // Counted after the wait, so a hung read shows up in Counts once it has been released.
        ++counts_;
        // The worker may read the list while the test thread adds a window to it, so size and
        // contents are read under the lock.
        std::lock_guard<std::mutex> guard(lock_);
        *count = static_cast<LONG>(windows_.size());
        return S_OK;
    }
    STDMETHODIMP Item(VARIANT index, IDispatch **item) override
    {
        *item = nullptr;
        std::lock_guard<std::mutex> guard(lock_);
        // Accepts a 32-bit integer variant from 0 to size - 1. With three windows the indexes 0, 1
        // and 2 give a browser, while 3, -1 or another variant type gives E_INVALIDARG and a null
        // item.
        if (index.vt != VT_I4 || index.lVal < 0 || index.lVal >= static_cast<LONG>(windows_.size()))
            return E_INVALIDARG;
        FakeBrowser *browser = windows_[static_cast<size_t>(index.lVal)];
        // The list keeps its own reference and the caller gets a second one, so a browser handed
        // out outlives the list if it has to.
        browser->AddRef();
        *item = static_cast<IWebBrowserApp *>(browser);
        return S_OK;
    }
    STDMETHODIMP _NewEnum(IUnknown **) override NOT_IMPLEMENTED;
    STDMETHODIMP Register(IDispatch *, LONG, int, LONG *) override NOT_IMPLEMENTED;
    STDMETHODIMP RegisterPending(LONG, VARIANT *, VARIANT *, int, LONG *) override NOT_IMPLEMENTED;
    STDMETHODIMP Revoke(LONG) override NOT_IMPLEMENTED;
    STDMETHODIMP OnNavigate(LONG, VARIANT *) override NOT_IMPLEMENTED;
    STDMETHODIMP OnActivated(LONG, VARIANT_BOOL) override NOT_IMPLEMENTED;
    STDMETHODIMP FindWindowSW(VARIANT *, VARIANT *, int, LONG *, int, IDispatch **) override NOT_IMPLEMENTED;
    STDMETHODIMP OnCreated(LONG, IUnknown *) override NOT_IMPLEMENTED;
    STDMETHODIMP ProcessAttachDetach(VARIANT_BOOL) override NOT_IMPLEMENTED;

    // How often the list was read.
    int Counts() const
    {
        // Atomic, so the test thread can read it without the lock while the worker is counting.
        return counts_;
    }

  protected:
    // Virtual because Release deletes through this class: an EventingShellWindows must be
    // destroyed whole even though the delete stands in the base.
    virtual ~FakeShellWindows()
    {
        // Gives back the reference taken over from each browser at construction or through Add.
        for (FakeBrowser *browser : windows_)
            browser->Release();
        // Set after the browsers are released, so a thread waiting on the event knows the list has
        // dropped them too.
        if (gone_)
            SetEvent(gone_);
    }
    // A window the shell lists from now on.
    void Add(FakeBrowser *browser)
    {
        // Takes over the caller's reference to the browser without adding one, like the
        // constructor does.
        std::lock_guard<std::mutex> guard(lock_);
        windows_.push_back(browser);
    }

  private:
    // The first reference passes to whoever gets the pointer from the factory. A test that wants
    // to keep the list as well must add a reference of its own.
    std::atomic<ULONG> refs_{1};
    std::atomic<int> counts_{0};
    std::mutex lock_;
    std::vector<FakeBrowser *> windows_;
    HANDLE hangUntil_;
    HANDLE gone_;
};

// A list that raises its registration events to the one sink advised, as the system's list does.
class EventingShellWindows : public FakeShellWindows, public IConnectionPointContainer, public IConnectionPoint
{
  public:
    using FakeShellWindows::FakeShellWindows;

    STDMETHODIMP QueryInterface(REFIID riid, void **out) override
    {
        // Only the container interface is new here. The cast selects the right base pointer, and
        // other requests go to the base class, so IUnknown still yields the same pointer as
        // before.
        if (riid == IID_IConnectionPointContainer)
        {
            *out = static_cast<IConnectionPointContainer *>(this);
            AddRef();
            return S_OK;
        }
        return FakeShellWindows::QueryInterface(riid, out);
    }
    // Overrides AddRef for all three interface bases at once. They share the counter in
    // FakeShellWindows, so a reference taken through the connection point keeps the whole list
    // alive.
    STDMETHODIMP_(ULONG) AddRef() override
    {
        return FakeShellWindows::AddRef();
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        return FakeShellWindows::Release();
    }

    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints **) override NOT_IMPLEMENTED;
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint **point) override
    {
        *point = nullptr;
        // Offers the shell's window events and no other set. The connection point is this same
        // object, returned with a reference of its own.
        if (riid != DIID_DShellWindowsEvents)
            return CONNECT_E_NOCONNECTION;
        *point = this;
        AddRef();
        return S_OK;
    }

    // IConnectionPoint
    STDMETHODIMP GetConnectionInterface(IID *) override NOT_IMPLEMENTED;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer **) override NOT_IMPLEMENTED;
    STDMETHODIMP EnumConnections(IEnumConnections **) override NOT_IMPLEMENTED;
    STDMETHODIMP Advise(IUnknown *sink, DWORD *cookie) override
    {
        // Advise and Unadvise come from the worker while the test thread calls Advised and
        // Register, so sink_ is touched under its own lock.
        std::lock_guard<std::mutex> guard(sinkLock_);
        // A second sink is refused while one is held. QueryInterface writes straight into sink_
        // and adds the reference that Unadvise later releases; if the sink lacks the event
        // interface, the caller gets CONNECT_E_CANNOTCONNECT.
        if (sink_ || FAILED(sink->QueryInterface(DIID_DShellWindowsEvents, reinterpret_cast<void **>(&sink_))))
            return CONNECT_E_CANNOTCONNECT;
        *cookie = 7;
        return S_OK;
    }
    STDMETHODIMP Unadvise(DWORD cookie) override
    {
        std::lock_guard<std::mutex> guard(sinkLock_);
        // With one sink at a time a fixed cookie is enough. It must be the value Advise gave out,
        // and a second Unadvise finds no sink and is refused.
        if (cookie != 7 || !sink_)
            return CONNECT_E_NOCONNECTION;
        sink_->Release();
        // Cleared so that Advised turns false and a later Advise is accepted again.
        sink_ = nullptr;
        return S_OK;
    }

    bool Advised()
    {
        std::lock_guard<std::mutex> guard(sinkLock_);
        return sink_ != nullptr;
    }
    // A window registered: listed, then told.
    void Register(FakeBrowser *browser)
    {
        // The window is added before the event is raised, so a sink that reads the list in
        // response already finds it.
        Add(browser);
        // Held through the call below so that Unadvise cannot release the sink in the middle of
        // it. The mutex is not recursive, so the sink must not call Advise or Unadvise on this
        // thread from within Invoke.
        std::lock_guard<std::mutex> guard(sinkLock_);
        if (!sink_)
            return;
        // The event carries no arguments, so the receiver learns that something was registered but
        // not which window. It has to read the list again to find out.
        DISPPARAMS none{};
        sink_->Invoke(DISPID_WINDOWREGISTERED, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
    }

  private:
    std::mutex sinkLock_;
    IDispatch *sink_ = nullptr;
};

#undef NOT_IMPLEMENTED

// Makes a hidden top-level window of the given class, owned by the calling thread. That thread
// must handle messages for the window to answer any sent from another thread.
HWND MakeWindow(const wchar_t *className)
{
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    // A class can be registered once per module, and the registration outlives the windows. The
    // first call with a name registers it and later tests reuse it. cbSize has to be set before
    // this query.
    if (!GetClassInfoExW(GetModuleHandleW(nullptr), className, &info))
    {
        info.lpfnWndProc = DefWindowProcW;
        info.hInstance = GetModuleHandleW(nullptr);
        info.lpszClassName = className;
        RegisterClassExW(&info);
    }
    return CreateWindowExW(0, className, L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Gives each test two folders, two windows of the file-manager class and one pane window. Tests
// install their own factory, which replaces the system's list.
class ShellWindowList : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        one_ = dir_.File(L"One");
        two_ = dir_.File(L"Two");
        // The folders must exist before a FakeBrowser is built from their paths, or its item ID
        // list would be null.
        CreateDirectoryW(one_.c_str(), nullptr);
        CreateDirectoryW(two_.c_str(), nullptr);
        first_ = MakeWindow(L"CabinetWClass");
        second_ = MakeWindow(L"CabinetWClass");
        pane_ = MakeWindow(L"TfrmWorkspace");
    }
    void TearDown() override
    {
        // Cleared first, because the factories capture the fixture or a test's local variables and
        // must not be called once those are gone.
        WinZivuvuruTesting::SetShellWindowsFactory(nullptr);
        DestroyWindow(first_);
        DestroyWindow(second_);
        DestroyWindow(pane_);
    }
    // The list the worker gets: two file-manager windows and a pane of the main program.
    void ListThree()
    {
        // Builds a new list at every call, so each reading owns the list it gets. The pane stands
        // between the two file-manager windows, which shows that skipping it does not end the
        // reading early.
        WinZivuvuruTesting::SetShellWindowsFactory([this](IShellWindows **windows) {
            *windows =
                new FakeShellWindows({new FakeBrowser(first_, one_, L"One"), new FakeBrowser(pane_, one_, L"Pane"),
                                      new FakeBrowser(second_, two_, L"Two")});
            return S_OK;
        });
    }

    TestSupport::TempDir dir_;
    std::wstring one_, two_;
    HWND first_ = nullptr, second_ = nullptr, pane_ = nullptr;
};

TEST_F(ShellWindowList, FileManagerWindowsComeWithPathCaptionAndHandleButNoPane)
{
    ListThree();
    std::vector<TZivuvuruWindow> windows = GetZivuvuruWindows(nullptr);
    // Of list items 0, 1 and 2 the pane at 1 drops out, so results 0 and 1 are items 0 and 2,
    // still in list order.
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].Path, one_);
    EXPECT_EQ(windows[0].Caption, L"One");
    EXPECT_EQ(windows[0].Handle, first_);
    EXPECT_EQ(windows[1].Path, two_);
    EXPECT_EQ(windows[1].Caption, L"Two");
    EXPECT_EQ(windows[1].Handle, second_);
}

TEST_F(ShellWindowList, OneWindowsPathIsItsOwn)
{
    ListThree();
    std::wstring path;
    GetZivuvuruPath(second_, path);
    EXPECT_EQ(path, two_);
    // path still holds the second window's folder here, so this also shows that a window without a
    // result overwrites the old value with the marker text.
    GetZivuvuruPath(pane_, path);
    EXPECT_EQ(path, L"<nopathentered>");
}

TEST_F(ShellWindowList, ALocationThatIsNoDrivePathShareOrSpecialFolderIsLeftOut)
{
    PIDLIST_ABSOLUTE controls = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_CONTROLS, &controls), S_OK);
    // The fake frees the list it is given, so it gets a clone and the test frees the original
    // after the reading. The location without a path comes first, so the window after it must
    // still be found.
    WinZivuvuruTesting::SetShellWindowsFactory([&](IShellWindows **windows) {
        *windows = new FakeShellWindows(
            {new FakeBrowser(second_, ILClone(controls), L"Control Panel"), new FakeBrowser(first_, one_, L"One")});
        return S_OK;
    });
    std::vector<TZivuvuruWindow> windows = GetZivuvuruWindows(nullptr);
    ILFree(controls);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].Handle, first_);
}

TEST_F(ShellWindowList, AListThatCannotBeMadeGivesNoWindows)
{
    // The factory fails as COM does for an unregistered class. The caller sees an empty result and
    // no error.
    WinZivuvuruTesting::SetShellWindowsFactory([](IShellWindows **windows) {
        *windows = nullptr;
        return REGDB_E_CLASSNOTREG;
    });
    EXPECT_TRUE(GetZivuvuruWindows(nullptr).empty());
}

TEST_F(ShellWindowList, AHungListCostsTheBudgetAndTheCallerKeepsAnswering)
{
    // Both events are manual-reset and start unset: release lets the hung count go on, and gone
    // reports that the list was destroyed.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE gone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WinZivuvuruTesting::SetShellWindowsFactory([this, release, gone](IShellWindows **windows) {
        *windows = new FakeShellWindows({new FakeBrowser(first_, one_, L"One")}, release, gone);
        return S_OK;
    });
    std::atomic<bool> answered{false};
    std::thread asker([&] {
        // The pause lets the reading begin first. The window belongs to the test thread, so the
        // message is answered within 1000 ms only if that thread handles sent messages while it
        // waits for the worker.
        Sleep(100);
        DWORD_PTR r = 0;
        answered = SendMessageTimeoutW(first_, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &r) != 0;
    });
    const auto start = std::chrono::steady_clock::now();
    std::wstring path;
    GetZivuvuruPath(first_, path);
    const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    asker.join();
    EXPECT_EQ(path, L"<nopathentered>");
    // The bounds leave room for timer and scheduling slack: a budget of 500 would accept 480 to
    // 650 ms. The lower bound shows that the caller really waited, the upper one that it gave up.
    EXPECT_GE(took, WinZivuvuruTesting::Budget - 20.0);
    EXPECT_LE(took, WinZivuvuruTesting::Budget + 150.0);
    EXPECT_TRUE(answered.load());
    // The worker finishes into its own record once the list answers; the test ends only after the worker
    // let go of the list, so that nothing of it runs on into the next test's windows and logs.
    SetEvent(release);
    // The list uses both handles until its destructor has run, so they are closed after this wait.
    EXPECT_EQ(WaitForSingleObject(gone, 10000), WAIT_OBJECT_0);
    CloseHandle(gone);
    CloseHandle(release);
}

// The worker that keeps the windows ready makes the shell's list in its own apartment and hears of a
// window registered from the list itself: no request and no polling reads it.
TEST_F(ShellWindowList, AWindowRegisteredInTheListReachesTheKeptWindowsByTheListsEvent)
{
    // The test keeps the first reference for its own calls to Register, Advised and Counts, and
    // gives it back at the end.
    auto *list = new EventingShellWindows({new FakeBrowser(first_, one_, L"One")});
    std::atomic<DWORD> madeOn{0};
    WinZivuvuruTesting::SetShellWindowsFactory([list, &madeOn](IShellWindows **windows) {
        madeOn = GetCurrentThreadId();
        // Adds the reference the worker will release; without it the worker's release would
        // destroy the list under the test.
        list->AddRef();
        *windows = list;
        return S_OK;
    });
    int notices = 0;
    const TChangeEvent::Token token = CurrentFolders::Changed().Subscribe([&] { ++notices; });
    // Waits up to 3000 ms while dispatching this thread's messages, so that notices delivered
    // through the message queue can arrive. The condition is tested once more after the loop, so a
    // success in the last round still counts.
    auto pumpUntil = [](const std::function<bool()> &done) {
        const ULONGLONG end = GetTickCount64() + 3000;
        while (!done() && GetTickCount64() < end)
        {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            Sleep(5);
        }
        return done();
    };
    CurrentFolders::Start();
    // Both conditions matter: Register tells nobody when no sink is advised yet, and the second
    // notice would then not come from the event.
    EXPECT_TRUE(pumpUntil([&] { return notices == 1 && list->Advised(); }));
    EXPECT_NE(madeOn.load(), GetCurrentThreadId());
    ASSERT_EQ(CurrentFoldersTesting::Snapshot().size(), 1u);

    list->Register(new FakeBrowser(second_, two_, L"Two"));
    EXPECT_TRUE(pumpUntil([&] { return notices == 2; }));
    const std::vector<TZivuvuruWindow> kept = CurrentFoldersTesting::Snapshot();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].Path, two_);
    EXPECT_EQ(kept[1].Handle, second_);
    // Leaves time for a polling worker to give itself away. One read at the start and one for the
    // event make 2; any further read would raise the count.
    Sleep(300);
    EXPECT_EQ(list->Counts(), 2) << "read once ahead and once for the event, never idle";

    CurrentFolders::Stop();
    EXPECT_FALSE(list->Advised()) << "the worker lets the events go at its end";
    // The callback refers to the local notices, so it must be removed before the test returns.
    CurrentFolders::Changed().Unsubscribe(token);
    list->Release();
}

} // namespace
