// The help page window: where it goes on a screen of two monitors, the installation id in its address,
// the first page that does not load in time (it goes to the user's browser and the window is freed),
// the addresses the window may load, and a window that was closed or asked for again keeping its page.
// Events of the web browser control are raised through its sink the way the control raises them.
#include <gtest/gtest.h>

#include <windows.h>

#include <exdispid.h>

#include <string>
#include <vector>

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/WebBrowser.h"
#include "Service/Browser.h"
#include "Service/XInternet.h"
#include "tests/Service/InternetTestSupport.h"
#include "tests/Support/FakeScreen.h"
#include "tests/Support/UrlRecorder.h"

using TestSupport::InstallKeyBackup;
using TestSupport::ServiceStub;
using TestSupport::WaitUntil;

namespace
{

BOOL CALLBACK CollectBrowserWindow(HWND wnd, LPARAM l)
{
    wchar_t name[64] = {};
    if (GetClassNameW(wnd, name, ARRAYSIZE(name)) && std::wstring(name) == L"TfrmBrowser")
        reinterpret_cast<std::vector<HWND> *>(l)->push_back(wnd);
    return TRUE;
}

// The top-level "TfrmBrowser" windows of this process, hidden ones too.
std::vector<HWND> BrowserWindows()
{
    std::vector<HWND> found;
    // Covers the windows of the calling thread, so it has to be called on the thread that ran
    // ShowBrowser. The enumeration ends before the call returns, which keeps the pointer to the
    // local vector valid throughout.
    EnumThreadWindows(GetCurrentThreadId(), CollectBrowserWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Lets the window's timer and queued work run for a while.
void Pump(unsigned ms)
{
    // The condition is never met, so the wait always lasts the full time and its result means
    // nothing.
    WaitUntil([] { return false; }, ms);
}

// Owns the strings that event arguments point to. The VARIANTs built from them are never cleared,
// so each string is freed once, here, and the object must outlive the Raise call that uses them.
class VariantArgs
{
  public:
    ~VariantArgs()
    {
        for (BSTR s : strings_)
            SysFreeString(s);
    }
    // The returned string stays owned by this object and must not be freed by the caller. Growth
    // of the vector moves only the pointers, so strings handed out earlier stay valid.
    BSTR Text(const std::wstring &text)
    {
        strings_.push_back(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
        return strings_.back();
    }

  private:
    std::vector<BSTR> strings_;
};

class BrowserWindow : public TestSupport::InternetTest
{
  protected:
    void SetUp() override
    {
        InternetTest::SetUp();
        // A failed ASSERT in the base SetUp also only returns from that function, so both outcomes
        // are checked before the key and the clock are replaced.
        if (IsSkipped() || HasFatalFailure())
            return;
        installKey.emplace();
        InstallKeyBackup::Write(L"uid", L"id-7");
        // The source reads the fixture's own member, so it has to be taken out in TearDown before
        // the fixture is destroyed.
        Rtl::SetTickSource([this] { return now; });
        help = ServiceStub::Url() + L"/windows-zivuvuru/embed/";
    }
    void TearDown() override
    {
        // The window goes first, while the stub, the replaced clock and the installation key it
        // may use are still in place.
        if (TfrmBrowser *form = Browser::Form())
            Ui::FreeAndNil(form);
        Pump(50);
        // The placement test's source refers to a screen that is local to its test body, so it
        // must not remain for the next window.
        Browser::SetWorkAreaSource(nullptr);
        Rtl::SetTickSource(nullptr);
        // TearDown also runs after a skipped SetUp; resetting an optional that was never filled
        // does nothing.
        installKey.reset();
        InternetTest::TearDown();
    }

    // Raises one of the control's events at the window as the control does: arguments last first.
    HRESULT Raise(DISPID id, std::vector<VARIANT> args)
    {
        // Without a window or a sink the result is E_POINTER, so the caller's check for S_OK fails
        // instead of a null pointer being used.
        TfrmBrowser *form = Browser::Form();
        IDispatch *sink = form ? form->Browser()->EventSink() : nullptr;
        if (!sink)
            return E_POINTER;
        // Callers list arguments in the order the event declares them; DISPPARAMS takes them from
        // the last to the first, so {window, cancel} travels as cancel, window.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        return sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    }
    // Borrows the pointer without AddRef. That balances because the VARIANT is never cleared,
    // which would release it.
    static VARIANT Dispatch(IDispatch *d)
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DISPATCH;
        v.pdispVal = d;
        return v;
    }
    // Keeps only the address of inner, which must therefore live until Raise returns.
    static VARIANT ByRef(VARIANT *inner)
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BYREF | VT_VARIANT;
        v.pvarVal = inner;
        return v;
    }
    static VARIANT Text(BSTR s)
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = s;
        return v;
    }
    // The sink writes its answer through this pointer, so the caller reads the result from its own
    // variable after Raise.
    static VARIANT Flag(VARIANT_BOOL *b)
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BYREF | VT_BOOL;
        v.pboolVal = b;
        return v;
    }
    static VARIANT Empty()
    {
        VARIANT v;
        VariantInit(&v);
        return v;
    }
    // BeforeNavigate2 for url, of the page itself or of a frame; answers whether it was cancelled.
    bool BeforeNavigate(const std::wstring &url, bool page = true)
    {
        VariantArgs strings;
        // The event's first argument tells the page from a frame: the control itself means the
        // page. The sink serves as the frame merely because it is a different IDispatch object.
        IDispatch *frame = page ? Browser::Form()->Browser()->Control() : Browser::Form()->Browser()->EventSink();
        VARIANT address = Text(strings.Text(url));
        VARIANT none = Empty();
        // Starts as false, so a sink that never writes the flag counts as letting the address
        // load.
        VARIANT_BOOL cancel = VARIANT_FALSE;
        // The four empty values fill the places of flags, target frame, post data and headers; the
        // sink can refuse the address only through the last argument.
        EXPECT_EQ(Raise(DISPID_BEFORENAVIGATE2, {Dispatch(frame), ByRef(&address), ByRef(&none), ByRef(&none),
                                                 ByRef(&none), ByRef(&none), Flag(&cancel)}),
                  S_OK);
        return cancel != VARIANT_FALSE;
    }
    // Names the control as the source, so this is the page's own completion and not a frame's. A
    // window must exist, as Form() is used unchecked.
    void DocumentComplete()
    {
        VariantArgs strings;
        VARIANT address = Text(strings.Text(help));
        EXPECT_EQ(Raise(DISPID_DOCUMENTCOMPLETE, {Dispatch(Browser::Form()->Browser()->Control()), ByRef(&address)}),
                  S_OK);
    }

    // Milliseconds, moved only by the tests. Real waiting lets the window's timer run but brings
    // no timeout nearer.
    uint64_t now = 1000000;
    std::wstring help;
    // Optional because it may be created only after the base SetUp succeeded and has to go before
    // the base TearDown.
    std::optional<InstallKeyBackup> installKey;
};

} // namespace

// The left edge is the work area's left plus half the spare width: (1280 - 816) / 2 is 232, and
// (1280 - 801) / 2 is 239 with the odd pixel dropped. On a monitor left of the main one, -1920 +
// 552 gives -1368. The right edge is always left plus width, even past the work area as in the
// last row.
TEST(BrowserPlacement, CentredInTheWorkAreaHalvesTruncatedTowardZeroFullHeight)
{
    struct Case
    {
        RECT work;
        int width;
        RECT expected;
    } cases[] = {
        {{0, 0, 1280, 984}, 816, {232, 0, 1048, 984}},
        {{0, 0, 1280, 984}, 801, {239, 0, 1040, 984}},
        {{-1920, 40, 0, 1080}, 816, {-1368, 40, -552, 1080}},
        // Narrower than the window: -1 div 2 is 0, not -1.
        {{100, 0, 899, 500}, 800, {100, 0, 900, 500}},
    };
    for (const Case &c : cases)
    {
        const RECT r = Browser::Placement(c.work, c.width);
        EXPECT_TRUE(EqualRect(&r, &c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST_F(BrowserWindow, GoesOnTheWorkspacesMonitorOrStaysOnItsOwnWithoutOne)
{
    // Within the test desktop's own size: the system keeps a window no taller than its screen.
    TestSupport::FakeScreen screen{{{0, 0, 1024, 700}, {0, 0, 1024, 660}},
                                   {{1024, 0, 2944, 700}, {1024, 30, 2944, 700}}};
    // Answers with the work area of the monitor nearest to the window it is given, in place of the
    // real desktop's.
    Browser::SetWorkAreaSource([&screen](HWND wnd) {
        RECT rect{}, bounds{}, work{};
        GetWindowRect(wnd, &rect);
        screen.Monitor(screen.NearestTo(rect), bounds, work);
        return work;
    });
    Ui::TForm workspace(nullptr);
    // Spans 1400 to 2300, wholly on the second monitor.
    workspace.SetBounds(1400, 100, 900, 500);
    // The work area source asks for the rectangle of a real window, so the handle must exist
    // before ShowBrowser.
    workspace.HandleNeeded();

    ShowBrowser(help, &workspace);
    TfrmBrowser *form = Browser::Form();
    ASSERT_TRUE(form);
    RECT r{};
    GetWindowRect(form->Handle(), &r);
    // The frame's width depends on the system, so the expected edges come from the measured outer
    // width; only the client width is fixed. With an outer width of 816 the left edge would be
    // 1024 + 552 = 1576.
    const int width = r.right - r.left;
    EXPECT_EQ(form->ClientWidth(), 800);
    EXPECT_EQ(r.left, 1024 + (1920 - width) / 2);
    // 30 is the top of the work area, where the monitor itself begins at 0.
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.bottom, 700);

    // Without a workspace the window's own monitor counts.
    ShowBrowser(help, nullptr);
    // The window already stands on the second monitor from the first call, so the same left edge
    // is expected.
    GetWindowRect(form->Handle(), &r);
    EXPECT_EQ(r.left, 1024 + (1920 - width) / 2);
    // Now on the first monitor, so the window that is already open has to move there and end at
    // that work area's bottom, 660.
    workspace.SetBounds(200, 100, 600, 500);
    ShowBrowser(help, &workspace);
    GetWindowRect(form->Handle(), &r);
    EXPECT_EQ(r.left, (1024 - width) / 2);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 660);
    // This style gives a top-level window its own taskbar button while it is visible.
    EXPECT_EQ(GetWindowLongPtrW(form->Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW, WS_EX_APPWINDOW);
}

// The id is joined with "?" or, after an existing query, with "&". Host and port must both match
// the service, so localhost on port 1 gets no id.
TEST_F(BrowserWindow, TheInstallationIdJoinsServiceAddressesOnly)
{
    const std::wstring service = ServiceStub::Url();
    struct Case
    {
        const char *what;
        std::wstring id;
        std::wstring url;
        std::wstring expected;
    } cases[] = {
        {"no query", L"id-7", service + L"/windows-zivuvuru/embed/", service + L"/windows-zivuvuru/embed/?uid=id-7"},
        {"a query", L"id-7", service + L"/embed/?a=1", service + L"/embed/?a=1&uid=id-7"},
        {"no id", L"", service + L"/embed/", service + L"/embed/"},
        {"another host", L"id-7", L"https://example.org/embed/", L"https://example.org/embed/"},
        {"the service host on another port", L"id-7", L"https://localhost:1/embed/", L"https://localhost:1/embed/"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // SetUp stored id-7, so the row without an id needs the key emptied first.
        InstallKeyBackup::Clear();
        if (!c.id.empty())
            InstallKeyBackup::Write(L"uid", c.id);
        EXPECT_EQ(XInternet::WithInstallationId(c.url), c.expected);
    }
}

TEST_F(BrowserWindow, AFirstPageNotLoadedInTimeGoesToTheUsersBrowserAndTheWindowIsFreed)
{
    TestSupport::UrlRecorder recorder;
    ASSERT_TRUE(recorder.Installed());
    stub.Mark();
    ShowBrowser(help, nullptr);
    ASSERT_TRUE(Browser::Form());
    ASSERT_EQ(BrowserWindows().size(), 1u);
    // The control asks the service for the page with the installation id.
    EXPECT_TRUE(WaitUntil([this] {
        for (const TestSupport::Json &request : stub.Requests(L"service"))
            if (request[L"path"].text == L"/windows-zivuvuru/embed/?uid=id-7")
                return true;
        return false;
    }));
    HWND wnd = BrowserWindows()[0];

    // One millisecond short of the limit. The pump that follows gives the timer real time to fire,
    // so a window that gave up too early would show here.
    now += Browser::PageTimeoutMs - 1;
    Pump(700);
    EXPECT_FALSE(IsWindowVisible(wnd)) << "shown before its page loaded";
    EXPECT_EQ(BrowserWindows().size(), 1u);
    EXPECT_TRUE(recorder.Urls().empty());

    // Exactly PageTimeoutMs since ShowBrowser: the limit itself already counts as too late.
    now += 1;
    EXPECT_TRUE(WaitUntil([] { return BrowserWindows().empty(); }));
    EXPECT_EQ(Browser::Form(), nullptr);
    ASSERT_TRUE(recorder.WaitFor(1));
    // The user's browser gets the address with the installation id joined, the same one the
    // control asked for.
    EXPECT_EQ(recorder.Urls(), std::vector<std::wstring>{help + L"?uid=id-7"});
    EXPECT_TRUE(log.Contains(L"ShowBrowser")) << Rtl::ToUtf8(log.Text());
    EXPECT_TRUE(log.Contains(L"Timeout"));

    // The next call starts afresh.
    ShowBrowser(help, nullptr);
    EXPECT_EQ(BrowserWindows().size(), 1u);
}

TEST_F(BrowserWindow, OnlyServicePagesLoadOtherHttpsPagesGoToTheUsersBrowserTheRestIsDropped)
{
    TestSupport::UrlRecorder recorder;
    ASSERT_TRUE(recorder.Installed());
    ShowBrowser(help, nullptr);
    // BeforeNavigate uses the form and its control unchecked, so the test has to stop here if
    // either is absent.
    ASSERT_TRUE(Browser::Form() && Browser::Form()->Browser()->Control()) << "no web browser control";
    const std::wstring service = ServiceStub::Url();
    // Host names ignore case, so the service in capitals must still count as the service.
    const std::wstring upper = L"https://LOCALHOST:" + std::to_wstring(ServiceStub::Port());
    struct Case
    {
        const char *what;
        std::wstring url;
        // False raises the event for a frame. An https page from elsewhere goes to the user's
        // browser, but the same kind of address in a frame is dropped and logged.
        bool page;
        bool cancelled;
        std::wstring opened;
        bool logged;
    } cases[] = {
        {"a service page", service + L"/windows-zivuvuru/faq/", true, false, L"", false},
        {"the service host in capitals", upper + L"/x", true, false, L"", false},
        {"another https page", L"https://example.org/a?b=1", true, true, L"https://example.org/a?b=1", false},
        {"the service host on another port", L"https://localhost:1/x", true, true, L"https://localhost:1/x", false},
        {"a frame from elsewhere", L"https://example.org/frame", false, true, L"", true},
        {"plain http of the service host", L"http://localhost/x", true, true, L"", true},
        {"a file", L"file:///C:/windows/win.ini", true, true, L"", true},
        {"a script", L"javascript:alert(1)", true, true, L"", true},
        {"user information before the host", L"https://localhost@example.org/", true, true, L"", true},
        // The log never shows a query: an address of the page may carry the installation id.
        {"a frame carrying the id", L"https://example.org/frame?uid=planted-4711", false, true, L"", true},
        {"plain http carrying the id", L"http://localhost/x?a=1&uid=planted-4711#f", true, true, L"", true},
    };
    // Grows with the rows because the recorder is never emptied. The final comparison therefore
    // also proves the order and that no dropped address was opened.
    std::vector<std::wstring> opened;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        RestartLog();
        EXPECT_EQ(BeforeNavigate(c.url, c.page), c.cancelled);
        EXPECT_EQ(log.Contains(L"not loaded"), c.logged) << Rtl::ToUtf8(log.Text());
        EXPECT_FALSE(log.Contains(L"planted-4711")) << Rtl::ToUtf8(log.Text());
        if (!c.opened.empty())
        {
            opened.push_back(c.opened);
            ASSERT_TRUE(recorder.WaitFor(opened.size()));
        }
    }
    EXPECT_EQ(recorder.Urls(), opened);

    // New windows are refused, in both forms the control asks.
    VariantArgs strings;
    IDispatch *none = nullptr;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT window;
    VariantInit(&window);
    window.vt = VT_BYREF | VT_DISPATCH;
    window.ppdispVal = &none;
    EXPECT_EQ(Raise(DISPID_NEWWINDOW2, {window, Flag(&cancel)}), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    // Reset, or the second check could pass on the answer to the first event.
    cancel = VARIANT_FALSE;
    VARIANT flags;
    VariantInit(&flags);
    flags.vt = VT_I4;
    // This form also carries the address the new window would show; it must not reach the user's
    // browser either, as the last check confirms.
    EXPECT_EQ(Raise(DISPID_NEWWINDOW3, {window, Flag(&cancel), flags, Text(strings.Text(help)),
                                        Text(strings.Text(L"https://example.org/pop"))}),
              S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    EXPECT_EQ(recorder.Urls(), opened);
}

TEST_F(BrowserWindow, ShowsOnceLoadedAndCloseOrAnotherAddressKeepsTheWindowAndItsPage)
{
    stub.Mark();
    ShowBrowser(help, nullptr);
    TfrmBrowser *form = Browser::Form();
    ASSERT_TRUE(form && form->Browser()->Control()) << "no web browser control";
    HWND wnd = form->Handle();
    EXPECT_FALSE(IsWindowVisible(wnd));
    // Loading finished is what makes the window visible; ShowBrowser alone left it hidden.
    DocumentComplete();
    EXPECT_TRUE(IsWindowVisible(wnd));
    VariantArgs strings;
    VARIANT title = Text(strings.Text(L"Help"));
    EXPECT_EQ(Raise(DISPID_TITLECHANGE, {title}), S_OK);
    EXPECT_EQ(form->Caption(), L"Help");

    // A loaded page is never timed out.
    now += 3 * Browser::PageTimeoutMs;
    Pump(600);
    // Stops the test if the window was freed, because form is used again below and would dangle.
    ASSERT_EQ(Browser::Form(), form);

    CloseBrowser();
    EXPECT_FALSE(IsWindowVisible(wnd));
    // The same handle is still there: closing only hides the window, so its page stays loaded.
    EXPECT_EQ(BrowserWindows(), std::vector<HWND>{wnd});

    // The window comes back at once, without another DocumentComplete, as its page is already
    // loaded. The new address is not followed, which the location read below shows.
    ShowBrowser(ServiceStub::Url() + L"/another/", nullptr);
    EXPECT_EQ(Browser::Form(), form);
    EXPECT_TRUE(IsWindowVisible(wnd));
    BSTR location = nullptr;
    ASSERT_EQ(form->Browser()->Control()->get_LocationURL(&location), S_OK);
    // Copied before the string is freed; the caller owns what get_LocationURL returns, and it may
    // be null.
    const std::wstring shown = location ? location : L"";
    SysFreeString(location);
    EXPECT_EQ(shown, help + L"?uid=id-7");
}

TEST_F(BrowserWindow, LeftBeforeItsPageLoadedTheWindowNeitherShowsNorOpensTheUsersBrowser)
{
    TestSupport::UrlRecorder recorder;
    ASSERT_TRUE(recorder.Installed());
    ShowBrowser(help, nullptr);
    TfrmBrowser *form = Browser::Form();
    ASSERT_TRUE(form && form->Browser()->Control()) << "no web browser control";
    HWND wnd = form->Handle();
    CloseBrowser();
    // Asked for again while loading: still nothing to see until the page is there.
    ShowBrowser(help, nullptr);
    EXPECT_FALSE(IsWindowVisible(wnd));
    CloseBrowser();
    // The page arrives after the window was closed: it must stay hidden, yet the window is kept
    // for a later call.
    DocumentComplete();
    EXPECT_FALSE(IsWindowVisible(wnd));
    EXPECT_EQ(Browser::Form(), form);
    // Frees the window whose page has loaded, so the next ShowBrowser begins a new load that can
    // still time out.
    Ui::FreeAndNil(form);

    // A page that never loads after help mode was left: the window goes, the user's browser stays shut.
    ShowBrowser(help, nullptr);
    ASSERT_TRUE(Browser::Form());
    CloseBrowser();
    // The clock has not moved since ShowBrowser, so adding the whole limit lands exactly on the
    // timeout.
    now += Browser::PageTimeoutMs;
    EXPECT_TRUE(WaitUntil([] { return BrowserWindows().empty(); }));
    EXPECT_TRUE(log.Contains(L"Timeout"));
    // A check that nothing happened needs time to mean something: a late hand-over to the user's
    // browser would be recorded during this wait.
    Pump(500);
    EXPECT_TRUE(recorder.Urls().empty());
}
