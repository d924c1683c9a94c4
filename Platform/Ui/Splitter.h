#pragma once
// A splitter: dragging it resizes the aligned control before it on the same side.
#include "Platform/Ui/Control.h"

namespace Ui
{

class TSplitter : public TControl
{
  public:
    explicit TSplitter(TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TSplitter";
    }

    int MinSize() const
    {
        return minSize_;
    }
    void SetMinSize(int v)
    {
        minSize_ = v;
    }
    void SetAutoSnap(bool v)
    {
        autoSnap_ = v;
    }
    // The control this splitter resizes (aligned to its side, right before it), or null.
    TControl *ResizeControl() const;
    // Moves the splitter as a drag by delta pixels would. Returns the size applied, or -1.
    int MoveBy(int delta);

    // May change the new size or refuse it.
    std::function<void(TComponent *sender, int &newSize, bool &accept)> OnCanResize;
    TNotifyEvent OnMoved;

  protected:
    void WndProc(Rtl::WindowMessage &msg) override;
    void ChangeScale(int m, int d) override;

  private:
    bool Horizontal() const
    {
        return Align() == TAlign::alLeft || Align() == TAlign::alRight;
    }

    int minSize_ = 30;
    bool autoSnap_ = true;
    bool dragging_ = false;
    POINT dragStart_{};
    int startSize_ = 0;
};

} // namespace Ui
