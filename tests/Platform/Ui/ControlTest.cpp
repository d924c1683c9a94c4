#include "Platform/Ui/DragDrop.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/Splitter.h"
#include "tests/Platform/Ui/UiFixture.h"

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
