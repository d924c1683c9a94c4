/*
 * Shows the dialog for the folder menu's hot key and decides which combinations it takes.
 * ShowFolderHotkeyEditor makes the form on first use, keeps a reference in editorForm and uses the
 * same form for later calls, placing it anew each time. The shared editor's Edit runs the dialog,
 * while Refuses and Confirms add this dialog's rules. The value 0 means Ctrl pressed twice, and
 * the Default button sets it.
 */
#include "Folder/Ui/HotkeyEditor.h"

#include "Common/ShellLaunch.h"
#include "Common/XWindow.h"
#include "Folder/Model/Settings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"

namespace
{

Ui::ComponentRef<TfrmFolderHotkeyEditor> editorForm;
// The identifier the availability test registers under on the dialog's own window.
constexpr int ProbeHotkeyId = 666;

} // namespace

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
    // The registration was only a question: left in place, it would keep the combination taken and
    // turn the probe into a real hot key.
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

bool ShowFolderHotkeyEditor(Ui::TForm *menu, Ui::TForm *owner, Ui::TShortCut &hotKey)
{
    TfrmFolderHotkeyEditor *form = editorForm.Get();
    if (!form)
    {
        // The application owns the form; editorForm only refers to it.
        form = Ui::Own<TfrmFolderHotkeyEditor>(&Ui::Application());
        editorForm = form;
    }
    Ui::TForm *over = menu ? menu : owner;
    const bool ok = form->Edit(hotKey, [form, over](bool takesOver) {
        if (over && over->HandleAllocated())
        {
            // The designed position keeps the bounds set below. Over a window from 100 to 500, a
            // form 170 wide gets left 100 + (400 - 170) / 2 = 215.
            form->SetPosition(Ui::TPosition::poDesigned);
            form->SetPopupParent(over->Handle());
            const RECT r = over->BoundsRect();
            const int left = r.left + ((r.right - r.left) - form->Width()) / 2;
            const int top = r.top + ((r.bottom - r.top) - form->Height()) / 2;
            form->SetBounds(left, top, form->Width(), form->Height());
        }
        else if (!takesOver)
        {
            // The form is reused, so the popup parent of an earlier call has to be taken off.
            form->SetPopupParent(nullptr);
            form->SetPosition(Ui::TPosition::poScreenCenter);
        }
    });
    if (owner && owner->HandleAllocated())
        XWindow::MoveWindowToFront(owner->Handle());
    return ok;
}
