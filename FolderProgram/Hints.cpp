#include "FolderProgram/Hints.h"

#include <string_view>

#include "Common/Logger.h"
#include "Common/XWindow.h"
#include "Folder/Model/Settings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Image.h"
#include "Platform/Ui/Timer.h"
#include "Platform/Ui/Wic.h"

namespace
{

constexpr int Seconds = 5;
constexpr int PictureWidth = 400;
constexpr int PictureHeight = 247;

HMODULE pictureModule = nullptr;
Ui::ComponentRef<TfrmFolderHints> shownForm;

std::function<void(TfrmFolderHints &)> &ModalHook()
{
    static std::function<void(TfrmFolderHints &)> hook;
    return hook;
}

std::function<void()> &SaveHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

TfrmFolderHints::TfrmFolderHints(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetName(L"frmFolderHints");
    SetBorderStyle(Ui::TBorderStyle::bsDialog);
    SetBorderIcons(Ui::biMinimize | Ui::biMaximize);
    SetColor(0xFFFFFF);
    Ui::TFont font = Font();
    font.SetName(L"Tahoma");
    font.SetSize(8);
    SetFont(font);
    SetClientWidth(411);
    SetClientHeight(286);

    imgFavorite = Ui::CreateControl<Ui::TImage>(this, this);
    imgFavorite->SetName(L"imgFavorite");
    imgFavorite->SetCenter(true);
    imgFavorite->SetVisible(false);
    // Loaded at its own size, so that the picture is centred in the control and not stretched to it.
    imgFavorite->SetBounds(0, 0, PictureWidth, PictureHeight);
    std::string_view png = Ui::RcDataBytes(pictureModule ? pictureModule : GetModuleHandleW(nullptr), L"HintFavorite");
    // A build without the picture still shows the button.
    if (png.empty() || !imgFavorite->LoadPng(png))
        XLog::Error(L"TfrmFolderHints", L"Picture missing", L"HintFavorite");
    imgFavorite->SetBounds(0, 0, 411, 252);
    imgFavorite->SetAnchors(Ui::akLeft | Ui::akTop | Ui::akRight | Ui::akBottom);

    btnOK = Ui::CreateControl<Ui::TButton>(this, this);
    btnOK->SetName(L"btnOK");
    btnOK->SetBounds(176, 255, 75, 25);
    btnOK->SetAnchors(Ui::akLeft | Ui::akBottom);
    btnOK->SetCaption(std::to_wstring(Seconds));
    btnOK->SetEnabled(false);
    btnOK->SetTabOrder(0);
    btnOK->OnClick = [this](Ui::TComponent *) { btnOKClick(); };

    Timer1 = Ui::Own<Ui::TTimer>(this);
    Timer1->SetName(L"Timer1");
    Timer1->SetTag(Seconds);
    Timer1->SetInterval(1000);
    Timer1->SetOnTimer([this](Ui::TComponent *) { Timer1Timer(); });
    Timer1->SetEnabled(true);
}

void TfrmFolderHints::btnOKClick()
{
    Close();
}

void TfrmFolderHints::Timer1Timer()
{
    if (Timer1->Tag() <= 0)
        return;
    // Shown from a program without a window in front, the hint would open behind the active one.
    if (Timer1->Tag() == Seconds)
        XWindow::MoveWindowToFront(Handle());
    Timer1->SetTag(Timer1->Tag() - 1);
    if (Timer1->Tag() != 0)
    {
        btnOK->SetCaption(std::to_wstring(Timer1->Tag()));
        return;
    }
    Timer1->SetEnabled(false);
    btnOK->SetCaption(L"Got it");
    btnOK->SetEnabled(true);
}

namespace FolderHints
{

bool DisableHint(BYTE kind)
{
    if (kind != hkFavorite)
    {
        XLog::Error(L"DisableHint", L"Unknown type", std::to_wstring(kind));
        return false;
    }
    const bool due = !FolderSettings.HintFavorite;
    FolderSettings.HintFavorite = true;
    if (due)
    {
        if (SaveHook())
            SaveHook()();
        else
            SaveFolderSettings();
    }
    return due;
}

void HintShow(Ui::TForm *form, BYTE kind)
{
    if (!DisableHint(kind))
        return;
    try
    {
        TfrmFolderHints *hints = Ui::Own<TfrmFolderHints>(&Ui::Application());
        if (form)
        {
            hints->SetPopupParent(form->Handle());
            hints->SetPosition(Ui::TPosition::poDesigned);
            POINT p = Ui::CenterOn(form->BoundsRect(), hints->Width(), hints->Height());
            hints->SetBounds(p.x, p.y, hints->Width(), hints->Height());
        }
        else
            hints->SetPosition(Ui::TPosition::poScreenCenter);
        hints->imgFavorite->SetVisible(true);
        shownForm = hints;
        if (ModalHook())
            ModalHook()(*hints);
        else
            hints->ShowModal();
        Ui::FreeAndNil(hints);
    }
    catch (...)
    {
        Ui::HandleException(nullptr, std::current_exception());
    }
}

} // namespace FolderHints

namespace FolderHintsTesting
{

void SetPictureModule(HMODULE module)
{
    pictureModule = module;
}

TfrmFolderHints *ShownForm()
{
    return shownForm.Get();
}

void SetModalHook(std::function<void(TfrmFolderHints &)> hook)
{
    ModalHook() = std::move(hook);
}

void SetSaveHook(std::function<void()> hook)
{
    SaveHook() = std::move(hook);
}

} // namespace FolderHintsTesting
