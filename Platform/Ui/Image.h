#pragma once
// An image control showing an icon (its own copy), centred or stretched.
#include "Platform/Ui/Control.h"

namespace Ui
{

class TImage : public TControl
{
  public:
    explicit TImage(TComponent *owner);
    ~TImage() override;
    std::wstring ClassName() const override
    {
        return L"TImage";
    }

    // Takes ownership of the icon.
    void SetIcon(HICON icon);
    HICON Icon() const
    {
        return icon_;
    }
    // The icon from PNG bytes at the control's size. False when the bytes are no image.
    bool LoadPng(std::string_view png);
    void SetCenter(bool v)
    {
        center_ = v;
    }
    void SetStretch(bool v)
    {
        stretch_ = v;
    }

  protected:
    void Paint(TCanvas &canvas) override;

  private:
    HICON icon_ = nullptr;
    bool center_ = false;
    bool stretch_ = false;
};

} // namespace Ui
