#include "Platform/Ui/RowList.h"

#include <functional>
#include <string>
#include <vector>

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

    std::wstring Name;
    bool Active = false;
    std::wstring Steps;
    std::function<void()> OnMarked;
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
