#include "Folder/Ui/HotkeyEditor.h"

#include "Common/Logger.h"
#include "Common/ShellLaunch.h"
#include "Common/XWindow.h"
#include "Folder/Ui/Menu.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/HotKey.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Pictures.h"

namespace
{

Ui::ComponentRef<TfrmFolderHotkeyEditor> editorForm;
// Counts the editor's runs: a run that another one took over answers False.
unsigned editorRun = 0;
const UINT WM_RESTORESHORTCUT = WM_APP + 0x117;
// The identifier the availability test registers under on the dialog's own window.
constexpr int ProbeHotkeyId = 666;

// Keys a hot key can be made of: not the modifiers themselves, the mouse buttons, or codes no
// keyboard sends.
bool IsUsableHotkeyKey(unsigned key)
{
    return (key >= VK_BACK && key <= VK_TAB) || key == VK_CLEAR || key == VK_RETURN || key == VK_PAUSE ||
           key == VK_CAPITAL || key == VK_ESCAPE || (key >= VK_SPACE && key <= VK_HELP) || (key >= '0' && key <= '9') ||
           (key >= 'A' && key <= 'Z') || key == VK_APPS || key == VK_SLEEP || (key >= VK_NUMPAD0 && key <= VK_F24) ||
           key == VK_NUMLOCK || key == VK_SCROLL || (key >= VK_BROWSER_BACK && key <= VK_LAUNCH_APP2) ||
           (key >= VK_OEM_1 && key <= VK_OEM_3) || (key >= VK_OEM_4 && key <= VK_OEM_8) || key == VK_OEM_102;
}

// The program's large icon "AMAINICON" when the program has one of at least 32 pixels.
HICON LargeProgramIcon()
{
    const int size = GetSystemMetrics(SM_CXICON);
    if (size < 32)
        return nullptr;
    return static_cast<HICON>(LoadImageW(Ui::PictureModule(), L"AMAINICON", IMAGE_ICON, size, size, 0));
}

} // namespace

bool IsUsableFolderHotkey(long long value)
{
    if (value <= 0 || value > 0xFFFF)
        return false;
    const auto shortCut = static_cast<Ui::TShortCut>(value);
    // Bits between the key and the modifiers belong to no key.
    if (shortCut & 0x1F00)
        return false;
    const unsigned key = shortCut & 0xFF;
    if (!IsUsableHotkeyKey(key))
        return false;
    return (shortCut & (Ui::scCtrl | Ui::scAlt)) != 0 || (key >= VK_F1 && key <= VK_F24);
}

TfrmFolderHotkeyEditor::TfrmFolderHotkeyEditor(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetCaption(L"Hotkey");
    SetBorderStyle(Ui::TBorderStyle::bsDialog);
    SetBorderIcons(Ui::biSystemMenu);
    SetKeyPreview(true);
    SetDialogKeys(true);
    UseSegoeUIOnVista();
    SetClientWidth(173);
    SetClientHeight(77);

    lblText = Ui::CreateControl<Ui::TLabel>(this, this);
    lblText->SetBounds(8, 8, 158, 15);
    lblText->SetCaption(L"Shortcut:");

    htkHotkey = Ui::CreateControl<Ui::THotKey>(this, this);
    htkHotkey->SetBounds(8, 24, 158, 21);
    htkHotkey->OnChange = [this](Ui::TComponent *) { htkHotkeyChange(); };

    btnDefault = Ui::CreateControl<Ui::TButton>(this, this);
    btnDefault->SetCaption(L"Default");
    btnDefault->SetBounds(8, 49, 75, 23);
    btnDefault->OnClick = [this](Ui::TComponent *) { btnDefaultClick(); };

    btnOk = Ui::CreateControl<Ui::TButton>(this, this);
    btnOk->SetCaption(L"OK");
    btnOk->SetBounds(91, 49, 75, 23);
    btnOk->SetDefault(true);
    btnOk->OnClick = [this](Ui::TComponent *) { btnOkClick(); };

    OnShow = [this](Ui::TComponent *) { SetActiveControl(htkHotkey); };
    if (HICON icon = LargeProgramIcon())
        SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

TfrmFolderHotkeyEditor::~TfrmFolderHotkeyEditor()
{
    if (HandleAllocated())
        if (auto icon = reinterpret_cast<HICON>(SendMessageW(Handle(), WM_SETICON, ICON_BIG, 0)))
            DestroyIcon(icon);
}

Ui::TShortCut TfrmFolderHotkeyEditor::ShortCut() const
{
    return htkHotkey->HotKey();
}

void TfrmFolderHotkeyEditor::SetShortCut(Ui::TShortCut shortCut)
{
    htkHotkey->SetHotKey(shortCut);
}

void TfrmFolderHotkeyEditor::htkHotkeyChange()
{
    if (!Visible())
        return;
    const Ui::TShortCut shortCut = ShortCut();
    // Modifiers held without their key yet are a combination still being pressed.
    if (shortCut == ShortCutInitial || (shortCut & 0xFF) == 0)
        return;
    bool refused = !IsUsableFolderHotkey(shortCut);
    if (!refused)
    {
        // The system knows whether another program holds the combination: registering it tells.
        UINT key = 0, modifiers = 0;
        ShortCutToHotKey(shortCut, key, modifiers);
        if (RegisterHotKey(Handle(), ProbeHotkeyId, modifiers, key))
            UnregisterHotKey(Handle(), ProbeHotkeyId);
        else
            refused = true;
    }
    if (!refused)
        return;
    Ui::ErrorBeep();
    // The control may still take the character of this key after the notification and would
    // overwrite a value set now: the restore waits behind it in the queue.
    PostMessageW(Handle(), WM_RESTORESHORTCUT, 0, 0);
}

void TfrmFolderHotkeyEditor::WndProc(Rtl::WindowMessage &msg)
{
    if (msg.Msg == WM_RESTORESHORTCUT)
    {
        SetShortCut(ShortCutInitial);
        return;
    }
    Ui::TForm::WndProc(msg);
}

void TfrmFolderHotkeyEditor::btnOkClick()
{
    // An unchanged value counts as cancelled.
    SetModalResult(ShortCut() != ShortCutInitial ? Ui::mrOk : Ui::mrCancel);
}

void TfrmFolderHotkeyEditor::btnDefaultClick()
{
    SetShortCut(0);
    SetModalResult(Ui::mrOk);
}

TfrmFolderHotkeyEditor *FolderHotkeyEditorForm()
{
    return editorForm.Get();
}

bool ShowFolderHotkeyEditor(TfrmFolderMenu *menu, Ui::TForm *owner, Ui::TShortCut &hotKey)
{
    TfrmFolderHotkeyEditor *form = editorForm.Get();
    if (!form)
    {
        form = Ui::Own<TfrmFolderHotkeyEditor>(&Ui::Application());
        editorForm = form;
    }
    const bool takesOver = form->Modal();
    if (takesOver)
    {
        // A second request while the first one still shows: the first run gives up (it answers
        // False) and this one takes the dialog over.
        form->SetModalResult(Ui::mrCancel);
        Ui::Application().ProcessMessages();
    }
    const unsigned run = ++editorRun;
    Ui::TForm *over = menu ? static_cast<Ui::TForm *>(menu) : owner;
    if (over && over->HandleAllocated())
    {
        form->SetPosition(Ui::TPosition::poDesigned);
        form->SetPopupParent(over->Handle());
        const RECT r = over->BoundsRect();
        const int left = r.left + ((r.right - r.left) - form->Width()) / 2;
        const int top = r.top + ((r.bottom - r.top) - form->Height()) / 2;
        form->SetBounds(left, top, form->Width(), form->Height());
    }
    else if (!takesOver)
    {
        form->SetPopupParent(nullptr);
        form->SetPosition(Ui::TPosition::poScreenCenter);
    }
    form->ShortCutInitial = hotKey;
    form->SetShortCut(hotKey);
    Ui::TModalResult result = Ui::mrCancel;
    if (form->Modal())
    {
        // The earlier run's loop lies below this call on the stack and ends only after it: this run
        // keeps the dialog showing and waits for its own answer.
        form->SetModalResult(Ui::mrNone);
        while (form->Modal() && form->ModalResult() == Ui::mrNone && !Ui::Application().Terminated())
            Ui::Application().HandleMessage();
        result = form->ModalResult();
    }
    else
        result = form->ShowModal();
    const bool ok = result == Ui::mrOk && run == editorRun;
    if (ok)
        hotKey = form->ShortCut();
    if (owner && owner->HandleAllocated())
        XWindow::MoveWindowToFront(owner->Handle());
    return ok;
}
