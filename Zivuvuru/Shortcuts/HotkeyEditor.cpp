#include "Zivuvuru/Shortcuts/HotkeyEditor.h"

#include "Common/Logger.h"
#include "Common/XWindow.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/HotKey.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Pictures.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"

namespace
{

Ui::ComponentRef<TfrmHotkeyEditor> editorForm;
const UINT WM_RESTORESHORTCUT = WM_APP + 0x116;

// The program's large icon: "AMAINICON", else the main icon; null when the program has neither.
HICON LargeProgramIcon()
{
    const int size = GetSystemMetrics(SM_CXICON);
    for (const wchar_t *name : {L"AMAINICON", L"MAINICON"})
        if (auto icon = static_cast<HICON>(LoadImageW(Ui::PictureModule(), name, IMAGE_ICON, size, size, 0)))
            return icon;
    return nullptr;
}

} // namespace

TfrmHotkeyEditor::TfrmHotkeyEditor(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetCaption(L"Shortcut");
    SetBorderStyle(Ui::TBorderStyle::bsDialog);
    SetBorderIcons(Ui::biSystemMenu);
    SetKeyPreview(true);
    SetDialogKeys(true);
    UseSegoeUIOnVista();
    SetClientWidth(158);
    SetClientHeight(77);

    lblText = Ui::CreateControl<Ui::TLabel>(this, this);
    lblText->SetBounds(8, 8, 142, 15);
    lblText->SetCaption(L"Shortcut:");

    htkHotkey = Ui::CreateControl<Ui::THotKey>(this, this);
    htkHotkey->SetBounds(8, 24, 142, 21);
    htkHotkey->OnChange = [this](Ui::TComponent *) { htkHotkeyChange(); };

    btnOk = Ui::CreateControl<Ui::TButton>(this, this);
    btnOk->SetCaption(L"OK");
    btnOk->SetBounds(75, 49, 75, 23);
    btnOk->SetDefault(true);
    btnOk->OnClick = [this](Ui::TComponent *) { btnOkClick(); };

    OnShow = [this](Ui::TComponent *) { SetActiveControl(htkHotkey); };
    if (HICON icon = LargeProgramIcon())
        SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

TfrmHotkeyEditor::~TfrmHotkeyEditor()
{
    if (HandleAllocated())
        if (auto icon = reinterpret_cast<HICON>(SendMessageW(Handle(), WM_SETICON, ICON_BIG, 0)))
            DestroyIcon(icon);
}

Ui::TShortCut TfrmHotkeyEditor::ShortCut() const
{
    return htkHotkey->HotKey();
}

void TfrmHotkeyEditor::SetShortCut(Ui::TShortCut shortCut)
{
    htkHotkey->SetHotKey(shortCut);
}

void TfrmHotkeyEditor::htkHotkeyChange()
{
    const Ui::TShortCut shortCut = ShortCut();
    if (shortCut == ShortCutInitial || !IsReservedShortCut(shortCut))
        return;
    Ui::ErrorBeep();
    // The control may still take the character of this key after the notification and would
    // overwrite a value set now: the restore waits behind it in the queue.
    PostMessageW(Handle(), WM_RESTORESHORTCUT, 0, 0);
}

void TfrmHotkeyEditor::WndProc(Rtl::WindowMessage &msg)
{
    if (msg.Msg == WM_RESTORESHORTCUT)
    {
        SetShortCut(ShortCutInitial);
        return;
    }
    Ui::TForm::WndProc(msg);
}

void TfrmHotkeyEditor::btnOkClick()
{
    const Ui::TShortCut shortCut = ShortCut();
    if (shortCut == ShortCutInitial)
    {
        SetModalResult(Ui::mrCancel);
        return;
    }
    if (shortCut != 0 && !ShortCutHolder(shortCut).empty() &&
        Ui::AskUser(L"This shortcut is already in use. Would you like to overwrite it?", MB_YESNO | MB_ICONQUESTION,
                    L"") != IDYES)
        return;
    SetModalResult(Ui::mrOk);
}

bool IsReservedShortCut(Ui::TShortCut shortCut)
{
    static const Ui::TShortCut reserved[] = {
        Ui::scCtrl | 'A',  Ui::scCtrl | 'Z', Ui::scCtrl | 'X', Ui::scCtrl | 'C', Ui::scCtrl | 'V', VK_F1,
        Ui::scAlt | VK_F4,
    };
    for (Ui::TShortCut r : reserved)
        if (shortCut == r)
            return true;
    return false;
}

TfrmHotkeyEditor *HotkeyEditorForm()
{
    return editorForm.Get();
}

bool EditShortcut(Ui::TForm *palette, Ui::TForm *workspace, Ui::TShortCut &shortCut)
{
    TfrmHotkeyEditor *form = editorForm.Get();
    if (!form)
    {
        form = Ui::Own<TfrmHotkeyEditor>(&Ui::Application());
        editorForm = form;
    }
    if (form->Modal())
    {
        // A second request while the first one still shows: the first one gives up.
        form->SetModalResult(Ui::mrCancel);
        Ui::Application().ProcessMessages();
        if (form->Modal())
        {
            XLog::Error(L"EditShortcut", L"Still showing", L"", 0);
            return false;
        }
    }
    Ui::TForm *over = palette ? palette : workspace;
    form->SetPosition(Ui::TPosition::poDesigned);
    form->SetPopupParent(over && over->HandleAllocated() ? over->Handle() : nullptr);
    if (!over)
        over = Ui::Application().MainForm();
    if (over)
    {
        POINT p = Ui::CenterOn(over->BoundsRect(), form->Width(), form->Height());
        form->SetBounds(p.x, p.y, form->Width(), form->Height());
    }
    else
        form->SetPosition(Ui::TPosition::poScreenCenter);
    form->ShortCutInitial = shortCut;
    form->SetShortCut(shortCut);
    // The workspace may close, and be freed, while the dialog shows: it is asked for again afterwards.
    const Ui::ComponentRef<Ui::TForm> returnTo(workspace);
    const bool ok = form->ShowModal() == Ui::mrOk;
    if (ok)
        shortCut = form->ShortCut();
    Ui::TForm *still = returnTo.Get();
    if (still && still->HandleAllocated() && IsWindowVisible(still->Handle()))
        XWindow::MoveWindowToFront(still->Handle());
    return ok;
}
