#pragma once
// A push button. Default answers Enter and Cancel answers Esc on its form; a ModalResult ends
// its modal form.
#include "Platform/Ui/Control.h"

namespace Ui
{

class TButton : public TControl
{
  public:
    explicit TButton(TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TButton";
    }

    bool Default() const
    {
        return default_;
    }
    void SetDefault(bool v);
    bool Cancel() const
    {
        return cancel_;
    }
    void SetCancel(bool v)
    {
        cancel_ = v;
    }
    TModalResult ModalResult() const
    {
        return modalResult_;
    }
    void SetModalResult(TModalResult v)
    {
        modalResult_ = v;
    }
    void Click() override;

  protected:
    void CreateParams(TCreateParams &params) override;
    void CNCommand(WORD code) override;

  private:
    bool default_ = false;
    bool cancel_ = false;
    TModalResult modalResult_ = mrNone;
};

} // namespace Ui
