#pragma once
// The "Please wait" form shown over a form while a long step runs on the main thread; the
// covered form is disabled meanwhile.
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Label.h"

class TWaitForm : public Ui::TForm
{
  public:
    explicit TWaitForm(Ui::TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TWaitForm";
    }

    // The form this one covers.
    Ui::ComponentRef<Ui::TForm> MainForm;
    Ui::TLabel *lblWait;

  protected:
    void CreateParams(Ui::TCreateParams &params) override;
};

// Shows a wait form owned by form and disables form; the form paints before this returns.
void ShowWaitForm(Ui::TForm *form);
// Closes and frees the wait form and enables its form again; nothing when there is none.
void HideWaitForm();
// The current wait form, or null.
TWaitForm *CurrentWaitForm();
