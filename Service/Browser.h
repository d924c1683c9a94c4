#pragma once
// The program's window for pages of the maker's service (the workspace's help mode).
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "Platform/Ui/Form.h"

namespace Ui
{
class TTimer;
class TWebBrowser;
} // namespace Ui

// The single browser window. It shows itself once its first page has loaded; a first page that has
// not loaded in time goes to the user's browser instead and the window is freed.
class TfrmBrowser : public Ui::TForm
{
  public:
    explicit TfrmBrowser(Ui::TComponent *owner);

    std::wstring ClassName() const override
    {
        return L"TfrmBrowser";
    }

    // Loads url (the installation id appended) as the window's page.
    void Open(const std::wstring &url);
    // The window is wanted on screen: shown now when its page has loaded, else as soon as it has.
    void Present();
    // Hides the window; a page still loading no longer shows it.
    void Dismiss();
    // The first page has loaded.
    bool Loaded() const
    {
        return loaded_;
    }
    Ui::TWebBrowser *Browser() const
    {
        return WebBrowser;
    }

  protected:
    void CreateWnd() override;

  private:
    void BeforeNavigate(const std::wstring &url, bool topLevel, bool &cancel);
    void DocumentComplete(bool topLevel);
    void CheckTimeout();

    Ui::TWebBrowser *WebBrowser;
    Ui::TTimer *tmrTimeout;
    std::wstring url_;
    uint64_t navigatedAt_ = 0;
    bool loaded_ = false;
    bool wanted_ = false;
};

// Shows url in the program's single browser window (created on first use, shown once the page has
// loaded), placed on the monitor of workspace (may be null). A window that exists keeps its page.
void ShowBrowser(const std::wstring &url, Ui::TForm *workspace);
// Closes the browser window when it exists; it keeps its page.
void CloseBrowser();

namespace Browser
{

// How long the first page may take to load before it goes to the user's browser.
constexpr uint64_t PageTimeoutMs = 10000;

// The window while it exists, else null.
TfrmBrowser *Form();

// Where the window goes in a work area: centred horizontally (halves truncated toward zero), from the
// work area's top to its bottom.
RECT Placement(const RECT &workArea, int width);

enum class TNavigation
{
    nvStay,        // an https page of the service: the window loads it
    nvUserBrowser, // another https page: the user's browser opens it
    nvDrop         // any other address: not loaded anywhere
};
TNavigation NavigationOf(const std::wstring &url);

// The work area of the monitor nearest to a window (tests lay out a screen of their own; null restores
// the system's).
void SetWorkAreaSource(std::function<RECT(HWND)> source);

} // namespace Browser
