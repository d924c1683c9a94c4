#pragma once
// A panel: a container painted in its colour, with an optional bevel and centred caption.
#include "Platform/Ui/Control.h"

namespace Ui
{

enum class TBevelCut
{
    bvNone,
    bvLowered,
    bvRaised
};

class TPanel : public TControl
{
  public:
    explicit TPanel(TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TPanel";
    }

    TBevelCut BevelOuter() const
    {
        return bevelOuter_;
    }
    void SetBevelOuter(TBevelCut v);
    // Painting of the panel's face; when set it replaces the bevel and caption.
    LazyEvent<std::function<void(TComponent *sender, TCanvas &canvas)>> OnPaint;

  protected:
    void Paint(TCanvas &canvas) override;

  private:
    TBevelCut bevelOuter_ = TBevelCut::bvRaised;
};

} // namespace Ui
