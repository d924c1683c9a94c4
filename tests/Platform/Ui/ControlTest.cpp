#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/DragDrop.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Hints.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/SpeedButton.h"
#include "Platform/Ui/Splitter.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"

using namespace Ui;

using ControlTest = UiTest;

TEST_F(ControlTest, AlignFollowsTheParentsSizeAndWaitsWhileSuspended)
{
    TForm form(nullptr);
    form.SetBorderStyle(TBorderStyle::bsNone);
    form.SetBounds(0, 0, 400, 300);
    auto *top = Own<TPanel>(&form);
    top->SetParent(&form);
    top->SetHeight(26);
    top->SetAlign(TAlign::alTop);
    auto *main = Own<TPanel>(&form);
    main->SetParent(&form);
    main->SetAlign(TAlign::alClient);
    auto *right = Own<TPanel>(&form);
    right->SetParent(top);
    right->SetWidth(24);
    right->SetAlign(TAlign::alRight);
    form.Show();
    EXPECT_EQ(top->Width(), 400);
    EXPECT_EQ(main->Top(), 26);
    EXPECT_EQ(main->Height(), 274);
    EXPECT_EQ(right->Left(), 376);

    form.SetBounds(0, 0, 500, 200);
    EXPECT_EQ(main->Width(), 500);
    EXPECT_EQ(main->Height(), 174);
    EXPECT_EQ(right->Left(), 476);

    form.DisableAlign();
    top->SetHeight(40);
    EXPECT_EQ(main->Top(), 26);
    form.EnableAlign();
    EXPECT_EQ(main->Top(), 40);

    top->Hide();
    EXPECT_EQ(main->Top(), 0);
}

// Laid out before the windows are made, a child's resize handler raises: the caller sees the
// exception, and the children are laid out again at the next change of size, theirs or the
// parent's.
TEST_F(ControlTest, ANotificationWithoutHeaderIsLeftToTheSystem)
{
    TForm form(nullptr);
    auto *panel = CreateControl<TPanel>(&form, &form);
    // Any program can send this; it must not take the program down.
    SendMessageW(form.Handle(), WM_NOTIFY, 0, 0);
    SendMessageW(panel->Handle(), WM_NOTIFY, 0, 0);
    EXPECT_TRUE(IsWindow(panel->Handle()));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ControlTest, AlignGoesOnAfterAResizeHandlerRaised)
{
    TForm form(nullptr);
    form.SetBorderStyle(TBorderStyle::bsNone);
    form.SetBounds(0, 0, 400, 300);
    auto *top = CreateControl<TPanel>(&form, &form);
    top->SetHeight(40);
    top->SetAlign(TAlign::alTop);
    auto *client = CreateControl<TPanel>(&form, &form);
    client->SetAlign(TAlign::alClient);
    bool raise = true;
    top->OnResize = [&raise](TComponent *) {
        if (raise)
            throw Rtl::Exception(L"resize failed");
    };
    ASSERT_FALSE(form.HandleAllocated());
    EXPECT_THROW(form.SetBounds(0, 0, 500, 300), Rtl::Exception);
    raise = false;
    form.SetBounds(0, 0, 600, 350);
    EXPECT_EQ(top->Width(), 600);
    EXPECT_EQ(client->Width(), 600);
    top->SetHeight(80);
    EXPECT_EQ(client->Top(), 80);
    EXPECT_EQ(client->Height(), 270);
}

// A tab strip takes a second row when it gets narrow, from its own resize handler, while its
// parent lays out: the page below it moves down in the same layout.
TEST_F(ControlTest, AChildThatSizesItselfWhileItsParentAlignsIsLaidOutAgain)
{
    TForm form(nullptr);
    form.SetBorderStyle(TBorderStyle::bsNone);
    form.SetBounds(0, 0, 400, 300);
    auto *strip = CreateControl<TPanel>(&form, &form);
    strip->SetHeight(24);
    strip->SetAlign(TAlign::alTop);
    auto *page = CreateControl<TPanel>(&form, &form);
    page->SetAlign(TAlign::alClient);
    strip->OnResize = [strip](TComponent *) { strip->SetHeight(strip->Width() < 300 ? 48 : 24); };
    form.Show();
    ASSERT_EQ(page->Top(), 24);

    form.SetBounds(0, 0, 250, 300);
    EXPECT_EQ(strip->Height(), 48);
    EXPECT_EQ(page->Top(), 48);
    EXPECT_EQ(page->Height(), 252);
    form.SetBounds(0, 0, 400, 300);
    EXPECT_EQ(strip->Height(), 24);
    EXPECT_EQ(page->Top(), 24);
    // The layout itself opens the batch when aligning resumes.
    form.DisableAlign();
    form.SetBounds(0, 0, 250, 300);
    form.EnableAlign();
    EXPECT_EQ(strip->Height(), 48);
    EXPECT_EQ(page->Top(), 48);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ControlTest, FreeingAChildEarlyAndParentFreesChildren)
{
    TForm form(nullptr);
    auto *panel = Own<TPanel>(&form);
    panel->SetParent(&form);
    auto *inner = Own<TPanel>(&form);
    inner->SetParent(panel);
    form.Show();
    HWND innerWnd = inner->Handle();
    ComponentRef<TPanel> innerRef(inner);
    size_t before = form.ComponentCount();
    delete panel;
    EXPECT_EQ(innerRef.Get(), nullptr);
    EXPECT_FALSE(IsWindow(innerWnd));
    EXPECT_EQ(form.ComponentCount(), before - 2);
    EXPECT_EQ(form.ControlCount(), 0u);
}

TEST_F(ControlTest, AWindowJoiningAParentWithoutWindowMovesIntoTheParentsNewWindow)
{
    TForm first(nullptr);
    auto *panel = Own<TPanel>(&first);
    panel->SetParent(&first);
    HWND panelWnd = panel->Handle();

    TForm second(nullptr);
    TPanel host(nullptr);
    host.SetParent(&second);
    ASSERT_FALSE(second.HandleAllocated());
    panel->SetParent(&host);

    ASSERT_TRUE(host.HandleAllocated());
    EXPECT_EQ(panel->Handle(), panelWnd) << "the window is kept, not made again";
    EXPECT_EQ(GetParent(panelWnd), host.Handle());
    EXPECT_EQ(GetParent(host.Handle()), second.Handle());
    panel->SetParent(nullptr);
}

TEST_F(ControlTest, SplitterResizesTheControlBeforeIt)
{
    TForm form(nullptr);
    form.SetBorderStyle(TBorderStyle::bsNone);
    form.SetBounds(0, 0, 400, 300);
    auto *left = Own<TPanel>(&form);
    left->SetParent(&form);
    left->SetWidth(150);
    left->SetAlign(TAlign::alLeft);
    auto *splitter = Own<TSplitter>(&form);
    splitter->SetParent(&form);
    splitter->SetLeft(200);
    splitter->SetAlign(TAlign::alLeft);
    splitter->SetMinSize(40);
    auto *client = Own<TPanel>(&form);
    client->SetParent(&form);
    client->SetAlign(TAlign::alClient);
    form.Show();
    EXPECT_EQ(splitter->ResizeControl(), left);
    EXPECT_EQ(splitter->MoveBy(50), 200);
    EXPECT_EQ(client->Left(), 203);
    EXPECT_EQ(splitter->MoveBy(-500), 40);
    int asked = 0;
    splitter->OnCanResize = [&](TComponent *, int &, bool &accept) {
        ++asked;
        accept = false;
    };
    EXPECT_EQ(splitter->MoveBy(10), -1);
    EXPECT_EQ(left->Width(), 40);
    EXPECT_EQ(asked, 1);
}

TEST_F(ControlTest, DragAndDropBetweenControls)
{
    TForm form(nullptr);
    form.SetBorderStyle(TBorderStyle::bsNone);
    form.SetBounds(50, 50, 400, 200);
    auto *source = Own<TPanel>(&form);
    source->SetParent(&form);
    source->SetBounds(0, 0, 100, 100);
    auto *target = Own<TPanel>(&form);
    target->SetParent(&form);
    target->SetBounds(200, 0, 100, 100);
    form.Show();

    std::vector<std::wstring> events;
    source->OnMouseDown = [&](TComponent *, TMouseButton, TShiftState, int, int) { source->BeginDrag(false, 5); };
    target->OnDragOver = [&](TComponent *, TComponent *src, int, int, TDragState state, bool &accept) {
        accept = src == source;
        events.push_back(state == TDragState::dsDragEnter   ? L"enter"
                         : state == TDragState::dsDragLeave ? L"leave"
                                                            : L"over");
    };
    TComponent *dropSource = nullptr;
    POINT dropAt{};
    target->OnDragDrop = [&](TComponent *, TComponent *src, int x, int y) {
        dropSource = src;
        dropAt = {x, y};
    };
    TComponent *endTarget = reinterpret_cast<TComponent *>(1);
    source->OnEndDrag = [&](TComponent *, TComponent *t, int, int) { endTarget = t; };

    HWND s = source->Handle();
    // Below the threshold: no drag, and the end comes with no target.
    SendMessageW(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageW(s, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(12, 12));
    EXPECT_FALSE(TDragManager::Started());
    SendMessageW(s, WM_LBUTTONUP, 0, MAKELPARAM(12, 12));
    EXPECT_EQ(endTarget, nullptr);
    EXPECT_TRUE(events.empty());

    // A real drag onto the target (x = 250 in the source's coordinates is inside the target).
    SendMessageW(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageW(s, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 10));
    EXPECT_TRUE(TDragManager::Started());
    SendMessageW(s, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(250, 20));
    SendMessageW(s, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(260, 30));
    SendMessageW(s, WM_LBUTTONUP, 0, MAKELPARAM(260, 30));
    EXPECT_EQ(events, (std::vector<std::wstring>{L"enter", L"over", L"over"}));
    EXPECT_EQ(dropSource, source);
    EXPECT_EQ(dropAt.x, 60);
    EXPECT_EQ(dropAt.y, 30);
    EXPECT_EQ(endTarget, target);
    EXPECT_EQ(TDragManager::Source(), nullptr);
}

TEST_F(ControlTest, AControlThatWaitsToBeShownGetsItsWindowThenInItsPlace)
{
    TForm form(nullptr);
    form.SetBorderStyle(TBorderStyle::bsNone);
    form.SetBounds(0, 0, 400, 300);
    auto *strip = Own<TPanel>(&form);
    strip->SetParent(&form);
    strip->SetHeight(26);
    strip->SetAlign(TAlign::alTop);
    auto *shown = Own<TPanel>(&form);
    shown->SetWidth(30);
    shown->SetAlign(TAlign::alRight);
    shown->SetParent(strip);
    // Hidden before and after its parent has a window: no window either way.
    auto *early = Own<TPanel>(&form);
    early->SetWindowWhenShown(true);
    early->SetVisible(false);
    early->SetWidth(40);
    early->SetAlign(TAlign::alRight);
    early->SetParent(strip);
    form.Show();
    auto *late = Own<TPanel>(&form);
    late->SetWindowWhenShown(true);
    late->SetVisible(false);
    late->SetParent(strip);
    EXPECT_TRUE(shown->HandleAllocated());
    EXPECT_FALSE(early->HandleAllocated());
    EXPECT_FALSE(late->HandleAllocated());
    EXPECT_EQ(shown->Left(), 370);

    early->SetVisible(true);
    ASSERT_TRUE(early->HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(early->Handle()));
    EXPECT_EQ(GetParent(early->Handle()), strip->Handle());
    RECT r{};
    GetWindowRect(early->Handle(), &r);
    MapWindowPoints(nullptr, strip->Handle(), reinterpret_cast<POINT *>(&r), 2);
    EXPECT_EQ(early->Left(), 330);
    EXPECT_EQ(r.left, 330);
    EXPECT_EQ(r.right - r.left, 40);

    // Asking for the handle makes the window, hidden as the control is.
    HWND wnd = late->Handle();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(GetParent(wnd), strip->Handle());
    EXPECT_FALSE(IsWindowVisible(wnd));
    late->SetVisible(true);
    EXPECT_TRUE(IsWindowVisible(wnd));
    EXPECT_TRUE(errors.empty());
}

namespace
{

// A strip of three flat windowless buttons, 30 pixels wide from x = 4 on, in a form at 100, 100.
struct WindowlessStrip
{
    TForm form{nullptr};
    TPanel *strip = nullptr;
    std::vector<TSpeedButton *> buttons;
    std::vector<int> clicks = std::vector<int>(3, 0);
    std::vector<std::string> hover;

    WindowlessStrip()
    {
        form.SetBorderStyle(TBorderStyle::bsNone);
        form.SetBounds(100, 100, 300, 100);
        form.SetShowHint(true);
        strip = CreateControl<TPanel>(&form, &form);
        strip->SetBevelOuter(TBevelCut::bvNone);
        strip->SetBounds(0, 0, 300, 30);
        for (int i = 0; i < 3; ++i)
        {
            auto *b = Own<TSpeedButton>(&form);
            b->SetWindowless(true);
            b->SetBounds(4 + 34 * i, 2, 30, 26);
            b->SetHint(std::wstring(1, static_cast<wchar_t>(L'A' + i)) + L"|long");
            b->OnClick = [this, i](TComponent *) { ++clicks[static_cast<size_t>(i)]; };
            b->OnMouseEnter = [this, i](TComponent *) { hover.push_back("enter " + std::to_string(i)); };
            b->OnMouseLeave = [this, i](TComponent *) { hover.push_back("leave " + std::to_string(i)); };
            b->SetParent(strip);
            buttons.push_back(b);
        }
        form.Show();
    }
    void Send(UINT msg, int x, int y)
    {
        SendMessageW(strip->Handle(), msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(x, y));
    }
    void ClickAt(int x, int y, int upX = -1)
    {
        Send(WM_MOUSEMOVE, x, y);
        Send(WM_LBUTTONDOWN, x, y);
        Send(WM_LBUTTONUP, upX >= 0 ? upX : x, y);
    }
    // The strip's tooltip tools: the control each stands for, with its rectangle in the strip.
    std::map<const TControl *, RECT> Tools()
    {
        std::map<const TControl *, RECT> tools;
        HWND tip = ToolTipMadeFor(form.Handle());
        const auto count = tip ? SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0) : 0;
        for (WPARAM i = 0; i < static_cast<WPARAM>(count); ++i)
        {
            TTTOOLINFOW ti{};
            ti.cbSize = TTTOOLINFOW_V2_SIZE;
            if (SendMessageW(tip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&ti)) && ti.hwnd == strip->Handle())
                tools[reinterpret_cast<const TControl *>(ti.uId)] = ti.rect;
        }
        return tools;
    }
};

} // namespace

TEST_F(ControlTest, WindowlessButtonsTakeTheClicksOverTheirPartOfTheStripsWindow)
{
    WindowlessStrip s;
    EXPECT_EQ(GetWindow(s.strip->Handle(), GW_CHILD), nullptr) << "the buttons make no window";
    for (TSpeedButton *b : s.buttons)
        EXPECT_FALSE(b->HandleAllocated());
    s.buttons[2]->SetEnabled(false);

    struct Case
    {
        const char *what;
        int x, upX;
        std::vector<int> clicks;
    } cases[] = {
        {"the first", 10, -1, {1, 0, 0}},
        {"the second's right edge", 4 + 34 + 29, -1, {0, 1, 0}},
        {"the gap between them", 36, -1, {0, 0, 0}},
        {"a disabled one", 4 + 68 + 10, -1, {0, 0, 0}},
        {"the strip beyond them", 200, -1, {0, 0, 0}},
        {"pressed on the first, let go over the second", 10, 50, {0, 0, 0}},
    };
    for (const Case &c : cases)
    {
        std::fill(s.clicks.begin(), s.clicks.end(), 0);
        s.ClickAt(c.x, 10, c.upX);
        EXPECT_EQ(s.clicks, c.clicks) << c.what;
        EXPECT_NE(GetCapture(), s.strip->Handle()) << c.what << ": the mouse is let go";
    }
    s.buttons[2]->SetEnabled(true);
    s.buttons[1]->SetVisible(false);
    std::fill(s.clicks.begin(), s.clicks.end(), 0);
    s.ClickAt(4 + 34 + 10, 10);
    s.ClickAt(4 + 68 + 10, 10);
    EXPECT_EQ(s.clicks, (std::vector<int>{0, 0, 1})) << "a hidden one takes none, an enabled again one does";

    // Hover: each button hears the mouse come and go as a window of its own would.
    s.Send(WM_MOUSELEAVE, 0, 0);
    s.hover.clear();
    s.Send(WM_MOUSEMOVE, 200, 10);
    s.Send(WM_MOUSEMOVE, 10, 10);
    s.Send(WM_MOUSEMOVE, 12, 10);
    s.Send(WM_MOUSEMOVE, 4 + 68 + 5, 10);
    s.Send(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(s.hover, (std::vector<std::string>{"enter 0", "leave 0", "enter 2", "leave 2"}));

    // A screen point maps to the button's own client point, through the strip's window.
    POINT origin{0, 0};
    ClientToScreen(s.strip->Handle(), &origin);
    const POINT at = s.buttons[2]->ClientToScreen({1, 2});
    EXPECT_EQ(at.x, origin.x + 4 + 68 + 1);
    EXPECT_EQ(at.y, origin.y + 2 + 2);
    EXPECT_EQ(s.buttons[2]->ScreenToClient(at).x, 1);
    EXPECT_FALSE(s.buttons[0]->CanFocus());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ControlTest, AWindowlessButtonIsATipToolByItsBoundsWhileItTakesTheMouse)
{
    WindowlessStrip s;
    using ToolMap = std::map<const TControl *, RECT>;
    auto rects = [&](std::initializer_list<int> shown) {
        ToolMap m;
        for (int i : shown)
            m[s.buttons[static_cast<size_t>(i)]] = s.buttons[static_cast<size_t>(i)]->BoundsRect();
        return m;
    };
    auto same = [](const ToolMap &a, const ToolMap &b) {
        if (a.size() != b.size())
            return false;
        for (const auto &[control, r] : a)
            if (!b.count(control) || !EqualRect(&r, &b.at(control)))
                return false;
        return true;
    };
    EXPECT_TRUE(same(s.Tools(), rects({0, 1, 2})));
    s.buttons[1]->SetVisible(false);
    s.buttons[2]->SetEnabled(false);
    EXPECT_TRUE(same(s.Tools(), rects({0}))) << "hidden and disabled buttons show no tip";
    s.buttons[1]->SetVisible(true);
    s.buttons[2]->SetEnabled(true);
    s.buttons[0]->SetBounds(150, 2, 40, 26);
    EXPECT_TRUE(same(s.Tools(), rects({0, 1, 2}))) << "a moved button's tool moves with it";
    delete s.buttons[1];
    EXPECT_TRUE(same(s.Tools(), rects({0, 2}))) << "a freed button leaves the tooltip";

    // The strip's window made anew: the tools are those of the new window.
    s.strip->RecreateWnd();
    EXPECT_TRUE(same(s.Tools(), rects({0, 2})));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ControlTest, AWindowlessButtonIsPaintedInItsStripsWindow)
{
    WindowlessStrip s;
    // A button that is not flat draws its frame in the shadow colour.
    s.buttons[1]->SetFlat(false);
    s.strip->Repaint();
    const TestSupport::WindowPixels pixels = TestSupport::CaptureWindow(s.strip->Handle());
    ASSERT_EQ(pixels.Width, 300);
    auto colorAt = [&](int x, int y) {
        const uint8_t *p =
            &pixels.Bgra[(static_cast<size_t>(y) * static_cast<size_t>(pixels.Width) + static_cast<size_t>(x)) * 4];
        return RGB(p[2], p[1], p[0]);
    };
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(colorAt(4 + 34, 10), shadow) << "the second button's left edge";
    EXPECT_EQ(colorAt(4 + 34 + 29, 10), shadow) << "its right edge";
    EXPECT_EQ(colorAt(4 + 34 + 15, 10), face) << "its face";
    EXPECT_EQ(colorAt(4 + 5, 10), face) << "the flat first one shows the strip";
    EXPECT_EQ(colorAt(250, 10), face);
    EXPECT_TRUE(TestSupport::SaveScreenshot(s.strip->Handle(), L"WindowlessButtons"));
    EXPECT_TRUE(errors.empty());
}

namespace
{

// The leave checks of the system's mouse tracking that reach one window: its hover-interval timer
// and the hit tests it asks.
HWND checkedWindow = nullptr;
int leaveChecks = 0;

bool IsLeaveCheck(HWND wnd, UINT msg)
{
    const UINT systemTimer = 0x0118;
    return checkedWindow && (wnd == checkedWindow || IsChild(checkedWindow, wnd)) &&
           (msg == systemTimer || msg == WM_NCHITTEST);
}

LRESULT CALLBACK CountSentCheck(int code, WPARAM wParam, LPARAM lParam)
{
    const auto *m = reinterpret_cast<CWPSTRUCT *>(lParam);
    if (code == HC_ACTION && IsLeaveCheck(m->hwnd, m->message))
        ++leaveChecks;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK CountPostedCheck(int code, WPARAM wParam, LPARAM lParam)
{
    const auto *m = reinterpret_cast<MSG *>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && IsLeaveCheck(m->hwnd, m->message))
        ++leaveChecks;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

TEST_F(ControlTest, AStripHiddenUnderTheRestingPointerEndsTheMouseTrackingInsideIt)
{
    POINT before{};
    GetCursorPos(&before);
    struct Case
    {
        const char *what;
        bool windowless;
    } cases[] = {{"a painted button", true}, {"a button of its own window", false}};
    for (const Case &c : cases)
    {
        TForm form(nullptr);
        form.SetBorderStyle(TBorderStyle::bsNone);
        form.SetBounds(100, 100, 300, 100);
        auto *strip = CreateControl<TPanel>(&form, &form);
        strip->SetBevelOuter(TBevelCut::bvNone);
        strip->SetBounds(0, 0, 300, 30);
        auto *button = Own<TSpeedButton>(&form);
        button->SetWindowless(c.windowless);
        button->SetBounds(4, 2, 30, 26);
        std::vector<std::string> hover;
        button->OnMouseEnter = [&](TComponent *) { hover.push_back("enter"); };
        button->OnMouseLeave = [&](TComponent *) { hover.push_back("leave"); };
        button->SetParent(strip);
        form.Show();
        Application().ProcessMessages();

        // The pointer comes to rest on the button: the system tells it with a mouse move.
        const POINT on = button->ClientToScreen({10, 10});
        SetCursorPos(on.x, on.y);
        if (!TestSupport::WaitUntil([&] { return !hover.empty(); }, 2000))
        {
            SetCursorPos(before.x, before.y);
            GTEST_SKIP() << "the pointer reaches no window on this desktop";
        }
        ASSERT_EQ(hover, (std::vector<std::string>{"enter"})) << c.what;

        checkedWindow = strip->Handle();
        HHOOK sent = SetWindowsHookExW(WH_CALLWNDPROC, CountSentCheck, nullptr, GetCurrentThreadId());
        HHOOK posted = SetWindowsHookExW(WH_GETMESSAGE, CountPostedCheck, nullptr, GetCurrentThreadId());
        strip->SetVisible(false);
        // What the hiding itself asks is not counted: only what keeps coming afterwards.
        leaveChecks = 0;
        // Longer than two hover intervals of the system's leave check.
        (void)TestSupport::WaitUntil([] { return false; }, 1000);
        UnhookWindowsHookEx(sent);
        UnhookWindowsHookEx(posted);
        checkedWindow = nullptr;

        EXPECT_EQ(leaveChecks, 0) << c.what << ": the hidden strip is left alone";
        EXPECT_EQ(hover, (std::vector<std::string>{"enter", "leave"})) << c.what << ": the button hears its leave";
        SetCursorPos(before.x, before.y);
    }
    EXPECT_TRUE(errors.empty());
}

namespace
{

// A control with a hot part: it has something to undo on leaving only while hot says so.
class THotSpot : public TPanel
{
  public:
    using TPanel::TPanel;
    bool hot = true;

  protected:
    bool WantsMouseLeave() const override
    {
        return hot;
    }
};

} // namespace

// Leave tracking costs the system a check of the resting pointer at every hover interval: a plain
// part of a window asks for none, a control with something to do on leaving still hears its leave,
// one given an enter or leave handler later is tracked from its next move, and one whose hot part
// the pointer left inside it is no longer tracked.
TEST_F(ControlTest, APointerRestingOnAPlainPartIsNotTrackedAndAHoverControlStillHearsItsLeave)
{
    POINT before{};
    GetCursorPos(&before);
    TForm form(nullptr);
    form.SetBorderStyle(TBorderStyle::bsNone);
    form.SetBounds(100, 100, 300, 100);
    auto *plain = CreateControl<TPanel>(&form, &form);
    plain->SetBounds(0, 0, 150, 100);
    auto *hot = CreateControl<TPanel>(&form, &form);
    hot->SetBounds(150, 0, 100, 100);
    auto *spot = CreateControl<THotSpot>(&form, &form);
    spot->SetBounds(250, 0, 50, 100);
    std::vector<std::string> seen;
    int plainMoves = 0;
    plain->OnMouseMove = [&](TComponent *, TShiftState, int, int) { ++plainMoves; };
    hot->OnMouseEnter = [&](TComponent *) { seen.push_back("enter hot"); };
    hot->OnMouseLeave = [&](TComponent *) { seen.push_back("leave hot"); };
    form.Show();
    Application().ProcessMessages();
    const auto pointAt = [&](TControl *c, int x) {
        const POINT p = c->ClientToScreen({x, 50});
        SetCursorPos(p.x, p.y);
    };
    const auto tracked = [] {
        TRACKMOUSEEVENT query{sizeof(query), TME_QUERY, nullptr, 0};
        return TrackMouseEvent(&query) && (query.dwFlags & TME_LEAVE) ? query.hwndTrack : nullptr;
    };

    pointAt(plain, 40);
    if (!TestSupport::WaitUntil([&] { return plainMoves > 0; }, 2000))
    {
        SetCursorPos(before.x, before.y);
        GTEST_SKIP() << "the pointer reaches no window on this desktop";
    }
    checkedWindow = plain->Handle();
    HHOOK sent = SetWindowsHookExW(WH_CALLWNDPROC, CountSentCheck, nullptr, GetCurrentThreadId());
    HHOOK posted = SetWindowsHookExW(WH_GETMESSAGE, CountPostedCheck, nullptr, GetCurrentThreadId());
    leaveChecks = 0;
    // Longer than two hover intervals of the system's leave check.
    (void)TestSupport::WaitUntil([] { return false; }, 1000);
    UnhookWindowsHookEx(sent);
    UnhookWindowsHookEx(posted);
    checkedWindow = nullptr;
    EXPECT_EQ(leaveChecks, 0) << "the plain panel is left alone";
    EXPECT_NE(tracked(), plain->Handle());

    pointAt(hot, 40);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return seen.size() == 1; }, 2000));
    EXPECT_EQ(tracked(), hot->Handle());
    pointAt(plain, 40);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return seen.size() == 2; }, 2000));
    EXPECT_EQ(seen, (std::vector<std::string>{"enter hot", "leave hot"}));

    // Given a leave handler while the pointer is on it, the plain panel hears its leave from its next move.
    plain->OnMouseLeave = [&](TComponent *) { seen.push_back("leave plain"); };
    pointAt(plain, 60);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return tracked() == plain->Handle(); }, 2000));
    pointAt(hot, 40);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return seen.size() == 4; }, 2000));
    // The leave and the next window's enter come in the system's order.
    std::sort(seen.begin() + 2, seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"enter hot", "leave hot", "enter hot", "leave plain"}));

    pointAt(spot, 10);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return tracked() == spot->Handle(); }, 2000));
    spot->hot = false;
    pointAt(spot, 20);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return tracked() != spot->Handle(); }, 2000))
        << "the spot that is no longer hot";
    SetCursorPos(before.x, before.y);
    EXPECT_TRUE(errors.empty());
}

namespace
{

// A window of another thread stands for another program's: nothing that happens on it reaches ours
// (a static one notifies, so the pointer is not passed through to what lies below it).
class ForeignWindow
{
  public:
    explicit ForeignWindow(RECT r)
    {
        HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this, r, made] {
            window_ = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE | SS_NOTIFY, r.left, r.top,
                                      r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
            threadId_ = GetCurrentThreadId();
            SetEvent(made);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                DispatchMessageW(&msg);
            DestroyWindow(window_);
        });
        WaitForSingleObject(made, 5000);
        CloseHandle(made);
    }
    ~ForeignWindow()
    {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND Handle() const
    {
        return window_;
    }

  private:
    std::thread thread_;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
};

} // namespace

// Once the pointer rests on a hot control, the system's check of it for a leave no longer comes at
// every hover interval (under Wine each one wakes the thread), yet the control still hears its leave:
// straight from rest onto another of our windows, and after a move onto another program's window or
// the desktop, which only a check of the resting pointer can see.
TEST_F(ControlTest, AHotControlUnderTheRestingPointerIsLeftAloneAndStillHearsItsLeave)
{
    POINT before{};
    GetCursorPos(&before);
    TForm form(nullptr);
    form.SetBorderStyle(TBorderStyle::bsNone);
    form.SetBounds(100, 100, 300, 100);
    auto *plain = CreateControl<TPanel>(&form, &form);
    plain->SetBounds(0, 0, 150, 100);
    auto *hot = CreateControl<TPanel>(&form, &form);
    hot->SetBounds(150, 0, 150, 100);
    std::vector<std::string> seen;
    int hotMoves = 0;
    hot->OnMouseEnter = [&](TComponent *) { seen.push_back("enter"); };
    hot->OnMouseLeave = [&](TComponent *) { seen.push_back("leave"); };
    hot->OnMouseMove = [&](TComponent *, TShiftState, int, int) { ++hotMoves; };
    ForeignWindow foreign({100, 300, 300, 400});
    form.Show();
    Application().ProcessMessages();
    const POINT onHot = hot->ClientToScreen({70, 50});

    struct Case
    {
        const char *what;
        POINT to;
        bool movesFirst;
    } cases[] = {
        {"onto another of our windows, straight from rest", plain->ClientToScreen({70, 50}), false},
        {"onto another program's window, after a move", {200, 350}, true},
        {"onto the desktop, after a move", {700, 600}, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        seen.clear();
        SetCursorPos(onHot.x, onHot.y);
        if (!TestSupport::WaitUntil([&] { return !seen.empty(); }, 2000))
        {
            SetCursorPos(before.x, before.y);
            if (&c == cases)
                GTEST_SKIP() << "the pointer reaches no window on this desktop";
            FAIL() << "the pointer came back without an enter";
        }
        // Resting longer than two hover intervals: the system has seen the pointer rest.
        (void)TestSupport::WaitUntil([] { return false; }, 1000);
        checkedWindow = hot->Handle();
        HHOOK sent = SetWindowsHookExW(WH_CALLWNDPROC, CountSentCheck, nullptr, GetCurrentThreadId());
        HHOOK posted = SetWindowsHookExW(WH_GETMESSAGE, CountPostedCheck, nullptr, GetCurrentThreadId());
        leaveChecks = 0;
        (void)TestSupport::WaitUntil([] { return false; }, 1000);
        UnhookWindowsHookEx(sent);
        UnhookWindowsHookEx(posted);
        checkedWindow = nullptr;
        EXPECT_EQ(leaveChecks, 0) << "the resting pointer is left alone";

        if (c.movesFirst)
        {
            const int moves = hotMoves;
            SetCursorPos(onHot.x + 5, onHot.y);
            EXPECT_TRUE(TestSupport::WaitUntil([&] { return hotMoves > moves; }, 2000));
        }
        SetCursorPos(c.to.x, c.to.y);
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return seen.size() == 2; }, 3000));
        EXPECT_EQ(seen, (std::vector<std::string>{"enter", "leave"}));
    }
    SetCursorPos(before.x, before.y);
    EXPECT_TRUE(errors.empty());
}

namespace
{

// What a thread timer does while a menu's loop runs (the loop dispatches its messages).
std::function<void()> duringMenu;

void CALLBACK RunDuringMenu(HWND, UINT, UINT_PTR, DWORD)
{
    if (duringMenu)
        duringMenu();
}

} // namespace

// From rest the pointer may come to lie elsewhere with no move seen in any of our windows: its form is
// hidden under it, or it jumps onto another program's window or the desktop and then a form of ours
// is deactivated, another window of ours is shown, or a popup menu opens and takes the pointer. Each
// such change has the resting control checked at once: it hears its leave promptly, not minutes later.
TEST_F(ControlTest, AHotControlUnderTheRestingPointerHearsItsLeaveWhenOurWindowsChangeWithoutAMove)
{
    POINT before{};
    GetCursorPos(&before);
    TForm form(nullptr);
    form.SetBorderStyle(TBorderStyle::bsNone);
    form.SetBounds(100, 100, 300, 100);
    auto *hot = CreateControl<TPanel>(&form, &form);
    hot->SetBounds(0, 0, 300, 100);
    std::vector<std::string> seen;
    hot->OnMouseEnter = [&](TComponent *) { seen.push_back("enter"); };
    hot->OnMouseLeave = [&](TComponent *) { seen.push_back("leave"); };
    TForm other(nullptr);
    other.SetBorderStyle(TBorderStyle::bsNone);
    other.SetBounds(500, 100, 100, 100);
    TForm shown(nullptr);
    shown.SetBorderStyle(TBorderStyle::bsNone);
    shown.SetBounds(650, 100, 100, 100);
    ForeignWindow foreign({100, 300, 300, 400});
    TPopupMenu menu(nullptr);
    menu.Items()->NewItem(L"Command");
    other.Show();
    form.Show();
    Application().ProcessMessages();
    const POINT onHot = hot->ClientToScreen({150, 50});
    const POINT desktop{700, 600}, onForeign{200, 350}, onOther{550, 150}, menuAt{500, 300};
    auto jump = [](POINT to) { SetCursorPos(to.x, to.y); };

    struct Case
    {
        const char *what;
        std::function<void()> change, undo;
    } cases[] = {
        {"its form hidden under it", [&] { form.Hide(); }, [&] { form.Show(); }},
        {"onto the desktop, another form of ours activated",
         [&] {
             jump(desktop);
             SetForegroundWindow(other.Handle());
         },
         [&] { SetForegroundWindow(form.Handle()); }},
        {"onto another program's window, which is activated",
         [&] {
             jump(onForeign);
             SetForegroundWindow(foreign.Handle());
         },
         [&] { SetForegroundWindow(form.Handle()); }},
        {"onto the desktop, another window of ours shown",
         [&] {
             jump(desktop);
             ShowWindow(shown.Handle(), SW_SHOWNA);
         },
         [&] { ShowWindow(shown.Handle(), SW_HIDE); }},
        {"onto a popup menu opened beside it, after a rest while it shows",
         [&] {
             // The pointer rests on the control a while longer, goes onto the menu, and the menu
             // stays until the leave is heard or for 1.5 s more.
             const DWORD opened = GetTickCount();
             bool moved = false, heardWhileShown = false;
             DWORD movedAt = 0;
             duringMenu = [&] {
                 const DWORD elapsed = GetTickCount() - opened;
                 if (!moved && elapsed >= 1000)
                 {
                     jump({menuAt.x + 20, menuAt.y + 8});
                     moved = true;
                     movedAt = elapsed;
                 }
                 heardWhileShown = moved && seen.size() == 2;
                 if (heardWhileShown || (moved && elapsed - movedAt > 1500))
                     EndMenu();
             };
             UINT_PTR timer = SetTimer(nullptr, 0, 50, RunDuringMenu);
             menu.Popup(menuAt.x, menuAt.y);
             KillTimer(nullptr, timer);
             duringMenu = nullptr;
             EXPECT_TRUE(heardWhileShown) << "the leave is heard while the menu shows";
         },
         [&] { SetForegroundWindow(form.Handle()); }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        seen.clear();
        jump(desktop);
        jump(onHot);
        if (!TestSupport::WaitUntil([&] { return !seen.empty(); }, 2000))
        {
            jump(before);
            GTEST_SKIP() << "the pointer reaches no window on this desktop";
        }
        // Resting longer than two hover intervals: the control is checked on at the resting pace.
        (void)TestSupport::WaitUntil([] { return false; }, 1000);
        c.change();
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return seen.size() == 2; }, 1000)) << "the leave is heard promptly";
        EXPECT_EQ(seen, (std::vector<std::string>{"enter", "leave"}));
        c.undo();
        // A leave not heard comes at a move onto another window of ours: the next case starts afresh.
        if (seen.size() < 2)
        {
            jump(onOther);
            (void)TestSupport::WaitUntil([&] { return seen.size() == 2; }, 2000);
        }
        Application().ProcessMessages();
    }
    jump(before);
    EXPECT_TRUE(errors.empty());
}

namespace
{

// Two controls that give one class name: one painted here in a flat colour, one the system's label.
class TNamedPainted : public TControl
{
  public:
    TNamedPainted(TComponent *owner, std::wstring name) : TControl(owner), name_(std::move(name))
    {
    }
    std::wstring ClassName() const override
    {
        return name_;
    }
    static constexpr COLORREF Fill = RGB(200, 0, 0);

  protected:
    void Paint(TCanvas &canvas) override
    {
        canvas.SetBrushColor(static_cast<TColor>(Fill));
        canvas.FillRect(ClientRect());
    }

  private:
    std::wstring name_;
};

class TNamedLabel : public TControl
{
  public:
    TNamedLabel(TComponent *owner, std::wstring name) : TControl(owner), name_(std::move(name))
    {
        SetParentColor(true);
    }
    std::wstring ClassName() const override
    {
        return name_;
    }

  protected:
    void CreateParams(TCreateParams &p) override
    {
        TControl::CreateParams(p);
        p.SysClassName = L"STATIC";
        p.Style |= SS_LEFT;
    }

  private:
    std::wstring name_;
};

} // namespace

// Whichever of the two made its window first, each behaves as its own base: the label draws its
// text on the form's colour and lets the mouse through; the painted one paints and takes the mouse.
TEST_F(ControlTest, ControlsOfOneClassNameOnDifferentBasesEachWorkAsTheirBase)
{
    const COLORREF formColor = RGB(208, 232, 240);
    for (bool labelFirst : {false, true})
    {
        SCOPED_TRACE(labelFirst ? "label first" : "painted first");
        const std::wstring name = labelFirst ? L"TSharedNameLabelFirst" : L"TSharedNamePaintedFirst";
        TForm form(nullptr);
        form.SetBorderStyle(TBorderStyle::bsNone);
        form.SetBounds(20, 20, 300, 100);
        form.SetColor(static_cast<TColor>(formColor));
        form.Show();
        TControl *label = nullptr, *painted = nullptr;
        auto makeLabel = [&] {
            label = Own<TNamedLabel>(&form, name);
            label->SetCaption(L"WWWW WWWW");
            label->SetBounds(10, 10, 200, 30);
            label->SetParent(&form);
        };
        auto makePainted = [&] {
            painted = Own<TNamedPainted>(&form, name);
            painted->SetBounds(10, 50, 200, 30);
            painted->SetParent(&form);
        };
        if (labelFirst)
            makeLabel();
        makePainted();
        if (!labelFirst)
            makeLabel();
        ASSERT_TRUE(label->HandleAllocated() && painted->HandleAllocated());

        const TestSupport::WindowPixels text = TestSupport::CaptureWindow(label->Handle());
        ASSERT_EQ(text.Width, 200);
        auto colorAt = [](const TestSupport::WindowPixels &px, int x, int y) {
            const uint8_t *p =
                &px.Bgra[(static_cast<size_t>(y) * static_cast<size_t>(px.Width) + static_cast<size_t>(x)) * 4];
            return RGB(p[2], p[1], p[0]);
        };
        EXPECT_EQ(colorAt(text, 195, 25), formColor) << "the label's background is the form's";
        int inked = 0;
        for (int y = 0; y < text.Height; ++y)
            for (int x = 0; x < text.Width; ++x)
                if (GetGValue(colorAt(text, x, y)) < 128)
                    ++inked;
        EXPECT_GT(inked, 20) << "the label draws its text";
        const TestSupport::WindowPixels fill = TestSupport::CaptureWindow(painted->Handle());
        ASSERT_EQ(fill.Width, 200);
        EXPECT_EQ(colorAt(fill, 100, 15), TNamedPainted::Fill);

        RECT r;
        GetWindowRect(painted->Handle(), &r);
        EXPECT_EQ(SendMessageW(painted->Handle(), WM_NCHITTEST, 0, MAKELPARAM(r.left + 5, r.top + 5)), HTCLIENT);
        GetWindowRect(label->Handle(), &r);
        EXPECT_EQ(SendMessageW(label->Handle(), WM_NCHITTEST, 0, MAKELPARAM(r.left + 5, r.top + 5)), HTTRANSPARENT);
    }
    EXPECT_TRUE(errors.empty());
}

// A control that follows its parent's font holds none of its own, yet shows each change of it (its
// window too), follows a new parent, and keeps a font once it was given one.
TEST_F(ControlTest, AControlFollowingItsParentsFontShowsItsChangesUntilItGetsItsOwn)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto *first = CreateControl<TPanel>(&form, &form);
    auto *second = CreateControl<TPanel>(&form, &form);
    second->FontForChange().SetName(L"Courier New");
    auto *edit = CreateControl<TEdit>(&form, first);
    auto windowFont = [&] { return reinterpret_cast<HFONT>(SendMessageW(edit->Handle(), WM_GETFONT, 0, 0)); };
    ASSERT_TRUE(edit->ParentFont());
    EXPECT_EQ(edit->Font().Name(), form.Font().Name());

    first->FontForChange().SetName(L"Arial");
    EXPECT_EQ(edit->Font().Name(), L"Arial");
    EXPECT_EQ(windowFont(), first->Font().Handle());

    edit->SetParent(second);
    EXPECT_EQ(edit->Font().Name(), L"Courier New") << "it follows its new parent";
    EXPECT_EQ(windowFont(), second->Font().Handle());

    edit->FontForChange().SetSize(14);
    EXPECT_FALSE(edit->ParentFont());
    second->FontForChange().SetName(L"Arial");
    EXPECT_EQ(edit->Font().Name(), L"Courier New") << "its own font stays";
    EXPECT_EQ(edit->Font().Size(), 14);
    EXPECT_EQ(windowFont(), edit->Font().Handle());

    edit->SetParentFont(true);
    EXPECT_EQ(edit->Font().Name(), L"Arial");
    EXPECT_EQ(windowFont(), second->Font().Handle());

    // A new resolution reaches the followers with their parent's; a parentless one scales its own.
    form.ScaleForDpi(144);
    EXPECT_EQ(edit->Font().PixelsPerInch(), 144);
    EXPECT_EQ(edit->Font().Height(), second->Font().Height());
    TPanel alone(nullptr);
    const int height96 = alone.Font().Height();
    alone.ScaleForDpi(144);
    EXPECT_TRUE(alone.ParentFont());
    EXPECT_EQ(alone.Font().Height(), MulDiv(height96, 144, 96));
    EXPECT_EQ(TPanel(nullptr).Font().Height(), height96) << "the default stays at its resolution";
    EXPECT_TRUE(errors.empty());
}

// What few controls set (cursor, drag mode, margins, anchors, hint) reads its default until set,
// keeps its value when the control moves to another parent, and can be set back.
TEST_F(ControlTest, StateMadeOnFirstUseKeepsItsValueWhenTheControlMoves)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto *first = CreateControl<TPanel>(&form, &form);
    auto *second = CreateControl<TPanel>(&form, &form);
    auto *button = Own<TSpeedButton>(&form);
    EXPECT_EQ(button->Cursor(), nullptr);
    EXPECT_EQ(button->DragMode(), TDragMode::dmManual);
    EXPECT_EQ(button->Margins().Left, 3);
    EXPECT_EQ(button->Anchors(), DefaultAnchors);
    EXPECT_EQ(button->ControlCount(), 0u);

    const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    button->SetCursor(hand);
    button->SetDragMode(TDragMode::dmAutomatic);
    button->SetMargins(1, 2, 3, 4);
    button->SetAnchors(akRight | akBottom);
    button->SetHint(L"Back|Goes back");
    for (TControl *parent : {static_cast<TControl *>(first), static_cast<TControl *>(second)})
    {
        button->SetParent(parent);
        EXPECT_EQ(button->Parent(), parent);
        EXPECT_EQ(button->Cursor(), hand);
        EXPECT_EQ(button->DragMode(), TDragMode::dmAutomatic);
        const TMargins m = button->Margins();
        EXPECT_EQ(std::vector<int>({m.Left, m.Top, m.Right, m.Bottom}), std::vector<int>({1, 2, 3, 4}));
        EXPECT_EQ(button->Anchors(), akRight | akBottom);
        EXPECT_EQ(button->Hint(), L"Back|Goes back");
    }
    EXPECT_EQ(first->ControlCount(), 0u);
    EXPECT_EQ(second->ControlCount(), 1u);
    button->SetCursor(nullptr);
    button->SetDragMode(TDragMode::dmManual);
    EXPECT_EQ(button->Cursor(), nullptr);
    EXPECT_EQ(button->DragMode(), TDragMode::dmManual);
    EXPECT_TRUE(errors.empty());
}

// The strip forgets a windowless button under the mouse or holding it when the button goes: the
// mouse then reaches the others only.
TEST_F(ControlTest, AWindowlessButtonThatGoesWhileItHasTheMouseLeavesNothingBehind)
{
    struct Case
    {
        const char *what;
        bool pressed;
        bool moveAway;
    } cases[] = {
        {"under the mouse, freed", false, false},
        {"holding the mouse, freed", true, false},
        {"under the mouse, moved to another parent", false, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        WindowlessStrip s;
        TPanel other(nullptr);
        s.Send(WM_MOUSEMOVE, 10, 10);
        if (c.pressed)
            s.Send(WM_LBUTTONDOWN, 10, 10);
        if (c.moveAway)
            s.buttons[0]->SetParent(&other);
        else
            delete s.buttons[0];
        s.hover.clear();
        s.Send(WM_LBUTTONUP, 10, 10);
        s.Send(WM_MOUSEMOVE, 4 + 34 + 5, 10);
        s.Send(WM_MOUSELEAVE, 0, 0);
        EXPECT_EQ(s.hover, (std::vector<std::string>{"enter 1", "leave 1"}));
        s.ClickAt(4 + 34 + 5, 10);
        EXPECT_EQ(s.clicks, (std::vector<int>{0, 1, 0}));
        if (c.moveAway)
            s.buttons[0]->SetParent(nullptr);
    }
    EXPECT_TRUE(errors.empty());
}
