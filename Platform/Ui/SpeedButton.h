#pragma once
// A flat button with a glyph from an image list (its own, else its action list's) and an
// optional caption; it shows the hot look under the mouse and can stay down.
#include "Platform/Ui/Control.h"
#include "Platform/Ui/ImageList.h"

namespace Ui
{

class TSpeedButton : public TControl
{
  public:
    explicit TSpeedButton(TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TSpeedButton";
    }

    bool Flat() const
    {
        return flat_;
    }
    void SetFlat(bool v);
    TImageList *Images() const;
    void SetImages(TImageList *images);
    int ImageIndex() const
    {
        return imageIndex_;
    }
    void SetImageIndex(int v);
    bool Down() const
    {
        return down_;
    }
    void SetDown(bool v);
    // Buttons of one group index > 0 stay down one at a time.
    int GroupIndex() const
    {
        return groupIndex_;
    }
    void SetGroupIndex(int v)
    {
        groupIndex_ = v;
    }
    bool AllowAllUp() const
    {
        return allowAllUp_;
    }
    void SetAllowAllUp(bool v)
    {
        allowAllUp_ = v;
    }
    void Click() override;

  protected:
    void Paint(TCanvas &canvas) override;
    void WndProc(Rtl::WindowMessage &msg) override;
    void ActionChanged(TAction &action) override;
    // The hot look goes when the mouse leaves.
    bool WantsMouseLeave() const override
    {
        return true;
    }

  private:
    bool flat_ = true;
    ComponentRef<TImageList> images_;
    int imageIndex_ = -1;
    bool down_ = false;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
};

} // namespace Ui
