#include "Zivuvuru/Hints/Hints.h"

#include <string_view>

#include "Common/Logger.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Image.h"
#include "Platform/Ui/Timer.h"
#include "Platform/Ui/Wic.h"
#include "Zivuvuru/Settings/Common.h"

namespace
{

constexpr int PictureWidth = 411;
constexpr int PictureHeight = 252;

HMODULE pictureModule = nullptr;
Ui::ComponentRef<TfrmHints> shownForm;

// Made on first use: a test exe sets it while its statics are made.
std::function<void(TfrmHints &)> &ModalHook()
{
    static std::function<void(TfrmHints &)> hook;
    return hook;
}

// The flag of a kind, or null for an unknown one.
bool *HintFlag(int kind)
{
    switch (kind)
    {
    case hkWorkspace:
        return &HintWorkspace;
    case hkSplit:
        return &HintSplit;
    case hkFind:
        return &HintFind;
    case hkFavorite:
        return &HintFavorite;
    case hkFilter:
        return &HintFilter;
    default:
        return nullptr;
    }
}

// The PNG bytes of an RCDATA resource; empty when the module has none of that name.
std::string_view PictureBytes(const wchar_t *name)
{
    return Ui::RcDataBytes(pictureModule ? pictureModule : GetModuleHandleW(nullptr), name);
}

} // namespace

TfrmHints::TfrmHints(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetName(L"frmHints");
    SetBorderStyle(Ui::TBorderStyle::bsDialog);
    SetBorderIcons(Ui::biMinimize | Ui::biMaximize);
    SetColor(0xFFFFFF);
    UseSegoeUIOnVista();
    SetClientWidth(PictureWidth);
    SetClientHeight(286);

    auto picture = [this](const wchar_t *name, const wchar_t *resource) {
        auto *image = Ui::CreateControl<Ui::TImage>(this, this);
        image->SetName(name);
        image->SetBounds(0, 0, PictureWidth, PictureHeight);
        image->SetCenter(true);
        image->SetVisible(false);
        std::string_view png = PictureBytes(resource);
        // A build without the pictures still shows the button.
        if (png.empty() || !image->LoadPng(png))
            XLog::Error(L"TfrmHints", L"Picture missing", resource);
        return image;
    };
    imgWorkspace = picture(L"imgWorkspace", L"HintWorkspace");
    imgSplit = picture(L"imgSplit", L"HintSplit");
    imgFind = picture(L"imgFind", L"HintFind");
    imgFavorite = picture(L"imgFavorite", L"HintFavorite");
    imgFilter = picture(L"imgFilter", L"HintFilter");

    btnOK = Ui::CreateControl<Ui::TButton>(this, this);
    btnOK->SetName(L"btnOK");
    btnOK->SetBounds((PictureWidth - 90) / 2, PictureHeight + 4, 90, 27);
    btnOK->SetCaption(countdown_.Caption());
    btnOK->SetEnabled(false);
    btnOK->OnClick = [this](Ui::TComponent *) { btnOKClick(); };

    Timer1 = Ui::Own<Ui::TTimer>(this);
    Timer1->SetName(L"Timer1");
    Timer1->SetInterval(THintCountdown::TickMs);
    Timer1->SetOnTimer([this](Ui::TComponent *) { Timer1Timer(); });
}

bool TfrmHints::ShowKind(int kind)
{
    Ui::TImage *images[] = {imgWorkspace, imgSplit, imgFind, imgFavorite, imgFilter};
    if (kind < 0 || kind >= static_cast<int>(std::size(images)))
        return false;
    images[kind]->SetVisible(true);
    return true;
}

void TfrmHints::Timer1Timer()
{
    countdown_.Tick();
    btnOK->SetCaption(countdown_.Caption());
    btnOK->SetEnabled(countdown_.ButtonEnabled());
    Timer1->SetEnabled(countdown_.TimerRunning());
}

void TfrmHints::btnOKClick()
{
    Close();
}

namespace ZivuvuruHints
{

void HintShow(Ui::TForm *form, int kind)
{
    if (!DisableHint(kind))
        return;
    try
    {
        TfrmHints *hints = Ui::Own<TfrmHints>(&Ui::Application());
        if (form)
        {
            hints->SetPopupParent(form->Handle());
            hints->SetPosition(Ui::TPosition::poDesigned);
            POINT p = Ui::CenterOn(form->BoundsRect(), hints->Width(), hints->Height());
            hints->SetBounds(p.x, p.y, hints->Width(), hints->Height());
        }
        else
            hints->SetPosition(Ui::TPosition::poScreenCenter);
        if (!hints->ShowKind(kind))
        {
            XLog::Error(L"HintShow", L"Unknown type", std::to_wstring(kind));
            Ui::FreeAndNil(hints);
            return;
        }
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

bool DisableHint(int kind)
{
    bool *flag = HintFlag(kind);
    if (!flag)
    {
        XLog::Error(L"DisableHint", L"Unknown type", std::to_wstring(kind));
        return false;
    }
    const bool due = !*flag;
    *flag = true;
    if (due)
        SaveSettings();
    return due;
}

void DisableAllHints()
{
    bool changed = false;
    for (int kind = hkWorkspace; kind <= hkFilter; ++kind)
        if (bool *flag = HintFlag(kind); !*flag)
        {
            *flag = true;
            changed = true;
        }
    if (changed)
        SaveSettings();
}

} // namespace ZivuvuruHints

namespace HintsTesting
{

void SetPictureModule(HMODULE module)
{
    pictureModule = module;
}

TfrmHints *ShownForm()
{
    return shownForm.Get();
}

void SetModalHook(std::function<void(TfrmHints &)> hook)
{
    ModalHook() = std::move(hook);
}

} // namespace HintsTesting
