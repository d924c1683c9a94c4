#pragma once
// A container that scrolls its children vertically when they reach below its client area.
#include "Platform/Ui/Control.h"

namespace Ui
{

class TScrollBox : public TControl
{
  public:
    explicit TScrollBox(TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TScrollBox";
    }

    int VertPosition() const
    {
        return pos_;
    }
    void SetVertPosition(int pos);
    // The height of the content (the lowest child's bottom at position 0).
    int ContentHeight();
    // A range of its own for the vertical bar (0: the content's height); content taller than it
    // still scrolls whole.
    void SetVertRange(int range);
    int VertRange() const
    {
        return vertRange_;
    }
    RECT ClientRect() override;
    void SetBorderSingle(bool v)
    {
        border_ = v;
    }

    // Off: another control draws the bar (a slim bar beside the box). The window then has no
    // system bar, whose drawing costs more than a screenful of rows, and OnRangeChange tells that
    // control each change of what the bar shows.
    void SetSystemBar(bool v);
    bool SystemBar() const
    {
        return systemBar_;
    }
    // What the bar shows: the height scrolled over (0 while everything fits), the part in view and
    // how far it is scrolled.
    struct TBarRange
    {
        int Content = 0;
        int Page = 0;
        int Position = 0;
    };
    TBarRange BarRange() const;
    TNotifyEvent OnRangeChange;

  protected:
    void CreateParams(TCreateParams &params) override;
    void WndProc(Rtl::WindowMessage &msg) override;
    void AlignDone() override;
    void Resize() override;

  private:
    void UpdateRange();
    void ApplyRange(int content, int page, bool redraw);
    int VisibleHeight();
    // What the bar scrolls over: the content, or the range set when larger.
    int ScrollHeight();

    int pos_ = 0;
    int vertRange_ = 0;
    bool border_ = true;
    bool systemBar_ = true;
    bool updating_ = false;
    // What the window's scroll bar was last given: setting it again would only draw it again.
    HWND rangeFor_ = nullptr;
    SCROLLINFO range_{};
};

} // namespace Ui

namespace ScrollBoxTesting
{
// What scroll boxes asked of the system since the last reset: each costs a drawing of the scroll bar.
struct TCounts
{
    int RangeSets = 0;   // SetScrollInfo calls on a shown box
    int FramePaints = 0; // WM_NCPAINT handled
};
TCounts Counts();
void ResetCounts();
} // namespace ScrollBoxTesting
