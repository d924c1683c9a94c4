#include "Platform/Ui/RowList.h"

#include <functional>
#include <string>
#include <vector>

#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/ScrollBox.h"
#include "tests/Platform/Ui/UiFixture.h"

using namespace Ui;

namespace
{

// A row that remembers the list's marks and its part steps.
class TTestRow : public TListRow
{
  public:
    TTestRow(TComponent *owner, std::wstring name) : TListRow(owner), Name(std::move(name))
    {
    }
    void SetActive() override
    {
        Active = true;
        if (OnMarked)
            OnMarked();
    }
    void SetInactive() override
    {
        Active = false;
    }
    void StepPart(bool right) override
    {
        Steps += right ? L">" : L"<";
    }
    void Hover()
    {
        MouseEntered();
    }
    void Leave()
    {
        MouseLeft();
    }
    bool MayPaint() const
    {
        return ListAllowsPaint();
    }
    void PaintRow(TCanvas &) override
    {
    }
    void WndProc(Rtl::WindowMessage &msg) override
    {
        if (msg.Msg == WM_WINDOWPOSCHANGING)
            ++WindowChanges;
        TListRow::WndProc(msg);
    }

    std::wstring Name;
    bool Active = false;
    std::wstring Steps;
    std::function<void()> OnMarked;
    // The changes of place, size or showing its window went through.
    int WindowChanges = 0;
};

constexpr int RowHeight = 20;

class RowListTest : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(100, 100, 300, 5 * RowHeight);
        box = CreateControl<TScrollBox>(form.get(), form.get());
        box->SetBorderSingle(false);
        box->SetAlign(TAlign::alClient);
        list = Own<TRowList>(form.get(), box, clWindow);
        list->SetRowHeight(RowHeight);
        list->OnActivate = [this](TListRow &row, bool byNumber) {
            activated.push_back(static_cast<TTestRow &>(row).Name + (byNumber ? L"#" : L""));
        };
        for (int i = 0; i < 12; ++i)
        {
            auto *row = Own<TTestRow>(list, L"r" + std::to_wstring(i));
            row->SetParent(list);
            row->SetVisible(false);
            rows.push_back(row);
        }
        form->Show();
    }
    void TearDown() override
    {
        form.reset();
        UiTest::TearDown();
    }
    // Shows rows by number, sorted as given: the first at the bottom.
    void Show(std::initializer_list<int> sorted)
    {
        std::vector<TListRow *> shown;
        for (int i : sorted)
            shown.push_back(rows[static_cast<size_t>(i)]);
        list->ShowRows(shown);
    }
    // Hidden rows of a list named prefix0, prefix1...; sorted with prefix0 on top.
    static std::vector<TListRow *> MakeRows(TRowList *owner, const std::wstring &prefix, int count,
                                            std::vector<TTestRow *> &made)
    {
        std::vector<TListRow *> sorted;
        for (int i = 0; i < count; ++i)
        {
            auto *row = Own<TTestRow>(owner, prefix + std::to_wstring(i));
            row->SetVisible(false);
            row->SetParent(owner);
            made.push_back(row);
            sorted.insert(sorted.begin(), row);
        }
        return sorted;
    }
    std::wstring ActiveName() const
    {
        auto *row = static_cast<TTestRow *>(list->ActiveRow());
        return row ? row->Name : L"(none)";
    }

    std::unique_ptr<TForm> form;
    TScrollBox *box = nullptr;
    TRowList *list = nullptr;
    std::vector<TTestRow *> rows;
    std::vector<std::wstring> activated;
};

} // namespace

// The sorted list shows bottom-up: its first row at the bottom, the last at the top; rows that leave
// a later showing hide and lose their place.
TEST_F(RowListTest, ShowsTheSortedRowsBottomUpAndHidesThoseThatLeave)
{
    Show({3, 1, 7});
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Height(), 3 * RowHeight);
    EXPECT_EQ(list->TopRow(), rows[7]);
    EXPECT_EQ(list->BottomRow(), rows[3]);
    const struct
    {
        int Row, Position, Top;
    } placed[] = {{7, 1, 0}, {1, 2, RowHeight}, {3, 3, 2 * RowHeight}};
    for (const auto &p : placed)
    {
        EXPECT_EQ(rows[static_cast<size_t>(p.Row)]->PositionFromTop(), p.Position) << p.Row;
        EXPECT_EQ(rows[static_cast<size_t>(p.Row)]->Top(), p.Top) << p.Row;
        EXPECT_EQ(list->RowAt(p.Position), rows[static_cast<size_t>(p.Row)]);
        EXPECT_TRUE(rows[static_cast<size_t>(p.Row)]->Visible());
    }
    EXPECT_EQ(list->RowAt(0), nullptr);
    EXPECT_EQ(list->RowAt(4), nullptr);

    list->SetActiveRow(rows[1]);
    Show({7, 2});
    EXPECT_EQ(list->ActiveRow(), nullptr) << "a new showing starts without an active row";
    EXPECT_FALSE(rows[1]->Active);
    EXPECT_FALSE(rows[1]->Visible());
    EXPECT_EQ(rows[1]->PositionFromTop(), 0);
    EXPECT_FALSE(rows[3]->Visible());
    EXPECT_TRUE(rows[7]->Visible());
    EXPECT_EQ(rows[7]->PositionFromTop(), 2);

    // The point under the second row from the top is that row.
    POINT p{5, RowHeight + 3};
    ClientToScreen(list->Handle(), &p);
    EXPECT_EQ(list->RowUnderMouse(p), rows[7]);
    p = {5, 2 * RowHeight + 3};
    ClientToScreen(list->Handle(), &p);
    EXPECT_EQ(list->RowUnderMouse(p), nullptr) << "below the rows";
}

// Down from no active row takes the top row and steps down to the bottom one, where it stays; Up
// from none takes the bottom row. The form wraps around with IsFirstActive / IsLastActive.
TEST_F(RowListTest, KeysStepThroughTheShownRowsOnScreenOrder)
{
    Show({0, 1, 2}); // on screen: r2, r1, r0
    EXPECT_TRUE(list->IsFirstActive()) << "no active row counts as the top";
    EXPECT_FALSE(list->IsLastActive());
    const struct
    {
        bool Down;
        const wchar_t *Active;
        bool First, Last;
    } steps[] = {
        {true, L"r2", true, false},  {true, L"r1", false, false},  {true, L"r0", false, true},
        {true, L"r0", false, true},  {false, L"r1", false, false}, {false, L"r2", true, false},
        {false, L"r2", true, false},
    };
    for (const auto &s : steps)
    {
        s.Down ? list->Down() : list->Up();
        EXPECT_EQ(ActiveName(), s.Active);
        EXPECT_EQ(list->IsFirstActive(), s.First) << s.Active;
        EXPECT_EQ(list->IsLastActive(), s.Last) << s.Active;
    }
    EXPECT_TRUE(rows[2]->Active);
    EXPECT_FALSE(rows[1]->Active) << "only the active row is marked";

    list->SetActiveRow(nullptr);
    list->Up();
    EXPECT_EQ(ActiveName(), L"r0") << "Up from none takes the bottom row";

    list->Left();
    list->Right();
    EXPECT_EQ(rows[0]->Steps, L"<>") << "left and right go to the active row's parts";
}

// A keyboard step scrolls the active row into view with the use's rows above it; the mouse makes a
// row active where it is, and a row the mouse rests on does not take the active row from a key.
TEST_F(RowListTest, KeysScrollTheActiveRowIntoViewAndTheMouseDoesNot)
{
    Show({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}); // r11 on top, r0 at the bottom
    list->SetRowsAboveActive(2);
    box->SetVertPosition(0);
    list->SetActiveRow(rows[3]); // 9th from the top
    EXPECT_EQ(box->VertPosition(), (9 - 1 - 2) * RowHeight);

    box->SetVertPosition(0);
    rows[4]->Hover();
    EXPECT_EQ(ActiveName(), L"r4");
    EXPECT_EQ(box->VertPosition(), 0) << "the mouse does not scroll";
    rows[5]->Leave();
    EXPECT_EQ(ActiveName(), L"r4") << "leaving another row changes nothing";
    rows[4]->Leave();
    EXPECT_EQ(ActiveName(), L"(none)");

    // The row a step scrolls under the resting mouse is hovered while the step runs.
    list->SetActiveRow(rows[11]);
    rows[10]->OnMarked = [this] { rows[6]->Hover(); };
    list->Down();
    EXPECT_EQ(ActiveName(), L"r10");
    rows[10]->OnMarked = nullptr;
    rows[6]->Hover();
    EXPECT_EQ(ActiveName(), L"r6") << "after the step the mouse takes it";
}

// Enter and the number keys hand the row to the use; nothing there, nothing happens.
TEST_F(RowListTest, ActivationHandsTheRowToTheUse)
{
    Show({4, 5, 6});
    EXPECT_FALSE(list->ActivateActive());
    EXPECT_TRUE(list->ActivatePosition(1));
    EXPECT_TRUE(list->ActivatePosition(3));
    EXPECT_FALSE(list->ActivatePosition(4));
    list->SetActiveRow(rows[5]);
    EXPECT_TRUE(list->ActivateActive());
    EXPECT_EQ(activated, (std::vector<std::wstring>{L"r6#", L"r4#", L"r5"}));
}

// Typing in the list goes on in the search box, the caret after the text.
TEST_F(RowListTest, TypingHandsOverToTheSearchBox)
{
    auto *edit = CreateControl<TEdit>(form.get(), form.get());
    edit->SetAlign(TAlign::alTop);
    list->TypeIntoSearch(L"x");
    EXPECT_EQ(edit->Text(), L"") << "no search box: nothing to type into";

    list->SetSearchBox(edit);
    edit->SetText(L"ab");
    Show({0, 1});
    list->Down();
    EXPECT_TRUE(list->Focused()) << "a step takes the focus into the list";
    EXPECT_FALSE(list->SearchFocused());
    list->TypeIntoSearch(L"c");
    EXPECT_EQ(edit->Text(), L"abc");
    EXPECT_TRUE(list->SearchFocused());
    DWORD start = 0, end = 0;
    SendMessageW(edit->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 3u);
}

// A list being filled keeps its rows from painting; so does a use that has not finished its showing.
TEST_F(RowListTest, RowsPaintOnlyWhenTheListLetsThem)
{
    TTestRow *probe = rows[0];
    EXPECT_FALSE(probe->MayPaint()) << "AllowPaint starts off";
    list->AllowPaint = true;
    EXPECT_TRUE(probe->MayPaint());
    list->BeginUpdate();
    EXPECT_FALSE(probe->MayPaint());
    list->EndUpdate();
    EXPECT_TRUE(probe->MayPaint());
}

namespace
{

// A list that counts its redraw locks; one that locks nothing as a use whose rebuilds keep their rows.
class TLockCountingList : public TRowList
{
  public:
    TLockCountingList(TComponent *owner, TControl *parent, bool locks)
        : TRowList(owner, parent, clWindow), Locks_(locks)
    {
    }
    int Locks = 0;
    int Unlocks = 0;

  protected:
    void LockRedraw() override
    {
        ++Locks;
        if (Locks_)
            TRowList::LockRedraw();
    }
    void UnlockRedraw() override
    {
        ++Unlocks;
        if (Locks_)
            TRowList::UnlockRedraw();
    }

  private:
    bool Locks_;
};

} // namespace

// A use's bracket holds a showing's own and any inner one: only its outermost end unlocks and lets
// the rows paint; an end without a begin changes nothing.
TEST_F(RowListTest, TheFillBracketNestsAndOnlyTheOutermostEndUnlocks)
{
    auto *counting = Own<TLockCountingList>(form.get(), form.get(), true);
    counting->AllowPaint = true;
    auto *row = Own<TTestRow>(counting, L"n");
    row->SetVisible(false);
    row->SetParent(counting);
    counting->EndUpdate();
    EXPECT_EQ(counting->Unlocks, 0) << "an end without a begin";
    EXPECT_FALSE(counting->Updating());

    counting->BeginUpdate();
    counting->BeginUpdate();
    counting->EndUpdate();
    EXPECT_TRUE(counting->Updating()) << "an inner end";
    EXPECT_FALSE(row->MayPaint()) << "an inner end";
    counting->ShowRows({row});
    EXPECT_TRUE(counting->Updating()) << "a showing inside the bracket";
    EXPECT_FALSE(row->MayPaint()) << "a showing inside the bracket";
    EXPECT_EQ(counting->Locks, 1);
    EXPECT_EQ(counting->Unlocks, 0);
    counting->EndUpdate();
    EXPECT_FALSE(counting->Updating());
    EXPECT_TRUE(row->MayPaint());
    EXPECT_EQ(counting->Unlocks, 1);
}

// A list that locks nothing while it updates: a row that had to paint meanwhile paints blank, and the
// bracket's end has it paint again; a row that did not paint is left alone.
TEST_F(RowListTest, ARowThatPaintedBlankInAnUnlockedBracketPaintsAgainAtItsEnd)
{
    auto *unlocked = Own<TLockCountingList>(form.get(), form.get(), false);
    unlocked->AllowPaint = true;
    unlocked->SetBounds(0, 0, 200, 3 * RowHeight);
    auto *blank = Own<TTestRow>(unlocked, L"blank");
    auto *quiet = Own<TTestRow>(unlocked, L"quiet");
    for (TTestRow *row : {blank, quiet})
    {
        row->SetVisible(false);
        row->SetParent(unlocked);
    }
    unlocked->ShowRows({blank, quiet});
    for (TTestRow *row : {blank, quiet})
    {
        ASSERT_TRUE(row->HandleAllocated());
        UpdateWindow(row->Handle());
    }
    unlocked->BeginUpdate();
    InvalidateRect(blank->Handle(), nullptr, FALSE);
    UpdateWindow(blank->Handle());
    RECT dirty{};
    ASSERT_FALSE(GetUpdateRect(blank->Handle(), &dirty, FALSE)) << "the row painted (blank)";
    unlocked->EndUpdate();
    EXPECT_TRUE(GetUpdateRect(blank->Handle(), &dirty, FALSE)) << "the blank row paints again";
    EXPECT_FALSE(GetUpdateRect(quiet->Handle(), &dirty, FALSE)) << "the row that did not paint";
}

namespace
{

// The rows of a list that have windows, and those of them that show.
int RowWindows(const std::vector<TTestRow *> &rows, bool shownOnly)
{
    int n = 0;
    for (TTestRow *row : rows)
        if (row->HandleAllocated() && (!shownOnly || IsWindowVisible(row->Handle())))
            ++n;
    return n;
}

} // namespace

// A thousand rows in a box five rows high: only the rows in view (and the one in part) have windows;
// scrolling hands the windows on, the active row keeps its own out of view, and the rows without
// windows are found by place and stepped to all the same.
TEST_F(RowListTest, AThousandRowsMakeWindowsOnlyForTheRowsInView)
{
    std::vector<TTestRow *> many;
    const std::vector<TListRow *> sorted = MakeRows(list, L"m", 1000, many);
    list->ShowRows(sorted);
    const int view = box->ClientHeight() / RowHeight;
    ASSERT_GE(view, 3);
    EXPECT_EQ(list->Height(), 1000 * RowHeight);
    EXPECT_LE(RowWindows(many, false), view + 1) << "no windows for the rows out of view";
    EXPECT_EQ(RowWindows(many, true), RowWindows(many, false));
    EXPECT_TRUE(many[0]->HandleAllocated());

    // Scrolled less than a view: every row on screen shows, down to the box's bottom edge.
    list->ScrollBy(2 * RowHeight);
    for (int i = 2; i < 2 + view; ++i)
        EXPECT_TRUE(many[static_cast<size_t>(i)]->Visible()) << "m" << i << " is on screen";
    EXPECT_FALSE(many[1]->Visible());

    list->ScrollBy(498 * RowHeight);
    EXPECT_EQ(box->VertPosition(), 500 * RowHeight);
    EXPECT_FALSE(many[0]->HandleAllocated()) << "a row scrolled out gives its window back";
    EXPECT_TRUE(many[500]->HandleAllocated() && IsWindowVisible(many[500]->Handle()));
    EXPECT_LE(RowWindows(many, false), view + 1);

    // Found by place without a window: the row at the list's top, now scrolled out.
    EXPECT_EQ(list->RowAt(1), many[0]);
    POINT p{5, 3};
    ClientToScreen(box->Handle(), &p);
    EXPECT_EQ(list->RowUnderMouse(p), many[500]);

    list->SetActiveRow(many[500]);
    list->SelectLast();
    EXPECT_EQ(list->ActiveRow(), many[999]);
    EXPECT_TRUE(IsWindowVisible(many[999]->Handle())) << "a key brings its row into view";
    EXPECT_GE(box->VertPosition(), (1000 - view) * RowHeight - RowHeight);
    list->SelectFirst();
    EXPECT_EQ(box->VertPosition(), 0);
    list->ScrollBy(300 * RowHeight);
    EXPECT_TRUE(many[0]->HandleAllocated()) << "the active row keeps its window out of view";
    EXPECT_FALSE(many[0]->Visible());
    EXPECT_LE(RowWindows(many, false), view + 2);
}

// A hidden row that has its window and comes into view (a spare taken by a new entry, the active row
// scrolled back) is placed, sized and shown in one change of its window, not a move and then a show.
TEST_F(RowListTest, AHiddenRowWithItsWindowIsPlacedAndShownInOneWindowChange)
{
    auto *menu = Own<TRowList>(form.get(), form.get(), clWindow);
    menu->SetRowHeight(RowHeight);
    menu->SetBounds(0, 0, 200, 4 * RowHeight);
    std::vector<TTestRow *> own;
    const std::vector<TListRow *> sorted = MakeRows(menu, L"s", 20, own);
    const struct
    {
        const char *Case;
        TRowList *List;
        TTestRow *Row;
        std::function<void()> Before, Do;
        int Top, Width;
    } cases[] = {
        {"a showing takes a hidden row with a window made elsewhere", list, rows[0],
         [this] {
             rows[0]->SetBounds(7, 9 * RowHeight, 30, 5);
             rows[0]->HandleNeeded();
         },
         [this] {
             Show({0, 1});
         },
         RowHeight, box->ClientWidth()},
        {"the active row scrolled out and partly back", menu, own[0],
         [menu, &sorted] {
             menu->ShowRows(sorted);
             menu->SelectFirst();
             menu->ScrollBy(10 * RowHeight);
         },
         [menu] { menu->ScrollBy(-10 * RowHeight + 5); }, -5, 200},
    };
    for (const auto &c : cases)
    {
        c.Before();
        ASSERT_TRUE(c.Row->HandleAllocated()) << c.Case;
        ASSERT_FALSE(IsWindowVisible(c.Row->Handle())) << c.Case;
        c.Row->WindowChanges = 0;
        c.Do();
        EXPECT_EQ(c.Row->WindowChanges, 1) << c.Case;
        EXPECT_TRUE(c.Row->Visible() && IsWindowVisible(c.Row->Handle())) << c.Case;
        RECT r{};
        GetWindowRect(c.Row->Handle(), &r);
        MapWindowPoints(HWND_DESKTOP, c.List->Handle(), reinterpret_cast<POINT *>(&r), 2);
        EXPECT_EQ(r.left, 0) << c.Case;
        EXPECT_EQ(r.top, c.Top) << c.Case;
        EXPECT_EQ(r.right - r.left, c.Width) << c.Case;
        EXPECT_EQ(r.bottom - r.top, RowHeight) << c.Case;
        EXPECT_EQ(c.Row->BoundsRect().top, c.Top) << c.Case << ": the control knows where its window went";
        EXPECT_EQ(c.Row->Width(), c.Width) << c.Case;
    }
}

// A use gives the rows' tops: gaps between them stay empty, a point in a gap finds no row, and the
// list ends below the bottom row.
TEST_F(RowListTest, RowsGoWhereTheUseSaysWithGapsBetween)
{
    // Bottom row first: r0 at the bottom, one pixel below a gap; r2 at the top one pixel down.
    list->ShowRows({rows[0], rows[1], rows[2]}, {2 * RowHeight + 2, RowHeight + 1, 1});
    EXPECT_EQ(list->RowsBottom(), 3 * RowHeight + 2);
    EXPECT_EQ(list->Height(), 3 * RowHeight + 2);
    const struct
    {
        int Y;
        TTestRow *Row;
    } under[] = {{0, nullptr},
                 {1, rows[2]},
                 {RowHeight, rows[2]},
                 {RowHeight + 1, rows[1]},
                 {2 * RowHeight + 1, nullptr},
                 {2 * RowHeight + 2, rows[0]},
                 {3 * RowHeight + 2, nullptr}};
    for (const auto &u : under)
    {
        POINT p{5, u.Y};
        ClientToScreen(list->Handle(), &p);
        EXPECT_EQ(list->RowUnderMouse(p), u.Row) << u.Y;
    }
    EXPECT_EQ(rows[1]->Top(), RowHeight + 1);
    EXPECT_EQ(rows[0]->ListTop(), 2 * RowHeight + 2);
    EXPECT_EQ(list->RowAt(1), rows[2]) << "the place on screen counts rows, not pixels";

    // The order changes without a new showing.
    list->RemoveFromOrder(rows[1]);
    EXPECT_EQ(list->RowAt(2), rows[0]);
    EXPECT_EQ(rows[1]->PositionFromTop(), 0);
    list->InsertInOrder(rows[5], rows[2]);
    EXPECT_EQ(list->RowAt(2), rows[5]);
    list->InsertInOrder(rows[6], rows[11]);
    EXPECT_EQ(list->BottomRow(), rows[6]) << "before a row not shown: at the bottom";
}

// A list that is not in a scroll box (a menu's) scrolls its rows within itself: the wheel three rows a
// notch, a step to a row out of view as far as it takes, never past either end; a list that grows
// needs less scrolling.
TEST_F(RowListTest, AListOutsideABoxScrollsItsRowsWithinItself)
{
    auto *menu = Own<TRowList>(form.get(), form.get(), clWindow);
    menu->SetRowHeight(RowHeight);
    menu->SetBounds(0, 0, 200, 4 * RowHeight);
    std::vector<TTestRow *> own;
    const std::vector<TListRow *> sorted = MakeRows(menu, L"s", 20, own);
    menu->ShowRows(sorted);
    EXPECT_EQ(menu->Height(), 4 * RowHeight) << "the menu keeps its own height";
    const struct
    {
        const char *Step;
        std::function<void()> Do;
        int Scrolled;
    } steps[] = {
        {"wheel down a notch", [menu] { menu->ScrollByWheel(-WHEEL_DELTA); }, 3 * RowHeight},
        {"wheel up two notches", [menu] { menu->ScrollByWheel(2 * WHEEL_DELTA); }, 0},
        {"past the bottom", [menu] { menu->ScrollBy(100 * RowHeight); }, 16 * RowHeight},
        {"a step to the top row", [menu] { menu->SelectFirst(); }, 0},
        {"steps down past the view",
         [menu] {
             for (int i = 0; i < 5; ++i)
                 menu->Down();
         },
         2 * RowHeight},
        {"a step back up in view", [menu] { menu->Up(); }, 2 * RowHeight},
    };
    for (const auto &s : steps)
    {
        s.Do();
        EXPECT_EQ(menu->RowsScrolled(), s.Scrolled) << s.Step;
        // The rows in view are placed where the scroll puts them and have windows; no others do.
        for (size_t i = 0; i < own.size(); ++i)
        {
            const int at = static_cast<int>(i) * RowHeight - s.Scrolled;
            const bool inView = at + RowHeight > 0 && at < 4 * RowHeight;
            EXPECT_EQ(own[i]->Visible(), inView) << s.Step << " s" << i;
            if (inView)
            {
                EXPECT_EQ(own[i]->Top(), at) << s.Step << " s" << i;
            }
        }
    }
    EXPECT_EQ(static_cast<TTestRow *>(menu->ActiveRow()), own[4]);
    POINT p{5, 3};
    ClientToScreen(menu->Handle(), &p);
    EXPECT_EQ(menu->RowUnderMouse(p), own[2]) << "the point finds the scrolled row";

    menu->SetHeight(18 * RowHeight);
    EXPECT_EQ(menu->RowsScrolled(), 2 * RowHeight) << "still room to scroll";
    menu->SetHeight(30 * RowHeight);
    EXPECT_EQ(menu->RowsScrolled(), 0) << "a list that shows every row needs no scrolling";
}

// A menu's list is narrowed or widened after its rows are placed (its width follows the widest caption,
// its panel's margins); a row wider than its list would draw its right end, a disk's free space, out of
// sight.
TEST_F(RowListTest, TheRowsTakeTheirListsWidthWhenTheListIsResized)
{
    auto *menu = Own<TRowList>(form.get(), form.get(), clWindow);
    menu->SetRowHeight(RowHeight);
    menu->SetBounds(0, 0, 250, 4 * RowHeight);
    std::vector<TTestRow *> made;
    const std::vector<TListRow *> sorted = MakeRows(menu, L"w", 3, made);
    menu->ShowRows(sorted);
    for (const int width : {180, 230})
    {
        menu->SetWidth(width);
        for (TListRow *row : sorted)
            EXPECT_EQ(row->Width(), width) << static_cast<TTestRow *>(row)->Name;
    }
}

namespace
{

// A row that paints itself one colour and counts its paints.
class TColourRow : public TListRow
{
  public:
    TColourRow(TComponent *owner, COLORREF colour) : TListRow(owner), Colour(colour)
    {
    }
    void SetActive() override
    {
    }
    void SetInactive() override
    {
    }
    void PaintRow(TCanvas &canvas) override
    {
        ++Paints;
        HBRUSH brush = CreateSolidBrush(Colour);
        const RECT all{0, 0, Width(), Height()};
        FillRect(canvas.Handle(), &all, brush);
        DeleteObject(brush);
    }
    COLORREF Colour;
    int Paints = 0;
};

} // namespace

// A list that has just shown paints the rows in view in one pass: each once, none out of view, and none is left to
// paint at a message of its own; a line of the list's own that a row's picture covered paints itself again. A list that
// does not let its rows paint paints none.
TEST_F(RowListTest, AShownListPaintsItsRowsInViewOnceInOnePass)
{
    auto *menu = Own<TRowList>(form.get(), form.get(), clWindow);
    menu->SetRowHeight(RowHeight);
    menu->SetBounds(0, 0, 200, 3 * RowHeight);
    std::vector<TColourRow *> own;
    std::vector<TListRow *> sorted;
    for (int i = 0; i < 6; ++i)
    {
        auto *row = Own<TColourRow>(menu, RGB(40 * i, 200, 255 - 40 * i));
        row->SetVisible(false);
        row->SetParent(menu);
        own.push_back(row);
        sorted.insert(sorted.begin(), row);
    }
    auto *line = Own<TControl>(menu);
    line->SetParent(menu);
    line->SetBounds(0, RowHeight - 1, 200, 1);
    menu->ShowRows(sorted);
    UpdateWindow(form->Handle());
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ASSERT_TRUE(line->HandleAllocated());

    menu->AllowPaint = false;
    InvalidateRect(own[0]->Handle(), nullptr, FALSE);
    menu->PaintRowsInView();
    EXPECT_EQ(own[0]->Paints, 0) << "a list that does not let its rows paint";
    RECT dirty{};
    EXPECT_TRUE(GetUpdateRect(own[0]->Handle(), &dirty, FALSE)) << "the row paints at its own message later";

    menu->AllowPaint = true;
    for (TColourRow *row : own)
        row->Paints = 0;
    RedrawWindow(menu->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    ValidateRect(line->Handle(), nullptr);
    menu->PaintRowsInView();
    for (size_t i = 0; i < own.size(); ++i)
    {
        const bool inView = i < 3;
        EXPECT_EQ(own[i]->Paints, inView ? 1 : 0) << "row " << i;
        if (inView)
        {
            EXPECT_FALSE(GetUpdateRect(own[i]->Handle(), &dirty, FALSE)) << "row " << i << " is left to paint";
        }
    }
    EXPECT_TRUE(GetUpdateRect(line->Handle(), &dirty, FALSE)) << "the line under a row's picture";
}
