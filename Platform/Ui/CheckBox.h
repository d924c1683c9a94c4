#pragma once
// A check box.
#include "Platform/Ui/Control.h"

namespace Ui
{

class TCheckBox : public TControl
{
  public:
    explicit TCheckBox(TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TCheckBox";
    }

    bool Checked() const;
    // Setting the state runs OnClick, as a click does.
    void SetChecked(bool v);

  protected:
    void CreateParams(TCreateParams &params) override;
    void CreateWnd() override;
    void SaveWindowState() override;
    void CNCommand(WORD code) override;
    void ActionChanged(TAction &action) override;

  private:
    bool checked_ = false;
};

} // namespace Ui
