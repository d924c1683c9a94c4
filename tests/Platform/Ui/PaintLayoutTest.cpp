/*
 * Tests how controls are laid out, painted and scaled, largely by comparing the control objects
 * with what their windows report. A shared grid of nested panels serves the batch, screenshot and
 * resolution tests; its resize handlers note the positioning batch they ran in. Other tests
 * compare direct with buffered painting pixel by pixel, or read the library's counters to show
 * that ranges, paints and GDI objects are not made more often than needed. The last one replaces
 * windows and checks that the state in them survives.
 */
#include <map>
#include <set>

#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/CheckBox.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/GdiCache.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Memo.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/ScrollBox.h"
#include "Platform/Ui/SpeedButton.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"

using namespace Ui;

namespace
{

// A form split into a 2x2 grid of tab sets: two columns, each with two cells, each cell a tab
// strip over a page. Every panel records the batch its window was moved in.
struct TabGrid
{
    TForm Form{nullptr};
    TPanel *Columns[2]{};
    TPanel *Cells[4]{};
    TPanel *Strips[4]{};
    TPanel *Pages[4]{};
    TEdit *Edit = nullptr;
    // Holds the distinct batch numbers seen by each panel. One number means that its resizes ran
    // in a single batch, and 0 stands for a resize outside a batch.
    std::map<TComponent *, std::set<unsigned>> Batches;

    TabGrid()
    {
        Form.SetBorderStyle(TBorderStyle::bsSizeable);
        Form.SetBounds(40, 40, 400, 300);
        // SetBounds sizes the window with its frame. The client size is set after the border style
        // and the bounds, so the layout starts from 400 x 300 whatever the frame takes.
        Form.SetClientWidth(400);
        Form.SetClientHeight(300);
        // Nine points give a height of -12 at 96 dpi and -18 at 144 dpi, the values the resolution
        // test expects.
        TFont font = Form.Font();
        font.SetSize(9);
        Form.SetFont(font);
        static const TColor colors[4] = {0xE0C0A0, 0xA0E0C0, 0xC0A0E0, 0xA0C0E0};
        for (int col = 0; col < 2; ++col)
        {
            TPanel *column = Columns[col] = Panel(&Form);
            column->SetBevelOuter(TBevelCut::bvNone);
            column->SetWidth(200);
            // The first column keeps its own width and the second fills the rest, so a change to
            // the first resizes both.
            column->SetAlign(col == 0 ? TAlign::alLeft : TAlign::alClient);
            for (int row = 0; row < 2; ++row)
            {
                // Numbers run down the columns: cells 0 and 1 are the left column, and column 1,
                // row 0 gives 2.
                int i = col * 2 + row;
                TPanel *cell = Cells[i] = Panel(column);
                cell->SetHeight(120);
                cell->SetAlign(row == 0 ? TAlign::alTop : TAlign::alClient);
                // The margins lie outside the cell. The upper one takes 2 + 120 + 2 = 124 pixels
                // of height, and each is 4 pixels narrower than its column.
                cell->SetAlignWithMargins(true);
                cell->SetMargins(2, 2, 2, 2);
                TPanel *strip = Strips[i] = Panel(cell);
                strip->SetHeight(24);
                strip->SetAlign(TAlign::alTop);
                strip->SetCaption(L"Tab " + std::to_wstring(i + 1) + L"a | Tab " + std::to_wstring(i + 1) + L"b");
                TPanel *page = Pages[i] = Panel(cell);
                page->SetBevelOuter(TBevelCut::bvLowered);
                page->SetColor(colors[i]);
                page->SetAlign(TAlign::alClient);
                page->SetCaption(L"Page " + std::to_wstring(i + 1));
            }
        }
        Edit = Own<TEdit>(&Form);
        Edit->SetParent(Pages[0]);
        Edit->SetBounds(8, 8, 120, 22);
        // The windows are made here but not shown, so the tests can move real windows without
        // putting the form on screen.
        Form.HandleNeeded();
    }

    TPanel *Panel(TControl *parent)
    {
        auto *p = Own<TPanel>(&Form);
        p->SetParent(parent);
        // The batch number is read while the resize is being handled. The handler keeps a pointer
        // to this struct, so a TabGrid must not be copied or moved.
        p->OnResize = [this](TComponent *sender) { Batches[sender].insert(TControl::PositionBatch()); };
        return p;
    }

    // The window rectangle whose client area is the current one times m / d.
    RECT ScaledWindowRect(int m, int d)
    {
        RECT w, c;
        GetWindowRect(Form.Handle(), &w);
        GetClientRect(Form.Handle(), &c);
        // A client rectangle starts at zero, so its right and bottom are its size. The frame is
        // added back unscaled: for 400 x 300 at 144 / 96 the result is 600 x 450 plus the frame.
        int frameW = (w.right - w.left) - c.right, frameH = (w.bottom - w.top) - c.bottom;
        return {w.left, w.top, w.left + MulDiv(c.right, m, d) + frameW, w.top + MulDiv(c.bottom, m, d) + frameH};
    }

    void ChangeDpi(int dpi)
    {
        // Sends what the system sends when a window changes monitor: the new resolution in both
        // halves of wParam and the suggested window rectangle in lParam. The rectangle is worked
        // out first, while the form still reports its old resolution.
        RECT r = ScaledWindowRect(dpi, Form.Dpi());
        SendMessageW(Form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&r));
    }
};

LONG FontHeightOf(HWND wnd)
{
    LOGFONTW lf{};
    // Asks the window for its font and not the control, so the result is the font the window draws
    // with.
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(wnd, WM_GETFONT, 0, 0)), sizeof(lf), &lf);
    return lf.lfHeight;
}

} // namespace

using PaintLayoutTest = UiTest;

TEST_F(PaintLayoutTest, ResizingAGridMovesTheChildrenOfEachParentInOneBatch)
{
    TabGrid grid;
    auto batchOf = [&](TComponent *c) {
        // A panel that was not resized gets an empty set here, which fails the check, and 0 is
        // returned in place of a batch.
        const std::set<unsigned> &b = grid.Batches[c];
        EXPECT_EQ(b.size(), 1u) << "moved once, inside a batch";
        return b.empty() ? 0u : *b.begin();
    };

    // Moving the border between the columns resizes every tab set.
    grid.Batches.clear();
    // The columns go from 200 and 200 to 260 and 140. Each column then lays out its cells, and
    // each cell its strip and page, so the change runs down through three levels.
    grid.Columns[0]->SetWidth(260);
    unsigned columns = batchOf(grid.Columns[0]);
    EXPECT_NE(columns, 0u);
    EXPECT_EQ(batchOf(grid.Columns[1]), columns);
    std::set<unsigned> all{columns};
    for (int col = 0; col < 2; ++col)
    {
        unsigned cells = batchOf(grid.Cells[col * 2]);
        EXPECT_NE(cells, 0u);
        EXPECT_EQ(batchOf(grid.Cells[col * 2 + 1]), cells) << "column " << col;
        all.insert(cells);
    }
    for (int i = 0; i < 4; ++i)
    {
        unsigned inner = batchOf(grid.Strips[i]);
        EXPECT_NE(inner, 0u);
        EXPECT_EQ(batchOf(grid.Pages[i]), inner) << "cell " << i;
        all.insert(inner);
    }
    // Batch numbers shared between parents would make this set smaller, and siblings moved apart
    // would have failed above.
    EXPECT_EQ(all.size(), 7u) << "one batch per parent: the form, two columns, four cells";
    EXPECT_EQ(grid.Columns[1]->Left(), 260);
    EXPECT_EQ(grid.Columns[1]->Width(), 140);
    // The lower cell starts below the 124 pixels of the upper one and its own top margin of 2. The
    // page fills its cell, so it is 2 + 2 narrower than the column.
    EXPECT_EQ(grid.Cells[1]->Top(), 126);
    EXPECT_EQ(grid.Pages[2]->Width(), 140 - 4);

    // Resizing the form: whatever moves, moves in its parent's batch.
    grid.Batches.clear();
    grid.Form.SetBounds(40, 40, 640, 480);
    std::map<TControl *, unsigned> byParent;
    for (auto &[component, batches] : grid.Batches)
    {
        auto *c = static_cast<TControl *>(component);
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_NE(*batches.begin(), 0u);
        // emplace keeps the number already stored for a parent, so each later child is compared
        // with the first one met.
        auto [it, added] = byParent.emplace(c->Parent(), *batches.begin());
        EXPECT_EQ(it->second, *batches.begin()) << "siblings share a batch";
    }
    // A lower bound, since not every panel changes size: the left column stays 260 wide, so its
    // upper cell and the strip and page in it keep their sizes and have no entry.
    EXPECT_GE(grid.Batches.size(), 8u);
    EXPECT_EQ(grid.Pages[3]->Width(), grid.Form.ClientWidth() - 260 - 4);
}

TEST_F(PaintLayoutTest, ScreenshotOfTheGrid)
{
    TabGrid grid;
    grid.Form.SetCaption(L"2x2 tab sets");
    grid.Form.Show();
    // Passes once the picture is saved; its pixels are not compared with anything.
    EXPECT_TRUE(TestSupport::SaveScreenshot(grid.Form.Handle(), L"grid-2x2"));
}

// A scroll box off screen follows its content at once: its bar is right before anything is drawn,
// so the showing draws the bar with the frame only, not once more for a range set then.
TEST_F(PaintLayoutTest, AScrollBoxOffScreenTakesItsRangeBeforeItsShowing)
{
    TForm form(nullptr);
    form.SetBounds(40, 40, 200, 200);
    auto *box = Own<TScrollBox>(&form);
    box->SetParent(&form);
    box->SetBorderSingle(false);
    box->SetAlign(TAlign::alClient);
    // The windows are made before the content exists, so the range has to follow a change in a
    // window that is there but hidden.
    form.HandleNeeded();
    auto *content = Own<TPanel>(&form);
    content->SetParent(box);
    content->SetAlign(TAlign::alTop);
    content->SetHeight(500);

    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(box->Handle(), SB_VERT, &si));
    // A scroll range includes its last position, so 500 pixels run from 0 to 499. The page is the
    // visible height.
    EXPECT_EQ(si.nMax + 1, 500);
    EXPECT_EQ(static_cast<int>(si.nPage), box->ClientRect().bottom - box->ClientRect().top);

    // The range was set above while off screen. Counting starts after that, so the numbers below
    // belong to the showing alone.
    ScrollBoxTesting::ResetCounts();
    form.Show();
    // Carries out pending paints now, so that they are counted before the checks.
    RedrawWindow(form.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Application().ProcessMessages();
    EXPECT_EQ(ScrollBoxTesting::Counts().RangeSets, 0);
    EXPECT_EQ(ScrollBoxTesting::Counts().FramePaints, 1);

    // Shown, a change of the content sets the range and draws the bar then.
    content->SetHeight(800);
    ASSERT_TRUE(GetScrollInfo(box->Handle(), SB_VERT, &si));
    EXPECT_EQ(si.nMax + 1, 800);
    // Still counted from the reset before the showing, so the one range set is the change of
    // height.
    EXPECT_EQ(ScrollBoxTesting::Counts().RangeSets, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PaintLayoutTest, DoubleBufferedPaintGivesTheSamePixelsAsDirectPaint)
{
    TForm form(nullptr);
    form.SetBorderStyle(TBorderStyle::bsNone);
    form.SetBounds(60, 60, 240, 140);
    // The controls to switch to buffering later. The form is not among them: it has no border, and
    // the panel covers its client area.
    std::vector<TControl *> painted;
    auto *panel = Own<TPanel>(&form);
    panel->SetParent(&form);
    panel->SetAlign(TAlign::alClient);
    panel->SetCaption(L"Buffered");
    painted.push_back(panel);
    auto *drawn = Own<TPanel>(&form);
    drawn->SetParent(panel);
    drawn->SetBounds(8, 8, 100, 60);
    std::vector<DWORD> dcTypes;
    drawn->OnPaint = [&](TComponent *, TCanvas &canvas) {
        // Notes whether the handler draws on the window's own device context or on one in memory,
        // which is how the test knows that buffering took place.
        dcTypes.push_back(GetObjectType(canvas.Handle()));
        RECT r{4, 4, 96, 56};
        canvas.SetBrushColor(0x3080F0);
        canvas.SetPenColor(clBlack);
        canvas.Rectangle(r);
        canvas.MoveTo(4, 4);
        canvas.LineTo(96, 56);
        canvas.SetBrushClear(true);
        canvas.TextOut(10, 20, L"Canvas");
    };
    painted.push_back(drawn);
    auto *label = Own<TLabel>(&form);
    label->SetParent(panel);
    label->SetBounds(120, 12, 100, 17);
    label->SetCaption(L"A label");
    painted.push_back(label);
    auto *button = Own<TSpeedButton>(&form);
    button->SetParent(panel);
    button->SetBounds(120, 40, 80, 24);
    button->SetCaption(L"Button");
    painted.push_back(button);
    form.Show();

    TestSupport::WindowPixels direct = TestSupport::CaptureWindow(form.Handle());
    ASSERT_FALSE(direct.Bgra.empty());
    ASSERT_FALSE(dcTypes.empty());
    // Only the last entry is checked, since showing the form may have painted before the capture
    // did.
    EXPECT_EQ(dcTypes.back(), static_cast<DWORD>(OBJ_DC));
    // By now the direct paint has put the fonts, brushes and pens it uses into the cache. The
    // buffered paints below need the same ones, so the count must not grow.
    size_t cached = GdiCacheCount();

    for (TControl *c : painted)
        c->SetDoubleBuffered(true);
    // Emptied so that the last entry can come only from a paint made after buffering was switched
    // on.
    dcTypes.clear();
    TestSupport::WindowPixels buffered = TestSupport::CaptureWindow(form.Handle());
    ASSERT_FALSE(dcTypes.empty());
    EXPECT_EQ(dcTypes.back(), static_cast<DWORD>(OBJ_MEMDC)) << "painted off screen";
    ASSERT_EQ(buffered.Width, direct.Width);
    ASSERT_EQ(buffered.Height, direct.Height);
    // Counts the differences and does not stop at the first, so a failure shows how far the two
    // pictures are apart.
    size_t differing = 0;
    for (size_t i = 0; i < direct.Bgra.size(); ++i)
        differing += direct.Bgra[i] != buffered.Bgra[i];
    EXPECT_EQ(differing, 0u);

    // Repainting makes no new fonts, brushes or pens.
    for (int i = 0; i < 5; ++i)
        TestSupport::CaptureWindow(form.Handle());
    EXPECT_EQ(GdiCacheCount(), cached);
}

TEST_F(PaintLayoutTest, FontsOfOneDescriptionShareOneObject)
{
    TFont a;
    a.SetName(L"Tahoma");
    a.SetSize(10);
    TFont b = a;
    // Built separately with the same values, not copied. An equal handle therefore comes from
    // looking up the description and not from copying a font.
    TFont c;
    c.SetName(L"Tahoma");
    c.SetSize(10);
    EXPECT_EQ(a.Handle(), b.Handle());
    EXPECT_EQ(a.Handle(), c.Handle());
    c.SetColor(clRed);
    EXPECT_EQ(a.Handle(), c.Handle()) << "the colour is not part of the GDI font";
    c.SetStyle(fsBold);
    // Only the changed font moves on to another object; the one it shared is still used by the
    // other two.
    EXPECT_NE(a.Handle(), c.Handle());
    EXPECT_EQ(CachedBrush(RGB(1, 2, 3)), CachedBrush(RGB(1, 2, 3)));
    EXPECT_EQ(CachedPen(RGB(1, 2, 3)), CachedPen(RGB(1, 2, 3)));
    // Width is part of what identifies a pen, so the same colour at width 2 is another object.
    EXPECT_NE(CachedPen(RGB(1, 2, 3)), CachedPen(RGB(1, 2, 3), 2));
}

TEST_F(PaintLayoutTest, FontsAreHeldInPoints)
{
    struct Case
    {
        int Ppi;
        int Points;
        int Height;
    };
    // The height is minus points times dpi / 72, rounded: 8 points at 96 dpi are 10.67 and give
    // -11, and 10 points at 144 dpi give -20. The minus sign tells GDI that this is the height of
    // the characters, not of the whole line.
    const Case cases[] = {{96, 8, -11}, {96, 9, -12}, {120, 9, -15}, {144, 9, -18}, {144, 10, -20}, {192, 9, -24}};
    for (const Case &c : cases)
    {
        TFont f;
        f.SetSize(c.Points);
        f.SetPixelsPerInch(c.Ppi);
        EXPECT_EQ(f.Height(), c.Height) << c.Ppi << " dpi, " << c.Points << " pt";
        EXPECT_EQ(f.Size(), c.Points);
        f.SetPixelsPerInch(96);
        EXPECT_EQ(f.Size(), c.Points) << "the points survive a change of resolution";
    }
    // Pixel heights round-trip through the points at any resolution.
    for (int ppi : {96, 120, 144, 168})
        for (int h = -30; h <= -6; ++h)
        {
            // Here the resolution is set first and the height second. Whole points would not be
            // enough: -10 at 96 dpi is 7.5 points, and 7 or 8 would come back as -9 or -11.
            TFont f;
            f.SetPixelsPerInch(ppi);
            f.SetHeight(h);
            EXPECT_EQ(f.Height(), h) << ppi;
        }
}

TEST_F(PaintLayoutTest, AFormAt144DpiKeepsItsProportionsAndPointSize)
{
    TabGrid grid;
    // The form itself is left out, because its bounds include a frame that is not scaled here. Its
    // client size is compared instead.
    std::vector<TControl *> all;
    for (int i = 0; i < 4; ++i)
        all.insert(all.end(), {grid.Cells[i], grid.Strips[i], grid.Pages[i]});
    all.insert(all.end(), {grid.Columns[0], grid.Columns[1], grid.Edit});
    std::map<TControl *, RECT> at96;
    for (TControl *c : all)
        at96[c] = c->BoundsRect();
    ASSERT_EQ(grid.Form.Dpi(), 96);
    ASSERT_EQ(FontHeightOf(grid.Edit->Handle()), -12);
    int clientW = grid.Form.ClientWidth(), clientH = grid.Form.ClientHeight();

    grid.ChangeDpi(144);
    EXPECT_EQ(grid.Form.Dpi(), 144);
    EXPECT_EQ(grid.Edit->Dpi(), 144);
    EXPECT_EQ(grid.Form.Scale(100), 150);
    EXPECT_EQ(grid.Form.ClientWidth(), clientW * 3 / 2);
    EXPECT_EQ(grid.Form.ClientHeight(), clientH * 3 / 2);
    for (TControl *c : all)
    {
        // Compared with the design bounds times 1.5: the edit's left edge goes from 8 to 12 and
        // its right edge from 128 to 192. One pixel is allowed for rounding.
        const RECT &o = at96[c];
        RECT n = c->BoundsRect();
        EXPECT_NEAR(n.left, o.left * 3 / 2, 1) << c->ClassName();
        EXPECT_NEAR(n.top, o.top * 3 / 2, 1) << c->ClassName();
        EXPECT_NEAR(n.right, o.right * 3 / 2, 1) << c->ClassName();
        EXPECT_NEAR(n.bottom, o.bottom * 3 / 2, 1) << c->ClassName();
    }
    // The size in points stays, while the height in pixels follows the resolution, from -12 to
    // -18.
    EXPECT_EQ(grid.Form.Font().Size(), 9);
    EXPECT_EQ(grid.Edit->Font().Size(), 9);
    EXPECT_EQ(grid.Edit->Font().Height(), -18);
    EXPECT_EQ(FontHeightOf(grid.Edit->Handle()), -18) << "the window draws with the scaled font";

    // A control made now with design sizes takes the form's resolution when it joins.
    auto *late = Own<TPanel>(&grid.Form);
    // The bounds are given before the parent, while the panel still has its design resolution.
    // Joining a page at 144 dpi multiplies them by 1.5, so 10, 20, 100, 50 become 15, 30, 150, 75.
    late->SetBounds(10, 20, 100, 50);
    late->SetParent(grid.Pages[3]);
    EXPECT_EQ(late->BoundsRect().left, 15);
    EXPECT_EQ(late->BoundsRect().top, 30);
    EXPECT_EQ(late->Width(), 150);
    EXPECT_EQ(late->Height(), 75);

    // The way back is compared with the bounds saved at the start, so rounding in both directions
    // together may cost no more than a pixel.
    grid.ChangeDpi(96);
    EXPECT_EQ(grid.Form.ClientWidth(), clientW);
    for (TControl *c : all)
    {
        const RECT &o = at96[c];
        RECT n = c->BoundsRect();
        EXPECT_NEAR(n.left, o.left, 1) << c->ClassName();
        EXPECT_NEAR(n.right, o.right, 1) << c->ClassName();
        EXPECT_NEAR(n.bottom, o.bottom, 1) << c->ClassName();
    }
    EXPECT_EQ(FontHeightOf(grid.Edit->Handle()), -12);
    EXPECT_EQ(grid.Edit->Font().Size(), 9);
}

TEST_F(PaintLayoutTest, RecreateWndKeepsStateAndChildWindows)
{
    TForm form(nullptr);
    auto *panel = Own<TPanel>(&form);
    panel->SetParent(&form);
    panel->SetBounds(10, 10, 300, 200);
    auto *edit = Own<TEdit>(&form);
    edit->SetParent(panel);
    edit->SetBounds(5, 5, 100, 22);
    auto *check = Own<TCheckBox>(&form);
    check->SetParent(panel);
    check->SetBounds(5, 40, 100, 20);
    auto *memo = Own<TMemo>(&form);
    memo->SetParent(&form);
    memo->SetBounds(10, 220, 200, 60);
    form.Show();
    HWND oldPanel = panel->Handle(), editWnd = edit->Handle(), checkWnd = check->Handle();
    // What a user did in the windows.
    SetWindowTextW(editWnd, L"typed");
    // The text and the tick go straight to the windows, so they survive only if those windows are
    // kept or their state is read back.
    SendMessageW(checkWnd, BM_SETCHECK, BST_CHECKED, 0);
    edit->SetFocus();

    // Destroying a window destroys its children too, so the edit and the check box have to be
    // moved out of the old panel window before it goes. Their unchanged handles below show that
    // they were moved and not made again.
    panel->RecreateWnd();
    EXPECT_NE(panel->Handle(), oldPanel);
    EXPECT_FALSE(IsWindow(oldPanel));
    EXPECT_EQ(edit->Handle(), editWnd);
    EXPECT_EQ(GetParent(editWnd), panel->Handle());
    EXPECT_EQ(GetParent(checkWnd), panel->Handle());
    EXPECT_EQ(edit->Text(), L"typed");
    EXPECT_TRUE(check->Checked());
    // The focus was inside the panel being replaced, and must be on the same edit window
    // afterwards.
    EXPECT_EQ(GetFocus(), editWnd);
    EXPECT_TRUE(IsWindowVisible(panel->Handle()));
    RECT r;
    GetWindowRect(panel->Handle(), &r);
    // GetWindowRect gives screen coordinates. Mapping both corners into the form's client area
    // must give the design position again, 10 and 10 + 300 = 310.
    MapWindowPoints(HWND_DESKTOP, form.Handle(), reinterpret_cast<POINT *>(&r), 2);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 310);

    // A style the edit control reads only at creation.
    HWND oldMemo = memo->Handle();
    SetWindowTextW(oldMemo, L"line 1\r\nline 2");
    EXPECT_FALSE(GetWindowLongW(oldMemo, GWL_STYLE) & WS_VSCROLL);
    // The setter has to make a new window. The text was put only into the old one, so it must be
    // read from there before that window is destroyed.
    memo->SetScrollBars(TScrollStyle::ssVertical);
    EXPECT_NE(memo->Handle(), oldMemo);
    EXPECT_TRUE(GetWindowLongW(memo->Handle(), GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(memo->Text(), L"line 1\r\nline 2");
    EXPECT_TRUE(errors.empty());
}
