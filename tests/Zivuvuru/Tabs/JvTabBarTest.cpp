// The tab bar driven by real mouse messages, its layout rules and its painters' pictures.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Common/CombinedCaptions.h"
#include "Common/Globals.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/DragDrop.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/ImageList.h"
#include "Platform/Ui/Wic.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/JvTabBarLayout.h"
#include "Zivuvuru/Tabs/JvTabBarXPPainter.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"

namespace
{

using namespace TabBarLayout;

// --- plain layout rules

TEST(TabBarLayout, NumberPrefixes)
{
    // Tabs are numbered like the digit keys: index 8 shows 9, index 9 shows 0, and from index 10
    // on there is no prefix. A single tab has none either.
    struct Case
    {
        int Index, Count;
        const wchar_t *Prefix;
    } cases[] = {{0, 1, L""}, {0, 2, L"1: "}, {8, 14, L"9: "}, {9, 14, L"0: "}, {10, 14, L""}, {13, 14, L""}};
    for (const Case &c : cases)
        EXPECT_EQ(NumberPrefix(c.Index, c.Count), c.Prefix) << c.Index << " of " << c.Count;
}

TEST(TabBarLayout, WidthRuleCapsByTabCountWithAFloor)
{
    // The text is 2000 wide, the icon with its gap 18, the padding 12 and the bar 1000. One tab is
    // uncapped at 2030, wider than the bar. Two and three tabs share evenly, 500 and 333. Five get
    // 250 instead of an even 200, and twelve stop at the floor of 150, so the bar has to scroll.
    struct Case
    {
        int Count, Expected;
    } cases[] = {{1, 2000 + 12 + 18}, {2, 500}, {3, 333}, {5, 250}, {12, 150}};
    for (const Case &c : cases)
        EXPECT_EQ(CappedTabWidth(2000, 18, 1000, c.Count, 12, 150), c.Expected) << c.Count << " tabs";
    // A short text stays short.
    EXPECT_EQ(CappedTabWidth(40, 18, 1000, 12, 12, 150), 70);
}

TEST(TabBarLayout, ScrollButtons)
{
    // Exact fit: no buttons, the whole width is tab area.
    ScrollButtons fit = PlaceScrollButtons(300, 24, 300, 300, 0, false, true, 12, 14);
    EXPECT_FALSE(fit.Shown);
    EXPECT_EQ(fit.BarWidth, 300);

    // The buttons start 14 from the right edge, at 300 - 14 = 286. They are 12 high and stacked,
    // so the second begins at 1 + 12 = 13. The tab area ends two pixels before them, at 284.
    ScrollButtons over = PlaceScrollButtons(300, 24, 450, 450, 0, false, true, 12, 14);
    ASSERT_TRUE(over.Shown);
    EXPECT_EQ(over.Left.left, 286);
    EXPECT_EQ(over.Left.top, 1);
    EXPECT_EQ(over.Left.right - over.Left.left, 12);
    EXPECT_EQ(over.Left.bottom - over.Left.top, 12);
    EXPECT_EQ(over.Right.left, 286);
    EXPECT_EQ(over.Right.top, 13);
    EXPECT_EQ(over.Right.bottom, 25);
    EXPECT_EQ(over.BarWidth, 284);
    EXPECT_EQ(over.LeftState, ButtonState::Disabled) << "nothing scrolled out yet";
    EXPECT_EQ(over.RightState, ButtonState::Normal);

    // Scrolled to the end: the last tab ends inside, the right button is disabled.
    ScrollButtons end = PlaceScrollButtons(300, 24, 450, 200, 2, false, true, 12, 14);
    EXPECT_EQ(end.LeftState, ButtonState::Normal);
    EXPECT_EQ(end.RightState, ButtonState::Disabled);

    // In this arrangement the buttons stand side by side, at 274 and 285, and not in one column.
    ScrollButtons bottom = PlaceScrollButtons(300, 24, 450, 450, 0, true, false, 12, 14);
    EXPECT_EQ(bottom.Left.left, 274);
    EXPECT_EQ(bottom.Left.top, 10);
    EXPECT_EQ(bottom.Right.left, 285) << "not flat: one pixel left";
}

TEST(TabBarLayout, PlacesTabsAndHitsNothingRightOfTheTabArea)
{
    // A width of -1 marks a hidden tab. Tab 1 is hidden and first in view, so tab 2 takes position
    // 0 and tab 3 follows at 100 + 1 = 101, ending with its divider at 202. The required width
    // also counts tab 0, which is scrolled out: 3 * 101 = 303.
    Placement p = PlaceTabs({100, -1, 100, 100}, {1, 0, 1, 1}, 1);
    EXPECT_EQ(p.Lefts[0], -111);
    EXPECT_EQ(p.Lefts[1], -1);
    EXPECT_EQ(p.Lefts[2], 0);
    EXPECT_EQ(p.Lefts[3], 101);
    EXPECT_EQ(p.LastTabRight, 202);
    EXPECT_EQ(p.RequiredWidth, 303);

    // The second rectangle reaches to 290. Without buttons x = 285 hits it; with the tab area
    // ending at 284 the same point hits nothing, although it lies within the rectangle.
    std::vector<RECT> rects{{0, 1, 100, 24}, {101, 1, 290, 24}};
    EXPECT_EQ(TabIndexAt(rects, 0, 1, false, 0), 0);
    EXPECT_EQ(TabIndexAt(rects, 100, 5, false, 0), -1) << "the divider belongs to no tab";
    EXPECT_EQ(TabIndexAt(rects, 285, 5, false, 0), 1);
    EXPECT_EQ(TabIndexAt(rects, 285, 5, true, 284), -1);
}

// --- the bar in a window

HICON StockIcon(int i)
{
    static const LPCWSTR ids[] = {IDI_APPLICATION, IDI_INFORMATION, IDI_WARNING, IDI_QUESTION};
    // Icons of the system loaded this way are shared, so nobody has to destroy them.
    return LoadIconW(nullptr, ids[i % 4]);
}

// A shown form with one bar, its painter and its images. The form owns the three, so the plain
// pointers are valid as long as the host lives, unless a test deletes one itself.
struct BarHost
{
    Ui::TForm Form{nullptr};
    TJvTabBarXPPainter *Painter;
    Ui::TImageList *Images;
    TJvTabBar *Bar;

    explicit BarHost(int width = 600, bool xp = true)
    {
        Form.SetBounds(0, 0, width + 40, 120);
        Painter = Ui::Own<TJvTabBarXPPainter>(&Form);
        Images = Ui::Own<Ui::TImageList>(&Form, 16, 16);
        for (int i = 0; i < 4; ++i)
            Images->AddIcon(StockIcon(i));
        Bar = Ui::Own<TJvTabBar>(&Form);
        Bar->SetParent(&Form);
        // Without alignment the bar keeps the bounds it is given, which the tests rely on for
        // exact pixel positions.
        Bar->SetAlign(Ui::TAlign::alNone);
        Bar->SetBounds(0, 0, width, 24);
        Bar->HotTracking = true;
        Bar->AllowTabMoving = true;
        // The picture tests look for this value wherever the bare strip must show. Colours are
        // written as 0xBBGGRR.
        Bar->BackgroundColor = 0xE0C8B0;
        // Without this call the bar draws with the painter it brings along, which the modern
        // screenshot test uses.
        if (xp)
            Bar->SetPainter(Painter);
        Bar->SetImages(Images);
        Form.Show();
    }
    // Tabs named by captions; wide ones fill the 150-pixel floor of the width rule.
    void Add(std::initializer_list<const wchar_t *> captions, bool wide = false)
    {
        for (const wchar_t *c : captions)
        {
            std::wstring caption = wide ? c + std::wstring(40, L'x') : c;
            TJvTabBarItem *tab = Bar->AddTab(caption, L"C:\\T\\" + caption);
            // The count already includes the new tab, so the first tab gets image 1 and the fourth
            // image 0.
            tab->SetImageIndex(Bar->TabCount() % 4);
        }
        // A new bar is in update state; this call makes it lay out its tabs and select the first
        // one.
        Bar->EndUpdate();
    }
    LRESULT Send(UINT msg, WPARAM w, POINT p)
    {
        // Sent, not posted: the bar has handled the message when this returns, so a test can check
        // the result on the next line. The point is in the bar's own coordinates.
        return SendMessageW(Bar->Handle(), msg, w, MAKELPARAM(p.x, p.y));
    }
    POINT Centre(int index)
    {
        RECT r = Bar->Tabs(index)->DisplayRect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    POINT CloseCentre(int index)
    {
        // The painter decides where the close button is and needs a canvas to measure with. The
        // inner block ends the canvas before its device context is deleted.
        RECT r = Bar->Tabs(index)->DisplayRect();
        HDC dc = CreateCompatibleDC(nullptr);
        RECT c;
        {
            Ui::TCanvas canvas(dc);
            c = Bar->CurrentPainter().GetCloseRect(canvas, *Bar->Tabs(index), r);
        }
        DeleteDC(dc);
        return {(c.left + c.right) / 2, (c.top + c.bottom) / 2};
    }
};

// Replaces the tick source with a counter that moves when a test adds to it, so pauses between
// clicks are exact and cost no time. The source captures the fixture and is therefore removed in
// TearDown. Captions seen by other tests are dropped before and after, since they would change how
// a folder of the same name is shown.
class JvTabBarTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        FreeCombinedCaptions();
        Rtl::SetTickSource([this] { return now; });
    }
    void TearDown() override
    {
        Ui::TDragManager::Finish(false);
        Rtl::SetTickSource(nullptr);
        // A global setting, put back so that a test that switched it on does not change what the
        // wheel does in the next one.
        SelectTabsOnScroll = false;
        FreeCombinedCaptions();
    }
    uint64_t now = 100000;
};

// Records the bar's events in order.
struct EventLog
{
    std::vector<std::wstring> Lines;
    // The handlers leave the bool of the asking events untouched, so recording does not change
    // what the bar decides. A null tab is written as "-".
    void Attach(TJvTabBar &bar)
    {
        auto name = [](TJvTabBarItem *t) { return t ? t->Caption() : std::wstring(L"-"); };
        bar.OnTabClosing = [this, name](Ui::TComponent *, TJvTabBarItem *t, bool &) {
            Lines.push_back(L"closing " + name(t));
        };
        bar.OnTabCloseQuery = [this, name](Ui::TComponent *, TJvTabBarItem *t, bool &) {
            Lines.push_back(L"closequery " + name(t));
        };
        bar.OnTabSelecting = [this, name](Ui::TComponent *, TJvTabBarItem *t, bool &) {
            Lines.push_back(L"selecting " + name(t));
        };
        bar.OnTabSelected = [this, name](Ui::TComponent *, TJvTabBarItem *t) {
            Lines.push_back(L"selected " + name(t));
        };
        bar.OnTabClosed = [this, name](Ui::TComponent *, TJvTabBarItem *t) { Lines.push_back(L"closed " + name(t)); };
    }
};

TEST_F(JvTabBarTest, CloseButtonClosesTheSelectedTabAndTheNeighbourTakesOver)
{
    // The neighbour is selected after both questions were answered and before the tab is reported
    // closed. B hands over to C on its right; C is the last tab, so it hands over to B on its
    // left.
    struct Case
    {
        int Closed;
        std::vector<std::wstring> Expected;
    } cases[] = {
        {1, {L"closing B", L"closequery B", L"selecting C", L"selected C", L"closed B"}},
        {2, {L"closing C", L"closequery C", L"selecting B", L"selected B", L"closed C"}},
    };
    for (const Case &c : cases)
    {
        // A new bar for each case, since closing a tab changes the order the next case counts on.
        BarHost host;
        host.Add({L"A", L"B", L"C"});
        host.Bar->SetSelectedTab(host.Bar->Tabs(c.Closed));
        EventLog log;
        log.Attach(*host.Bar);
        POINT p = host.CloseCentre(c.Closed);
        host.Send(WM_LBUTTONDOWN, MK_LBUTTON, p);
        EXPECT_EQ(host.Bar->ClosingTab(), host.Bar->Tabs(c.Closed)) << "drawn pressed";
        host.Send(WM_LBUTTONUP, 0, p);
        EXPECT_EQ(log.Lines, c.Expected) << "closing tab " << c.Closed;
        EXPECT_EQ(host.Bar->TabCount(), 2);
        EXPECT_EQ(host.Bar->ClosingTab(), nullptr);
    }
}

TEST_F(JvTabBarTest, PressOnCloseMoveOutReleaseClosesNothing)
{
    BarHost host;
    host.Add({L"A", L"B", L"C"});
    int queries = 0;
    host.Bar->OnTabCloseQuery = [&](Ui::TComponent *, TJvTabBarItem *, bool &) { ++queries; };
    POINT p = host.CloseCentre(1);
    host.Send(WM_LBUTTONDOWN, MK_LBUTTON, p);
    // 60 pixels to the side is outside the button. The press stays with the tab while the mouse is
    // away, so moving back shows it pressed again; what counts is where the button is released.
    host.Send(WM_MOUSEMOVE, MK_LBUTTON, {p.x + 60, p.y});
    EXPECT_EQ(host.Bar->ClosingTab(), nullptr) << "released look outside the button";
    host.Send(WM_MOUSEMOVE, MK_LBUTTON, p);
    EXPECT_EQ(host.Bar->ClosingTab(), host.Bar->Tabs(1)) << "pressed again back inside";
    host.Send(WM_MOUSEMOVE, MK_LBUTTON, {p.x + 60, p.y});
    host.Send(WM_LBUTTONUP, 0, {p.x + 60, p.y});
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(host.Bar->TabCount(), 3);
    EXPECT_EQ(host.Bar->ClosingTab(), nullptr);
    EXPECT_EQ(host.Bar->SelectedTab(), host.Bar->Tabs(0)) << "a close press selects nothing";
}

TEST_F(JvTabBarTest, UpdateStateKeepsTheBarSilentUntilEndUpdate)
{
    BarHost host;
    host.Bar->AddTab(L"A", L"C:\\A");
    EXPECT_EQ(host.Bar->SelectedTab(), nullptr) << "born in update state";
    host.Bar->EndUpdate();
    EXPECT_EQ(host.Bar->SelectedTab(), host.Bar->Tabs(0));
    host.Bar->AddTab(L"B", L"C:\\B");
    host.Bar->BeginUpdate();
    // Inside the update the bar does not look for a successor. The selection stays empty until
    // EndUpdate picks the first tab that is left, here B.
    host.Bar->CloseTab(host.Bar->Tabs(0));
    EXPECT_EQ(host.Bar->SelectedTab(), nullptr) << "the removal clears the selection";
    host.Bar->EndUpdate();
    EXPECT_EQ(host.Bar->SelectedTab(), host.Bar->Tabs(0));
    EXPECT_EQ(host.Bar->Tabs(0)->Caption(), L"B");
}

TEST_F(JvTabBarTest, DragStartsOnlyWellAfterTheLastReleaseAndAfterTenPixels)
{
    BarHost host;
    host.Add({L"A", L"B", L"C"});
    POINT p = host.Centre(0);
    host.Send(WM_LBUTTONDOWN, MK_LBUTTON, p);
    host.Send(WM_LBUTTONUP, 0, p);
    // The clock stands 900 ms after the release, too soon for a drag to be prepared.
    now += 900;
    host.Send(WM_LBUTTONDOWN, MK_LBUTTON, p);
    EXPECT_EQ(Ui::TDragManager::Source(), nullptr) << "within 1000 ms of a release: a double click";
    host.Send(WM_LBUTTONUP, 0, p);

    // The pause counts from the second release, so this press comes 1001 ms after it, just past
    // the limit. The press prepares the drag; it starts once the mouse has moved more than ten
    // pixels, so 10 is not enough and 11 is.
    now += 1001;
    host.Send(WM_LBUTTONDOWN, MK_LBUTTON, p);
    EXPECT_EQ(Ui::TDragManager::Source(), host.Bar);
    host.Send(WM_MOUSEMOVE, MK_LBUTTON, {p.x + 10, p.y});
    EXPECT_FALSE(Ui::TDragManager::Started());
    host.Send(WM_MOUSEMOVE, MK_LBUTTON, {p.x + 11, p.y});
    EXPECT_TRUE(Ui::TDragManager::Started());
    Ui::TDragManager::Finish(false);
}

TEST_F(JvTabBarTest, RightClickSetsPopupTabAndSelectsNothing)
{
    BarHost host;
    host.Add({L"A", L"B", L"C"});
    POINT p = host.Centre(2);
    host.Send(WM_RBUTTONDOWN, MK_RBUTTON, p);
    host.Send(WM_RBUTTONUP, 0, p);
    EXPECT_EQ(host.Bar->PopupTab, host.Bar->Tabs(2));
    EXPECT_EQ(host.Bar->SelectedTab(), host.Bar->Tabs(0));
    // Three short tabs leave x = 590 of the 600-pixel bar empty.
    host.Send(WM_RBUTTONDOWN, MK_RBUTTON, {590, 10});
    host.Send(WM_RBUTTONUP, 0, {590, 10});
    EXPECT_EQ(host.Bar->PopupTab, host.Bar->Tabs(2)) << "the empty strip keeps it";
}

TEST_F(JvTabBarTest, HintFollowsTheTabUnderTheMouse)
{
    BarHost host;
    host.Add({L"A", L"B"});
    host.Bar->SetHint(L"the bar");
    host.Bar->Tabs(1)->SetHint(L"tab B");
    host.Send(WM_MOUSEMOVE, 0, host.Centre(1));
    EXPECT_EQ(host.Bar->Hint(), L"tab B");
    host.Send(WM_MOUSEMOVE, 0, host.Centre(0));
    // A tab that shows hints replaces the bar's hint even with an empty one; with ShowHint off it
    // leaves the bar's own hint standing.
    EXPECT_EQ(host.Bar->Hint(), L"") << "tab A's own, empty hint";
    host.Bar->Tabs(0)->SetShowHint(false);
    // Moving over the empty strip first brings the bar's hint back, so the last step really tests
    // tab A.
    host.Send(WM_MOUSEMOVE, 0, {590, 10});
    EXPECT_EQ(host.Bar->Hint(), L"the bar");
    host.Send(WM_MOUSEMOVE, 0, host.Centre(0));
    EXPECT_EQ(host.Bar->Hint(), L"the bar") << "a tab that shows no hint of its own";
}

TEST_F(JvTabBarTest, WheelScrollsOrSelectsWithWrap)
{
    BarHost host(400);
    host.Add({L"A", L"B", L"C", L"D", L"E"}, true);
    ASSERT_NE(host.Bar->RightScrollButton().State, TJvTabBarScrollButtonState::sbsHidden);
    auto wheel = [&](int delta) {
        // The wheel distance goes into the high word, where a negative delta keeps its sign as a
        // 16-bit value.
        SendMessageW(host.Bar->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(10, 10));
    };
    SelectTabsOnScroll = false;
    wheel(-120);
    EXPECT_EQ(host.Bar->LeftIndex(), 1) << "down scrolls right";
    EXPECT_EQ(host.Bar->SelectedTab(), host.Bar->Tabs(0));
    wheel(120);
    EXPECT_EQ(host.Bar->LeftIndex(), 0);

    // From now on the wheel moves the selection instead of the scroll position: from tab 0 up to
    // 4, down to 0 again and on to 1.
    SelectTabsOnScroll = true;
    wheel(120);
    EXPECT_EQ(host.Bar->SelectedTab(), host.Bar->Tabs(4)) << "up on the first wraps to the last";
    wheel(-120);
    EXPECT_EQ(host.Bar->SelectedTab(), host.Bar->Tabs(0)) << "down on the last wraps to the first";
    wheel(-120);
    EXPECT_EQ(host.Bar->SelectedTab(), host.Bar->Tabs(1));
}

TEST_F(JvTabBarTest, DropOnTheEmptyStripMovesLastAndOnItselfIsRefused)
{
    BarHost host;
    host.Add({L"A", L"B", L"C"});
    TJvTabBarItem *a = host.Bar->Tabs(0);
    int moved = 0;
    host.Bar->OnTabMoved = [&](Ui::TComponent *, TJvTabBarItem *t) { moved += t == a; };
    // The flag starts opposite to the expected answer both times, so the bar has to write it for
    // the check to pass.
    bool accept = true;
    POINT self = host.Centre(0);
    host.Bar->DragOver(host.Bar, self.x, self.y, Ui::TDragState::dsDragMove, accept);
    EXPECT_FALSE(accept);
    accept = false;
    host.Bar->DragOver(host.Bar, 590, 10, Ui::TDragState::dsDragMove, accept);
    EXPECT_TRUE(accept);
    // Dropped behind the last tab, A ends at index 2 and the order becomes B, C, A. The counter
    // rises for A alone.
    host.Bar->DragDrop(host.Bar, 590, 10);
    EXPECT_EQ(host.Bar->Tabs(2), a);
    EXPECT_EQ(host.Bar->Tabs(0)->Caption(), L"B");
    EXPECT_EQ(moved, 1);
}

TEST_F(JvTabBarTest, TwoBarsShowOneCloseButton)
{
    BarHost one, two;
    one.Add({L"A", L"B"});
    two.Add({L"C", L"D"});
    // HotCloseTab is one variable shared by the bars. When the second bar takes it, the first must
    // also forget its hot tab, or two close buttons would be visible.
    one.Send(WM_MOUSEMOVE, 0, one.Centre(1));
    EXPECT_EQ(HotCloseTab, one.Bar->Tabs(1));
    two.Send(WM_MOUSEMOVE, 0, two.Centre(0));
    EXPECT_EQ(HotCloseTab, two.Bar->Tabs(0));
    EXPECT_EQ(one.Bar->HotTab(), nullptr) << "the first bar lost its close button";
}

TEST_F(JvTabBarTest, WidthRuleWithTheBarsFont)
{
    BarHost host(1000);
    std::wstring longText(120, L'W');
    host.Add({longText.c_str()});
    HDC dc = CreateCompatibleDC(nullptr);
    int text;
    {
        Ui::TCanvas canvas(dc);
        // Measured with the bar's own font; another font would give a width that the layout never
        // used.
        canvas.SetFont(host.Bar->Font());
        text = canvas.TextWidth(longText);
    }
    DeleteDC(dc);
    auto width = [&](int i) {
        RECT r = host.Bar->Tabs(i)->DisplayRect();
        return r.right - r.left;
    };
    // Text, 12 of padding, a 16-pixel icon and a gap of 2. From two tabs on the caption also
    // carries a number, but the text is so long that the cap alone decides the width.
    EXPECT_EQ(width(0), text + 12 + 16 + 2) << "one tab: uncapped, no prefix";
    struct Case
    {
        int Count, Width;
    } cases[] = {{2, 500}, {5, 250}, {12, 150}};
    for (const Case &c : cases)
    {
        while (host.Bar->TabCount() < c.Count)
            host.Bar->AddTab(longText, L"C:\\X" + std::to_wstring(host.Bar->TabCount()));
        EXPECT_EQ(width(0), c.Width) << c.Count << " tabs";
    }
}

TEST_F(JvTabBarTest, ScrollButtonsOfABarThatOverflows)
{
    BarHost host(400);
    host.Add({L"A", L"B", L"C"}, true);
    // References to the bar's own buttons, so the later checks see the state after the clicks.
    const auto &left = host.Bar->LeftScrollButton();
    const auto &right = host.Bar->RightScrollButton();
    ASSERT_EQ(left.State, TJvTabBarScrollButtonState::sbsDisabled);
    // The same arithmetic as in the plain layout test: 400 - 14 = 386 for the buttons and 384 for
    // the tab area, which leaves x = 385 belonging to neither.
    EXPECT_EQ(left.Rect.left, 386);
    EXPECT_EQ(left.Rect.top, 1);
    EXPECT_EQ(right.Rect.top, 13);
    EXPECT_EQ(host.Bar->BarWidth(), 384);
    EXPECT_EQ(host.Bar->TabAt(390, 5), nullptr);
    EXPECT_EQ(host.Bar->TabAt(385, 5), nullptr) << "between the tab area and the buttons";

    // A click on the disabled left button does nothing and selects no tab.
    host.Send(WM_LBUTTONDOWN, MK_LBUTTON, {390, 5});
    host.Send(WM_LBUTTONUP, 0, {390, 5});
    EXPECT_EQ(host.Bar->LeftIndex(), 0);
    // A short click on the right one scrolls one step, at the release.
    host.Send(WM_LBUTTONDOWN, MK_LBUTTON, {390, 18});
    EXPECT_EQ(host.Bar->LeftIndex(), 0);
    host.Send(WM_LBUTTONUP, 0, {390, 18});
    EXPECT_EQ(host.Bar->LeftIndex(), 1);
    EXPECT_EQ(left.State, TJvTabBarScrollButtonState::sbsNormal);
}

TEST_F(JvTabBarTest, HeldScrollButtonRepeatsAndAddsNoStepAtRelease)
{
    BarHost host(300);
    host.Add({L"A", L"B", L"C", L"D", L"E", L"F"}, true);
    host.Send(WM_LBUTTONDOWN, MK_LBUTTON, {290, 18});
    auto start = std::chrono::steady_clock::now();
    // Pumps messages, because the held button repeats in the message loop, and returns the
    // milliseconds since the press. After five seconds it gives up, so a bar that never scrolls
    // fails the test instead of hanging it.
    auto waitFor = [&](int index) {
        while (host.Bar->LeftIndex() < index && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        {
            Ui::Application().ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    auto first = waitFor(1);
    // The limits lie 10 ms under the nominal 400 and 100, which leaves room for the coarseness of
    // timers. The upper limit of 400 below shows that the second step did not wait for the long
    // first delay again.
    EXPECT_GE(first, 390) << "the first repeat after 400 ms";
    auto second = waitFor(2);
    EXPECT_GE(second - first, 90) << "then every 100 ms";
    EXPECT_LT(second - first, 400);
    int before = host.Bar->LeftIndex();
    host.Send(WM_LBUTTONUP, 0, {290, 18});
    EXPECT_EQ(host.Bar->LeftIndex(), before) << "no extra step at the release";
}

// A scroll handler that frees the bar ends the scrolling there: no later event and no touch of
// the freed bar, whether the step came from a click, the held button's repeat or the wheel.
TEST_F(JvTabBarTest, ScrollHandlerThatFreesTheBarEndsTheScroll)
{
    enum class How
    {
        Click,
        Repeat,
        Wheel
    };
    for (How how : {How::Click, How::Repeat, How::Wheel})
    {
        BarHost host(300);
        host.Add({L"A", L"B", L"C", L"D", L"E", L"F"}, true);
        std::vector<std::wstring> events;
        bool freed = false;
        TJvTabBar *bar = host.Bar;
        // The bar is deleted from inside its own event, so whatever the bar does after the handler
        // returns must not use its members. host.Bar dangles from then on.
        bar->OnScrollButtonClick = [&](Ui::TComponent *, TJvTabBarScrollButtonKind) {
            events.push_back(L"scroll");
            freed = true;
            delete bar;
        };
        bar->OnLeftTabChange = [&](Ui::TComponent *) { events.push_back(L"left tab"); };
        // Kept because the bar cannot be asked for its handle once it is deleted.
        HWND wnd = bar->Handle();
        if (how == How::Wheel)
            SendMessageW(wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
        else
        {
            // A click adds the release at once. The repeat case sends none and pumps messages
            // until the held button scrolls by itself, for three seconds at most.
            SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(290, 18));
            if (how == How::Click)
                SendMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(290, 18));
            auto start = std::chrono::steady_clock::now();
            while (!freed && std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
            {
                Ui::Application().ProcessMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        EXPECT_TRUE(freed) << static_cast<int>(how);
        // Exactly one line: a second "scroll" would be a further step, and "left tab" would be an
        // event fired after the bar was gone.
        EXPECT_EQ(events, std::vector<std::wstring>{L"scroll"}) << static_cast<int>(how);
        EXPECT_FALSE(IsWindow(wnd)) << static_cast<int>(how);
    }
}

// A selecting handler that frees the tab it is asked about leaves no selection on the freed tab.
TEST_F(JvTabBarTest, TabFreedWhileBeingSelectedIsNotSelected)
{
    BarHost host;
    host.Add({L"A", L"B", L"C"});
    ASSERT_EQ(host.Bar->SelectedTab(), host.Bar->Tabs(0));
    TJvTabBarItem *victim = host.Bar->Tabs(2);
    EventLog log;
    log.Attach(*host.Bar);
    // Replaces the recording handler for this one event; the others still record, so a stray
    // "selected" or "closed" would show up in the log.
    host.Bar->OnTabSelecting = [&](Ui::TComponent *, TJvTabBarItem *t, bool &) {
        if (t == victim)
        {
            log.Lines.push_back(L"selecting C, freed");
            // Cleared before the delete, so a later call of the handler cannot match the address
            // of the freed tab.
            victim = nullptr;
            delete t;
        }
    };
    POINT c = host.Centre(2);
    host.Send(WM_LBUTTONDOWN, MK_LBUTTON, c);
    host.Send(WM_LBUTTONUP, 0, c);
    ASSERT_EQ(host.Bar->TabCount(), 2);
    EXPECT_EQ(host.Bar->SelectedTab(), host.Bar->Tabs(0));
    EXPECT_EQ(log.Lines, std::vector<std::wstring>{L"selecting C, freed"});
    EXPECT_TRUE(TestSupport::CaptureWindow(host.Bar->Handle()).Width > 0) << "paints the bar that is left";
}

TEST_F(JvTabBarTest, WidthZeroKeepsTheFirstTabLeft)
{
    BarHost host(0);
    host.Add({L"A", L"B", L"C"});
    // No scroll position can bring a tab into a bar without width, so looking for one must stop
    // and leave the first tab in place.
    host.Bar->MakeVisible(host.Bar->Tabs(2));
    EXPECT_EQ(host.Bar->LeftIndex(), 0);
}

// The selected tab stays in sight of a bar made narrower, and of one that had no width yet when the
// tab was selected (a window laid out before it is shown).
TEST_F(JvTabBarTest, TheSelectedTabStaysInSightWhenTheBarNarrowsOrFirstGetsItsWidth)
{
    struct Case
    {
        const char *Name;
        int FirstWidth;
    } const cases[] = {{"narrowed", 1000}, {"no width at first", 0}};
    for (const Case &c : cases)
    {
        BarHost host(c.FirstWidth);
        host.Add({L"A", L"B", L"C", L"D", L"E", L"F"}, true);
        host.Bar->SetSelectedTab(host.Bar->Tabs(5));
        // Nobody asks for the tab after this, so the change of size itself has to scroll to it.
        host.Bar->SetBounds(0, 0, 300, 24);
        const RECT r = host.Bar->Tabs(5)->DisplayRect();
        // A bar of 300 cannot show six tabs of 150 or so at once: a left index of 0 would mean
        // that it did not scroll.
        EXPECT_GT(host.Bar->LeftIndex(), 0) << c.Name;
        EXPECT_GE(r.left, 0) << c.Name;
        EXPECT_LE(r.right, host.Bar->BarWidth()) << c.Name;
    }
}

// The places a layout made now would give the tabs, from the painter's own sizes: a layout kept
// past a change that moves tabs differs from it.
std::vector<int> FreshLefts(TJvTabBar &bar)
{
    HDC dc = CreateCompatibleDC(nullptr);
    std::vector<int> widths, dividers;
    {
        Ui::TCanvas canvas(dc);
        canvas.SetFont(bar.Font());
        for (int i = 0; i < bar.TabCount(); ++i)
        {
            TJvTabBarItem &tab = *bar.Tabs(i);
            // Hidden tabs go in as width -1 without a divider, the form PlaceTabs expects. The
            // scroll position is taken from the bar as it is, so a difference concerns the places
            // and not the scrolling.
            widths.push_back(tab.Visible() ? static_cast<int>(bar.CurrentPainter().GetTabSize(canvas, tab).cx) : -1);
            dividers.push_back(tab.Visible() ? bar.CurrentPainter().GetDividerWidth(canvas, tab) : 0);
        }
    }
    DeleteDC(dc);
    return PlaceTabs(widths, dividers, bar.LeftIndex()).Lefts;
}

// The places the bar itself reports, to be compared with FreshLefts.
std::vector<int> ShownLefts(TJvTabBar &bar)
{
    std::vector<int> lefts;
    for (int i = 0; i < bar.TabCount(); ++i)
        lefts.push_back(bar.Tabs(i)->DisplayRect().left);
    return lefts;
}

void PaintNow(TJvTabBar &bar)
{
    // Marks the whole bar as dirty and paints it before returning, so the number of layouts can be
    // read right afterwards.
    RedrawWindow(bar.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

TEST_F(JvTabBarTest, PaintsAndHitTestsLayOutOnlyAfterAChange)
{
    BarHost host(250);
    host.Add({L"One", L"Two", L"Three", L"Four", L"Five"});
    ASSERT_NE(host.Bar->RightScrollButton().State, TJvTabBarScrollButtonState::sbsHidden) << "the bar must scroll";
    // The hover and the paint settle whatever is still due from building the bar, so the count
    // taken next moves for new reasons alone.
    host.Send(WM_MOUSEMOVE, 0, host.Centre(1));
    PaintNow(*host.Bar);
    const int settled = host.Bar->LayoutPasses();
    for (int i = 0; i < 3; ++i)
        PaintNow(*host.Bar);
    // One pixel further is still the same tab, so neither the hot tab nor a width changes.
    host.Send(WM_MOUSEMOVE, 0, {host.Centre(1).x + 1, host.Centre(1).y});
    EXPECT_EQ(host.Bar->TabAt(host.Centre(2).x, host.Centre(2).y), host.Bar->Tabs(2));
    EXPECT_EQ(host.Bar->LayoutPasses(), settled) << "paints, moves within a tab and hit tests";

    // The rows work on one bar, one after the other, and build on each other: "closed" removes the
    // tab that "added" put at index 1, and "shown again" brings back the one "hidden" took away.
    // Changing their order changes what they test.
    struct Change
    {
        const char *What;
        std::function<void(BarHost &)> Make;
    } changes[] = {
        {"renamed", [](BarHost &h) { h.Bar->Tabs(0)->SetCaptionPath(L"A much longer name", L"C:\\T\\Long"); }},
        {"added", [](BarHost &h) { h.Bar->InsertTab(L"New", L"C:\\T\\New", 1); }},
        {"closed", [](BarHost &h) { h.Bar->CloseTab(h.Bar->Tabs(1)); }},
        {"hidden", [](BarHost &h) { h.Bar->Tabs(0)->SetVisible(false); }},
        {"shown again", [](BarHost &h) { h.Bar->Tabs(0)->SetVisible(true); }},
        {"moved", [](BarHost &h) { h.Bar->Tabs(0)->SetIndex(3); }},
        {"scrolled", [](BarHost &h) { h.Bar->ScrollButtonClick(TJvTabBarScrollButtonKind::sbScrollRight); }},
        {"selected", [](BarHost &h) { h.Bar->SetSelectedTab(h.Bar->Tabs(4)); }},
        {"hot", [](BarHost &h) { h.Send(WM_MOUSEMOVE, 0, h.Centre(h.Bar->LeftIndex() + 1)); }},
        {"resized", [](BarHost &h) { h.Bar->SetBounds(0, 0, 500, 24); }},
        {"font",
         [](BarHost &h) {
             Ui::TFont font = h.Bar->Font();
             font.SetSize(14);
             h.Bar->SetFont(font);
         }},
    };
    for (const Change &c : changes)
    {
        const int before = host.Bar->LayoutPasses();
        c.Make(host);
        PaintNow(*host.Bar);
        const int after = host.Bar->LayoutPasses();
        // A change must cause at least one layout, leave the tabs where a fresh layout puts them,
        // and cost nothing more on the next paint.
        EXPECT_GT(after, before) << c.What;
        EXPECT_EQ(ShownLefts(*host.Bar), FreshLefts(*host.Bar)) << c.What;
        PaintNow(*host.Bar);
        EXPECT_EQ(host.Bar->LayoutPasses(), after) << "the paint after " << c.What;
    }
}

// --- combined captions

class JvTabBarCaptions : public JvTabBarTest
{
  protected:
    void SetUp() override
    {
        JvTabBarTest::SetUp();
        // Set after the base fixture has dropped the captions seen so far, so these tests begin
        // with none and with a configuration folder of their own.
        ZivuvuruConfigurationFolder = dir.Path();
    }
    void TearDown() override
    {
        JvTabBarTest::TearDown();
        ZivuvuruConfigurationFolder.clear();
    }
    TestSupport::TempDir dir;
};

TEST_F(JvTabBarCaptions, SecondFolderOfTheSameNameIsShownWithItsParent)
{
    BarHost host;
    // Takes the still empty bar out of update state, so each tab added below gets its final
    // caption at once.
    host.Bar->EndUpdate();
    TJvTabBarItem *first = host.Bar->AddTab(L"Docs", L"C:\\Work\\Docs");
    TJvTabBarItem *second = host.Bar->AddTab(L"Docs", L"D:\\Old\\Docs");
    EXPECT_EQ(first->Caption(), L"Docs") << "not revisited";
    EXPECT_FALSE(first->IsCombinedCaption());
    EXPECT_EQ(second->Caption(), L"Old\\Docs");
    EXPECT_TRUE(second->IsCombinedCaption());

    // The folder lies directly under the drive, so the drive is the parent that is shown.
    TJvTabBarItem *root = host.Bar->AddTab(L"Docs", L"C:\\Docs");
    EXPECT_EQ(root->Caption(), L"C:\\Docs");
    TJvTabBarItem *virt = host.Bar->AddTab(L"Docs", L"");
    EXPECT_EQ(virt->Caption(), L"Docs") << "no parent to show";

    // Navigating to another ambiguous Docs keeps the shown caption but draws it path-style.
    first->SetCaptionPath(L"Docs", L"E:\\New\\Docs");
    EXPECT_EQ(first->Caption(), L"Docs");
    EXPECT_TRUE(first->IsCombinedCaption());

    int changes = 0;
    // Attached after the earlier changes, so the counter sees nothing but the repeated call.
    host.Bar->OnChange = [&](Ui::TComponent *) { ++changes; };
    second->SetCaptionPath(L"Docs", L"D:\\Old\\Docs");
    EXPECT_EQ(changes, 0) << "the same values again change nothing";
}

// --- pictures

uint32_t PixelAt(const TestSupport::WindowPixels &px, int x, int y)
{
    // Rows follow each other from the top, four bytes a pixel in the order blue, green, red,
    // alpha. The result is a COLORREF and can be compared directly with GetSysColor and GetPixel.
    const uint8_t *p = &px.Bgra[(static_cast<size_t>(y) * px.Width + x) * 4];
    return RGB(p[2], p[1], p[0]);
}

void FourteenTabs(BarHost &host)
{
    // Another "Docs" seen before makes the name ambiguous: the first tab shows its parent, too long
    // for the tab, so shortened in the middle.
    AddCaption(L"Docs", L"C:\\Users\\Ann\\Docs");
    host.Bar->AddTab(L"Docs", L"D:\\A very long parent folder name indeed\\Docs");
    for (int i = 1; i < 14; ++i)
    {
        std::wstring name = L"Folder " + std::to_wstring(i + 1);
        TJvTabBarItem *tab = host.Bar->AddTab(name, L"C:\\Data\\" + name);
        tab->SetImageIndex(i % 4);
    }
    // The first tab is added outside the loop, so its icon is set separately.
    host.Bar->Tabs(0)->SetImageIndex(0);
    host.Bar->Tabs(2)->SetModified(true);
    host.Bar->EndUpdate();
    // After EndUpdate, which would otherwise leave the first tab selected. The pictures thus have
    // tab 1 selected, tab 2 modified and more tabs than fit.
    host.Bar->SetSelectedTab(host.Bar->Tabs(1));
}

TEST_F(JvTabBarCaptions, ScreenshotXPPainter)
{
    BarHost host(900);
    FourteenTabs(host);
    EXPECT_EQ(host.Bar->Tabs(0)->Caption(), L"A very long parent folder name indeed\\Docs");
    // The hover makes tab 2 show its close button, in the place where its icon would be.
    host.Send(WM_MOUSEMOVE, 0, host.Centre(2));
    ASSERT_EQ(HotCloseTab, host.Bar->Tabs(2));
    ASSERT_NE(host.Bar->RightScrollButton().State, TJvTabBarScrollButtonState::sbsHidden);
    EXPECT_TRUE(TestSupport::SaveScreenshot(host.Bar->Handle(), L"tabbar-xp"));

    TestSupport::WindowPixels px = TestSupport::CaptureWindow(host.Bar->Handle());
    ASSERT_EQ(px.Width, 900);
    RECT sel = host.Bar->Tabs(1)->DisplayRect();
    // Sampled near the right edge, away from icon and caption. The next sample is above the text
    // for the same reason.
    EXPECT_EQ(PixelAt(px, sel.right - 4, sel.top + 2), GetSysColor(COLOR_BTNFACE)) << "selected fill";
    EXPECT_EQ(PixelAt(px, host.Centre(3).x, 3), 0xE0C8B0u) << "unselected tabs show the strip";
    // The close frame replaces the icon: its left edge in the frame colour.
    RECT r = host.Bar->Tabs(2)->DisplayRect();
    // cl comes to r.left + 5, and ct puts the button around the middle of the tab's height.
    int cl = r.left + 16 + 2 + 4 - 17, ct = r.top + r.bottom / 2 - 8;
    EXPECT_EQ(PixelAt(px, cl, ct + 7), 0x868686u) << "close frame";
    EXPECT_EQ(PixelAt(px, cl + 3, ct + 3), 0x0000FFu) << "the modified tab's cross in red";
    EXPECT_EQ(PixelAt(px, cl + 7, ct + 7), 0xFFFFFFu) << "and its filled centre";
    // The buttons' arrows: the right one black, the left one embossed grey (nothing scrolled yet).
    EXPECT_EQ(PixelAt(px, 891, 18), 0x000000u) << "right arrow";
    EXPECT_EQ(PixelAt(px, 892, 6), 0x808080u) << "disabled left arrow";
    // Nothing of a tab between the tab area and the buttons.
    for (int x = host.Bar->BarWidth(); x < 900; ++x)
        for (int y : {0, 12, 23})
            if (PixelAt(px, x, y) != 0xE0C8B0u)
            {
                ADD_FAILURE() << "painted at " << x << "," << y;
                return;
            }
}

// Icons shown on each tab's own fill exactly as the list draws them there, disabled ones faded,
// and still so after the strip changes colour under them.
TEST_F(JvTabBarCaptions, IconsLookAsTheListDrawsThemOnTheTabsFill)
{
    BarHost host(600);
    host.Add({L"One", L"Two", L"Three"});
    host.Bar->Tabs(2)->SetEnabled(false);
    host.Bar->SetSelectedTab(host.Bar->Tabs(0));
    // Draws each icon through the image list onto a small bitmap filled with the tab's colour and
    // compares it with the captured bar pixel by pixel. A failed ASSERT in here leaves the lambda,
    // not the test.
    auto check = [&](const char *when) {
        TestSupport::WindowPixels px = TestSupport::CaptureWindow(host.Bar->Handle());
        ASSERT_EQ(px.Width, 600);
        HDC screen = GetDC(nullptr);
        HDC ref = CreateCompatibleDC(screen);
        // Made from the screen's context: a new memory context holds a monochrome bitmap, and one
        // made to match it would lose the colours.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(ref, bitmap);
        for (int i = 0; i < 3; ++i)
        {
            TJvTabBarItem *tab = host.Bar->Tabs(i);
            COLORREF back = Ui::ColorToRGB(tab->Selected() ? Ui::clBtnFace : host.Bar->BackgroundColor);
            HBRUSH brush = CreateSolidBrush(back);
            RECT all{0, 0, 16, 16};
            FillRect(ref, &all, brush);
            DeleteObject(brush);
            host.Images->Draw(ref, 0, 0, tab->ImageIndex(), tab->Enabled());
            RECT r = tab->DisplayRect();
            // The icon sits 4 pixels from the tab's left edge, centred in its height; for a tab 23
            // high that is (23 - 16) / 2 = 3 from its top.
            int x0 = r.left + 4, y0 = r.top + (r.bottom - r.top - 16) / 2, wrong = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    wrong += PixelAt(px, x0 + x, y0 + y) != GetPixel(ref, x, y);
            EXPECT_EQ(wrong, 0) << "tab " << i << " " << when;
        }
        // A bitmap still selected into a context cannot be deleted, so the old one goes back
        // first.
        SelectObject(ref, old);
        DeleteObject(bitmap);
        DeleteDC(ref);
    };
    check("at first");
    // With another colour underneath, an icon kept blended with the first one would differ at its
    // edges.
    host.Bar->BackgroundColor = 0x40A0F0;
    host.Bar->Invalidate();
    check("after the strip changed colour");
}

// What the window shows now, read without painting it again (so what a paint left out shows).
// The bar painted into a memory DC, as a print or another control's buffer asks it.
TestSupport::WindowPixels PaintedInto(TJvTabBar &bar)
{
    TestSupport::WindowPixels px{bar.ClientWidth(), bar.ClientHeight(), {}};
    void *bits = nullptr;
    HBITMAP bmp = Ui::CreateDib32(px.Width, px.Height, &bits);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bmp);
    // The target context travels in the message's first parameter, and the bar has to draw there
    // instead of on its window.
    SendMessageW(bar.Handle(), WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
    // GDI may still hold drawing calls back; they must be carried out before the pixels are read
    // straight from memory.
    GdiFlush();
    px.Bgra.assign(static_cast<uint8_t *>(bits), static_cast<uint8_t *>(bits) + px.Width * px.Height * 4);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
    // GDI does not keep the alpha byte, so it is set to opaque for the comparison byte by byte.
    for (size_t i = 3; i < px.Bgra.size(); i += 4)
        px.Bgra[i] = 0xFF;
    return px;
}

// Hovering repaints only the tabs whose look changes, and what the partial paints leave on screen
// is the picture a full paint makes, on screen and into a memory DC alike.
TEST_F(JvTabBarCaptions, PartialPaintsLeaveTheSamePictureAsAFullPaint)
{
    BarHost host(500);
    FourteenTabs(host);
    ASSERT_NE(host.Bar->RightScrollButton().State, TJvTabBarScrollButtonState::sbsHidden);
    // Carries out a paint that is still due. Left pending, it would cover the mark set next.
    UpdateWindow(host.Bar->Handle());

    // Marked on screen: what is not painted again keeps the mark.
    const COLORREF mark = RGB(255, 0, 255);
    HDC dc = GetDC(host.Bar->Handle());
    HBRUSH brush = CreateSolidBrush(mark);
    RECT all{0, 0, host.Bar->ClientWidth(), host.Bar->ClientHeight()};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(host.Bar->Handle(), dc);
    host.Send(WM_MOUSEMOVE, 0, host.Centre(2));
    TestSupport::WindowPixels px = TestSupport::ScreenPixels(host.Bar->Handle(), false);
    ASSERT_EQ(px.Width, 500);
    EXPECT_EQ(PixelAt(px, host.Centre(0).x, host.Centre(0).y), mark) << "a tab whose look did not change";
    // At x = 495 the sample is in the button area, which begins at 500 - 14 = 486.
    EXPECT_EQ(PixelAt(px, 495, 3), mark) << "the scroll buttons";
    RECT hot = host.Bar->Tabs(2)->DisplayRect();
    int marked = 0;
    for (int y = hot.top; y < hot.bottom; ++y)
        for (int x = hot.left; x < hot.right; ++x)
            marked += PixelAt(px, x, y) == mark;
    EXPECT_EQ(marked, 0) << "the tab that became hot is painted whole";

    // From a full picture on, only partial paints: hover, another tab, the buttons, a scroll step.
    PaintNow(*host.Bar);
    host.Send(WM_MOUSEMOVE, 0, host.Centre(1));
    host.Send(WM_MOUSEMOVE, 0, host.Centre(0));
    host.Send(WM_MOUSEMOVE, 0, {490, 18});
    // One click on the right button scrolls by one tab, confirmed by the left index of 1 below.
    host.Send(WM_LBUTTONDOWN, MK_LBUTTON, {490, 18});
    host.Send(WM_LBUTTONUP, 0, {490, 18});
    UpdateWindow(host.Bar->Handle());
    host.Send(WM_MOUSEMOVE, 0, host.Centre(host.Bar->LeftIndex() + 1));
    ASSERT_EQ(host.Bar->LeftIndex(), 1);
    // Read before the screenshot and the capture that follow, since a full paint would replace the
    // very pixels under test.
    TestSupport::WindowPixels partial = TestSupport::ScreenPixels(host.Bar->Handle(), false);
    EXPECT_TRUE(Ui::WritePngFile(TestSupport::ScreenshotFolder() + L"tabbar-partial.png", partial.Width, partial.Height,
                                 partial.Bgra));
    EXPECT_TRUE(TestSupport::SaveScreenshot(host.Bar->Handle(), L"tabbar-full"));
    TestSupport::WindowPixels full = TestSupport::CaptureWindow(host.Bar->Handle());
    ASSERT_EQ(full.Width, partial.Width);
    EXPECT_TRUE(full.Bgra == partial.Bgra) << "partial paints against a full paint";
    EXPECT_TRUE(PaintedInto(*host.Bar).Bgra == full.Bgra) << "into a memory DC against the screen";
}

TEST_F(JvTabBarCaptions, ScreenshotModernPainter)
{
    // False leaves out the XP painter, so the bar uses its own.
    BarHost host(900, false);
    FourteenTabs(host);
    host.Send(WM_MOUSEMOVE, 0, host.Centre(3));
    ASSERT_NE(host.Bar->RightScrollButton().State, TJvTabBarScrollButtonState::sbsHidden);
    EXPECT_TRUE(TestSupport::SaveScreenshot(host.Bar->Handle(), L"tabbar-modern"));

    TestSupport::WindowPixels px = TestSupport::CaptureWindow(host.Bar->Handle());
    RECT sel = host.Bar->Tabs(1)->DisplayRect();
    EXPECT_EQ(PixelAt(px, sel.right - 4, sel.bottom - 3), GetSysColor(COLOR_BTNFACE)) << "selected fill";
    RECT r = host.Bar->Tabs(3)->DisplayRect();
    // The same 5 pixels from the tab's left edge as with the XP painter.
    EXPECT_EQ(PixelAt(px, r.left + 5, r.top + 8), 0x868686u) << "close frame";
    // Along row 12 the strip may show the window colour or the black of an arrow; anything else
    // would be a tab painted past its area. The last column is left out.
    for (int x = host.Bar->BarWidth(); x < 899; ++x)
        if (PixelAt(px, x, 12) != GetSysColor(COLOR_WINDOW) && PixelAt(px, x, 12) != 0)
        {
            ADD_FAILURE() << "painted at " << x;
            return;
        }
}

} // namespace
