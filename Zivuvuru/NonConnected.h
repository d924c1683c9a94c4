#pragma once
// The page that covers a pane whose path cannot be shown: it names the path, says why in one
// sentence, offers "Refresh" and "Up", and retries by itself when a drive, a medium or a network
// share that may cure it is announced.
#include <windows.h>

#include <string>

#include "Platform/Ui/Form.h"

namespace Ui
{
class TPanel;
class TLabel;
class TSpeedButton;
} // namespace Ui
namespace Shl
{
class TChangeNotifier;
}
class TZivuvuruInstance;

class TfrmNonConnected : public Ui::TForm
{
  public:
    explicit TfrmNonConnected(TZivuvuruInstance *pane);
    ~TfrmNonConnected() override;

    std::wstring ClassName() const override
    {
        return L"TfrmNonConnected";
    }

    void BeginUpdate();
    void EndUpdate();
    // The retry; sender null when the notifier runs it.
    void btnRefreshClick(Ui::TComponent *sender);
    void btnUpClick();

    int UpdateCount = 0;
    bool IsWindowLocked = false;
    bool IsUpdating = false;
    bool IsInit = false;
    TZivuvuruInstance *ZivuvuruForm = nullptr;
    Ui::TPanel *pnlTop = nullptr;
    Ui::TLabel *lblPath = nullptr;
    Ui::TPanel *pnlInfo = nullptr;
    Ui::TLabel *lblMessage = nullptr;
    Ui::TSpeedButton *btnRefresh = nullptr;
    Ui::TSpeedButton *btnUp = nullptr;
    Shl::TChangeNotifier *JamShellChangeNotifier = nullptr;
    int PageType = -1;
};

void ShowNonConnected(TZivuvuruInstance *pane, int type, const std::wstring &path);
void HideNonConnected(TZivuvuruInstance *pane);
