#pragma once
// A number box with the system's up-down arrows beside it; what it reads is always within its range.
#include <windows.h>

#include "Platform/Ui/Edit.h"

namespace Ui
{

class TSpinEdit : public TEdit
{
  public:
    TSpinEdit(TComponent *owner, int minValue, int maxValue);
    std::wstring ClassName() const override
    {
        return L"TSpinEdit";
    }

    int Value() const;
    void SetValue(int v);
    int MinValue() const
    {
        return minValue_;
    }
    int MaxValue() const
    {
        return maxValue_;
    }
    // The value is kept within the new range.
    void SetMinValue(int v);
    HWND Arrows() const
    {
        return arrows_;
    }
    static constexpr int ArrowsWidth = 17;
    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool visible) override;

  protected:
    void CreateParams(TCreateParams &params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Resize() override;
    void EnabledChanged() override;

  private:
    void PlaceArrows();

    int minValue_;
    int maxValue_;
    HWND arrows_ = nullptr;
};

} // namespace Ui
