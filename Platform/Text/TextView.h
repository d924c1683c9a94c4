#pragma once
// A read-only text view that paints only the lines in sight, coloured by the highlighter of a language
// (none: plain text). Fixed font ("Courier New", 13 pixels, no smoothing), no border, no gutter;
// keywords maroon. Scrolls by keyboard, wheel and bars; the mouse selects, Ctrl+A and Ctrl+C copy.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "Platform/Text/Highlighter.h"
#include "Platform/Ui/Control.h"

namespace Text
{

inline constexpr COLORREF KeywordColor = RGB(128, 0, 0); // maroon

class TTextView : public Ui::TControl
{
  public:
    explicit TTextView(Ui::TComponent *owner);
    ~TTextView() override;

    // Replaces the text (line breaks CR LF, LF or CR) and scrolls to the top.
    void SetText(std::wstring text);
    const std::wstring &Text() const;
    void Clear();
    void SetLanguage(std::optional<Language> language);
    std::optional<Language> CurrentLanguage() const;
    void SetWordWrap(bool wrap);
    bool WordWrap() const;

    int LineCount() const;       // lines of the text (not of the wrapped display)
    int DisplayRowCount() const; // rows of the display: the lines, or their wrapped rows
    int TopLine() const;         // first display row in sight
    SIZE CellSize() const;       // one character cell of the font, in pixels
    void SetTopLine(int row);
    std::wstring SelectedText() const;
    void SelectAll();

    // The display rows the last paint drew (tests: only the rows in sight are painted).
    int LastPaintedRows() const;
    // The characters and tokens the last paint stepped over (tests: a long line scrolled far to the
    // right, or wrapped into many rows, is not walked from its start for every row).
    size_t LastPaintSteps() const;

  protected:
    std::wstring ClassName() const override
    {
        return L"TSynMemo";
    }
    void CreateParams(Ui::TCreateParams &params) override;
    void CreateWnd() override;
    void Paint(Ui::TCanvas &canvas) override;
    void Resize() override;
    void WndProc(Rtl::WindowMessage &msg) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Text
