#pragma once
// The system's web browser control inside a control of ours: an in-place site of our own hosts it, and
// its events come to the site through the control's connection point. Main thread only.
#include <windows.h>

#include <exdisp.h>

#include <functional>
#include <string>

#include "Platform/Runtime/ComPtr.h"
#include "Platform/Ui/Control.h"

namespace Ui
{

class TWebBrowser : public TControl
{
  public:
    explicit TWebBrowser(TComponent *owner);
    ~TWebBrowser() override;

    std::wstring ClassName() const override
    {
        return L"TWebBrowserHost";
    }

    // The control was made and placed in its window; false where the system has none.
    bool Hosted() const
    {
        return static_cast<bool>(browser_);
    }
    // Starts loading url; false when the control refused it or there is no control.
    bool Navigate(const std::wstring &url);
    // The control's READYSTATE_* value; READYSTATE_UNINITIALIZED without a control.
    int ReadyState() const;

    // Before every navigation, of the page itself (topLevel) and of its frames; cancel stops it.
    std::function<void(const std::wstring &url, bool topLevel, bool &cancel)> OnBeforeNavigate2;
    // A page asks for a window of its own (url may be empty); cancel keeps it from opening.
    std::function<void(const std::wstring &url, bool &cancel)> OnNewWindow;
    // A document finished loading, the page itself (topLevel) or one of its frames.
    std::function<void(const std::wstring &url, bool topLevel)> OnDocumentComplete;
    std::function<void(const std::wstring &title)> OnTitleChange;

    // The hosted control itself, null while none is hosted.
    IWebBrowser2 *Control() const
    {
        return browser_.Get();
    }
    // The dispatch interface the control reports its events to; tests raise events through it the way
    // the control does. Null while no control is hosted.
    IDispatch *EventSink() const;

  protected:
    void CreateParams(TCreateParams &params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Resize() override;

  private:
    class Site;
    friend class Site;

    void CreateBrowser();
    void DestroyBrowser();
    bool IsPage(IDispatch *frame) const;

    Site *site_ = nullptr;
    Rtl::ComPtr<IOleObject> object_;
    Rtl::ComPtr<IWebBrowser2> browser_;
    Rtl::ComPtr<IConnectionPoint> events_;
    DWORD cookie_ = 0;
};

} // namespace Ui
