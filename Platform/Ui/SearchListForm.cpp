/*
 * Builds a borderless popup from two panels, a search box in the top one and a scroll box filling
 * the other, and shows it without its half-finished states being drawn. The constructor fixes the
 * look and the layout; ShowHeld wraps a showing, holding redraw and keeping showing_ set while the
 * caller's steps run, and undoes both whether they return or throw.
 */
#include "Platform/Ui/SearchListForm.h"

#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/ScrollBox.h"

namespace Ui
{

namespace
{

// The rows and the search box cover the panels' faces: erasing them first would only flicker.
class TCoveredPanel : public TPanel
{
  public:
    using TPanel::TPanel;

  protected:
    void EraseBackground(HDC) override
    {
    }
};

} // namespace

TSearchListForm::TSearchListForm(TComponent *owner) : TForm(owner)
{
    SetBorderStyle(TBorderStyle::bsNone);
    SetColor(clBtnFace);
    SetDoubleBuffered(true);
    TFont font = Font();
    font.SetName(L"Tahoma");
    font.SetHeight(-11);
    SetFont(font);
    SetFormStyle(TFormStyle::fsStayOnTop);
    SetKeyPreview(true);
    SetClientWidth(374);
    SetClientHeight(266);
    // The tool window style keeps the popup off the taskbar, which WS_EX_APPWINDOW would override,
    // so that one is cleared.
    OnCreateParams = [](TCreateParams &params) {
        params.ClassStyle |= CS_DROPSHADOW;
        params.ExStyle = (params.ExStyle | WS_EX_TOOLWINDOW | WS_EX_TOPMOST) & ~WS_EX_APPWINDOW;
        params.WndParent = nullptr;
    };

    pnlTop = CreateControl<TCoveredPanel>(this, this);
    pnlTop->SetName(L"pnlTop");
    pnlTop->SetBevelOuter(TBevelCut::bvNone);
    pnlTop->SetAlign(TAlign::alTop);

    edtSearch = CreateControl<TEdit>(this, pnlTop);
    edtSearch->SetName(L"edtSearch");
    edtSearch->SetAlignWithMargins(true);
    edtSearch->SetMargins(1, 1, 1, 0);
    edtSearch->SetAlign(TAlign::alClient);
    TFont searchFont = Font();
    searchFont.SetName(L"Segoe UI");
    searchFont.SetHeight(-13);
    edtSearch->SetFont(searchFont);

    pnlMain = CreateControl<TCoveredPanel>(this, this);
    pnlMain->SetName(L"pnlMain");
    pnlMain->SetBevelOuter(TBevelCut::bvNone);
    pnlMain->SetAlignWithMargins(true);
    // No margin at the top, so the panel meets the search bar; the other three leave a one-pixel
    // edge of the form.
    pnlMain->SetMargins(1, 0, 1, 1);
    pnlMain->SetAlign(TAlign::alClient);
    pnlMain->SetColor(clWindow);

    scrlbxFavorites = CreateControl<TScrollBox>(this, pnlMain);
    scrlbxFavorites->SetName(L"scrlbxFavorites");
    scrlbxFavorites->SetBorderSingle(false);
    scrlbxFavorites->SetAlignWithMargins(true);
    scrlbxFavorites->SetMargins(0, 1, 0, 0);
    scrlbxFavorites->SetAlign(TAlign::alClient);
    scrlbxFavorites->SetColor(clWindow);
}

void TSearchListForm::ShowHeld(const std::function<void()> &steps)
{
    // The window has to exist before its redraw can be turned off.
    HandleNeeded();
    HWND wnd = Handle();
    SendMessageW(wnd, WM_SETREDRAW, FALSE, 0);
    auto release = [this, wnd] {
        EndShowing();
        SendMessageW(wnd, WM_SETREDRAW, TRUE, 0);
        // Turning redraw on again paints nothing by itself; what was held back, frame and children
        // included, has to be invalidated.
        RedrawWindow(wnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    };
    BeginShowing();
    try
    {
        Show();
        if (steps)
            steps();
    }
    catch (...)
    {
        // Without this a throwing step would leave the window frozen and InShowing true for good.
        release();
        throw;
    }
    release();
}

} // namespace Ui
