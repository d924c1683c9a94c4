#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Text/TextView.h"
#include "Platform/Ui/Form.h"
#include "tests/Platform/Ui/UiFixture.h"

using namespace Text;
using namespace Ui;

namespace
{

// A shown form with the view filling its client area.
class ReviewTextViewTest : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        form.SetBorderStyle(TBorderStyle::bsNone);
        form.SetBounds(40, 40, 420, 300);
        view = CreateControl<TTextView>(&form, &form);
        view->SetAlign(TAlign::alClient);
        form.Show();
        Application().ProcessMessages();
    }
    void Key(WORD key)
    {
        SendMessageW(view->Handle(), WM_KEYDOWN, key, 0);
    }

    TForm form{nullptr};
    TTextView *view = nullptr;
};

} // namespace

// A paint looks at the cells in sight, however far along a long line they lie: neither the
// characters left of the view nor the tokens of the rows above it are walked again on every paint.
TEST_F(ReviewTextViewTest, APaintFarAlongALongLineStepsOnlyOverWhatIsInSight)
{
    struct Case
    {
        const char *name;
        std::wstring text;
        std::optional<Language> language;
        bool wrap;
    };
    std::wstring numbers;
    for (int i = 0; i < 200000; ++i)
        numbers += L"1 ";
    const std::vector<Case> cases = {
        {"2M characters unwrapped", std::wstring(2000000, L'x') + L"\tend", std::nullopt, false},
        {"400K characters of numbers unwrapped", L"int" + numbers, Language::Cpp, false},
        {"400K characters of numbers wrapped", L"int" + numbers, Language::Cpp, true},
    };
    const SIZE cell = view->CellSize();
    const size_t inSight =
        static_cast<size_t>((view->ClientWidth() / cell.cx + 2) * (view->ClientHeight() / cell.cy + 2));
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        view->SetWordWrap(c.wrap);
        view->SetLanguage(c.language);
        view->SetText(c.text);
        // The far end: the last rows, or the right end of the line.
        Key(VK_END);
        if (c.wrap)
            view->SetTopLine(view->DisplayRowCount());
        view->Invalidate();
        view->Repaint();
        // Painted once before (the first paint may build what later ones reuse).
        view->Invalidate();
        view->Repaint();
        ASSERT_GE(view->LastPaintedRows(), 1);
        EXPECT_LT(view->LastPaintSteps(), 2 * 4096 + 4 * inSight);
    }
}

// A click far along a line of tabs (more cells than an int holds pixels twice over) finds the
// character under it rather than the line's start.
TEST_F(ReviewTextViewTest, AClickFarAlongALineOfTabsFindsTheCharacterUnderIt)
{
    const SIZE cell = view->CellSize();
    const size_t tabs = (size_t{1} << 31) / (16 * static_cast<size_t>(cell.cx)) + 1000000;
    view->SetText(std::wstring(tabs, L'\t') + L"end");
    Key(VK_END);

    // Shift+click at the view's left edge: the selection runs from the start to the tab there.
    SendMessageW(view->Handle(), WM_LBUTTONDOWN, MK_SHIFT | MK_LBUTTON, MAKELPARAM(1, 1));
    SendMessageW(view->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(1, 1));

    const size_t selected = view->SelectedText().size();
    const size_t inSight = static_cast<size_t>(view->ClientWidth() / cell.cx) / 8 + 2;
    EXPECT_GE(selected, tabs - inSight);
    EXPECT_LE(selected, tabs);
}

// Wrap turned off over an empty text keeps the top at the start (no row to map it from).
TEST(ReviewTextView, WrapOffOverAnEmptyTextKeepsTheTopAtTheStart)
{
    TTextView view(nullptr);
    view.SetBounds(0, 0, 300, 200);
    view.SetText(L"");
    view.SetWordWrap(true);
    view.SetWordWrap(false);
    EXPECT_EQ(view.TopLine(), 0);
    view.SetText(L"a\nb");
    EXPECT_EQ(view.TopLine(), 0);
    EXPECT_EQ(view.DisplayRowCount(), 2);
}

// A character beyond the basic plane (two UTF-16 halves) stays whole: a wrapped row never ends
// between its halves, and a click never selects one half of it.
TEST_F(ReviewTextViewTest, ASurrogatePairIsNeverCutByAWrapOrAClick)
{
    const SIZE cell = view->CellSize();
    const int cols = view->ClientWidth() / cell.cx;
    ASSERT_GE(cols, 8);
    const std::wstring pair = L"\U0001F600";
    ASSERT_EQ(pair.size(), 2u);
    struct Case
    {
        const char *name;
        bool wrap;
        std::wstring text;
        POINT click;           // Shift+click from the start
        std::wstring selected; // what the selection then holds
    };
    const std::wstring row = std::wstring(cols - 1, L'x');
    const std::vector<Case> cases = {
        // The pair does not fit the first row's last cell: it starts the second row.
        {"wrapped at the pair", true, row + pair + L"y", {1, cell.cy + 1}, row},
        // The right half of the pair's first cell: after the pair, not between its halves.
        {"a click on the pair", false, L"ab" + pair + L"c", {2 * cell.cx + 3 * cell.cx / 4, 1}, L"ab" + pair},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        view->SetWordWrap(c.wrap);
        view->SetText(c.text);
        if (c.wrap)
        {
            EXPECT_EQ(view->DisplayRowCount(), 2);
        }
        SendMessageW(view->Handle(), WM_LBUTTONDOWN, MK_SHIFT | MK_LBUTTON, MAKELPARAM(c.click.x, c.click.y));
        SendMessageW(view->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(c.click.x, c.click.y));
        EXPECT_EQ(view->SelectedText(), c.selected);
    }
}
