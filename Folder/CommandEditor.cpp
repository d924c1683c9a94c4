/*
 * Lets the user edit one command in a modal dialog and hands the result back in the caller's
 * structure. ShowIndividualCommandEditor builds the form, fills it, runs it and copies the fields
 * back only after OK. The command text steers the rest: each change of it decides whether
 * parameters and the administrator box are available, and WriteBack reads that decision from the
 * controls. An installed hook replaces the whole dialog.
 */
#include "Folder/CommandEditor.h"

#include "Common/UserRights.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/CheckBox.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Label.h"

namespace
{

CommandEditorTesting::THook &Hook()
{
    static CommandEditorTesting::THook hook;
    return hook;
}

// Only a program takes parameters; a document opens with its own program's.
bool TakesParameters(const std::wstring &command)
{
    // The test looks at the very end of the text in any letter case: "C:\Tools\App.EXE" passes,
    // while "notes.txt" or "app.exe /s" does not.
    return Rtl::LowerCase(command).ends_with(L".exe");
}

class TfrmCommandEditor : public Ui::TForm
{
  public:
    explicit TfrmCommandEditor(Ui::TComponent *owner) : Ui::TForm(owner)
    {
        SetBorderStyle(Ui::TBorderStyle::bsDialog);
        SetBorderIcons(Ui::biSystemMenu);
        UseSegoeUIOnVista();
        SetClientWidth(360);
        SetClientHeight(196);

        edtCaption = AddField(L"Caption:", 8);
        edtCommand = AddField(L"Command:", 52);
        edtParameters = AddField(L"Parameters:", 96);
        edtCommand->OnChange = [this](Ui::TComponent *) { UpdateControls(); };

        chkAsAdmin = Ui::CreateControl<Ui::TCheckBox>(this, this);
        chkAsAdmin->SetCaption(L"Run as administrator");
        chkAsAdmin->SetBounds(8, 140, 200, 19);

        btnOK = Ui::CreateControl<Ui::TButton>(this, this);
        btnOK->SetCaption(L"OK");
        btnOK->SetDefault(true);
        btnOK->SetModalResult(Ui::mrOk);
        btnOK->SetBounds(196, 165, 75, 25);
        btnCancel = Ui::CreateControl<Ui::TButton>(this, this);
        btnCancel->SetCaption(L"Cancel");
        btnCancel->SetCancel(true);
        btnCancel->SetModalResult(Ui::mrCancel);
        // The right edge, 277 + 75 = 352, lines up with that of the edit fields, 8 + 344.
        btnCancel->SetBounds(277, 165, 75, 25);
    }

    void Fill(const TEditedCommand &command)
    {
        edtCaption->SetText(command.Caption);
        edtCommand->SetText(command.Command);
        edtParameters->SetText(command.Parameters);
        chkAsAdmin->SetChecked(command.AsAdmin);
        // Sets the dependent controls for the text just loaded, whether or not SetText raises
        // OnChange.
        UpdateControls();
    }

    void WriteBack(TEditedCommand &command) const
    {
        command.Caption = edtCaption->Text();
        command.Command = edtCommand->Text();
        // UpdateControls keeps this state in step with the command, so it must have run before. If
        // the user changes "tool.exe" to "notes.txt", the parameters come back empty and AsAdmin
        // false, whatever the controls still hold.
        const bool parameters = edtParameters->Enabled();
        command.Parameters = parameters ? edtParameters->Text() : std::wstring();
        command.AsAdmin = parameters && chkAsAdmin->Visible() && chkAsAdmin->Checked();
    }

    Ui::TEdit *edtCaption = nullptr;
    Ui::TEdit *edtCommand = nullptr;
    Ui::TEdit *edtParameters = nullptr;
    Ui::TCheckBox *chkAsAdmin = nullptr;
    Ui::TButton *btnOK = nullptr;
    Ui::TButton *btnCancel = nullptr;

  private:
    Ui::TEdit *AddField(const std::wstring &label, int top)
    {
        auto *l = Ui::CreateControl<Ui::TLabel>(this, this);
        l->SetCaption(label);
        l->SetBounds(8, top, 200, 15);
        auto *edit = Ui::CreateControl<Ui::TEdit>(this, this);
        // The edit starts 18 below its label and is 23 high, so the field at 52 ends at 93, just
        // above the next one at 96.
        edit->SetBounds(8, top + 18, 344, 23);
        return edit;
    }

    void UpdateControls()
    {
        const bool parameters = TakesParameters(edtCommand->Text());
        // Disabling leaves the typed text in place, so it is usable again once the command ends in
        // ".exe".
        edtParameters->SetEnabled(parameters);
        // Without User Account Control there is no separate administrator run to ask for.
        chkAsAdmin->SetVisible(parameters && XSystem::IsUAC());
    }
};

} // namespace

bool ShowIndividualCommandEditor(TEditedCommand &command, POINT point, const std::wstring &caption, HWND owner)
{
    // The hook is asked before any window is made; it gets neither the point nor the owner.
    if (Hook())
        return Hook()(command, caption);
    auto form = std::make_unique<TfrmCommandEditor>(nullptr);
    form->SetCaption(caption);
    if (owner)
        form->SetPopupParent(owner);
    // Passing the current width and height moves the form without resizing it.
    form->SetBounds(point.x, point.y, form->Width(), form->Height());
    form->Fill(command);
    form->SetActiveControl(form->edtCaption);
    if (form->ShowModal() != Ui::mrOk)
        return false;
    // The texts live in the form's controls, so they are copied before the form is destroyed on
    // return.
    form->WriteBack(command);
    return true;
}

namespace CommandEditorTesting
{
void SetHook(THook hook)
{
    Hook() = std::move(hook);
}
} // namespace CommandEditorTesting
