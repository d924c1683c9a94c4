/*
 * Tests a slim scroll bar at two levels: first its geometry as plain functions on numbers, then
 * the live control next to a scroll box on a shown form. The fixture puts box and bar in one
 * panel, ties them together and fills the box with content 1000 high. The window tests send mouse
 * messages straight to the bar's window and read the outcome from the box's position, the bar's
 * thumb and the mouse capture. Changes of the content's height are followed by a round of message
 * processing before the layout is checked.
 */
#include "Platform/Ui/SlimScrollBar.h"

#include <memory>

#include "Platform/Ui/Form.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/ScrollBox.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"

using namespace Ui;

// Needs no window, so it stands outside the fixture. The three functions have to agree with each
// other: one turns a position into a thumb, one turns a thumb's top back into a position, and one
// sorts a point into above, on or below the thumb.
TEST(SlimScrollBarRules, TheThumbStandsForThePageInViewAndAPressMeansWhereItFalls)
{
    struct Case
    {
        const char *What;
        int Track, Content, Page, Position;
        TSlimThumb Thumb;
    };
    // A page of 100 in a content of 1000 would give a thumb of 10 on a track of 100, so the
    // minimum of 16 applies. That leaves 84 of travel for 900 of scrolling, and position 450 puts
    // the top at 450 * 84 / 900 = 42. With a content of 200 the thumb is 50 by proportion and the
    // minimum plays no part.
    const Case cases[] = {
        {"at the top", 100, 1000, 100, 0, {0, 16}},
        {"at the end", 100, 1000, 100, 900, {84, 16}},
        {"half way", 100, 1000, 100, 450, {42, 16}},
        {"beyond the end", 100, 1000, 100, 5000, {84, 16}},
        {"before the top", 100, 1000, 100, -20, {0, 16}},
        {"a long thumb for a short content", 100, 200, 100, 100, {50, 50}},
        {"content that fits", 100, 100, 100, 0, {0, 100}},
        {"a track shorter than a thumb", 10, 1000, 100, 900, {0, 10}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.What);
        const TSlimThumb thumb = SlimThumb(c.Track, c.Content, c.Page, c.Position, 16);
        EXPECT_EQ(thumb.Top, c.Thumb.Top);
        EXPECT_EQ(thumb.Height, c.Thumb.Height);
    }

    // A thumb dragged to a place scrolls to the position that shows it there again.
    for (int top = 0; top <= 84; ++top)
    {
        // One step of the thumb stands for about 10.7 positions (900 / 84), so the rounding in
        // both directions must match; otherwise a dragged thumb would jump off the place it was
        // put.
        const int position = SlimPositionAt(100, 1000, 100, 16, top);
        ASSERT_EQ(SlimThumb(100, 1000, 100, position, 16).Top, top) << top;
    }
    EXPECT_EQ(SlimPositionAt(100, 1000, 100, 16, -5), 0);
    EXPECT_EQ(SlimPositionAt(100, 1000, 100, 16, 200), 900);
    // Thumb and track are equally long here and nothing scrolls: both the travel and the range are
    // zero, and the answer must still be 0.
    EXPECT_EQ(SlimPositionAt(100, 100, 100, 100, 0), 0);

    // The thumb covers 40 to 59; its end, 60, already belongs to the track below.
    const TSlimThumb thumb{40, 20};
    EXPECT_EQ(SlimHitTest(thumb, 39), TSlimHit::PageUp);
    EXPECT_EQ(SlimHitTest(thumb, 40), TSlimHit::Thumb);
    EXPECT_EQ(SlimHitTest(thumb, 59), TSlimHit::Thumb);
    EXPECT_EQ(SlimHitTest(thumb, 60), TSlimHit::PageDown);
}

namespace
{

// A box of tall content in a panel, the slim bar beside it.
class SlimScrollBarTest : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        form = std::make_unique<TForm>(nullptr);
        // Without a border the whole 200 by 200 is client area, so the box's height is the full
        // page.
        form->SetBorderStyle(TBorderStyle::bsNone);
        form->SetBounds(60, 60, 200, 200);
        panel = CreateControl<TPanel>(form.get(), form.get());
        panel->SetBevelOuter(TBevelCut::bvNone);
        panel->SetAlign(TAlign::alClient);
        box = CreateControl<TScrollBox>(form.get(), panel);
        box->SetBorderSingle(false);
        box->SetAlign(TAlign::alClient);
        box->SetColor(clWindow);
        bar = CreateControl<TSlimScrollBar>(form.get(), panel);
        bar->SetScrollBox(box);
        content = CreateControl<TPanel>(form.get(), box);
        content->SetAlign(TAlign::alTop);
        content->SetHeight(1000);
        form->Show();
        Application().ProcessMessages();
    }
    void TearDown() override
    {
        // The form goes before the base fixture is taken down; the raw control pointers must not
        // be used after this.
        form.reset();
        UiTest::TearDown();
    }
    // Takes y in the bar's client coordinates. SendMessageW returns only after the window has
    // handled the message, so the caller can check the position at once.
    void Click(int y)
    {
        const int x = bar->Width() / 2;
        SendMessageW(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(bar->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    // The box has no frame: its height is its page.
    int MaxPosition()
    {
        // The 1000 is the content height given in SetUp; the two must change together. A box 200
        // high can scroll to 800.
        return 1000 - box->Height();
    }
    // What a page is to the box.
    int PageStep()
    {
        // A page is a little less than the view, so a strip of the old view stays on screen after
        // paging.
        return box->Height() - box->Scale(16);
    }

    std::unique_ptr<TForm> form;
    TPanel *panel = nullptr;
    TScrollBox *box = nullptr;
    TSlimScrollBar *bar = nullptr;
    TPanel *content = nullptr;
};

} // namespace

// The bar takes the place of the box's system bar: shown beside the box while there is something to
// scroll, gone (its width the box's again) while everything fits.
TEST_F(SlimScrollBarTest, ShowsBesideTheBoxOnlyWhileThereIsSomethingToScroll)
{
    EXPECT_FALSE(GetWindowLongW(box->Handle(), GWL_STYLE) & WS_VSCROLL);
    ASSERT_TRUE(bar->Visible());
    EXPECT_EQ(bar->Width(), 8);
    EXPECT_EQ(bar->Height(), box->Height());
    EXPECT_EQ(box->Width() + bar->Width(), panel->ClientWidth());
    RECT client{};
    GetClientRect(box->Handle(), &client);
    EXPECT_EQ(client.right, box->Width()) << "the box keeps no room for a bar of its own";
    EXPECT_EQ(bar->Thumb().Top, 0);
    EXPECT_TRUE(TestSupport::SaveScreenshot(form->Handle(), L"slim-scroll-bar"));

    // 50 is less than the box's height, so there is nothing left to scroll.
    content->SetHeight(50);
    Application().ProcessMessages();
    EXPECT_FALSE(bar->Visible());
    EXPECT_EQ(box->Width(), panel->ClientWidth());

    content->SetHeight(1000);
    Application().ProcessMessages();
    EXPECT_TRUE(bar->Visible());
    EXPECT_EQ(box->Width() + bar->Width(), panel->ClientWidth());
    EXPECT_TRUE(errors.empty());
}

// A press on the track pages towards it, as the system bar's would; one on the thumb only grabs it.
TEST_F(SlimScrollBarTest, APressOnTheTrackPagesTowardsIt)
{
    struct Case
    {
        const char *Where;
        bool FromEnd;
        bool Below;
        int Expected;
    };
    const int step = PageStep();
    // With a box 200 high and a scale of 1 a page is 184: the first press ends at 184, the second
    // at 800 - 184 = 616.
    const Case cases[] = {
        {"below the thumb at the top", false, true, step},
        {"above the thumb at the end", true, false, MaxPosition() - step},
        {"on the thumb", false, false, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.Where);
        box->SetVertPosition(c.FromEnd ? MaxPosition() : 0);
        const TSlimThumb thumb = bar->Thumb();
        // Presses the bar's last pixel, its first pixel or the middle of the thumb. The first two
        // miss the thumb because it then stands at the opposite end.
        Click(c.Below ? bar->Height() - 1 : (c.FromEnd ? 0 : thumb.Top + thumb.Height / 2));
        EXPECT_EQ(box->VertPosition(), c.Expected);
        EXPECT_EQ(content->Top(), -c.Expected) << "the content moves with the position";
        EXPECT_FALSE(bar->Dragging());
    }
    EXPECT_TRUE(errors.empty());
}

// The thumb follows the pointer from where it was grabbed, also beyond the bar, until the release.
TEST_F(SlimScrollBarTest, DraggingTheThumbScrollsAlongWithThePointer)
{
    const TSlimThumb start = bar->Thumb();
    // Grabbing the middle rather than the top shows that the distance between pointer and thumb
    // top is kept during the drag.
    const int x = bar->Width() / 2, grab = start.Top + start.Height / 2;
    HWND wnd = bar->Handle();
    SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, grab));
    EXPECT_TRUE(bar->Dragging());
    EXPECT_EQ(GetCapture(), wnd) << "the drag goes on beyond the bar";

    SendMessageW(wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, grab + 30));
    EXPECT_EQ(bar->Thumb().Top, start.Top + 30);
    const int track = bar->ClientHeight();
    // With a track of 200 and a thumb of 40, the 30 pixels become 30 * 800 / 160 = 150.
    EXPECT_EQ(box->VertPosition(), SlimPositionAt(track, 1000, box->Height(), start.Height, start.Top + 30));
    // Far beside and below the bar: the thumb stops at the end.
    SendMessageW(wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-300, track + 500));
    EXPECT_EQ(box->VertPosition(), MaxPosition());
    EXPECT_EQ(bar->Thumb().Top + bar->Thumb().Height, track);
    // MAKELPARAM keeps 16 bits of each coordinate, so -500 travels as 65036; the bar has to read
    // it as signed, or the thumb would go to the bottom instead of the top.
    SendMessageW(wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, -500));
    EXPECT_EQ(box->VertPosition(), 0);

    SendMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(x, 0));
    EXPECT_FALSE(bar->Dragging());
    EXPECT_NE(GetCapture(), wnd);
    SendMessageW(wnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, track - 1));
    EXPECT_EQ(box->VertPosition(), 0) << "a move after the release drags nothing";
    EXPECT_TRUE(errors.empty());
}

TEST_F(SlimScrollBarTest, TheWheelOverTheBarScrollsTheBox)
{
    // Unlike the button and move messages, WM_MOUSEWHEEL carries screen coordinates, so the point
    // is converted first.
    POINT at = bar->ClientToScreen({bar->Width() / 2, 10});
    // The high word holds the signed wheel turn; a negative one scrolls down, here by one notch.
    SendMessageW(bar->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(at.x, at.y));
    EXPECT_EQ(box->VertPosition(), box->Scale(48));
    EXPECT_GT(bar->Thumb().Top, 0);
    EXPECT_TRUE(errors.empty());
}
