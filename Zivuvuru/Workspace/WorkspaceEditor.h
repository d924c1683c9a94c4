#pragma once
// The modal dialog in which the user names a workspace, picks its icon, sets its two options and
// can put a desktop shortcut that opens it.
#include <windows.h>

#include <string>

#include "Platform/Ui/Form.h"

class TfrmWorkspace;
namespace Ui
{
class TButton;
class TCheckBox;
class TComboBoxEx;
class TEdit;
class TImageList;
class TLabel;
} // namespace Ui

class TWorkspaceEditor : public Ui::TForm
{
  public:
    explicit TWorkspaceEditor(Ui::TComponent *owner);
    ~TWorkspaceEditor() override;
    std::wstring ClassName() const override
    {
        return L"TWorkspaceEditor";
    }
    TfrmWorkspace *Workspace = nullptr;

    void edtCaptionChange();
    void btnOkClick();
    void btnShortcutClick();

    Ui::TLabel *lblCaption;
    Ui::TEdit *edtCaption;
    Ui::TLabel *lblIcon;
    Ui::TComboBoxEx *ComboBoxEx1;
    Ui::TImageList *ImageList1;
    Ui::TCheckBox *chkAutoLoad;
    Ui::TCheckBox *chkSaveChanges;
    Ui::TButton *btnShortcut;
    Ui::TButton *btnOk;

    // The workspace window the editor shows for closes: the editor closes with it, as cancelled, so
    // that no answer is applied to a window the user has let go. A window freed meanwhile does the same.
    void WindowClosed(const Ui::TComponent *window);
    // The window of the showing (null: none) that the editor closes with.
    void Follow(Ui::TForm *window);

  protected:
    void Notification(Ui::TComponent *component, Ui::TOperation operation) override;

  private:
    void FormCreate();
    void EndWithWindow();
    // Esc closes and Enter confirms wherever the focus is, unless the icon list is open.
    void DialogKeyMessage(MSG &msg, bool &handled);

    // The folder the shortcut dialog opens in next; empty: the desktop.
    std::wstring shortcutFolder_;
    // The workspace window of the showing; null between showings.
    Ui::TForm *window_ = nullptr;
};

// The var arguments are written back after the dialog closes, whatever the result; the result is
// the modal result (OK 1, Cancel 2).
int EditWorkspace(Ui::TForm *form, TfrmWorkspace *workspace, std::wstring &caption, const std::wstring &appID,
                  int &iconIndex, bool &saveChanges, bool &autoLoad);

// A workspace window closes: an editor showing for it closes as cancelled.
void CloseWorkspaceEditorOf(const Ui::TForm *window);

// The editor once EditWorkspace made it, else null (tests).
TWorkspaceEditor *WorkspaceEditorForm();

namespace WorkspaceEditorTesting
{
// The module whose "Icon_<n>" resources fill the icon list of an editor made from now on, and
// whose pictures the program shows (null: the program's own).
void SetIconModule(HMODULE module);
} // namespace WorkspaceEditorTesting
