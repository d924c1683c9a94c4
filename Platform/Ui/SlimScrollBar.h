#pragma once
// A thin vertical scroll bar beside a scroll box, drawn by itself in place of the box's system bar
// (whose themed drawing costs more than a screenful of rows): a track in the button face's colour
// and a thumb in the shadow's. Dragging the thumb scrolls along with the pointer; a press on the
// track pages towards the pointer and repeats while held; the wheel over it scrolls the box. It
// shows only while the box has something to scroll, and then takes its width from the box.
#include "Platform/Ui/Control.h"

namespace Ui
{

class TScrollBox;
class TTimer;

// The thumb on a track of a given height: its top and height, in the track's pixels.
struct TSlimThumb
{
    int Top = 0;
    int Height = 0;
};
// For content scrolled to position with page of it in view; a thumb is never shorter than minHeight
// (nor longer than the track). Content that fits gives the whole track.
TSlimThumb SlimThumb(int track, int content, int page, int position, int minHeight);
// The position that puts the thumb's top at thumbTop (clamped to the scrollable range).
int SlimPositionAt(int track, int content, int page, int thumbHeight, int thumbTop);
// What a press at y on the track means.
enum class TSlimHit
{
    PageUp,
    Thumb,
    PageDown
};
TSlimHit SlimHitTest(const TSlimThumb &thumb, int y);

class TSlimScrollBar : public TControl
{
  public:
    explicit TSlimScrollBar(TComponent *owner);
    ~TSlimScrollBar() override;
    std::wstring ClassName() const override
    {
        return L"TSlimScrollBar";
    }

    // The box it scrolls: the box gives up its system bar and tells this bar each change of its
    // range. Align the bar to the box's right in their parent.
    void SetScrollBox(TScrollBox *box);
    TScrollBox *ScrollBox() const
    {
        return box_.Get();
    }
    // Where the thumb stands now.
    TSlimThumb Thumb();
    // The thumb being dragged.
    bool Dragging() const
    {
        return drag_;
    }

  protected:
    void Paint(TCanvas &canvas) override;
    void EraseBackground(HDC) override
    {
        // The paint covers every pixel.
    }
    void WndProc(Rtl::WindowMessage &msg) override;
    bool WantsMouseLeave() const override
    {
        return true;
    }

  private:
    void RangeChanged();
    void Press(int y);
    void PageTowards(int y);
    void RepeatPage();
    void EndPress();
    void SetHot(bool hot);

    ComponentRef<TScrollBox> box_;
    TTimer *repeat_ = nullptr;
    bool drag_ = false;
    bool hot_ = false;
    // Where the pointer grabbed the thumb, below its top; the page direction a held press repeats.
    int grab_ = 0;
    TSlimHit held_ = TSlimHit::Thumb;
};

} // namespace Ui
