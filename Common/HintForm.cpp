/*
 * Builds the hint dialog from a program's look and runs it over a parent form or the screen
 * centre. The constructor creates one hidden picture per kind and starts the timer; ShowHintForm
 * then reveals the requested picture and enters the modal loop. Each tick moves the countdown on
 * and copies its state to the button and the timer. DisableHintFlag is separate and keeps the
 * once-only flag, so a caller asks it whether a hint is due.
 */
#include "Common/HintForm.h"

#include <string_view>

#include "Common/Logger.h"
#include "Common/XWindow.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Image.h"
#include "Platform/Ui/Timer.h"
#include "Platform/Ui/Wic.h"

namespace
{

constexpr int HintClientWidth = 411;
constexpr int HintClientHeight = 286;
constexpr int PictureAreaHeight = 252;

} // namespace

THintForm::THintForm(Ui::TComponent *owner, const THintLook &look, HMODULE module)
    : Ui::TForm(owner), className_(look.ClassName), comesToFront_(look.ComesToFront)
{
    SetBorderStyle(Ui::TBorderStyle::bsDialog);
    SetBorderIcons(Ui::biMinimize | Ui::biMaximize);
    SetColor(0xFFFFFF);
    if (look.FontName.empty())
        UseSegoeUIOnVista();
    else
    {
        Ui::TFont font = Font();
        font.SetName(look.FontName);
        font.SetSize(look.FontSize);
        SetFont(font);
    }
    SetClientWidth(HintClientWidth);
    SetClientHeight(HintClientHeight);

    for (const THintPicture &picture : look.Pictures)
    {
        auto *image = Ui::CreateControl<Ui::TImage>(this, this);
        image->SetName(picture.Name);
        image->SetCenter(true);
        image->SetVisible(false);
        // Loaded at its own size, so that the picture is centred in the control and not stretched to it.
        image->SetBounds(0, 0, look.PictureWidth, look.PictureHeight);
        std::string_view png = Ui::RcDataBytes(module ? module : GetModuleHandleW(nullptr), picture.Resource);
        // A build without the pictures still shows the button.
        if (png.empty() || !image->LoadPng(png))
            XLog::Error(ClassName(), L"Picture missing", picture.Resource);
        // Only the control grows to the picture area here; the PNG keeps the size it was loaded
        // at.
        image->SetBounds(0, 0, HintClientWidth, PictureAreaHeight);
        image->SetAnchors(Ui::akLeft | Ui::akTop | Ui::akRight | Ui::akBottom);
        // Added even when loading failed, so that the index stays equal to the kind.
        pictures_.push_back(image);
    }

    btnOK = Ui::CreateControl<Ui::TButton>(this, this);
    btnOK->SetName(L"btnOK");
    const RECT &b = look.ButtonBounds;
    btnOK->SetBounds(b.left, b.top, b.right, b.bottom);
    btnOK->SetAnchors(Ui::akLeft | Ui::akBottom);
    btnOK->SetCaption(countdown_.Caption());
    btnOK->SetEnabled(false);
    btnOK->SetTabOrder(0);
    btnOK->OnClick = [this](Ui::TComponent *) { btnOKClick(); };

    Timer1 = Ui::Own<Ui::TTimer>(this);
    Timer1->SetName(L"Timer1");
    Timer1->SetInterval(THintCountdown::TickMs);
    Timer1->SetOnTimer([this](Ui::TComponent *) { Timer1Timer(); });
    Timer1->SetEnabled(true);
}

Ui::TImage *THintForm::Picture(int kind) const
{
    if (kind < 0 || kind >= static_cast<int>(pictures_.size()))
        return nullptr;
    return pictures_[kind];
}

bool THintForm::ShowKind(int kind)
{
    Ui::TImage *picture = Picture(kind);
    if (!picture)
        return false;
    // Other pictures are not hidden, so one form is meant to show one kind.
    picture->SetVisible(true);
    return true;
}

void THintForm::Timer1Timer()
{
    // Must come before Tick, which takes the count from 5 to 4 and so ends AtStart.
    if (comesToFront_ && countdown_.AtStart())
        XWindow::MoveWindowToFront(Handle());
    countdown_.Tick();
    btnOK->SetCaption(countdown_.Caption());
    btnOK->SetEnabled(countdown_.ButtonEnabled());
    // The button starts at "5"; ticks show 4, 3, 2 and 1, and the fifth shows "Got it", enables
    // the button and stops the timer.
    Timer1->SetEnabled(countdown_.TimerRunning());
}

void THintForm::btnOKClick()
{
    Close();
}

void ShowHintForm(THintForm &hints, Ui::TForm *form, int kind, const std::function<void()> &modal)
{
    if (form)
    {
        hints.SetPopupParent(form->Handle());
        hints.SetPosition(Ui::TPosition::poDesigned);
        POINT p = Ui::CenterOn(form->BoundsRect(), hints.Width(), hints.Height());
        hints.SetBounds(p.x, p.y, hints.Width(), hints.Height());
    }
    else
        hints.SetPosition(Ui::TPosition::poScreenCenter);
    // Checked before the modal loop, so an unknown kind never opens a dialog without a picture.
    if (!hints.ShowKind(kind))
    {
        XLog::Error(L"HintShow", L"Unknown type", std::to_wstring(kind));
        return;
    }
    if (modal)
        modal();
    else
        hints.ShowModal();
}

bool DisableHintFlag(bool *flag, int kind, const std::function<void()> &save)
{
    if (!flag)
    {
        XLog::Error(L"DisableHint", L"Unknown type", std::to_wstring(kind));
        return false;
    }
    // Read before the flag is set. A false flag gives true and one save; the next call finds it
    // set, saves nothing and gives false.
    const bool due = !*flag;
    *flag = true;
    if (due && save)
        save();
    return due;
}
