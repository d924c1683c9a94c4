#include "Platform/Text/TextView.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <vector>

#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/WindowClass.h"

namespace Text
{

namespace
{

constexpr int TabWidth = 8;
// Tokens and wrapped row starts are kept for this many lines at most (the lines in sight and a
// little around them); the cache starts afresh beyond it.
constexpr size_t LineCacheLimit = 512;
// A line longer than this keeps the column of every MarkStep-th character, so that a view scrolled far
// to the right of it starts its walk near the cells in sight instead of at the line's start.
constexpr size_t MarkStep = 4096;

struct Style
{
    COLORREF color;
    bool bold;
};

Style StyleOf(TokenKind kind)
{
    switch (kind)
    {
    case TokenKind::Keyword:
        return {KeywordColor, true};
    case TokenKind::Comment:
        return {RGB(0, 128, 0), false};
    case TokenKind::String:
        return {RGB(0, 0, 255), false};
    case TokenKind::Number:
        return {RGB(0, 0, 128), false};
    case TokenKind::Tag:
        return {RGB(128, 0, 128), false};
    case TokenKind::Section:
        return {RGB(0, 0, 128), true};
    case TokenKind::Plain:
        break;
    }
    return {RGB(0, 0, 0), false};
}

int CellsOf(wchar_t c, int column)
{
    return c == L'\t' ? TabWidth - column % TabWidth : 1;
}

// The second half of a surrogate pair is at i: no row, selection or walk starts between the halves.
bool SplitsPair(std::wstring_view s, size_t i)
{
    return i > 0 && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF && s[i - 1] >= 0xD800 && s[i - 1] <= 0xDBFF;
}

// The end of the display row that starts at from, cols cells wide; tab stops count from the row's
// start. A row takes at least one character, so a wide tab in a narrow view still moves on; a
// surrogate pair (a cell for each half) goes to the next row whole.
size_t RowEnd(std::wstring_view line, size_t from, int cols)
{
    int column = 0;
    size_t i = from;
    while (i < line.size())
    {
        int w = CellsOf(line[i], column);
        const int whole = SplitsPair(line, i + 1) ? w + 1 : w;
        if (column > 0 && column + whole > cols && !SplitsPair(line, i))
            break;
        column += w;
        ++i;
    }
    return i;
}

} // namespace

struct TTextView::Impl
{
    explicit Impl(TTextView &view) : view(view)
    {
    }
    ~Impl()
    {
        FreeFonts();
    }

    TTextView &view;
    std::wstring text;
    // Where each line starts in text: the text is split once, its lines are views into it.
    std::vector<size_t> lineStart;
    int widestColumns = 0; // the widest line in cells, tabs expanded
    std::optional<Language> language;
    bool wordWrap = false;

    // Word wrap: the first display row of every line (one more entry: the row count), built for
    // wrapCols cells a row.
    int wrapCols = 0;
    std::vector<size_t> rowOfLine;

    // The highlighter's state at the start of each line, known up to the furthest line reached.
    std::vector<LineState> states{0};
    struct LineCache
    {
        bool tokenized = false;
        std::vector<Token> tokens;
        std::vector<size_t> rowStarts; // offsets in the line of its wrapped rows
        std::vector<int> marks;        // unwrapped: the column of every MarkStep-th character
    };
    std::unordered_map<size_t, LineCache> lineCache;

    size_t topRow = 0;
    int leftColumn = 0;
    size_t anchor = 0, caret = 0; // the selection: offsets in text
    bool selecting = false;
    int wheelRest = 0;
    int lastPainted = 0;
    size_t lastPaintSteps = 0;

    HFONT font = nullptr, boldFont = nullptr;
    Ui::TFont fontUsed;
    int charWidth = 8, lineHeight = 15;

    // --- lines

    void Split()
    {
        lineStart.clear();
        widestColumns = 0;
        const size_t n = text.size();
        if (n == 0)
            return;
        lineStart.push_back(0);
        const wchar_t *p = text.data();
        int column = 0;
        for (size_t i = 0; i < n;)
        {
            wchar_t c = p[i];
            if (c == L'\n' || c == L'\r')
            {
                widestColumns = std::max(widestColumns, column);
                column = 0;
                size_t next = i + 1;
                if (c == L'\r' && next < n && p[next] == L'\n')
                    ++next;
                if (next < n)
                    lineStart.push_back(next);
                i = next;
                continue;
            }
            column += c == L'\t' ? TabWidth - column % TabWidth : 1;
            ++i;
        }
        widestColumns = std::max(widestColumns, column);
    }

    size_t Lines() const
    {
        return lineStart.size();
    }

    size_t LineEnd(size_t line) const
    {
        size_t start = lineStart[line];
        size_t end = line + 1 < lineStart.size() ? lineStart[line + 1] : text.size();
        if (end > start && text[end - 1] == L'\n')
            --end;
        if (end > start && text[end - 1] == L'\r')
            --end;
        return end;
    }

    std::wstring_view Line(size_t line) const
    {
        return std::wstring_view(text).substr(lineStart[line], LineEnd(line) - lineStart[line]);
    }

    // --- display rows

    int ClientWidth() const
    {
        RECT r{};
        if (view.HandleAllocated())
            GetClientRect(view.Handle(), &r);
        else
            r.right = view.Width();
        return r.right;
    }
    int ClientHeight() const
    {
        RECT r{};
        if (view.HandleAllocated())
            GetClientRect(view.Handle(), &r);
        else
            r.bottom = view.Height();
        return r.bottom;
    }

    int Columns()
    {
        EnsureFont();
        return std::max(1, ClientWidth() / charWidth);
    }

    int VisibleRows()
    {
        EnsureFont();
        return std::max(1, ClientHeight() / lineHeight);
    }

    // Rebuilds the wrapped rows when the width changed, keeping the line at the top in sight.
    void EnsureRows()
    {
        // Not laid out yet: the rows wait for a width (one row a line meanwhile).
        if (!wordWrap || ClientWidth() <= 0)
            return;
        int cols = Columns();
        if (cols == wrapCols && rowOfLine.size() == Lines() + 1)
            return;
        // Rows not built yet: topRow still counts lines.
        size_t topLine = rowOfLine.size() == Lines() + 1 ? LineOfRow(topRow) : topRow;
        wrapCols = cols;
        for (auto &entry : lineCache)
            entry.second.rowStarts.clear();
        rowOfLine.assign(Lines() + 1, 0);
        size_t rows = 0;
        for (size_t line = 0; line < Lines(); ++line)
        {
            rowOfLine[line] = rows;
            std::wstring_view s = Line(line);
            // A tab takes at most TabWidth cells: a line that short fits one row without a walk.
            if (s.size() * TabWidth <= static_cast<size_t>(cols))
            {
                ++rows;
                continue;
            }
            size_t at = 0;
            do
            {
                at = RowEnd(s, at, cols);
                ++rows;
            } while (at < s.size());
        }
        rowOfLine[Lines()] = rows;
        topRow = rowOfLine[std::min(topLine, Lines())];
    }

    size_t RowCount()
    {
        EnsureRows();
        return Wrapped() ? rowOfLine.back() : Lines();
    }

    // The wrapped rows are built (word wrap on and a width known).
    bool Wrapped() const
    {
        return wordWrap && rowOfLine.size() == Lines() + 1;
    }

    size_t LineOfRow(size_t row) const
    {
        if (!Wrapped())
            return row;
        // No lines: no row belongs to one (the search below would step before the first).
        if (Lines() == 0)
            return 0;
        auto it = std::upper_bound(rowOfLine.begin(), rowOfLine.end() - 1, row);
        return static_cast<size_t>(it - rowOfLine.begin()) - 1;
    }

    LineCache &Cached(size_t line)
    {
        if (lineCache.size() >= LineCacheLimit && !lineCache.count(line))
            lineCache.clear();
        return lineCache[line];
    }

    // The offsets in its line where a display row starts and ends.
    std::pair<size_t, size_t> RowSpan(size_t row, size_t &line)
    {
        line = LineOfRow(row);
        std::wstring_view s = Line(line);
        if (!Wrapped())
            return {0, s.size()};
        size_t sub = row - rowOfLine[line];
        LineCache &cache = Cached(line);
        if (cache.rowStarts.empty())
        {
            size_t at = 0;
            do
            {
                cache.rowStarts.push_back(at);
                at = s.size() * TabWidth <= static_cast<size_t>(wrapCols) ? s.size() : RowEnd(s, at, wrapCols);
            } while (at < s.size());
        }
        size_t start = cache.rowStarts[std::min(sub, cache.rowStarts.size() - 1)];
        size_t end = sub + 1 < cache.rowStarts.size() ? cache.rowStarts[sub + 1] : s.size();
        return {start, end};
    }

    // Unwrapped rows: where a walk for the cells from column target on may start, with the column
    // of that character (the characters before it end at or left of target).
    size_t SeekColumn(size_t line, std::wstring_view s, long long target, int &column)
    {
        column = 0;
        if (s.size() <= MarkStep || target <= 0)
            return 0;
        LineCache &cache = Cached(line);
        if (cache.marks.empty())
        {
            cache.marks.reserve(s.size() / MarkStep + 1);
            int c = 0;
            for (size_t i = 0; i < s.size(); ++i)
            {
                if (i % MarkStep == 0)
                    cache.marks.push_back(c);
                c += CellsOf(s[i], c);
            }
        }
        auto it = std::upper_bound(cache.marks.begin(), cache.marks.end(), target);
        const size_t k = static_cast<size_t>(it - cache.marks.begin()) - 1; // marks[0] is 0
        column = cache.marks[k];
        size_t at = k * MarkStep;
        if (SplitsPair(s, at))
            --at, --column; // the pair's first half takes one cell
        return at;
    }

    // --- highlighting

    const std::vector<Token> &Tokens(size_t line)
    {
        LineCache &cache = Cached(line);
        if (cache.tokenized)
            return cache.tokens;
        cache.tokenized = true;
        if (!language)
            return cache.tokens;
        // The state a line starts in comes from every line above it: walk on from the furthest
        // line known, once.
        while (states.size() <= line)
        {
            LineState state = states.back();
            TokenizeLine(*language, Line(states.size() - 1), state);
            states.push_back(state);
        }
        LineState state = states[line];
        cache.tokens = TokenizeLine(*language, Line(line), state);
        if (states.size() == line + 1)
            states.push_back(state);
        return cache.tokens;
    }

    void ForgetHighlighting()
    {
        states.assign(1, 0);
        lineCache.clear();
    }

    // --- font

    void FreeFonts()
    {
        if (font)
            DeleteObject(font);
        if (boldFont)
            DeleteObject(boldFont);
        font = boldFont = nullptr;
    }

    void EnsureFont()
    {
        if (font && fontUsed == view.Font())
            return;
        FreeFonts();
        fontUsed = view.Font();
        LOGFONTW lf{};
        lf.lfHeight = fontUsed.Height();
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        // Crisp single-colour glyphs, as a code view is expected to show them.
        lf.lfQuality = NONANTIALIASED_QUALITY;
        lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        lstrcpynW(lf.lfFaceName, fontUsed.Name().c_str(), LF_FACESIZE);
        font = CreateFontIndirectW(&lf);
        lf.lfWeight = FW_BOLD;
        boldFont = CreateFontIndirectW(&lf);
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FIXED_FONT));
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        charWidth = std::max<int>(1, tm.tmAveCharWidth);
        lineHeight = std::max<int>(1, tm.tmHeight);
        wrapCols = 0; // the rows are rebuilt for the new cell size
    }

    // --- scrolling

    size_t MaxTopRow()
    {
        size_t rows = RowCount(), page = static_cast<size_t>(VisibleRows());
        return rows > page ? rows - page : 0;
    }
    int MaxLeftColumn()
    {
        if (wordWrap)
            return 0;
        return std::max(0, widestColumns - Columns() + 1);
    }

    void ScrollTo(long long row, long long column)
    {
        row = std::clamp<long long>(row, 0, static_cast<long long>(MaxTopRow()));
        column = std::clamp<long long>(column, 0, MaxLeftColumn());
        if (static_cast<size_t>(row) == topRow && static_cast<int>(column) == leftColumn)
            return;
        topRow = static_cast<size_t>(row);
        leftColumn = static_cast<int>(column);
        UpdateScrollBars();
        view.Invalidate();
    }

    void UpdateScrollBars()
    {
        if (!view.HandleAllocated())
            return;
        HWND wnd = view.Handle();
        size_t rows = RowCount();
        if (topRow > MaxTopRow())
            topRow = MaxTopRow();
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
        // The vertical bar stays (disabled when all fits): its coming and going would change the
        // width the rows wrap at.
        si.nMax = static_cast<int>(std::min<size_t>(rows ? rows - 1 : 0, INT_MAX));
        si.nPage = static_cast<UINT>(VisibleRows());
        si.nPos = static_cast<int>(std::min<size_t>(topRow, INT_MAX));
        SetScrollInfo(wnd, SB_VERT, &si, TRUE);
        if (wordWrap)
        {
            leftColumn = 0;
            ShowScrollBar(wnd, SB_HORZ, FALSE);
            return;
        }
        leftColumn = std::min(leftColumn, MaxLeftColumn());
        si.nMax = std::max(0, widestColumns);
        si.nPage = static_cast<UINT>(Columns());
        si.nPos = leftColumn;
        SetScrollInfo(wnd, SB_HORZ, &si, TRUE);
    }

    void OnScroll(int bar, int code)
    {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        GetScrollInfo(view.Handle(), bar, &si);
        long long pos = bar == SB_VERT ? static_cast<long long>(topRow) : leftColumn;
        long long page = bar == SB_VERT ? VisibleRows() : Columns();
        switch (code)
        {
        case SB_LINEUP:
            --pos;
            break;
        case SB_LINEDOWN:
            ++pos;
            break;
        case SB_PAGEUP:
            pos -= page;
            break;
        case SB_PAGEDOWN:
            pos += page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            pos = si.nTrackPos;
            break;
        case SB_TOP:
            pos = 0;
            break;
        case SB_BOTTOM:
            pos = LLONG_MAX / 2;
            break;
        default:
            return;
        }
        if (bar == SB_VERT)
            ScrollTo(pos, leftColumn);
        else
            ScrollTo(static_cast<long long>(topRow), pos);
    }

    // --- selection

    // The text offset nearest to a point of the client area.
    size_t OffsetAt(int x, int y)
    {
        EnsureFont();
        size_t rows = RowCount();
        if (rows == 0)
            return 0;
        long long row = static_cast<long long>(topRow) + (y < 0 ? -1 - (-y - 1) / lineHeight : y / lineHeight);
        if (row < 0)
            return 0;
        if (static_cast<size_t>(row) >= rows)
            return text.size();
        size_t line;
        auto [start, end] = RowSpan(static_cast<size_t>(row), line);
        std::wstring_view s = Line(line);
        int column = 0;
        // Pixels from the row's first cell: a line of tabs runs past what an int holds.
        long long px = x;
        size_t from = start;
        if (!wordWrap)
        {
            // Tab stops count from the line's start; the cells before the view's left edge too.
            px += static_cast<long long>(leftColumn) * charWidth;
            from = SeekColumn(line, s, px / charWidth, column);
        }
        for (size_t i = from; i < end; ++i)
        {
            int w = CellsOf(s[i], column);
            // Nearer to the character's left edge than to its right one; never between a pair's halves.
            if (!SplitsPair(s, i) && 2 * px < (2LL * column + w) * charWidth)
                return lineStart[line] + i;
            column += w;
        }
        return lineStart[line] + end;
    }

    void Select(size_t newAnchor, size_t newCaret)
    {
        if (newAnchor == anchor && newCaret == caret)
            return;
        anchor = newAnchor;
        caret = newCaret;
        view.Invalidate();
    }

    // --- painting

    int PaintRows(HDC dc)
    {
        EnsureFont();
        size_t rows = RowCount();
        RECT clip{};
        if (GetClipBox(dc, &clip) == ERROR)
            GetClientRect(view.Handle(), &clip);
        const int clientWidth = ClientWidth();
        long long first = static_cast<long long>(topRow) + std::max(0L, clip.top) / lineHeight;
        long long last = static_cast<long long>(topRow) + std::max(0L, clip.bottom - 1) / lineHeight;
        last = std::min<long long>(last, static_cast<long long>(rows) - 1);
        const size_t selStart = std::min(anchor, caret), selEnd = std::max(anchor, caret);
        const COLORREF selBack = GetSysColor(COLOR_HIGHLIGHT), selText = GetSysColor(COLOR_HIGHLIGHTTEXT);
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextAlign(dc, TA_LEFT | TA_TOP);
        std::vector<wchar_t> chars;
        std::vector<INT> dx;
        std::vector<size_t> at; // the offset in the line of each character drawn
        int painted = 0;
        lastPaintSteps = 0;
        for (long long row = first; row <= last; ++row)
        {
            size_t line;
            auto [start, end] = RowSpan(static_cast<size_t>(row), line);
            std::wstring_view s = Line(line);
            const int y = static_cast<int>(row - static_cast<long long>(topRow)) * lineHeight;
            const int shift = wordWrap ? 0 : leftColumn;
            const int lastColumn = shift + clientWidth / charWidth + 1;
            chars.clear();
            dx.clear();
            at.clear();
            int column = 0, firstColumn = -1;
            const size_t from = wordWrap ? start : SeekColumn(line, s, shift, column);
            for (size_t i = from; i < end && column < lastColumn; ++i)
            {
                ++lastPaintSteps;
                int w = CellsOf(s[i], column);
                // A pair is drawn whole when either half is in sight.
                if (column + w > shift || (SplitsPair(s, i + 1) && column + w + 1 > shift))
                {
                    if (firstColumn < 0)
                        firstColumn = column;
                    wchar_t c = s[i];
                    chars.push_back(c == L'\t' || c < L' ' ? L' ' : c);
                    dx.push_back(w * charWidth);
                    at.push_back(i);
                }
                column += w;
            }
            ++painted;
            if (chars.empty())
                continue;
            const std::vector<Token> &tokens = Tokens(line);
            // The tokens are in line order: start at the one under the first character drawn.
            size_t t = static_cast<size_t>(
                std::partition_point(tokens.begin(), tokens.end(),
                                     [&](const Token &token) { return token.start + token.length <= at[0]; }) -
                tokens.begin());
            auto kindAt = [&](size_t i) {
                while (t < tokens.size() && tokens[t].start + tokens[t].length <= i)
                {
                    ++t;
                    ++lastPaintSteps;
                }
                return t < tokens.size() && tokens[t].start <= i ? tokens[t].kind : TokenKind::Plain;
            };
            int x = (firstColumn - shift) * charWidth;
            size_t k = 0;
            while (k < chars.size())
            {
                TokenKind kind = kindAt(at[k]);
                size_t offset = lineStart[line] + at[k];
                bool selected = offset >= selStart && offset < selEnd;
                size_t j = k + 1;
                int width = dx[k];
                while (j < chars.size())
                {
                    size_t o = lineStart[line] + at[j];
                    if (kindAt(at[j]) != kind || (o >= selStart && o < selEnd) != selected)
                        break;
                    width += dx[j];
                    ++j;
                }
                Style style = StyleOf(kind);
                if (selected)
                {
                    RECT band{x, y, x + width, y + lineHeight};
                    SetBkColor(dc, selBack);
                    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &band, nullptr, 0, nullptr);
                }
                SelectObject(dc, style.bold && boldFont ? boldFont : font);
                SetTextColor(dc, selected ? selText : style.color);
                ExtTextOutW(dc, x, y, 0, nullptr, chars.data() + k, static_cast<UINT>(j - k), dx.data() + k);
                x += width;
                k = j;
            }
        }
        SelectObject(dc, oldFont);
        return painted;
    }

    // --- keyboard

    bool NavigationKey(WORD key, bool ctrl)
    {
        const long long row = static_cast<long long>(topRow), page = VisibleRows();
        switch (key)
        {
        case VK_UP:
            ScrollTo(row - 1, leftColumn);
            return true;
        case VK_DOWN:
            ScrollTo(row + 1, leftColumn);
            return true;
        case VK_LEFT:
            ScrollTo(row, leftColumn - 1);
            return true;
        case VK_RIGHT:
            ScrollTo(row, leftColumn + 1);
            return true;
        case VK_PRIOR:
            ScrollTo(row - page, leftColumn);
            return true;
        case VK_NEXT:
            ScrollTo(row + page, leftColumn);
            return true;
        case VK_HOME:
            if (ctrl)
                ScrollTo(0, 0);
            else
                ScrollTo(row, 0);
            return true;
        case VK_END:
            if (ctrl)
                ScrollTo(LLONG_MAX / 2, leftColumn);
            else
                ScrollTo(row, MaxLeftColumn());
            return true;
        }
        return false;
    }

    void Copy()
    {
        if (anchor != caret)
            Ui::SetClipboardText(view.SelectedText());
    }
};

TTextView::TTextView(Ui::TComponent *owner) : Ui::TControl(owner), impl_(std::make_unique<Impl>(*this))
{
    Ui::TFont &font = FontForChange();
    font.SetName(L"Courier New");
    font.SetHeight(-13);
    font.SetColor(Ui::clBlack);
    SetColor(Ui::clWhite);
    SetTabStop(true);
    SetDoubleBuffered(true);
    SetCursor(Ui::SystemCursor(IDC_IBEAM));
}

TTextView::~TTextView() = default;

void TTextView::SetText(std::wstring text)
{
    Impl &d = *impl_;
    d.text = std::move(text);
    d.Split();
    d.rowOfLine.clear();
    d.wrapCols = 0;
    d.ForgetHighlighting();
    d.topRow = 0;
    d.leftColumn = 0;
    d.anchor = d.caret = 0;
    d.selecting = false;
    d.UpdateScrollBars();
    Invalidate();
}

const std::wstring &TTextView::Text() const
{
    return impl_->text;
}

void TTextView::Clear()
{
    SetText(L"");
}

void TTextView::SetLanguage(std::optional<Language> language)
{
    if (impl_->language == language)
        return;
    impl_->language = language;
    impl_->ForgetHighlighting();
    Invalidate();
}

std::optional<Language> TTextView::CurrentLanguage() const
{
    return impl_->language;
}

void TTextView::SetWordWrap(bool wrap)
{
    Impl &d = *impl_;
    if (d.wordWrap == wrap)
        return;
    size_t topLine = d.wordWrap ? d.LineOfRow(d.topRow) : d.topRow;
    d.wordWrap = wrap;
    d.rowOfLine.clear();
    d.wrapCols = 0;
    d.leftColumn = 0;
    d.topRow = topLine; // EnsureRows maps the line to its first wrapped row
    d.EnsureRows();
    d.UpdateScrollBars();
    Invalidate();
}

bool TTextView::WordWrap() const
{
    return impl_->wordWrap;
}

int TTextView::LineCount() const
{
    return static_cast<int>(impl_->Lines());
}

int TTextView::DisplayRowCount() const
{
    return static_cast<int>(impl_->RowCount());
}

int TTextView::TopLine() const
{
    return static_cast<int>(impl_->topRow);
}

SIZE TTextView::CellSize() const
{
    impl_->EnsureFont();
    return {impl_->charWidth, impl_->lineHeight};
}

void TTextView::SetTopLine(int row)
{
    impl_->ScrollTo(row, impl_->leftColumn);
}

std::wstring TTextView::SelectedText() const
{
    const Impl &d = *impl_;
    size_t from = std::min(d.anchor, d.caret), to = std::max(d.anchor, d.caret);
    return d.text.substr(from, to - from);
}

void TTextView::SelectAll()
{
    impl_->Select(0, impl_->text.size());
}

int TTextView::LastPaintedRows() const
{
    return impl_->lastPainted;
}

size_t TTextView::LastPaintSteps() const
{
    return impl_->lastPaintSteps;
}

void TTextView::CreateParams(Ui::TCreateParams &params)
{
    Ui::TControl::CreateParams(params);
    params.Style |= WS_VSCROLL | WS_HSCROLL;
    params.Style &= ~WS_BORDER;
    params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

void TTextView::CreateWnd()
{
    Ui::TControl::CreateWnd();
    impl_->UpdateScrollBars();
}

void TTextView::Paint(Ui::TCanvas &canvas)
{
    impl_->lastPainted = impl_->PaintRows(canvas.Handle());
}

void TTextView::Resize()
{
    Ui::TControl::Resize();
    impl_->EnsureRows();
    impl_->UpdateScrollBars();
    Invalidate();
}

void TTextView::WndProc(Rtl::WindowMessage &msg)
{
    Impl &d = *impl_;
    switch (msg.Msg)
    {
    case WM_GETDLGCODE:
        msg.Result = DLGC_WANTARROWS;
        return;
    case WM_VSCROLL:
    case WM_HSCROLL:
        d.OnScroll(msg.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(msg.WParam));
        return;
    case WM_KEYDOWN: {
        // The owner sees every key first (its OnKeyDown may take it by setting it to 0).
        WORD key = static_cast<WORD>(msg.WParam);
        Ui::TShiftState shift = Ui::KeyboardShiftState();
        if (DoKeyDown(key, shift))
            return;
        const bool ctrl = (shift & Ui::ssCtrl) != 0;
        if (ctrl && key == 'A')
            SelectAll();
        else if (ctrl && (key == 'C' || key == VK_INSERT))
            d.Copy();
        else
            d.NavigationKey(key, ctrl);
        return;
    }
    case WM_MOUSEWHEEL: {
        // Ours to scroll unless OnMouseWheel takes it; the default handling would pass it to the
        // parent.
        bool handled = false;
        if (OnMouseWheel && EventsAllowed())
        {
            auto alive = AliveToken();
            POINT p{GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)};
            Ui::FireEvent(OnMouseWheel, this, Ui::MouseShiftState(GET_KEYSTATE_WPARAM(msg.WParam)),
                          GET_WHEEL_DELTA_WPARAM(msg.WParam), p, handled);
            if (!*alive)
                return;
        }
        msg.Result = handled ? 1 : 0;
        if (handled)
            return;
        UINT lines = 3;
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        d.wheelRest += GET_WHEEL_DELTA_WPARAM(msg.WParam);
        int notches = d.wheelRest / WHEEL_DELTA;
        d.wheelRest -= notches * WHEEL_DELTA;
        if (notches)
        {
            long long step = lines == WHEEL_PAGESCROLL ? d.VisibleRows() : static_cast<long long>(lines);
            d.ScrollTo(static_cast<long long>(d.topRow) - notches * step, d.leftColumn);
        }
        msg.Result = 0;
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (CanFocus() && !Focused())
            SetFocus();
        size_t at = d.OffsetAt(GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam));
        d.Select((msg.WParam & MK_SHIFT) ? d.anchor : at, at);
        d.selecting = true;
        break;
    }
    case WM_MOUSEMOVE:
        if (d.selecting && (msg.WParam & MK_LBUTTON))
        {
            int x = GET_X_LPARAM(msg.LParam), y = GET_Y_LPARAM(msg.LParam);
            // Dragging past an edge scrolls the text towards it.
            long long row = static_cast<long long>(d.topRow), column = d.leftColumn;
            if (y < 0)
                --row;
            else if (y >= d.ClientHeight())
                ++row;
            if (x < 0)
                --column;
            else if (x >= d.ClientWidth())
                ++column;
            d.ScrollTo(row, column);
            d.Select(d.anchor, d.OffsetAt(x, y));
        }
        break;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        d.selecting = false;
        break;
    }
    Ui::TControl::WndProc(msg);
}

} // namespace Text
