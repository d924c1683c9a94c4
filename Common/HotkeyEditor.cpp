#include "Common/HotkeyEditor.h"

#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/HotKey.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Pictures.h"

namespace
{

const UINT WM_RESTORESHORTCUT = WM_APP + 0x116;

// The first of the program's icons it has at the large icon size; null below 32 pixels or without one.
HICON LargeProgramIcon(const std::vector<const wchar_t *> &names)
{
    const int size = GetSystemMetrics(SM_CXICON);
    if (size < 32)
        return nullptr;
    for (const wchar_t *name : names)
        if (auto icon = static_cast<HICON>(LoadImageW(Ui::PictureModule(), name, IMAGE_ICON, size, size, 0)))
            return icon;
    return nullptr;
}

} // namespace

THotkeyEditor::THotkeyEditor(Ui::TComponent *owner, THotkeyEditorLook look) : Ui::TForm(owner), look_(std::move(look))
{
    SetCaption(look_.Caption);
    SetBorderStyle(Ui::TBorderStyle::bsDialog);
    SetBorderIcons(Ui::biSystemMenu);
    SetKeyPreview(true);
    SetDialogKeys(true);
    UseSegoeUIOnVista();
    SetClientWidth(look_.ClientWidth);
    SetClientHeight(77);

    lblText = Ui::CreateControl<Ui::TLabel>(this, this);
    lblText->SetBounds(8, 8, look_.ControlWidth, 15);
    lblText->SetCaption(L"Shortcut:");

    htkHotkey = Ui::CreateControl<Ui::THotKey>(this, this);
    htkHotkey->SetBounds(8, 24, look_.ControlWidth, 21);
    htkHotkey->SetNoneText(look_.NoneText);
    htkHotkey->OnChange = [this](Ui::TComponent *) { htkHotkeyChange(); };

    btnOk = Ui::CreateControl<Ui::TButton>(this, this);
    btnOk->SetCaption(L"OK");
    btnOk->SetBounds(8 + look_.ControlWidth - 75, 49, 75, 23);
    btnOk->SetDefault(true);
    btnOk->OnClick = [this](Ui::TComponent *) { btnOkClick(); };

    OnShow = [this](Ui::TComponent *) { SetActiveControl(htkHotkey); };
}

THotkeyEditor::~THotkeyEditor()
{
    if (HandleAllocated())
        if (auto icon = reinterpret_cast<HICON>(SendMessageW(Handle(), WM_SETICON, ICON_BIG, 0)))
            DestroyIcon(icon);
}

void THotkeyEditor::CreateWnd()
{
    Ui::TForm::CreateWnd();
    if (HICON icon = LargeProgramIcon(look_.IconNames))
        if (auto old =
                reinterpret_cast<HICON>(SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon))))
            DestroyIcon(old);
}

Ui::TShortCut THotkeyEditor::ShortCut() const
{
    return htkHotkey->HotKey();
}

void THotkeyEditor::SetShortCut(Ui::TShortCut shortCut)
{
    htkHotkey->SetHotKey(shortCut);
}

void THotkeyEditor::htkHotkeyChange()
{
    if (!Visible())
        return;
    const Ui::TShortCut shortCut = ShortCut();
    // Modifiers held without their key yet are a combination still being pressed.
    if (shortCut == ShortCutInitial || (shortCut & 0xFF) == 0 || !Refuses(shortCut, Handle()))
        return;
    Ui::ErrorBeep();
    // The control may still take the character of this key after the notification and would
    // overwrite a value set now: the restore waits behind it in the queue.
    PostMessageW(Handle(), WM_RESTORESHORTCUT, 0, 0);
}

void THotkeyEditor::WndProc(Rtl::WindowMessage &msg)
{
    if (msg.Msg == WM_RESTORESHORTCUT)
    {
        SetShortCut(ShortCutInitial);
        return;
    }
    Ui::TForm::WndProc(msg);
}

void THotkeyEditor::btnOkClick()
{
    const Ui::TShortCut shortCut = ShortCut();
    if (shortCut == ShortCutInitial)
    {
        SetModalResult(Ui::mrCancel);
        return;
    }
    if (Confirms(shortCut))
        SetModalResult(Ui::mrOk);
}

bool THotkeyEditor::Edit(Ui::TShortCut &shortCut, const std::function<void(bool takesOver)> &place)
{
    const bool takesOver = Modal();
    if (takesOver)
    {
        // The earlier run gives up and this one takes the dialog over.
        SetModalResult(Ui::mrCancel);
        Ui::Application().ProcessMessages();
    }
    const unsigned run = ++runs_;
    if (place)
        place(takesOver);
    ShortCutInitial = shortCut;
    SetShortCut(shortCut);
    Ui::TModalResult result = Ui::mrCancel;
    if (Modal())
    {
        // The earlier run's loop lies below this call on the stack and ends only after it: this run
        // keeps the dialog showing and waits for its own answer.
        SetModalResult(Ui::mrNone);
        while (Modal() && ModalResult() == Ui::mrNone && !Ui::Application().Terminated())
            Ui::Application().HandleMessage();
        result = ModalResult();
    }
    else
        result = ShowModal();
    const bool ok = result == Ui::mrOk && run == runs_;
    if (ok)
        shortCut = ShortCut();
    return ok;
}
