#pragma once
// The small dialog that asks the user who reports a bug himself for a description of it.
#include "Platform/Ui/Form.h"

namespace Ui
{
class TButton;
class TMemo;
} // namespace Ui

class Tbugreport_description : public Ui::TForm
{
  public:
    explicit Tbugreport_description(Ui::TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"Tbugreport_description";
    }

    Ui::TControl *lblCause;
    Ui::TMemo *memDescription;
    Ui::TButton *btnOk;
};
