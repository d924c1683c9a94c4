/*
 * Drives the page a pane shows in place of a folder it cannot reach, and checks its texts, layout,
 * listening and retries. The fixture puts the page on a real form, with a fake pane that records
 * requests and a fake reachability that stands in for the probe. A shell announcement or a refresh
 * without a sender asks the probe on a worker first, and its answer comes back to the main thread
 * before the pane is told to navigate. A click by the user skips the probe. Tests therefore wait
 * for the worker and then settle before they claim that nothing happened.
 */
#include <gtest/gtest.h>

#include <shlobj.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Common/Logger.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/ShellView/ChangeNotifier.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/SpeedButton.h"
#include "Zivuvuru/Pane/NonConnected.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/FakeReachability.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/ShellChangeAnnounce.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

namespace
{

using TestSupport::FakeReachability;

const std::wstring UnavailableText = L"The path is unavailable. Make sure the device or drive is connected or the disc "
                                     L"is inserted or you\u2019re connected to the network.";
const std::wstring MissingText = L"The path does not exist";
const std::wstring WrongDriveText = L"The path does not exist. Is it a wrong drive?";

// Stands in for the pane: records what the page asks of it.
class FakePane : public INonConnectedHost
{
  public:
    struct Navigation
    {
        // The path as the page passes it on, which may differ from the one shown: a trailing
        // backslash is gone by then.
        std::wstring Path;
        bool BeepOnFail;
    };
    void ActivateTabs() override
    {
        ++activations;
    }
    void GoUp() override
    {
        ++ups;
    }
    void Navigate(const std::wstring &path, bool beepOnFail) override
    {
        navigations.push_back({path, beepOnFail});
    }

    int activations = 0;
    int ups = 0;
    std::vector<Navigation> navigations;
};

// Bit 0 of the drive mask is A, so Q is bit 16. The letter must be an upper-case A to Z, or the
// shift picks a wrong bit.
bool DriveMissing(wchar_t letter)
{
    return (GetLogicalDrives() & (1u << (letter - L'A'))) == 0;
}

// The page on a form of its own, serving a fake pane, with the reachability faked and the log kept.
class NonConnectedTest : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        logCapture.Start();
        // Must be in place before the page can ask, and it points into the fixture, so TearDown
        // takes it out again.
        SetPathReachability(&reachability);
        form = std::make_unique<Ui::TForm>(nullptr);
        form->SetBounds(0, 0, 640, 400);
        page = Ui::Own<TfrmNonConnected>(form.get(), static_cast<INonConnectedHost *>(&pane));
        page->SetParent(form.get());
        form->Show();
    }
    // The order matters. The form goes first and takes the page with it, then held probes are
    // released and waited for, and a short wait lets their hand-over arrive. Only then is the fake
    // reachability removed, because a worker could still be using it before that.
    void TearDown() override
    {
        // Does nothing more when a test has already freed the form itself.
        form.reset();
        EXPECT_TRUE(reachability.ReleaseAndWait());
        TestSupport::WaitUntil([] { return false; }, 100);
        SetPathReachability(nullptr);
        logCapture.Stop();
        EXPECT_TRUE(errors.empty());
        UiTest::TearDown();
    }
    std::wstring Log()
    {
        return logCapture.Text();
    }
    bool Logged(const std::wstring &text)
    {
        return logCapture.Contains(text);
    }
    // Announces a shell change from another thread, as the shell or another program would.
    static void Announce(LONG event, const std::wstring &path)
    {
        EXPECT_TRUE(TestSupport::AnnounceShellChange(event, path));
    }
    // Lets announcements, the probe's worker and its hand-over run their course.
    static void Settle()
    {
        TestSupport::WaitUntil([] { return false; }, 300);
    }

    TestSupport::LogCapture logCapture;
    FakePane pane;
    FakeReachability reachability;
    std::unique_ptr<Ui::TForm> form;
    // Owned by the form, so it dangles once the form is reset.
    TfrmNonConnected *page = nullptr;
};

} // namespace

TEST_F(NonConnectedTest, TheUnavailablePageNamesThePathAndSaysWhy)
{
    page->ShowPage(0, L"Q:\\Photos", 30);
    Ui::Application().ProcessMessages();

    EXPECT_TRUE(IsWindowVisible(page->Handle()));
    EXPECT_EQ(GetParent(page->Handle()), form->Handle());
    wchar_t className[64] = {};
    GetClassNameW(page->Handle(), className, 64);
    EXPECT_STREQ(className, L"TfrmNonConnected");
    EXPECT_EQ(page->lblPath->Caption(), L"Q:\\Photos");
    EXPECT_EQ(page->lblMessage->Caption(), UnavailableText);
    EXPECT_EQ(page->lblMessage->Font().Size(), 12);
    EXPECT_TRUE(page->IsInit);
    EXPECT_FALSE(page->IsUpdating);
    ASSERT_TRUE(TestSupport::SaveScreenshot(form->Handle(), L"NonConnectedPage0"));

    // The page covers the form in the window colour; the message is drawn in the middle band.
    TestSupport::WindowPixels shot = TestSupport::CaptureWindow(page->Handle());
    ASSERT_GT(shot.Width, 0);
    // Reads one pixel of the capture, whose rows hold four bytes per pixel in the order blue,
    // green, red, alpha. The bytes are swapped into a COLORREF so that they compare with
    // GetSysColor.
    auto pixel = [&](int x, int y) {
        const uint8_t *p = &shot.Bgra[(size_t(y) * shot.Width + x) * 4];
        return RGB(p[2], p[1], p[0]);
    };
    COLORREF window = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(pixel(5, shot.Height - 5), window);
    int inked = 0;
    // The label's bounds are relative to the info panel while the capture is of the page, so the
    // corner is mapped from one to the other before the scan.
    RECT message = page->lblMessage->BoundsRect();
    POINT at{message.left, message.top};
    MapWindowPoints(page->pnlInfo->Handle(), page->Handle(), &at, 1);
    for (int y = at.y; y < at.y + (message.bottom - message.top) && y < shot.Height; ++y)
        for (int x = at.x; x < at.x + (message.right - message.left) && x < shot.Width; ++x)
            inked += pixel(x, y) != window;
    // A count of pixels unlike the background proves that text was drawn without depending on the
    // font's exact shapes.
    EXPECT_GT(inked, 100);
}

TEST_F(NonConnectedTest, EachKindHasItsMessageAndOnlyCurableKindsListen)
{
    struct Case
    {
        int type;
        const std::wstring &message;
        bool listens;
    };
    // The order switches listening on, off and on again on the same page, so a notifier left over
    // from the previous kind would show.
    const Case cases[] = {{0, UnavailableText, true}, {1, MissingText, false}, {2, WrongDriveText, true}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.type);
        page->ShowPage(c.type, L"Q:\\Photos", 30);
        EXPECT_EQ(page->lblMessage->Caption(), c.message);
        EXPECT_EQ(page->JamShellChangeNotifier->Enabled(), c.listens);
        EXPECT_EQ(page->JamShellChangeNotifier->Registered(), c.listens);
    }
    EXPECT_FALSE(Logged(L"Wrong NonConnectedType"));
}

TEST_F(NonConnectedTest, AnUnknownKindIsLoggedAndKeepsTheMessage)
{
    // Sets a known message first. The unknown kinds lie on both sides of the valid range 0 to 2;
    // they must change the path and leave this message standing.
    page->ShowPage(2, L"Q:\\Photos", 30);
    for (int type : {3, -1})
    {
        page->ShowPage(type, L"Q:\\Other", 30);
        EXPECT_EQ(page->lblMessage->Caption(), WrongDriveText);
        EXPECT_EQ(page->lblPath->Caption(), L"Q:\\Other");
        EXPECT_TRUE(IsWindowVisible(page->Handle()));
    }
    EXPECT_TRUE(Logged(L"Wrong NonConnectedType")) << Log();
}

TEST_F(NonConnectedTest, ABareDriveIsShownAsItsRoot)
{
    struct Case
    {
        const wchar_t *path;
        const wchar_t *shown;
    };
    // Only a letter with a colon gains a backslash, as E: becomes E:\. A lone letter, an empty
    // text, a longer path and a share stay as they are.
    const Case cases[] = {
        {L"E:", L"E:\\"}, {L"E:\\", L"E:\\"}, {L"E:\\Photos", L"E:\\Photos"}, {L"\\\\srv\\share", L"\\\\srv\\share"},
        {L"E", L"E"},     {L"", L""},
    };
    for (const Case &c : cases)
    {
        page->ShowPage(1, c.path, 30);
        EXPECT_EQ(page->lblPath->Caption(), c.shown) << c.path;
    }
}

TEST_F(NonConnectedTest, TheButtonsShareTheWiderWidthAndSitSideBySideInTheMiddle)
{
    page->ShowPage(0, L"Q:\\", 34);
    Ui::Application().ProcessMessages();

    // The buttons are two pixels lower than the toolbar height passed in, here 34 - 2 = 32.
    EXPECT_EQ(page->btnRefresh->Height(), 32);
    EXPECT_EQ(page->btnUp->Height(), 32);
    EXPECT_EQ(page->btnRefresh->Width(), page->btnUp->Width());
    EXPECT_GT(page->btnRefresh->Width(), 30);
    int w = page->btnRefresh->Width();
    // Both buttons and the gap of 7 are centred as one block. With buttons 100 wide in a panel of
    // 640, Refresh would start at (640 - 207) / 2 = 216 and Up at 323.
    EXPECT_EQ(page->btnRefresh->Left(), (page->pnlInfo->Width() - 2 * w - 7) / 2);
    EXPECT_EQ(page->btnUp->Left(), page->btnRefresh->Left() + w + 7);
    EXPECT_EQ(page->pnlInfo->Width(), page->ClientWidth());
    // The toolbar's height is taken off before halving, so the band sits above the true middle. A
    // page 400 high with a band of 100 and a toolbar of 34 puts it at 133.
    EXPECT_EQ(page->pnlInfo->Top(), (page->Height() - page->pnlInfo->Height() - page->pnlTop->Height()) / 2);
    EXPECT_EQ(page->pnlTop->Height(), 34);
}

TEST_F(NonConnectedTest, UpdateBracketsNestAndStrayEndsAreLogged)
{
    page->ShowPage(1, L"Q:\\", 30);
    page->BeginUpdate();
    page->BeginUpdate();
    // Two begins count to 2, so the first end leaves 1 and alignment stays off; only the second
    // end turns it on again.
    EXPECT_EQ(page->UpdateCount, 2);
    page->EndUpdate();
    EXPECT_TRUE(page->IsUpdating);
    EXPECT_TRUE(page->AlignDisabled());
    page->EndUpdate();
    EXPECT_FALSE(page->IsUpdating);
    EXPECT_FALSE(page->AlignDisabled());
    // Balanced brackets must log nothing, and this also makes sure that the entry found next comes
    // from the stray end.
    EXPECT_FALSE(Logged(L"TfrmNonConnected"));

    page->EndUpdate();
    EXPECT_TRUE(Logged(L"TfrmNonConnected.EndUpdate")) << Log();
    EXPECT_TRUE(Logged(L"not IsUpdating"));

    // Forces a count that contradicts the idle state. The next begin logs it and starts over at 1
    // instead of going on to 4, so a single end closes the bracket.
    page->UpdateCount = 3;
    page->BeginUpdate();
    EXPECT_EQ(page->UpdateCount, 1);
    EXPECT_TRUE(Logged(L"TfrmNonConnected.BeginUpdate")) << Log();
    EXPECT_TRUE(Logged(L"UpdateCount invalid"));
    page->EndUpdate();
    EXPECT_TRUE(IsWindowVisible(page->Handle()));
}

TEST_F(NonConnectedTest, AnAnnouncedDriveRetriesOnlyThePagesBelowIt)
{
    // Needs two letters with no drive on this machine; where either is in use the test stops here.
    ASSERT_TRUE(DriveMissing(L'Q') && DriveMissing(L'R'));
    page->ShowPage(0, L"Q:\\", 30);

    // The foreign drive is announced first, so a retry caused by it would show up as a second
    // question or navigation after settling.
    Announce(SHCNE_DRIVEADD, L"R:\\");
    Announce(SHCNE_DRIVEADD, L"Q:\\");

    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !pane.navigations.empty(); }));
    Settle();
    EXPECT_EQ(reachability.Asked(), std::vector<std::wstring>{L"Q:"});
    ASSERT_EQ(pane.navigations.size(), 1u);
    EXPECT_EQ(pane.navigations[0].Path, L"Q:");
    // Nobody asked for it: a failure stays quiet.
    EXPECT_FALSE(pane.navigations[0].BeepOnFail);
    EXPECT_EQ(pane.activations, 0);
}

TEST_F(NonConnectedTest, AnnouncementsRetryByComponentsWithoutLetterCase)
{
    struct Case
    {
        LONG event;
        const wchar_t *announced;
        bool retries;
    };
    const Case cases[] = {
        {SHCNE_MEDIAINSERTED, L"q:\\", true},         {SHCNE_DRIVEADDGUI, L"Q:\\", true},
        {SHCNE_NETSHARE, L"Q:\\Photos", true},        {SHCNE_DRIVEADD, L"Q:\\Photo", false},
        {SHCNE_DRIVEADD, L"Q:\\Photos\\2020", false}, {SHCNE_DRIVEADD, L"", false},
    };
    page->ShowPage(2, L"Q:\\Photos", 30);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.announced);
        // The pane is shared by all cases, so earlier navigations must not count for this one.
        pane.navigations.clear();
        // As the notifier hands it on.
        page->JamShellChangeNotifier->OnChange(page->JamShellChangeNotifier, c.event, c.announced, L"");
        Settle();
        EXPECT_EQ(pane.navigations.size(), c.retries ? 1u : 0u);
    }
}

TEST_F(NonConnectedTest, AnAutomaticRetryNavigatesOnlyWhenThePathAnswers)
{
    reachability.reachable = false;
    page->ShowPage(0, L"\\\\nohost\\share\\x", 30);

    // A null sender takes the automatic way through the probe, unlike a click on the button
    // itself.
    page->btnRefreshClick(nullptr);

    // Waits until the probe has given its answer, since an empty navigation list before that would
    // prove nothing.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return reachability.returned == 1; }));
    Settle();
    EXPECT_EQ(reachability.Asked(), std::vector<std::wstring>{L"\\\\nohost\\share\\x"});
    EXPECT_TRUE(pane.navigations.empty());
}

TEST_F(NonConnectedTest, APageFreedWhileItsRetryWaitsNeverNavigates)
{
    reachability.blockMs = 5000;
    page->ShowPage(0, L"\\\\nohost\\share", 30);
    page->btnRefreshClick(nullptr);
    // The question must be out before the form is freed, or the test would only cover a retry that
    // never began.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return reachability.Asked().size() == 1; }));

    ULONGLONG freeing = GetTickCount64();
    form.reset();
    // Freeing the page must not wait for the worker, which is held far longer than this limit.
    EXPECT_LT(GetTickCount64() - freeing, 1000u);

    reachability.Release();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return reachability.returned == 1; }));
    Settle();
    EXPECT_TRUE(pane.navigations.empty());
}

TEST_F(NonConnectedTest, TheUsersRefreshNavigatesAtOnceAndMayBeep)
{
    page->ShowPage(0, L"\\\\nohost\\share\\", 30);

    page->btnRefresh->Click();

    ASSERT_EQ(pane.navigations.size(), 1u);
    EXPECT_EQ(pane.navigations[0].Path, L"\\\\nohost\\share");
    EXPECT_TRUE(pane.navigations[0].BeepOnFail);
    EXPECT_EQ(pane.activations, 1);
    // No probe was asked: the navigation is already recorded when the click returns.
    EXPECT_TRUE(reachability.Asked().empty());
}

TEST_F(NonConnectedTest, UpAndClicksOnThePageActivateThePanesTabs)
{
    page->ShowPage(1, L"C:\\gone", 30);

    page->btnUp->Click();
    EXPECT_EQ(pane.ups, 1);
    EXPECT_EQ(pane.activations, 1);

    // Clicked with the mouse, as the user would.
    for (Ui::TControl *control :
         std::vector<Ui::TControl *>{page, page->pnlTop, page->lblPath, page->pnlInfo, page->lblMessage})
    {
        SendMessageW(control->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessageW(control->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    // One activation from the Up button and one from each of the five controls. The messages go
    // straight to each window, so it does not matter which control covers another.
    EXPECT_EQ(pane.activations, 6);
    EXPECT_EQ(pane.ups, 1);
}

TEST_F(NonConnectedTest, HidingThePageStopsListening)
{
    page->ShowPage(0, L"Q:\\", 30);
    ASSERT_TRUE(page->JamShellChangeNotifier->Registered());

    page->HidePage();

    EXPECT_FALSE(IsWindowVisible(page->Handle()));
    EXPECT_FALSE(page->JamShellChangeNotifier->Enabled());
    Announce(SHCNE_DRIVEADD, L"Q:\\");
    Settle();
    // Not even the probe was asked, so the announcement was dropped before any retry began.
    EXPECT_TRUE(reachability.Asked().empty());
    EXPECT_TRUE(pane.navigations.empty());
}

TEST_F(NonConnectedTest, ARetryPendingWhenThePageShowsAnotherPathNeverNavigatesThere)
{
    reachability.blockMs = 5000;
    page->ShowPage(0, L"\\\\srv\\share\\a", 30);
    page->btnRefreshClick(nullptr);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return reachability.Asked().size() == 1; }));

    // The user went up meanwhile, to a path nobody asked about.
    page->ShowPage(0, L"\\\\nohost\\share", 30);
    reachability.Release();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return reachability.returned == 1; }));
    Settle();

    EXPECT_TRUE(pane.navigations.empty());
}

TEST_F(NonConnectedTest, TheMessageBandFollowsAChangedToolbarHeight)
{
    // Grows and then shrinks on the same page, so a height kept from the previous showing would be
    // caught in either direction.
    for (int topHeight : {30, 80, 24})
    {
        page->ShowPage(0, L"Q:\\", topHeight);
        Ui::Application().ProcessMessages();
        EXPECT_EQ(page->pnlTop->Height(), topHeight);
        EXPECT_EQ(page->pnlInfo->Top(), (page->Height() - page->pnlInfo->Height() - topHeight) / 2) << topHeight;
        EXPECT_EQ(page->btnRefresh->Height(), topHeight - 2);
    }
}
