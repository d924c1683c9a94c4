#pragma once
// The dialog in which the user says how the programs reach the internet: directly, through the
// system's own proxy settings, or through a proxy of their own with optional credentials.
#include "Platform/Ui/Form.h"

namespace Ui
{
class TButton;
class TEdit;
} // namespace Ui

// Shows the proxy dialog modally over owner (may be null); True when the user confirmed it with OK,
// which stored and saved the settings.
bool ShowProxyDialog(Ui::TForm *owner);

class TProxyForm : public Ui::TForm
{
  public:
    explicit TProxyForm(Ui::TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TProxyForm";
    }

    // Takes the stored proxy settings into the controls.
    void Fill();
    // The server and credential boxes with their labels are usable only for a proxy of the user's own.
    void UpdateEnabled();
    void btnOkClick();
    // The port box's value, within its range.
    int Port() const;
    void SetPort(int port);

    Ui::TControl *rbNoProxy;
    Ui::TControl *rbAutoDetect;
    Ui::TControl *rbManual;
    Ui::TControl *lblServer;
    Ui::TEdit *edtServer;
    Ui::TControl *lblPort;
    Ui::TEdit *spePort;
    Ui::TControl *lblName;
    Ui::TEdit *edtName;
    Ui::TControl *lblPassword;
    Ui::TEdit *edtPassword;
    Ui::TButton *btnOk;
    Ui::TButton *btnCancel;

    // Which choice is checked (0 no proxy, 1 auto-detect, 2 manual); Choose also runs its click.
    int Choice() const;
    void Choose(int choice);

    static constexpr int MinPort = 1;
    static constexpr int MaxPort = 65535;
};

// The dialog once ShowProxyDialog made it, else null.
TProxyForm *ProxyForm();
