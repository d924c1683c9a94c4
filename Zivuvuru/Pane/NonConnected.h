#pragma once
// The page that covers a pane whose path cannot be shown: it names the path, says why in one
// sentence, offers "Refresh" and "Up", and retries by itself when a drive, a medium or a network
// share that may cure it is announced.
#include <windows.h>

#include <memory>
#include <string>

#include "Platform/Ui/Form.h"
#include "Zivuvuru/Pane/PathProbe.h"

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

// What the page asks of the pane it covers: the pane itself, or a stand-in where no pane is wanted.
class INonConnectedHost
{
  public:
    virtual ~INonConnectedHost() = default;
    // Makes the pane's tab set the active one.
    virtual void ActivateTabs() = 0;
    // The pane's "Up" command.
    virtual void GoUp() = 0;
    // Opens path in the pane; a failure beeps only with beepOnFail.
    virtual void Navigate(const std::wstring &path, bool beepOnFail) = 0;
};

class TfrmNonConnected : public Ui::TForm
{
  public:
    explicit TfrmNonConnected(TZivuvuruInstance *pane);
    // Owned by owner (for Ui::Own), serving pane.
    TfrmNonConnected(Ui::TComponent *owner, TZivuvuruInstance *pane);
    // Owned by owner, serving host (not owned; it outlives the page).
    TfrmNonConnected(Ui::TComponent *owner, INonConnectedHost *host);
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
    // The page's own part of showing it: path, message and notifier for type, then shown in front.
    // topHeight: the height of the pane's toolbar panel.
    void ShowPage(int type, const std::wstring &path, int topHeight);
    // The page's own part of hiding it: the notifier off, a pending retry dropped, the page hidden.
    void HidePage();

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

  protected:
    void Resize() override;

  private:
    void CreateControls();
    void LayoutInfoPanel();
    void LayoutButtons();
    void ChangeNotify(LONG event, const std::wstring &path1);
    void Navigate(bool beepOnFail);

    std::unique_ptr<INonConnectedHost> ownHost_;
    INonConnectedHost *host_ = nullptr;
    // The automatic retry's reachability check; freed with the page, which drops a late answer.
    TPathProbe retryProbe_;
};

void ShowNonConnected(TZivuvuruInstance *pane, int type, const std::wstring &path);
void HideNonConnected(TZivuvuruInstance *pane);
