/*
 * Checks window geometry helpers in two ways. Pure rectangle and point functions run on tables of
 * fixed numbers, while placement, monitor fitting and hit tests run on real windows made by a
 * small owning wrapper. The window tests change a form through the helpers, then read it back
 * through either the helpers or the Windows API. They therefore need a desktop session in which
 * windows can be created.
 */
#include <gtest/gtest.h>

#include "Common/Monitors.h"
#include "tests/Support/TempDir.h"

namespace
{

// RECT has no built-in equality, so the four edges are compared one by one.
bool SameRect(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT &r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Owns one 300 by 200 window for the length of a scope, so a test that stops early at an ASSERT
// still destroys it.
class Form
{
  public:
    explicit Form(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, HWND parent = nullptr, int x = 100, int y = 100)
    {
        // A parent selects the STATIC control class, and x and y then count from the parent's
        // client area. Without one, the dialog class gives a top-level window placed in screen
        // coordinates.
        wnd_ = CreateWindowExW(0, parent ? L"STATIC" : L"#32770", L"form", style, x, y, 300, 200, parent, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    ~Form()
    {
        // Destroying a parent also destroys its children, so the handle may already be dead here.
        if (IsWindow(wnd_))
            DestroyWindow(wnd_);
    }
    // A copy would hold the same handle and destroy the window a second time.
    Form(const Form &) = delete;
    Form &operator=(const Form &) = delete;
    HWND Get() const
    {
        return wnd_;
    }

  private:
    HWND wnd_;
};

} // namespace

// In the first case the width of 1000 is cut to 800, but the height of 900 stays: the bottom is
// set to 600, so the top becomes 600 - 900 = -300. A margin of 7 moves the limits outwards, giving
// a right edge of 807 and a bottom of 607.
TEST(FitRectToWorkArea, MovesAndNarrowsButNeverShortens)
{
    const RECT work{0, 0, 800, 600};
    struct Case
    {
        RECT form;
        int margin;
        RECT expected;
    } cases[] = {
        // Larger than the work area: narrowed; the bottom edge wins over the top one.
        {{100, 50, 1100, 950}, 0, {0, -300, 800, 600}},
        // The same on Windows 10, whose invisible frame may lie outside the work area.
        {{100, 50, 1100, 950}, 7, {-7, -293, 807, 607}},
        {{100, 100, 400, 300}, 0, {100, 100, 400, 300}},
        {{-50, -20, 250, 180}, 0, {0, 0, 300, 200}},
        {{700, 500, 1000, 700}, 0, {500, 400, 800, 600}},
        {{700, 500, 1000, 700}, 7, {507, 407, 807, 607}},
    };
    for (const Case &c : cases)
    {
        RECT r = FitRectToWorkArea(c.form, work, c.margin);
        EXPECT_TRUE(SameRect(r, c.expected)) << Text(c.form) << " -> " << Text(r);
    }
}

// Results lie 5 pixels outside a corner. For 205,155 the left edge is 105 away and the right 95;
// that difference of 10 is enough to choose the right side, whereas 99 against 101 stays left.
TEST(PointOutsideRect, LandsJustBeyondTheNearerCorner)
{
    const RECT r{100, 100, 300, 200};
    struct Case
    {
        POINT p, expected;
    } cases[] = {
        {{110, 110}, {95, 95}},
        {{290, 190}, {305, 205}},
        {{199, 149}, {95, 95}}, // the left and top edges win up to 10 pixels farther
        {{205, 155}, {305, 205}},
    };
    for (const Case &c : cases)
    {
        POINT out = PointOutsideRect(c.p, r);
        EXPECT_EQ(out.x, c.expected.x) << c.p.x << "," << c.p.y;
        EXPECT_EQ(out.y, c.expected.y) << c.p.x << "," << c.p.y;
    }
}

TEST(PointInRect, LeftAndTopEdgesInRightAndBottomOut)
{
    const RECT r{10, 20, 30, 40};
    EXPECT_TRUE(PointInRect({10, 20}, r));
    EXPECT_TRUE(PointInRect({29, 39}, r));
    EXPECT_FALSE(PointInRect({30, 25}, r));
    EXPECT_FALSE(PointInRect({15, 40}, r));
    // The area is given as origin, width and height: 10 + 20 = 30 is the first x outside.
    EXPECT_TRUE(PointInArea({10, 20}, {10, 20}, 20, 20));
    EXPECT_FALSE(PointInArea({30, 20}, {10, 20}, 20, 20));
}

TEST(WindowPlacement, AMaximisedFormKeepsItsStateAndGetsANewRestoredRectangle)
{
    Form form;
    ShowWindow(form.Get(), SW_MAXIMIZE);
    RECT wanted{40, 50, 440, 350};
    ASSERT_TRUE(XWindow::SetWindowPlacementQoz(form.Get(), wanted));
    EXPECT_TRUE(IsZoomed(form.Get()));
    RECT normal{};
    ASSERT_TRUE(XWindow::GetWindowPlacementQoz(form.Get(), normal));
    EXPECT_TRUE(SameRect(normal, wanted)) << Text(normal);
    // Restoring shows that the window really takes the stored rectangle, not just that it reads
    // back.
    ShowWindow(form.Get(), SW_RESTORE);
    RECT now{};
    GetWindowRect(form.Get(), &now);
    EXPECT_TRUE(SameRect(now, wanted)) << Text(now);
}

TEST(WindowPlacement, AHiddenFormMovesWithoutShowing)
{
    // Leaving out WS_VISIBLE creates the form hidden.
    Form form(WS_OVERLAPPEDWINDOW);
    RECT wanted{60, 70, 260, 170};
    ASSERT_TRUE(XWindow::SetWindowPlacementQoz(form.Get(), wanted));
    EXPECT_FALSE(IsWindowVisible(form.Get()));
    RECT now{};
    GetWindowRect(form.Get(), &now);
    EXPECT_TRUE(SameRect(now, wanted)) << Text(now);
}

TEST(WindowPlacement, ADestroyedWindowGivesFalse)
{
    HWND gone;
    {
        // The inner scope destroys the window, leaving a handle that no longer names one.
        Form form;
        gone = form.Get();
    }
    RECT r{1, 2, 3, 4};
    EXPECT_FALSE(XWindow::GetWindowPlacementQoz(gone, r));
    EXPECT_FALSE(XWindow::SetWindowPlacementQoz(gone, r));
    EXPECT_FALSE(FitFormToMonitor(gone));
    EXPECT_EQ(GetWindowClassName(gone), L"");
}

TEST(FitFormToMonitor, BringsAFormOffTheScreenIntoTheWorkArea)
{
    Form form(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 5000, 4000);
    ASSERT_TRUE(FitFormToMonitor(form.Get()));
    HMONITOR monitor = MonitorFromWindow(form.Get(), MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the size is set beforehand.
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
    RECT r{};
    ASSERT_TRUE(XWindow::GetWindowPlacementQoz(form.Get(), r));
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 200);
    // Within the work area, allowing for the invisible frame of newer systems.
    EXPECT_GE(r.left, info.rcWork.left - 7);
    EXPECT_LE(r.right, info.rcWork.right + 7);
    EXPECT_GE(r.top, info.rcWork.top);
    EXPECT_LE(r.bottom, info.rcWork.bottom + 7);
    EXPECT_LT(r.left, 5000);
}

TEST(PointInControl, UsesTheControlsScreenPosition)
{
    Form form;
    // Declared after its parent, the control is destroyed first.
    Form control(WS_CHILD | WS_VISIBLE, form.Get(), 10, 20);
    POINT origin{0, 0};
    ClientToScreen(control.Get(), &origin);
    EXPECT_TRUE(PointInControl(origin, control.Get()));
    // With a width of 300 and a height of 200, offsets 299 and 199 are the last ones inside.
    EXPECT_TRUE(PointInControl({origin.x + 299, origin.y + 199}, control.Get()));
    EXPECT_FALSE(PointInControl({origin.x + 300, origin.y}, control.Get()));
    EXPECT_FALSE(PointInControl({origin.x - 1, origin.y}, control.Get()));
    // Window class names ignore case on creation, but the query returns the registered spelling,
    // not the "STATIC" passed in.
    EXPECT_EQ(GetWindowClassName(control.Get()), L"Static");
}
