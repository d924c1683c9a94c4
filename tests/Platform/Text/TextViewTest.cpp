#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Text/TextView.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/Form.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"

using namespace Text;
using namespace Ui;

namespace
{

// A shown form with the view filling its client area.
class TextViewTest : public UiTest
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

    int Columns()
    {
        return view->ClientWidth() / view->CellSize().cx;
    }
    int PageRows()
    {
        return view->ClientHeight() / view->CellSize().cy;
    }
    // The colour of the pixels in the cells [column, column + count) of a row in sight: whether any
    // pixel there has colour.
    bool CellsHold(const TestSupport::WindowPixels &pixels, int row, int column, int count, COLORREF colour)
    {
        SIZE cell = view->CellSize();
        for (int y = row * cell.cy; y < (row + 1) * cell.cy && y < pixels.Height; ++y)
            for (int x = column * cell.cx; x < (column + count) * cell.cx && x < pixels.Width; ++x)
            {
                const uint8_t *p = &pixels.Bgra[(static_cast<size_t>(y) * pixels.Width + x) * 4];
                if (RGB(p[2], p[1], p[0]) == colour)
                    return true;
            }
        return false;
    }
    void Click(UINT message, int x, int y, WPARAM keys)
    {
        SendMessageW(view->Handle(), message, keys, MAKELPARAM(x, y));
    }

    void Key(WORD key)
    {
        SendMessageW(view->Handle(), WM_KEYDOWN, key, 0);
    }

    TForm form{nullptr};
    TTextView *view = nullptr;
};

constexpr COLORREF Green = RGB(0, 128, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);
constexpr COLORREF Navy = RGB(0, 0, 128);
constexpr COLORREF Black = RGB(0, 0, 0);

} // namespace

TEST_F(TextViewTest, RegistersTheClassOtherProgramsLookFor)
{
    wchar_t name[64] = {};
    GetClassNameW(view->Handle(), name, 64);
    EXPECT_STREQ(name, L"TSynMemo");
    EXPECT_FALSE(GetWindowLongW(view->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_FALSE(GetWindowLongW(view->Handle(), GWL_STYLE) & WS_BORDER);
}

TEST_F(TextViewTest, WrapsLinesAtTheClientWidthByCharacters)
{
    const int cols = Columns();
    ASSERT_GE(cols, 16);
    struct Row
    {
        std::wstring line;
        int wrappedRows;
    };
    const std::vector<Row> rows = {
        {L"", 1},
        {std::wstring(cols, L'x'), 1},
        {std::wstring(cols + 1, L'x'), 2},
        {std::wstring(3 * cols, L'y'), 3},
        {std::wstring(cols / 8 + 1, L'\t'), 2}, // tabs take 8 cells each
        {L"short", 1},
    };
    // Every kind of line break.
    const wchar_t *breaks[] = {L"\r\n", L"\n", L"\r"};
    std::wstring text;
    int expected = 0;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        text += rows[i].line;
        if (i + 1 < rows.size())
            text += breaks[i % 3];
        expected += rows[i].wrappedRows;
    }
    view->SetText(text);
    EXPECT_EQ(view->LineCount(), static_cast<int>(rows.size()));
    EXPECT_EQ(view->DisplayRowCount(), static_cast<int>(rows.size()));
    view->SetWordWrap(true);
    EXPECT_EQ(view->DisplayRowCount(), expected);

    // Half as wide: the rows are wrapped anew.
    form.SetWidth(form.Width() / 2);
    Application().ProcessMessages();
    const int narrow = Columns();
    ASSERT_LT(narrow, cols);
    ASSERT_GE(narrow, 8);
    auto up = [](int a, int b) { return (a + b - 1) / b; };
    const int narrowRows =
        1 + up(cols, narrow) + up(cols + 1, narrow) + up(3 * cols, narrow) + up(cols / 8 + 1, narrow / 8) + 1;
    EXPECT_EQ(view->DisplayRowCount(), narrowRows);

    view->SetWordWrap(false);
    EXPECT_EQ(view->DisplayRowCount(), static_cast<int>(rows.size()));
}

TEST_F(TextViewTest, PaintsOnlyTheRowsInSightOfALongTextAndCarriesABlockCommentToThem)
{
    // A comment opened on the first line and closed on the last: every line between is comment.
    std::wstring text = L"/* start\r\n";
    for (int i = 1; i < 99999; ++i)
        text += L"int value" + std::to_wstring(i) + L";\r\n";
    text += L"*/ int last;";
    view->SetLanguage(Language::Cpp);
    view->SetText(text);
    ASSERT_EQ(view->LineCount(), 100000);
    view->Repaint();
    const int page = PageRows();
    EXPECT_GT(view->LastPaintedRows(), 0);
    EXPECT_LE(view->LastPaintedRows(), page + 1);

    view->SetTopLine(50000);
    EXPECT_EQ(view->TopLine(), 50000);
    TestSupport::WindowPixels pixels = TestSupport::CaptureWindow(view->Handle());
    ASSERT_FALSE(pixels.Bgra.empty());
    EXPECT_LE(view->LastPaintedRows(), page + 1);
    EXPECT_TRUE(CellsHold(pixels, 0, 0, 3, Green));
    EXPECT_FALSE(CellsHold(pixels, 0, 0, 3, KeywordColor));

    // The last line: the comment ends, "int" is a keyword again.
    view->SetTopLine(100000);
    EXPECT_EQ(view->TopLine(), 100000 - page);
    pixels = TestSupport::CaptureWindow(view->Handle());
    EXPECT_TRUE(CellsHold(pixels, page - 1, 3, 3, KeywordColor));
    EXPECT_TRUE(CellsHold(pixels, page - 1, 0, 2, Green));
}

TEST_F(TextViewTest, ColoursKeywordsCommentsStringsAndNumbers)
{
    view->SetLanguage(Language::Cpp);
    view->SetText(L"int x = 42; // note\r\nreturn \"text\";");
    TestSupport::WindowPixels pixels = TestSupport::CaptureWindow(view->Handle());
    ASSERT_FALSE(pixels.Bgra.empty());
    struct Span
    {
        int row, column, count;
        COLORREF colour;
    };
    const std::vector<Span> spans = {
        {0, 0, 3, KeywordColor}, {0, 4, 1, Black},        {0, 8, 2, Navy},
        {0, 12, 7, Green},       {1, 0, 6, KeywordColor}, {1, 7, 6, Blue},
    };
    for (const Span &s : spans)
    {
        SCOPED_TRACE(testing::Message() << "row " << s.row << " column " << s.column);
        EXPECT_TRUE(CellsHold(pixels, s.row, s.column, s.count, s.colour));
    }
    EXPECT_FALSE(CellsHold(pixels, 0, 4, 1, KeywordColor));

    // Without a language everything is plain.
    view->SetLanguage(std::nullopt);
    pixels = TestSupport::CaptureWindow(view->Handle());
    EXPECT_FALSE(CellsHold(pixels, 0, 0, 3, KeywordColor));
    EXPECT_TRUE(CellsHold(pixels, 0, 0, 3, Black));
}

TEST_F(TextViewTest, MouseSelectsAndCtrlAAndCtrlCCopy)
{
    view->SetText(L"alpha\r\nbeta\r\ngamma");
    const SIZE cell = view->CellSize();
    // From between "al" and "pha" to between "bet" and "a".
    Click(WM_LBUTTONDOWN, 2 * cell.cx, cell.cy / 2, MK_LBUTTON);
    Click(WM_MOUSEMOVE, 3 * cell.cx, cell.cy + cell.cy / 2, MK_LBUTTON);
    Click(WM_LBUTTONUP, 3 * cell.cx, cell.cy + cell.cy / 2, 0);
    EXPECT_EQ(view->SelectedText(), L"pha\r\nbet");
    EXPECT_TRUE(view->Focused());
    // Shift+click extends from the same start; past the end of a line is its end.
    Click(WM_LBUTTONDOWN, 40 * cell.cx, 2 * cell.cy + 1, MK_LBUTTON | MK_SHIFT);
    Click(WM_LBUTTONUP, 40 * cell.cx, 2 * cell.cy + 1, MK_SHIFT);
    EXPECT_EQ(view->SelectedText(), L"pha\r\nbeta\r\ngamma");

    TestSupport::WindowPixels pixels = TestSupport::CaptureWindow(view->Handle());
    EXPECT_TRUE(CellsHold(pixels, 1, 0, 4, GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_FALSE(CellsHold(pixels, 0, 0, 2, GetSysColor(COLOR_HIGHLIGHT)));

    HoldKey(VK_CONTROL, true);
    PressKey(view->Handle(), 'A');
    PressKey(view->Handle(), 'C');
    HoldKey(VK_CONTROL, false);
    EXPECT_EQ(view->SelectedText(), view->Text());
    EXPECT_EQ(ClipboardText(), L"alpha\r\nbeta\r\ngamma");
}

TEST_F(TextViewTest, KeysAndWheelScroll)
{
    std::wstring text;
    for (int i = 0; i < 1000; ++i)
        text += L"line " + std::to_wstring(i) + L"\n";
    view->SetText(text);
    const int page = PageRows();
    struct KeyCase
    {
        WORD key;
        bool ctrl;
        int top;
    };
    const std::vector<KeyCase> keys = {
        {VK_DOWN, false, 101},         {VK_UP, false, 99}, {VK_NEXT, false, 100 + page},
        {VK_PRIOR, false, 100 - page}, {VK_HOME, true, 0}, {VK_END, true, 1000 - page},
    };
    for (const KeyCase &k : keys)
    {
        SCOPED_TRACE(k.key);
        view->SetTopLine(100);
        HoldKey(VK_CONTROL, k.ctrl);
        PressKey(view->Handle(), k.key);
        HoldKey(VK_CONTROL, false);
        EXPECT_EQ(view->TopLine(), k.top);
    }
    view->SetTopLine(100);
    SendMessageW(view->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_GT(view->TopLine(), 100);
    SendMessageW(view->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(view->TopLine(), 100);
}

TEST_F(TextViewTest, ScrollsSidewaysWithoutWrapAndNotWithIt)
{
    view->SetText(std::wstring(500, L'x') + L"\r\nshort");
    PressKey(view->Handle(), VK_RIGHT);
    PressKey(view->Handle(), VK_END);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(view->Handle(), SB_HORZ, &si));
    EXPECT_EQ(si.nPos, 501 - Columns());
    EXPECT_EQ(si.nPos + static_cast<int>(si.nPage), si.nMax + 1);
    PressKey(view->Handle(), VK_HOME);
    ASSERT_TRUE(GetScrollInfo(view->Handle(), SB_HORZ, &si));
    EXPECT_EQ(si.nPos, 0);

    view->SetWordWrap(true);
    EXPECT_FALSE(GetWindowLongW(view->Handle(), GWL_STYLE) & WS_HSCROLL);
}

TEST_F(TextViewTest, KeysAltAndFocusReachTheOwner)
{
    std::vector<std::pair<bool, WORD>> seen; // down?, key
    int entered = 0;
    view->OnKeyDown = [&](TComponent *, WORD &key, TShiftState) { seen.push_back({true, key}); };
    view->OnKeyUp = [&](TComponent *, WORD &key, TShiftState) {
        seen.push_back({false, key});
        // The owner takes a lone Alt (the preview opens its palette), so no menu mode starts.
        if (key == VK_MENU)
            key = 0;
    };
    view->OnEnter = [&](TComponent *) { ++entered; };
    view->SetText(L"a\nb\nc");
    view->SetFocus();
    Application().ProcessMessages();
    EXPECT_EQ(entered, 1);

    PressKey(view->Handle(), VK_DOWN);
    PostMessageW(view->Handle(), WM_SYSKEYDOWN, VK_MENU, 0x20380001);
    PostMessageW(view->Handle(), WM_SYSKEYUP, VK_MENU, 0xC0380001);
    Application().ProcessMessages();
    const std::vector<std::pair<bool, WORD>> expected = {
        {true, VK_DOWN}, {false, VK_DOWN}, {true, VK_MENU}, {false, VK_MENU}};
    EXPECT_EQ(seen, expected);

    // A key the owner takes does not scroll.
    view->OnKeyDown = [&](TComponent *, WORD &key, TShiftState) { key = 0; };
    view->SetTopLine(0);
    PressKey(view->Handle(), VK_DOWN);
    EXPECT_EQ(view->TopLine(), 0);
}

TEST_F(TextViewTest, ScreenshotOfColouredCpp)
{
    view->SetLanguage(Language::Cpp);
    view->SetText(L"// Counts the words of a line.\r\n"
                  L"#include <string>\r\n"
                  L"\r\n"
                  L"/* Words are runs of letters;\r\n"
                  L"   everything else separates them. */\r\n"
                  L"static int CountWords(const std::wstring &line)\r\n"
                  L"{\r\n"
                  L"    int count = 0;\r\n"
                  L"    bool inWord = false;\r\n"
                  L"    for (wchar_t c : line)\r\n"
                  L"    {\r\n"
                  L"        bool letter = iswalpha(c) != 0;\r\n"
                  L"        if (letter && !inWord)\r\n"
                  L"            ++count;\r\n"
                  L"        inWord = letter;\r\n"
                  L"    }\r\n"
                  L"    return count; // \"a b\" gives 2, 0x10 is a number\r\n"
                  L"}\r\n");
    EXPECT_TRUE(TestSupport::SaveScreenshot(form.Handle(), L"text-view-cpp"));
}

TEST_F(TextViewTest, WrapSetBeforeTheViewHasAWidthWrapsOnceItHasOne)
{
    auto *late = Own<TTextView>(&form);
    late->SetWordWrap(true);
    late->SetText(std::wstring(1000, L'z') + L"\nend");
    EXPECT_EQ(late->DisplayRowCount(), 2);
    late->SetParent(&form);
    late->SetAlign(TAlign::alClient);
    view->Hide();
    Application().ProcessMessages();
    const int cols = late->ClientWidth() / late->CellSize().cx;
    EXPECT_EQ(late->DisplayRowCount(), (1000 + cols - 1) / cols + 1);
    late->Repaint();
    EXPECT_GT(late->LastPaintedRows(), 1);
}

// A paint looks at the cells in sight, however far along a long line they lie: neither the
// characters left of the view nor the tokens of the rows above it are walked again on every paint.
TEST_F(TextViewTest, APaintFarAlongALongLineStepsOnlyOverWhatIsInSight)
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
TEST_F(TextViewTest, AClickFarAlongALineOfTabsFindsTheCharacterUnderIt)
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
TEST(TextViewWithoutWindow, WrapOffOverAnEmptyTextKeepsTheTopAtTheStart)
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
TEST_F(TextViewTest, ASurrogatePairIsNeverCutByAWrapOrAClick)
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
