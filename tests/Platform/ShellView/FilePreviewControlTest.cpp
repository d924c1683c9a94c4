/*
 * Exercises the preview control inside a real, shown form, against a fake handler that is
 * registered for one made-up extension and records what is done to it in a shared log. Setting a
 * path either brings up a handler in a child window or leaves the control to paint a page of its
 * own with icon, name, type and size. The tests read the log for handlers created and still alive,
 * and compare window rectangles, captured pixels and real mouse clicks with what the control
 * reports. Those with a handler create the factory before the first path is set, and the log has
 * to outlast the form.
 */
#include <windows.h>

#include <commctrl.h>
#include <commoncontrols.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <atomic>
#include <thread>

#include "Platform/ShellView/FilePreviewControl.h"
#include "Platform/Ui/Form.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/FakePreviewHandler.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"

using namespace Ui;
using Shl::TFilePreviewControl;

namespace
{

// Gives the window's screen rectangle in the parent's client coordinates, so that it can be
// compared directly with the parent's client rectangle.
RECT WindowRectIn(HWND wnd, HWND parent)
{
    RECT r;
    GetWindowRect(wnd, &r);
    // A null source window means screen coordinates; the RECT is passed as two points, its top
    // left and bottom right corners.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

RECT ClientOf(HWND wnd)
{
    RECT r;
    GetClientRect(wnd, &r);
    return r;
}

// A shown form filled by the preview control, with a file the fake handler previews.
class FilePreviewControlTest : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The extension is registered before the form exists, so the handler can be found by the
        // time a test sets the path.
        keys.RegisterFakeHandler(L".qzpreviewtest");
        withHandler = dir.File(L"a.qzpreviewtest");
        TestSupport::WriteBytes(withHandler, "preview me");
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 480, 360);
        preview = CreateControl<TFilePreviewControl>(form.get(), form.get());
        preview->SetAlign(TAlign::alClient);
        form->Show();
        Application().ProcessMessages();
    }
    void TearDown() override
    {
        // The form goes first, taking the control and its windows with it while the base fixture
        // is still up.
        form.reset();
        UiTest::TearDown();
    }
    // Sends a real left click to the screen point at the centre of wnd.
    static void ClickAt(HWND wnd)
    {
        RECT r;
        GetWindowRect(wnd, &r);
        // The input events below carry no position, so the cursor is moved first; the click then
        // goes to whichever window is topmost at that point, which need not be wnd.
        SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_MOUSE;
        input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        // Both events go in with one call, so no other input can get between press and release.
        SendInput(2, input, sizeof(INPUT));
    }

    TestSupport::TempDir dir;
    TestSupport::ClassesTestKeys keys;
    // A factory ends with its test's body but the form only in TearDown; as a member the log is
    // still there when a handler is unloaded that late.
    TestSupport::FakePreviewLog log;
    std::wstring withHandler;
    std::unique_ptr<TForm> form;
    TFilePreviewControl *preview = nullptr;
};

} // namespace

TEST_F(FilePreviewControlTest, AFileWithoutHandlerGetsAnIconPage)
{
    // A type no system previews (text files have a handler on some).
    const std::wstring text = dir.File(L"quarterly report.qzpreviewnone");
    TestSupport::WriteBytes(text, std::string(1234, 'x'));

    preview->SetPath(text);
    preview->Repaint();

    EXPECT_FALSE(preview->ShowsHandler());
    EXPECT_EQ(preview->Path(), text);
    wchar_t className[64] = {};
    GetClassNameW(preview->Handle(), className, 64);
    EXPECT_STREQ(className, L"TJamFilePreview");
    // No child window means that the page is painted by the control itself.
    EXPECT_EQ(GetWindow(preview->Handle(), GW_CHILD), nullptr);
    EXPECT_TRUE(TestSupport::SaveScreenshot(form->Handle(), L"FilePreviewIconPage"));
    // The icon sits in the middle column; the sides at its height stay blank.
    Rtl::ComPtr<IUnknown> images;
    ASSERT_TRUE(SUCCEEDED(SHGetImageList(SHIL_EXTRALARGE, __uuidof(IImageList), images.PutVoid())));
    int iconW = 0, iconH = 0;
    ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(images.Get()), &iconW, &iconH);
    TestSupport::WindowPixels pixels = TestSupport::CaptureWindow(preview->Handle());
    // The checks below need blank columns on both sides of the icon, so the capture must be wider
    // than two icons.
    ASSERT_GT(pixels.Width, 2 * iconW);
    // The top left pixel stands for the background; the last check of this test, a blank top
    // quarter, fits that choice.
    const uint32_t background = [&] {
        const uint8_t *p = &pixels.Bgra[0];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }();
    // Counts the pixels that differ from the background in a rectangle whose right and bottom
    // edges are excluded. The fourth byte of each pixel is left out of the comparison.
    auto inked = [&](int left, int top, int right, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
            {
                const uint8_t *p = &pixels.Bgra[(static_cast<size_t>(y) * pixels.Width + x) * 4];
                count += (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) != background;
            }
        return count;
    };
    const int cx = pixels.Width / 2;
    // The icon is looked for in the band that ends at the middle of the control: with a height of
    // 360 and an icon of 48, top is 132 and the band runs from 112 to 180.
    const int top = pixels.Height / 2 - iconH;
    // An eighth of the icon's area is enough, since icons have transparent parts: 288 pixels for
    // one of 48 by 48.
    EXPECT_GT(inked(cx - iconW / 2, top - 20, cx + iconW / 2, top + iconH), iconW * iconH / 8);
    EXPECT_EQ(inked(0, top - 20, cx - iconW / 2 - 2, top + iconH), 0);
    EXPECT_EQ(inked(cx + iconW / 2 + 2, top - 20, pixels.Width, top + iconH), 0);
    // Name, type and size below it: text in three lines under the icon's column.
    EXPECT_GT(inked(0, pixels.Height / 2, pixels.Width, pixels.Height / 2 + 60), 100);
    EXPECT_EQ(inked(0, 0, pixels.Width, pixels.Height / 4), 0);
}

TEST_F(FilePreviewControlTest, TheSamePathLoadsOnceAndAnEmptyOneUnloads)
{
    TestSupport::FakePreviewFactory factory(log);

    preview->SetPath(withHandler);
    preview->SetPath(withHandler);

    EXPECT_TRUE(preview->ShowsHandler());
    // The second call with the same path made no new handler.
    EXPECT_EQ(log.Created, 1);
    preview->SetPath(L"");
    EXPECT_FALSE(preview->ShowsHandler());
    // Log entries start with the number of the handler they belong to, so this is the first
    // handler's unloading, with no call to it afterwards.
    EXPECT_EQ(log.Calls.back(), "1:Unload");
    EXPECT_EQ(log.Alive, 0);
    preview->SetPath(withHandler);
    // The empty path also made the control forget the file, so the same path now counts as a new
    // one.
    EXPECT_EQ(log.Created, 2);
}

TEST_F(FilePreviewControlTest, TheHandlerFillsTheControlAndFollowsItsSize)
{
    TestSupport::FakePreviewFactory factory(log);

    preview->SetPath(withHandler);

    ASSERT_TRUE(preview->ShowsHandler());
    HWND self = preview->Handle();
    EXPECT_EQ(log.Parent, self);
    ASSERT_NE(log.Window, nullptr);
    RECT client = ClientOf(self);
    RECT shown = WindowRectIn(log.Window, self);
    EXPECT_TRUE(EqualRect(&shown, &client));

    form->SetBounds(0, 0, 300, 200);
    Application().ProcessMessages();

    client = ClientOf(self);
    // The form's frame takes part of the 300, and the value shows that the new size has reached
    // the control, which was wider before.
    EXPECT_LT(client.right, 300);
    // Two things are checked: the rectangle the handler was told, and below it the place where its
    // window really is.
    EXPECT_TRUE(EqualRect(&log.Rect, &client));
    shown = WindowRectIn(log.Window, self);
    EXPECT_TRUE(EqualRect(&shown, &client));
}

TEST_F(FilePreviewControlTest, TheHandlerIsUnloadedWithTheWindowAndTheControl)
{
    TestSupport::FakePreviewFactory factory(log);
    preview->SetPath(withHandler);
    ASSERT_TRUE(preview->ShowsHandler());

    // A window made anew gets the same file again.
    preview->RecreateWnd();
    EXPECT_TRUE(preview->ShowsHandler());
    EXPECT_EQ(log.Created, 2);
    EXPECT_EQ(log.Alive, 1);
    // Exactly four calls are logged before the first handler is unloaded, so a change in the
    // loading sequence moves this index.
    EXPECT_EQ(log.Calls[4], "1:Unload");

    // Clears the member as well as freeing the control, whose second handler must be unloaded with
    // it.
    FreeAndNil(preview);
    EXPECT_EQ(log.Calls.back(), "2:Unload");
    EXPECT_EQ(log.Alive, 0);
}

TEST_F(FilePreviewControlTest, APressInsideTheHandlersWindowIsReported)
{
    TestSupport::FakePreviewFactory factory(log);
    int presses = 0;
    preview->OnHandlerMouseDown = [&] { ++presses; };
    preview->SetPath(withHandler);
    ASSERT_NE(log.Window, nullptr);
    SetForegroundWindow(form->Handle());

    ClickAt(log.Window);
    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        Application().ProcessMessages();
        return presses > 0;
    }));
    EXPECT_EQ(presses, 1);

    // A window of another thread (as a handler out of process would have) tells us through its parent.
    std::atomic<HWND> foreign = nullptr;
    std::atomic<bool> finished = false;
    // A manual-reset event stays set once signalled, so whichever of the two waits in the thread's
    // loop sees it first, the other still sees it too.
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        // The parent belongs to the test's thread, which must keep handling messages while this
        // child is made. Without SS_NOTIFY a static control reports itself as transparent to the
        // mouse and would not take the press.
        HWND made = CreateWindowExW(0, L"STATIC", L"other", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 10, 100, 60,
                                    preview->Handle(), nullptr, nullptr, nullptr);
        // Above the handler's window, which came first.
        SetWindowPos(made, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Published only once the window is on top, so the test cannot click before that.
        foreign = made;
        MSG msg;
        // Handles messages as they come and looks at the event at least every 50 milliseconds.
        while (WaitForSingleObject(done, 0) != WAIT_OBJECT_0)
            if (MsgWaitForMultipleObjects(1, &done, FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageW(&msg);
        // A window can only be destroyed by the thread that created it.
        DestroyWindow(made);
        finished = true;
    });
    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        Application().ProcessMessages();
        return foreign != nullptr;
    }));
    ClickAt(foreign);
    // The result is kept and checked only after the join: returning from here with the thread
    // still joinable would end the whole process.
    bool reported = TestSupport::WaitUntil([&] {
        Application().ProcessMessages();
        return presses > 1;
    });
    SetEvent(done);
    // Destroying its window talks to our thread: keep answering until it is through.
    TestSupport::WaitUntil([&] {
        Application().ProcessMessages();
        return finished.load();
    });
    other.join();
    CloseHandle(done);
    EXPECT_TRUE(reported);
    EXPECT_EQ(presses, 2);

    // The control's own page is not the handler's.
    preview->SetPath(L"");
    ClickAt(preview->Handle());
    // Expects the wait to run out: a third press must not be counted.
    EXPECT_FALSE(TestSupport::WaitUntil(
        [&] {
            Application().ProcessMessages();
            return presses > 2;
        },
        200));
}

// A file whose handler failed (its writer held it) previews once it is asked for again; a preview
// that is up is not made again.
TEST_F(FilePreviewControlTest, TheSamePathAfterAFailedPreviewIsTriedAgain)
{
    TestSupport::FakePreviewFactory factory(log);
    log.DoPreviewResult = HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);

    preview->SetPath(withHandler);
    ASSERT_FALSE(preview->ShowsHandler());
    ASSERT_EQ(log.Created, 1);
    // The handler that failed is released at once and does not linger until the next path.
    EXPECT_EQ(log.Alive, 0);

    log.DoPreviewResult = S_OK;
    preview->SetPath(withHandler);
    EXPECT_TRUE(preview->ShowsHandler());
    EXPECT_EQ(log.Created, 2);
    EXPECT_NE(log.Window, nullptr);

    preview->SetPath(withHandler);
    EXPECT_EQ(log.Created, 2);
    EXPECT_EQ(log.Alive, 1);
}
