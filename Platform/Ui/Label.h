/*
 * Declares a label control whose size may follow its text. The setters store a property and then
 * measure again, repaint or both, depending on what the property can change.
 */
#pragma once
// A label: text on the parent's colour; with AutoSize it takes the size of its text.
#include "Platform/Ui/Control.h"

namespace Ui
{

class TLabel : public TControl
{
  public:
    explicit TLabel(TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TLabel";
    }

    void SetCaption(const std::wstring &caption) override;
    TAlignment Alignment() const
    {
        return alignment_;
    }
    void SetAlignment(TAlignment v);
    TTextLayout Layout() const
    {
        return layout_;
    }
    void SetLayout(TTextLayout v);
    bool AutoSize() const
    {
        return autoSize_;
    }
    void SetAutoSize(bool v);
    bool WordWrap() const
    {
        return wordWrap_;
    }
    void SetWordWrap(bool v);

  protected:
    void Paint(TCanvas &canvas) override;
    void FontChanged() override;

  private:
    // Does nothing while auto-size is off or the label is aligned to fill its parent, where the
    // alignment decides the size.
    void AdjustSize();
    UINT DrawFlags() const;

    TAlignment alignment_ = TAlignment::taLeftJustify;
    // Shows only where the label is taller than its text.
    TTextLayout layout_ = TTextLayout::tlTop;
    bool autoSize_ = true;
    bool wordWrap_ = false;
};

} // namespace Ui
