#pragma once
// The bare baseline of the list benches: rows that are plain child windows, each painting its text over
// the window colour; a search over them that scans lower-cased texts for the typed text and shows, hides
// and moves only the rows whose place changes, in one DeferWindowPos; and the bare search popup made of
// them, a top-most tool window with an edit over a scrolling parent of the rows, taking the height of
// its rows at each change of the edit.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Common/Utils.h"
#include "Platform/Runtime/Strings.h"

namespace BareRows
{

// What a row shows. The row's window points at it, so it stays where it is while the window lives.
struct TRowText
{
    std::wstring Text;
    HFONT Font = nullptr;
};

inline LRESULT CALLBACK RowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_ERASEBKGND)
        return 1;
    if (msg == WM_PAINT)
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        RECT r;
        GetClientRect(wnd, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
        const auto *text = reinterpret_cast<const TRowText *>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
        HGDIOBJ old = SelectObject(dc, text->Font);
        SetBkMode(dc, TRANSPARENT);
        r.left += r.bottom;
        DrawTextW(dc, text->Text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        SelectObject(dc, old);
        EndPaint(wnd, &ps);
        return 0;
    }
    return DefWindowProcW(wnd, msg, wp, lp);
}

// Registered at the first use.
inline const wchar_t *RowClass()
{
    static const wchar_t *name = [] {
        WNDCLASSW row{};
        row.lpfnWndProc = RowProc;
        row.hInstance = GetModuleHandleW(nullptr);
        row.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        row.lpszClassName = L"BenchBareRow";
        RegisterClassW(&row);
        return row.lpszClassName;
    }();
    return name;
}

inline HWND MakeRow(HWND parent, const TRowText &text, int top, int width, int height)
{
    HWND row = CreateWindowExW(0, RowClass(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, top, width, height,
                               parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(row, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&text));
    return row;
}

// Rows of texts stacked from the top of parent, MenuRowHeight each.
inline std::vector<HWND> MakeRows(HWND parent, const std::vector<TRowText> &texts, int width)
{
    std::vector<HWND> rows;
    for (size_t i = 0; i < texts.size(); ++i)
        rows.push_back(MakeRow(parent, texts[i], static_cast<int>(i) * MenuRowHeight, width, MenuRowHeight));
    return rows;
}

inline std::vector<TRowText> RowTexts(const std::vector<std::wstring> &texts, HFONT font)
{
    std::vector<TRowText> rows;
    for (const std::wstring &text : texts)
        rows.push_back({text, font});
    return rows;
}

// The search over rows: the rows whose lower-cased text holds the typed text, lower-cased, stand one
// under the other in their order; the others are hidden.
class TSearch
{
  public:
    TSearch(std::vector<HWND> rows, const std::vector<std::wstring> &texts) : rows_(std::move(rows))
    {
        for (const std::wstring &text : texts)
            lower_.push_back(Rtl::LowerCase(text));
        top_.assign(rows_.size(), -2);
    }
    const std::vector<HWND> &Rows() const
    {
        return rows_;
    }
    // The rows shown since the last Apply.
    int Shown() const
    {
        return shown_;
    }
    int Apply(const std::wstring &typed, int width)
    {
        const std::wstring query = Rtl::LowerCase(typed);
        const int count = static_cast<int>(rows_.size());
        HDWP dwp = BeginDeferWindowPos(count);
        int shown = 0;
        for (int i = 0; i < count; ++i)
        {
            const auto at = static_cast<size_t>(i);
            if (query.empty() || lower_[at].find(query) != std::wstring::npos)
            {
                const int top = shown * MenuRowHeight;
                if (top_[at] != top)
                    dwp = DeferWindowPos(dwp, rows_[at], nullptr, 0, top, width, MenuRowHeight,
                                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
                top_[at] = top;
                ++shown;
            }
            else if (top_[at] != -1)
            {
                dwp = DeferWindowPos(dwp, rows_[at], nullptr, 0, 0, 0, 0,
                                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
                top_[at] = -1;
            }
        }
        EndDeferWindowPos(dwp);
        shown_ = shown;
        return shown;
    }

  private:
    std::vector<HWND> rows_;
    std::vector<std::wstring> lower_;
    std::vector<int> top_; // -1: hidden; -2: not placed yet
    int shown_ = 0;
};

// The popup: the edit one row high on top, the rows' parent under it with a vertical scroll bar, and a
// pixel of frame around them; at most visibleRows rows in view. Made hidden; typing into the edit
// filters the rows and sizes the popup.
class TPopup
{
  public:
    TPopup(const std::vector<std::wstring> &texts, int x, int y, int width, int visibleRows) : visibleRows_(visibleRows)
    {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        font_ = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Segoe UI");
        texts_ = RowTexts(texts, font_);
        const int height = Height(static_cast<int>(texts.size()));
        popup_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, PopupClass(), L"", WS_POPUP | WS_CLIPCHILDREN, x, y,
                                 width, height, nullptr, nullptr, instance, nullptr);
        SetWindowLongPtrW(popup_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        edit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 1, 1, width - 2, MenuRowHeight,
                                popup_, nullptr, instance, nullptr);
        SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        list_ = CreateWindowExW(0, ListClass(), L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_CLIPCHILDREN, 1,
                                MenuRowHeight + 1, width - 2, height - MenuRowHeight - 2, popup_, nullptr, instance,
                                nullptr);
        RECT lr;
        GetClientRect(list_, &lr);
        search_ = std::make_unique<TSearch>(MakeRows(list_, texts_, lr.right), texts);
        Filter();
    }
    ~TPopup()
    {
        DestroyWindow(popup_);
        DeleteObject(font_);
    }
    TPopup(const TPopup &) = delete;
    TPopup &operator=(const TPopup &) = delete;

    HWND Window() const
    {
        return popup_;
    }
    HWND Edit() const
    {
        return edit_;
    }
    // The rows the last change of the edit left shown.
    int Shown() const
    {
        return search_->Shown();
    }

  private:
    int Height(int rows) const
    {
        return MenuRowHeight + 1 + std::min(rows, visibleRows_) * MenuRowHeight + 2;
    }

    void Filter()
    {
        wchar_t text[256] = {};
        GetWindowTextW(edit_, text, 256);
        RECT lr;
        GetClientRect(list_, &lr);
        const int shown = search_->Apply(text, lr.right);
        SCROLLINFO si{sizeof(si),
                      SIF_RANGE | SIF_PAGE | SIF_POS,
                      0,
                      std::max(0, shown * MenuRowHeight - 1),
                      static_cast<UINT>(visibleRows_ * MenuRowHeight),
                      0,
                      0};
        SetScrollInfo(list_, SB_VERT, &si, TRUE);
        RECT pr;
        GetWindowRect(popup_, &pr);
        const int height = Height(shown);
        SetWindowPos(popup_, nullptr, 0, 0, pr.right - pr.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(list_, nullptr, 1, MenuRowHeight + 1, pr.right - pr.left - 2, height - MenuRowHeight - 2,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

    static LRESULT CALLBACK PopupProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_COMMAND && HIWORD(wp) == EN_CHANGE)
            if (auto *self = reinterpret_cast<TPopup *>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
                self && reinterpret_cast<HWND>(lp) == self->edit_)
            {
                self->Filter();
                return 0;
            }
        return DefWindowProcW(wnd, msg, wp, lp);
    }
    static const wchar_t *PopupClass()
    {
        static const wchar_t *name = [] {
            WNDCLASSW popup{};
            popup.style = CS_DROPSHADOW;
            popup.lpfnWndProc = PopupProc;
            popup.hInstance = GetModuleHandleW(nullptr);
            popup.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
            popup.lpszClassName = L"BenchBarePopup";
            RegisterClassW(&popup);
            return popup.lpszClassName;
        }();
        return name;
    }
    static const wchar_t *ListClass()
    {
        static const wchar_t *name = [] {
            WNDCLASSW list{};
            list.lpfnWndProc = DefWindowProcW;
            list.hInstance = GetModuleHandleW(nullptr);
            list.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
            list.lpszClassName = L"BenchBareList";
            RegisterClassW(&list);
            return list.lpszClassName;
        }();
        return name;
    }

    int visibleRows_;
    HFONT font_ = nullptr;
    std::vector<TRowText> texts_;
    HWND popup_ = nullptr;
    HWND edit_ = nullptr;
    HWND list_ = nullptr;
    std::unique_ptr<TSearch> search_;
};

} // namespace BareRows
