/*
 * Shows service web pages in one reusable window and passes a first page that is too slow to the
 * user's browser. ShowBrowser creates the form and starts its page through Open, or takes the form
 * that exists, then places it and calls Present. The form stays hidden until DocumentComplete sets
 * loaded_, and it appears only if wanted_ is still set by then. CheckTimeout runs on a timer
 * meanwhile and ends a load that takes too long. Each navigation passes through BeforeNavigate,
 * which keeps the window on the service's own https pages.
 */
#include "Service/Browser.h"

#include <algorithm>

#include "Common/Logger.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Timer.h"
#include "Platform/Ui/WebBrowser.h"
#include "Service/Analitycs.h"
#include "Service/XInternet.h"

namespace
{

Ui::ComponentRef<TfrmBrowser> browserForm;
std::function<RECT(HWND)> workAreaSource;

// How often a loading first page is looked at; the time-out itself is measured on the tick clock.
constexpr unsigned TimeoutPollMs = 250;

RECT SystemWorkArea(HWND wnd)
{
    // cbSize must be set before the call, or GetMonitorInfoW fails. The fallback below is the
    // primary monitor's work area.
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST), &info))
    {
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        return work;
    }
    return info.rcWork;
}

} // namespace

namespace Browser
{

TfrmBrowser *Form()
{
    return browserForm.Get();
}

// For a work area from 0 to 1920 and a width of 816, left is 552 and right is 1368. A window wider
// than the area hangs over both sides: 800 against 816 gives a left of -8.
RECT Placement(const RECT &workArea, int width)
{
    const LONG left = workArea.left + (workArea.right - workArea.left - width) / 2;
    return RECT{left, workArea.top, left + width, workArea.bottom};
}

TNavigation NavigationOf(const std::wstring &url)
{
    const std::wstring authority = XInternet::HttpsAuthority(url);
    if (authority.empty())
        return TNavigation::nvDrop;
    return authority == XInternet::ServiceAuthority() ? TNavigation::nvStay : TNavigation::nvUserBrowser;
}

void SetWorkAreaSource(std::function<RECT(HWND)> source)
{
    workAreaSource = std::move(source);
}

} // namespace Browser

TfrmBrowser::TfrmBrowser(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetClientWidth(800);
    SetClientHeight(336);

    WebBrowser = Ui::CreateControl<Ui::TWebBrowser>(this, this);
    WebBrowser->SetAlign(Ui::TAlign::alClient);
    WebBrowser->OnBeforeNavigate2 = [this](const std::wstring &url, bool topLevel, bool &cancel) {
        BeforeNavigate(url, topLevel, cancel);
    };
    WebBrowser->OnNewWindow = [](const std::wstring &url, bool &cancel) {
        cancel = true;
        XLog::Info(L"TfrmBrowser: new window refused", XInternet::LoggedAddress(url));
    };
    WebBrowser->OnDocumentComplete = [this](const std::wstring &, bool topLevel) { DocumentComplete(topLevel); };
    WebBrowser->OnTitleChange = [this](const std::wstring &title) { SetCaption(title); };

    tmrTimeout = Ui::Own<Ui::TTimer>(this);
    tmrTimeout->SetEnabled(false);
    tmrTimeout->SetInterval(TimeoutPollMs);
    tmrTimeout->SetOnTimer([this](Ui::TComponent *) { CheckTimeout(); });
}

void TfrmBrowser::CreateWnd()
{
    Ui::TForm::CreateWnd();
    // Its own taskbar button, also while the application's window owns it.
    SetLastError(0);
    // The call returns the previous style, which may rightly be 0. Only 0 together with a last
    // error means failure, so the error is cleared first.
    if (SetWindowLongPtrW(Handle(), GWL_EXSTYLE, WS_EX_APPWINDOW) == 0 && GetLastError() != 0)
        XLog::Error(L"ShowBrowser", L"SetWindowLongPtr 1 fail", {}, GetLastError());
}

// The clock and timer start before Navigate, so a navigation that fails at once still ends in
// CheckTimeout.
void TfrmBrowser::Open(const std::wstring &url)
{
    url_ = url;
    loaded_ = false;
    HandleNeeded();
    navigatedAt_ = Rtl::TickCount64();
    tmrTimeout->SetEnabled(true);
    if (!WebBrowser->Navigate(XInternet::WithInstallationId(url)))
        XLog::Error(L"ShowBrowser", L"Navigate fail", XInternet::LoggedAddress(url));
}

void TfrmBrowser::Present()
{
    wanted_ = true;
    if (!loaded_)
        return;
    if (Visible())
        BringToForeground();
    else
        Show();
}

// A page that completes later still sets loaded_ but shows nothing, and a time-out then frees the
// window without opening the user's browser.
void TfrmBrowser::Dismiss()
{
    wanted_ = false;
    Close();
}

void TfrmBrowser::BeforeNavigate(const std::wstring &url, bool topLevel, bool &cancel)
{
    switch (Browser::NavigationOf(url))
    {
    case Browser::TNavigation::nvStay:
        return;
    case Browser::TNavigation::nvUserBrowser:
        cancel = true;
        // A frame of the page is no page the user asked for.
        if (topLevel)
            XInternet::OpenURLinBrowser(url);
        else
            XLog::Info(L"TfrmBrowser: frame not loaded", XInternet::LoggedAddress(url));
        return;
    case Browser::TNavigation::nvDrop:
        cancel = true;
        XLog::Info(L"TfrmBrowser: address not loaded", XInternet::LoggedAddress(url));
        return;
    }
}

void TfrmBrowser::DocumentComplete(bool topLevel)
{
    // Frames do not count as the page, and later pages must not show a dismissed window again.
    if (!topLevel || loaded_)
        return;
    loaded_ = true;
    tmrTimeout->SetEnabled(false);
    if (wanted_)
        Show();
}

void TfrmBrowser::CheckTimeout()
{
    if (loaded_)
    {
        tmrTimeout->SetEnabled(false);
        return;
    }
    // With navigatedAt_ at 5000, a tick at 14999 returns here and one at 15000 goes on.
    if (Rtl::TickCount64() - navigatedAt_ < Browser::PageTimeoutMs)
        return;
    tmrTimeout->SetEnabled(false);
    XLog::Error(L"ShowBrowser", L"Timeout", XInternet::LoggedAddress(url_));
    // The next help page starts with a fresh window; none stays behind hidden.
    if (browserForm.Get() == this)
        browserForm.Reset();
    if (wanted_)
        XInternet::OpenURLinBrowser(url_);
    // This comes last, after url_ and wanted_ have been read.
    Release();
}

void ShowBrowser(const std::wstring &url, Ui::TForm *workspace)
{
    try
    {
        TfrmBrowser *form = browserForm.Get();
        const bool existed = form != nullptr;
        if (!existed)
        {
            form = Ui::Own<TfrmBrowser>(&Ui::Application());
            browserForm = form;
            form->Open(url);
        }
        // Without a workspace window the form's own handle selects the monitor.
        HWND nearTo = workspace && workspace->HandleAllocated() ? workspace->Handle() : form->Handle();
        const RECT work = workAreaSource ? workAreaSource(nearTo) : SystemWorkArea(nearTo);
        const RECT bounds = Browser::Placement(work, form->Width());
        // The bounds are set again on each call, so an open window moves to the monitor of the
        // current workspace.
        form->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
        form->Present();
    }
    catch (...)
    {
        XLog::Error(L"ShowBrowser", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
    }
}

void CloseBrowser()
{
    if (TfrmBrowser *form = browserForm.Get())
        form->Dismiss();
}
