/*
 * Runs one shared modal dialog for editing a shortcut. EditShortcut makes the form on first use,
 * positions it from the callback it hands to Edit, and afterwards brings the workspace forward if
 * it is still there and visible. The two overrides decide on a key: Refuses checks a fixed table,
 * Confirms looks up the present holder and may ask the user. Registered shortcuts are not changed
 * here; the caller acts on the returned bool and shortCut.
 */
#include "Zivuvuru/Shortcuts/HotkeyEditor.h"

#include "Common/XWindow.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/AskUser.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"

namespace
{

Ui::ComponentRef<TfrmHotkeyEditor> editorForm;

} // namespace

TfrmHotkeyEditor::TfrmHotkeyEditor(Ui::TComponent *owner)
    : THotkeyEditor(owner, {L"Shortcut", 158, 142, L"", {L"AMAINICON", L"MAINICON"}})
{
}

bool TfrmHotkeyEditor::Refuses(Ui::TShortCut shortCut, HWND)
{
    return IsReservedShortCut(shortCut);
}

bool TfrmHotkeyEditor::Confirms(Ui::TShortCut shortCut)
{
    // Tested left to right, so clearing the shortcut (0) or taking a free one never opens the
    // question.
    return shortCut == 0 || ShortCutHolder(shortCut).empty() ||
           Ui::AskUser(L"This shortcut is already in use. Would you like to overwrite it?", MB_YESNO | MB_ICONQUESTION,
                       L"") == IDYES;
}

bool IsReservedShortCut(Ui::TShortCut shortCut)
{
    static const Ui::TShortCut reserved[] = {
        Ui::scCtrl | 'A',  Ui::scCtrl | 'Z', Ui::scCtrl | 'X', Ui::scCtrl | 'C', Ui::scCtrl | 'V', VK_F1,
        Ui::scAlt | VK_F4,
    };
    // The whole value must match: Ctrl+C is reserved, Ctrl+Shift+C is not.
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
    // The workspace may close, and be freed, while the dialog shows: it is asked for again afterwards.
    const Ui::ComponentRef<Ui::TForm> returnTo(workspace);
    const bool ok = form->Edit(shortCut, [form, palette, workspace](bool) {
        Ui::TForm *over = palette ? palette : workspace;
        form->SetPosition(Ui::TPosition::poDesigned);
        form->SetPopupParent(over && over->HandleAllocated() ? over->Handle() : nullptr);
        // Chosen after the popup parent is set, so the main form only lends its bounds for
        // centring.
        if (!over)
            over = Ui::Application().MainForm();
        if (over)
        {
            POINT p = Ui::CenterOn(over->BoundsRect(), form->Width(), form->Height());
            form->SetBounds(p.x, p.y, form->Width(), form->Height());
        }
        else
            form->SetPosition(Ui::TPosition::poScreenCenter);
    });
    Ui::TForm *still = returnTo.Get();
    if (still && still->HandleAllocated() && IsWindowVisible(still->Handle()))
        XWindow::MoveWindowToFront(still->Handle());
    return ok;
}
