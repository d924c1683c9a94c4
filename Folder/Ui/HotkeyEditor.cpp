#include "Folder/Ui/HotkeyEditor.h"

#include "Common/ShellLaunch.h"
#include "Common/XWindow.h"
#include "Folder/Ui/Menu.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"

namespace
{

Ui::ComponentRef<TfrmFolderHotkeyEditor> editorForm;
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

const wchar_t CtrlTwiceText[] = L"Ctrl twice";

TfrmFolderHotkeyEditor::TfrmFolderHotkeyEditor(Ui::TComponent *owner)
    : THotkeyEditor(owner, {L"Hotkey", 173, 158, CtrlTwiceText, {L"AMAINICON"}})
{
    btnDefault = Ui::CreateControl<Ui::TButton>(this, this);
    btnDefault->SetCaption(L"Default");
    btnDefault->SetBounds(8, 49, 75, 23);
    btnDefault->OnClick = [this](Ui::TComponent *) { btnDefaultClick(); };
    // Left to right, as they stand.
    btnDefault->SetTabOrder(btnOk->TabOrder());
}

bool TfrmFolderHotkeyEditor::Refuses(Ui::TShortCut shortCut, HWND dialog)
{
    if (!IsUsableFolderHotkey(shortCut))
        return true;
    // The system knows whether another program holds the combination: registering it tells.
    UINT key = 0, modifiers = 0;
    ShortCutToHotKey(shortCut, key, modifiers);
    if (!RegisterHotKey(dialog, ProbeHotkeyId, modifiers, key))
        return true;
    UnregisterHotKey(dialog, ProbeHotkeyId);
    return false;
}

bool TfrmFolderHotkeyEditor::Confirms(Ui::TShortCut)
{
    return true;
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
    Ui::TForm *over = menu ? static_cast<Ui::TForm *>(menu) : owner;
    const bool ok = form->Edit(hotKey, [form, over](bool takesOver) {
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
    });
    if (owner && owner->HandleAllocated())
        XWindow::MoveWindowToFront(owner->Handle());
    return ok;
}
