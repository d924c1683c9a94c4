/*
 * Puts a full-size page over a pane in place of its toolbar panel and view, and later swaps them
 * back. ShowNonConnected creates the page on first use and then reuses it; ShowPage fills it and
 * sets the change notifier, and HideNonConnected reverses the swap. Retries come from the Refresh
 * button or from a notifier announcement. Both read the path back from the caption of lblPath, the
 * only place the page keeps it. All requests to the pane go through host_, which may be null.
 */
#include "Zivuvuru/Pane/NonConnected.h"

#include <shlobj.h>

#include <algorithm>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/XFile.h"
#include "Common/XWindow.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/ShellView/ChangeNotifier.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/SpeedButton.h"
#include "Zivuvuru/Pane/CoverFormUpdate.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

namespace
{

// Indexed by the type given to ShowPage, which also tests for 0 and 2 by number. Reordering or
// inserting a text therefore changes which types retry by themselves.
const wchar_t *const Messages[] = {
    L"The path is unavailable. Make sure the device or drive is connected or the disc is inserted or you\u2019re "
    L"connected to the network.",
    L"The path does not exist",
    L"The path does not exist. Is it a wrong drive?",
};

// Announcements that may bring a missing path back.
constexpr LONG RetryEvents = SHCNE_DRIVEADD | SHCNE_DRIVEADDGUI | SHCNE_MEDIAINSERTED | SHCNE_NETSHARE;
// How long an automatic retry waits for a network or removable path to answer.
constexpr uint32_t RetryProbeTimeoutMs = 5000;
// Gap between the two buttons.
constexpr int ButtonGap = 7;

} // namespace

// The pane as the page's host.
class TPaneAsPageHost : public INonConnectedHost
{
  public:
    // The pane is held as a plain pointer and is not owned. It may be null, in which case every
    // request does nothing.
    explicit TPaneAsPageHost(TZivuvuruInstance *pane) : pane_(pane)
    {
    }
    void ActivateTabs() override
    {
        if (pane_)
            pane_->SetActiveTabs();
    }
    void GoUp() override
    {
        if (pane_)
            pane_->actUpExecute();
    }
    void Navigate(const std::wstring &path, bool beepOnFail) override
    {
        if (!pane_)
            return;
        pane_->SetPath(path, beepOnFail);
    }

  private:
    TZivuvuruInstance *pane_;
};

namespace
{

// Measures with the control's own font on the screen DC, so the control needs no window yet. The
// inner scope ends the canvas before its DC is released.
int CaptionWidth(Ui::TControl *control)
{
    HDC dc = GetDC(nullptr);
    int width = 0;
    {
        Ui::TCanvas canvas(dc);
        canvas.SetFont(control->Font());
        width = canvas.TextWidth(control->Caption());
    }
    ReleaseDC(nullptr, dc);
    return width;
}

} // namespace

// The pane is both the owner of the page and the pane it serves.
TfrmNonConnected::TfrmNonConnected(TZivuvuruInstance *pane) : TfrmNonConnected(pane, pane)
{
}

TfrmNonConnected::TfrmNonConnected(Ui::TComponent *owner, TZivuvuruInstance *pane)
    : Ui::TForm(owner), ZivuvuruForm(pane), ownHost_(std::make_unique<TPaneAsPageHost>(pane))
{
    host_ = ownHost_.get();
    CreateControls();
}

// With an outside host, ownHost_ stays empty and ZivuvuruForm stays null, so the page's methods
// must go through host_.
TfrmNonConnected::TfrmNonConnected(Ui::TComponent *owner, INonConnectedHost *host) : Ui::TForm(owner), host_(host)
{
    CreateControls();
}

TfrmNonConnected::~TfrmNonConnected()
{
    BeginDestroy();
    // The probe's callback captures this, so a pending one must not run once the page is gone.
    retryProbe_.Cancel();
}

void TfrmNonConnected::CreateControls()
{
    UseSegoeUIOnVista();
    SetBorderStyle(Ui::TBorderStyle::bsNone);
    SetColor(Ui::clWindow);
    SetVisible(false);

    // Shared by the form, panels and labels, so a click on any bare part of the page activates the
    // tabs. It reads host_ at click time.
    auto activate = [this](Ui::TComponent *) {
        if (host_)
            host_->ActivateTabs();
    };
    OnClick = activate;

    pnlTop = Ui::CreateControl<Ui::TPanel>(this, this);
    pnlTop->SetAlign(Ui::TAlign::alTop);
    pnlTop->SetBevelOuter(Ui::TBevelCut::bvNone);
    // Painted whole in its buffer, so it needs no erasing of its own.
    pnlTop->SetDoubleBuffered(true);
    pnlTop->OnClick = activate;

    lblPath = Ui::CreateControl<Ui::TLabel>(this, pnlTop);
    lblPath->SetAutoSize(false);
    lblPath->SetAlign(Ui::TAlign::alClient);
    lblPath->SetAlignment(Ui::TAlignment::taCenter);
    lblPath->SetLayout(Ui::TTextLayout::tlCenter);
    lblPath->OnClick = activate;

    pnlInfo = Ui::CreateControl<Ui::TPanel>(this, this);
    pnlInfo->SetBevelOuter(Ui::TBevelCut::bvNone);
    pnlInfo->SetColor(Ui::clWindow);
    pnlInfo->SetDoubleBuffered(true);
    // The scaled height of 140 stays; LayoutInfoPanel replaces the width with that of the page.
    pnlInfo->SetBounds(0, 0, Scale(400), Scale(140));
    pnlInfo->OnClick = activate;
    // LayoutInfoPanel stretches this panel with the page, and the buttons are centred again from
    // here.
    pnlInfo->OnResize = [this](Ui::TComponent *) { LayoutButtons(); };

    lblMessage = Ui::CreateControl<Ui::TLabel>(this, pnlInfo);
    lblMessage->SetAutoSize(false);
    lblMessage->SetWordWrap(true);
    lblMessage->SetAlignment(Ui::TAlignment::taCenter);
    lblMessage->SetLayout(Ui::TTextLayout::tlCenter);
    lblMessage->FontForChange().SetSize(12);
    lblMessage->SetAlignWithMargins(true);
    lblMessage->SetMargins(Scale(20), Scale(4), Scale(20), Scale(4));
    lblMessage->SetAlign(Ui::TAlign::alTop);
    lblMessage->SetHeight(Scale(80));
    lblMessage->OnClick = activate;

    btnRefresh = Ui::CreateControl<Ui::TSpeedButton>(this, pnlInfo);
    btnRefresh->SetFlat(true);
    btnRefresh->SetCaption(L"Refresh");
    btnRefresh->SetHint(L"Refresh");
    btnRefresh->OnClick = [this](Ui::TComponent *sender) { btnRefreshClick(sender); };

    btnUp = Ui::CreateControl<Ui::TSpeedButton>(this, pnlInfo);
    btnUp->SetFlat(true);
    btnUp->SetCaption(L"Up");
    btnUp->OnClick = [this](Ui::TComponent *) { btnUpClick(); };

    JamShellChangeNotifier = Ui::Own<Shl::TChangeNotifier>(this);
    JamShellChangeNotifier->SetEvents(RetryEvents);
    JamShellChangeNotifier->OnChange = [this](Ui::TComponent *, LONG event, const std::wstring &path1,
                                              const std::wstring &) { ChangeNotify(event, path1); };
    LayoutButtons();
}

void TfrmNonConnected::BeginUpdate()
{
    BeginCoverFormUpdate(*this, UpdateCount, IsWindowLocked, IsUpdating, L"TfrmNonConnected");
}

void TfrmNonConnected::EndUpdate()
{
    EndCoverFormUpdate(*this, UpdateCount, IsWindowLocked, IsUpdating, L"TfrmNonConnected");
}

void TfrmNonConnected::ShowPage(int type, const std::wstring &path, int topHeight)
{
    IsInit = false;
    // A retry still waiting was asked for the path shown before; its answer says nothing of this one.
    retryProbe_.Cancel();
    pnlTop->SetHeight(topHeight);
    // The message band is centred below the top panel, so a new height moves it too.
    LayoutInfoPanel();
    // The button height follows pnlTop, so the buttons need a new layout even when pnlInfo keeps
    // its size.
    LayoutButtons();
    std::wstring shown = path;
    // A bare drive reads better as its root.
    if (shown.size() == 2 && shown[1] == L':')
        shown += L'\\';
    lblPath->SetCaption(shown);
    SetBorderStyle(Ui::TBorderStyle::bsNone);
    SetAlign(Ui::TAlign::alClient);
    BeginUpdate();
    // Errors are caught inside the update bracket, so EndUpdate is still reached. IsInit then
    // stays false.
    try
    {
        // A type outside the table is logged, and the message and PageType keep their earlier
        // values. The page is still shown, with the notifier off.
        if (type >= 0 && type < static_cast<int>(std::size(Messages)))
        {
            lblMessage->SetCaption(Messages[type]);
            PageType = type;
        }
        else
            XLog::Error(L"ShowNonConnected", L"Wrong NonConnectedType", std::to_wstring(type));
        bool retries = type == 0 || type == 2;
        JamShellChangeNotifier->SetEnabled(retries);
        Show();
        BringToFront();
        IsInit = true;
    }
    catch (...)
    {
        XLog::Error(L"ShowNonConnected", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
    }
    EndUpdate();
}

void TfrmNonConnected::HidePage()
{
    // Off before the probe is cancelled, so no announcement can start another one.
    JamShellChangeNotifier->SetEnabled(false);
    retryProbe_.Cancel();
    Close();
}

void TfrmNonConnected::btnRefreshClick(Ui::TComponent *sender)
{
    if (!sender)
    {
        // An announcement woke us: ask a worker whether the path answers at all, so a network path
        // that is still gone never holds up the main thread, and navigate only when it does.
        std::wstring path = CleanPath(lblPath->Caption());
        // An unreachable path leaves the page as it is, without a beep, and the notifier stays on
        // for the next announcement.
        retryProbe_.Start(path, RetryProbeTimeoutMs, [this](bool reachable) {
            if (reachable)
                Navigate(false);
        });
        return;
    }
    // Reached only by a manual press; an announcement has already returned above.
    if (host_)
        host_->ActivateTabs();
    std::wstring path = lblPath->Caption();
    // An empty optical drive answers at once; with no disc there is nothing to try.
    if (IsCDROMPath(path) && !XFile::DirectoryExists(path))
        return;
    Navigate(true);
}

void TfrmNonConnected::Navigate(bool beepOnFail)
{
    if (host_)
        host_->Navigate(CleanPath(lblPath->Caption()), beepOnFail);
}

void TfrmNonConnected::btnUpClick()
{
    if (!host_)
        return;
    host_->ActivateTabs();
    host_->GoUp();
}

// Compares the shown path with the announced one component by component, so news of an unrelated
// drive starts no probe. The null sender selects the silent, probed retry. Errors are logged here
// and do not escape into the notifier.
void TfrmNonConnected::ChangeNotify(LONG /*event*/, const std::wstring &path1)
{
    try
    {
        std::wstring announced = CleanPath(path1);
        std::wstring shown = CleanPath(lblPath->Caption());
        if (PathStartsWithComponents(shown, announced))
            btnRefreshClick(nullptr);
    }
    catch (...)
    {
        XLog::Error(L"TfrmNonConnected.ChangeNotify", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
    }
}

void TfrmNonConnected::Resize()
{
    Ui::TForm::Resize();
    LayoutInfoPanel();
}

void TfrmNonConnected::LayoutInfoPanel()
{
    // A resize can arrive before CreateControls has made the panels.
    if (!pnlInfo || !pnlTop)
        return;
    // The top edge is half of what both panels leave over: with a page height of 600, pnlInfo 140
    // and pnlTop 40, it is (600 - 140 - 40) / 2 = 210.
    pnlInfo->SetBounds(0, (Height() - pnlInfo->Height() - pnlTop->Height()) / 2, ClientWidth(), pnlInfo->Height());
}

void TfrmNonConnected::LayoutButtons()
{
    // lblMessage needs no test, because CreateControls makes it before either button.
    if (!btnRefresh || !btnUp || !pnlTop || !pnlInfo)
        return;
    int height = std::max(pnlTop->Height() - 2, 0);
    // Both buttons take the width of the longer caption plus 30. With captions of 50 and 20 in a
    // panel 400 wide, each is 80 wide, Refresh starts at (400 - 160 - 7) / 2 = 116 and Up at 116 +
    // 80 + 7 = 203.
    int width = std::max(CaptionWidth(btnRefresh), CaptionWidth(btnUp)) + 30;
    int left = (pnlInfo->Width() - 2 * width - ButtonGap) / 2;
    int top = lblMessage->Top() + lblMessage->Height() + Scale(8);
    btnRefresh->SetBounds(left, top, width, height);
    btnUp->SetBounds(left + width + ButtonGap, top, width, height);
}

void ShowNonConnected(TZivuvuruInstance *pane, int type, const std::wstring &path)
{
    if (!pane)
    {
        XLog::Error(L"ShowNonConnected", L"Pane = nil");
        return;
    }
    TContainerUpdate update(pane->Container());
    try
    {
        pane->viewMode_ = emNonConnected;
        if (!pane->NonConnected)
            pane->NonConnected = Ui::Own<TfrmNonConnected>(pane, pane);
        TfrmNonConnected *page = pane->NonConnected;
        // Set on every call, because the page may be a reused one.
        page->ZivuvuruForm = pane;
        if (pane->controls_.pnlTop)
            pane->controls_.pnlTop->Hide();
        if (pane->View())
            pane->View()->Hide();
        page->SetParent(pane);
        // The page's top panel takes the height of the hidden toolbar panel, so the path stands in
        // the same band. Without a toolbar panel it keeps its own height.
        page->ShowPage(type, path, pane->controls_.pnlTop ? pane->controls_.pnlTop->Height() : page->pnlTop->Height());
    }
    catch (...)
    {
        XLog::Error(L"ShowNonConnected", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
    }
}

// Does nothing unless the page is visible, so it may be called for a pane that shows its normal
// view.
void HideNonConnected(TZivuvuruInstance *pane)
{
    if (!pane || !pane->NonConnected || !pane->NonConnected->Visible())
        return;
    // Set outside the try block, so the mode is restored even if bringing the controls back fails.
    pane->viewMode_ = emZivuvuru;
    TContainerUpdate update(pane->Container());
    try
    {
        pane->NonConnected->HidePage();
        if (pane->controls_.pnlTop)
            pane->controls_.pnlTop->Show();
        if (pane->View())
            pane->View()->Show();
        // Comes after the view is shown again, since a hidden window cannot take the focus.
        pane->SetZivuvuruFocus(false, true, false);
    }
    catch (...)
    {
        XLog::Error(L"HideNonConnected", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
    }
}
