#pragma once
// The first-use hint of both programs: a modal picture that explains a feature, closable only after a
// countdown so that the user looks at it, shown at most once per kind and user (each program keeps the
// flags in its settings). What a program shows, and how, it gives as THintLook.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/HintRules.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Form.h"

namespace Ui
{
class TButton;
class TImage;
class TTimer;
} // namespace Ui

// A kind's picture: its control's name and the RCDATA resource of its PNG.
struct THintPicture
{
    const wchar_t *Name;
    const wchar_t *Resource;
};

struct THintLook
{
    // The window class: how tests and the user's tools find the hint.
    const wchar_t *ClassName = L"";
    // By kind.
    std::vector<THintPicture> Pictures;
    // The size the PNG is drawn at, centred above the button.
    int PictureWidth = 0;
    int PictureHeight = 0;
    RECT ButtonBounds{}; // left, top, width, height
    // The form's font; empty: the system's dialog font ("Segoe UI" from Windows Vista on).
    std::wstring FontName;
    int FontSize = 0;
    // Brought to the front on the first second: a program without a window in front would show it
    // behind the active one.
    bool ComesToFront = false;
};

class THintForm : public Ui::TForm
{
  public:
    // The pictures come from module's RCDATA (null: the program file).
    THintForm(Ui::TComponent *owner, const THintLook &look, HMODULE module);
    std::wstring ClassName() const override
    {
        return className_;
    }

    // The kind's picture, or null for an unknown kind.
    Ui::TImage *Picture(int kind) const;
    // Makes the kind's picture visible; false for an unknown kind.
    bool ShowKind(int kind);
    // One second of the countdown: the button shows the seconds left, then "Got it" and can close.
    void Timer1Timer();
    void btnOKClick();

    Ui::TButton *btnOK = nullptr;
    Ui::TTimer *Timer1 = nullptr;

  private:
    std::wstring className_;
    std::vector<Ui::TImage *> pictures_;
    THintCountdown countdown_;
    bool comesToFront_ = false;
};

// Shows hints with the kind's picture modally, centred over form as its pop-up parent or, without one,
// on the screen; modal runs in place of the modal loop when given. An unknown kind logs and shows
// nothing. The caller frees the form.
void ShowHintForm(THintForm &hints, Ui::TForm *form, int kind, const std::function<void()> &modal);

// ShowHintForm with a new hint form of the program's class (owned by the application), freed once it
// closed; shown names it while it shows, and modalHook (when set) runs in place of its modal loop.
template <class THints>
void ShowNewHint(Ui::ComponentRef<THints> &shown, Ui::TForm *form, int kind,
                 const std::function<void(THints &)> &modalHook)
{
    try
    {
        THints *hints = Ui::Own<THints>(&Ui::Application());
        shown = hints;
        std::function<void()> modal;
        if (modalHook)
            modal = [hints, &modalHook] { modalHook(*hints); };
        ShowHintForm(*hints, form, kind, modal);
        Ui::FreeAndNil(hints);
    }
    catch (...)
    {
        Ui::HandleException(nullptr, std::current_exception());
    }
}

// True when the hint of flag was still due; marks it as shown and saves then. No flag (an unknown kind)
// logs and gives false.
bool DisableHintFlag(bool *flag, int kind, const std::function<void()> &save);
