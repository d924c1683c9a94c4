#pragma once
// A list box of text lines.
#include "Platform/Ui/ListControl.h"

namespace Ui
{

class TListBox : public TListControl
{
  public:
    explicit TListBox(TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TListBox";
    }

  protected:
    void CreateParams(TCreateParams &params) override;
    void CreateWnd() override;
    void CNCommand(WORD code) override;
};

} // namespace Ui
