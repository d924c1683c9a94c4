/*
 * Runs the modal dialog that edits a workspace's name, icon and two options. EditWorkspace is the
 * way in: it makes the one form on first use, fills the controls from the caller's variables,
 * shows the form modally and writes the controls back. The same form serves later calls, so what
 * belongs to a single call, the edited workspace and the followed window, is set before ShowModal
 * and cleared after it. While the dialog is up it follows one window, and if that window closes or
 * is freed, the dialog ends as cancelled. OK ends it only with a name that passes
 * WorkspaceNameError.
 */
#include "Zivuvuru/Workspace/WorkspaceEditor.h"

#include <shlobj.h>

#include "Common/Logger.h"
#include "Common/XFile.h"
#include "Common/XWindow.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/CheckBox.h"
#include "Platform/Ui/ComboBoxEx.h"
#include "Platform/Ui/FormIcon.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/ImageList.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Pictures.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceEditorRules.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"

namespace
{

// The single editor, owned by the application; it stays null until the first EditWorkspace call,
// so the functions that read it must cope with null.
Ui::ComponentRef<TWorkspaceEditor> editorForm;

// Gives an empty string when the shell can't name the folder.
std::wstring DesktopFolder()
{
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOP, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return path;
}

void ShowError(const std::wstring &text)
{
    Ui::AskUser(text, MB_OK | MB_ICONERROR, L"");
}

} // namespace

TWorkspaceEditor::TWorkspaceEditor(Ui::TComponent *owner) : Ui::TForm(owner)
{
    FormCreate();
}

TWorkspaceEditor::~TWorkspaceEditor()
{
}

void TWorkspaceEditor::FormCreate()
{
    SetCaption(L"Workspace Editor");
    SetBorderStyle(Ui::TBorderStyle::bsDialog);
    SetBorderIcons(Ui::biSystemMenu);
    SetFormStyle(Ui::TFormStyle::fsStayOnTop);
    SetKeyPreview(true);
    UseSegoeUIOnVista();
    SetClientWidth(256);
    SetClientHeight(161);

    lblCaption = Ui::CreateControl<Ui::TLabel>(this, this);
    lblCaption->SetBounds(8, 8, 240, 15);
    lblCaption->SetCaption(L"Caption");
    edtCaption = Ui::CreateControl<Ui::TEdit>(this, this);
    edtCaption->SetBounds(8, 24, 240, 23);
    edtCaption->OnChange = [this](Ui::TComponent *) { edtCaptionChange(); };
    // Enter and Esc are the dialog's; as characters the edit would only beep.
    edtCaption->OnKeyPress = [](Ui::TComponent *, wchar_t &key) {
        if (key == VK_RETURN || key == VK_ESCAPE)
            key = 0;
    };

    lblIcon = Ui::CreateControl<Ui::TLabel>(this, this);
    lblIcon->SetBounds(8, 53, 60, 15);
    lblIcon->SetCaption(L"Icon");
    ImageList1 = Ui::Own<Ui::TImageList>(this, 32, 32);
    ImageList1->SetName(L"ImageList1");
    // Resource numbers start at 1 and image indexes at 0: Icon_1 becomes image 0. The combo box
    // gets its rows from the image count, so row, image and icon number stay in step.
    for (int n = 1; n <= WorkspaceIconCount; ++n)
    {
        const std::wstring name = L"Icon_" + std::to_wstring(n);
        // Stops at the first icon missing, so that icon n stays image n - 1.
        if (!Ui::IconResourcePicture(name, 32))
        {
            XLog::Error(L"TWorkspaceEditor.FormCreate", L"No icon", name, 0);
            break;
        }
        ImageList1->AddIconResource(name);
    }
    ComboBoxEx1 = Ui::CreateControl<Ui::TComboBoxEx>(this, this);
    // The control's height is that of its open list; its closed box takes the height of a row.
    ComboBoxEx1->SetBounds(8, 69, 64, 300);
    ComboBoxEx1->SetDropDownCount(20);
    ComboBoxEx1->SetImages(ImageList1);
    for (int i = 0; i < ImageList1->Count(); ++i)
        ComboBoxEx1->AddItem(L"", i);

    btnShortcut = Ui::CreateControl<Ui::TButton>(this, this);
    btnShortcut->SetCaption(L"Create shortcut");
    btnShortcut->SetBounds(80, 76, 100, 25);
    btnShortcut->OnClick = [this](Ui::TComponent *) { btnShortcutClick(); };
    btnOk = Ui::CreateControl<Ui::TButton>(this, this);
    btnOk->SetCaption(L"OK");
    btnOk->SetBounds(186, 76, 62, 25);
    btnOk->SetDefault(true);
    btnOk->OnClick = [this](Ui::TComponent *) { btnOkClick(); };

    chkAutoLoad = Ui::CreateControl<Ui::TCheckBox>(this, this);
    chkAutoLoad->SetCaption(L"Load the workspace at startup");
    chkAutoLoad->SetBounds(8, 115, 240, 19);
    chkSaveChanges = Ui::CreateControl<Ui::TCheckBox>(this, this);
    chkSaveChanges->SetCaption(L"Save state of the workspace at close");
    chkSaveChanges->SetBounds(8, 136, 240, 19);

    OnShow = [this](Ui::TComponent *) { SetActiveControl(edtCaption); };
    OnPreTranslateMessage = [this](Ui::TComponent *, MSG &msg, bool &handled) { DialogKeyMessage(msg, handled); };
    Ui::SetFormIconName(*this, L"SPACE");
}

// Sees the keys before the controls do. Keys pressed with Alt held (GetKeyState negative) pass
// through, and so do Enter and Esc while the icon list is open, where they choose or dismiss a row
// instead of ending the dialog.
void TWorkspaceEditor::DialogKeyMessage(MSG &msg, bool &handled)
{
    if (msg.message != WM_KEYDOWN || (msg.wParam != VK_ESCAPE && msg.wParam != VK_RETURN) || GetKeyState(VK_MENU) < 0)
        return;
    if (ComboBoxEx1->HandleAllocated() && SendMessageW(ComboBoxEx1->Handle(), CB_GETDROPPEDSTATE, 0, 0))
        return;
    handled = true;
    if (msg.wParam == VK_ESCAPE)
        Close();
    else
        btnOkClick();
}

// Keeps the free notification paired: the old window's is withdrawn before the new one's is asked
// for. Null stops following. After the followed window was freed, window_ is already null, so a
// closing Follow(nullptr) returns without touching it.
void TWorkspaceEditor::Follow(Ui::TForm *window)
{
    if (window_ == window)
        return;
    if (window_)
        RemoveFreeNotification(window_);
    window_ = window;
    if (window_)
        FreeNotification(window_);
}

void TWorkspaceEditor::Notification(Ui::TComponent *component, Ui::TOperation operation)
{
    Ui::TForm::Notification(component, operation);
    if (operation != Ui::TOperation::opRemove || !component || component != window_)
        return;
    // Freed: its links go with it.
    window_ = nullptr;
    EndWithWindow();
}

// For a window that closes but still exists. window_ stays set, so the notification is still
// withdrawn by the next Follow or handled when the window is freed.
void TWorkspaceEditor::WindowClosed(const Ui::TComponent *window)
{
    if (window && window == window_)
        EndWithWindow();
}

// Workspace is dropped first, since btnOkClick reads its ID and the object may be on its way out.
// Cancelling makes ShowModal return in EditWorkspace, which then does its usual clean-up.
void TWorkspaceEditor::EndWithWindow()
{
    Workspace = nullptr;
    if (Modal())
        SetModalResult(Ui::mrCancel);
}

void CloseWorkspaceEditorOf(const Ui::TForm *window)
{
    if (TWorkspaceEditor *editor = editorForm.Get())
        editor->WindowClosed(window);
}

void TWorkspaceEditor::edtCaptionChange()
{
    btnShortcut->SetEnabled(!edtCaption->Text().empty());
}

void TWorkspaceEditor::btnOkClick()
{
    const std::wstring name = Rtl::Trim(edtCaption->Text());
    edtCaption->SetText(name);
    // Passing the edited workspace's ID lets it keep its own name; an empty ID stands for a new
    // workspace. On an error the dialog stays open with the trimmed name in the box.
    const std::wstring error = WorkspaceNameError(name, Workspace ? Workspace->WorkspaceID() : L"", GetWorkspaces());
    if (!error.empty())
    {
        ShowError(error);
        return;
    }
    SetModalResult(Ui::mrOk);
}

void TWorkspaceEditor::btnShortcutClick()
{
    Ui::TFileSaveDialog dialog;
    dialog.FileTypes = {{L"Shortcut", L"*.lnk"}};
    dialog.Folder = shortcutFolder_.empty() ? DesktopFolder() : shortcutFolder_;
    dialog.FileName = edtCaption->Text();
    if (!dialog.Execute(Handle()))
        return;
    std::wstring folder, name;
    ShortcutFileParts(dialog.FileName, folder, name);
    // Remembered before the shortcut is made, so the next save dialog starts here even if creation
    // fails. It lasts as long as the form, across separate edits.
    shortcutFolder_ = folder;
    const std::wstring program = Rtl::ProgramFilePath();
    if (!XFile::CreateShortcut(program, name, folder, WorkspaceShortcutArguments(edtCaption->Text()),
                               Rtl::ExtractFilePath(program), 2, 0))
        Ui::ErrorBeep();
}

TWorkspaceEditor *WorkspaceEditorForm()
{
    return editorForm.Get();
}

// The reference parameters are overwritten whatever the result, also on cancel, so a caller must
// test for mrOk before using them and should pass copies of its state.
int EditWorkspace(Ui::TForm *form, TfrmWorkspace *workspace, std::wstring &caption, const std::wstring &appID,
                  int &iconIndex, bool &saveChanges, bool &autoLoad)
{
    TWorkspaceEditor *editor = editorForm.Get();
    if (!editor)
    {
        editor = Ui::Own<TWorkspaceEditor>(&Ui::Application());
        editorForm = editor;
    }
    if (form)
    {
        // With poDesigned the bounds set below decide the place, centred on the calling window.
        // Without a form the position is left alone.
        editor->SetPosition(Ui::TPosition::poDesigned);
        POINT p = Ui::CenterOn(form->BoundsRect(), editor->Width(), editor->Height());
        editor->SetBounds(p.x, p.y, editor->Width(), editor->Height());
    }
    editor->edtCaption->SetText(caption);
    editor->chkAutoLoad->SetChecked(autoLoad);
    editor->chkSaveChanges->SetChecked(saveChanges);
    editor->Workspace = workspace;
    editor->btnShortcut->SetEnabled(!caption.empty());
    // Icon numbers count from 1 and rows from 0: icon 5 selects row 4 and is read back as 5. With
    // 0 or less, the first free icon is proposed instead.
    if (iconIndex >= 1)
        editor->ComboBoxEx1->SetItemIndex(iconIndex - 1);
    else
        editor->ComboBoxEx1->SetItemIndex(FirstFreeWorkspaceIcon(GetWorkspaces(), editor->ComboBoxEx1->Count()) - 1);
    // Repeated on every call, because the reused form may last have been shown for a window with
    // another identity.
    if (!GroupWorkspacesInTaskbar)
        SetAppID(editor->Handle(), appID);
    // The window the editor shows over is the one the user edits from; without one, the edited one.
    editor->Follow(form ? form : workspace);
    const int result = editor->ShowModal();
    caption = Rtl::Trim(editor->edtCaption->Text());
    autoLoad = editor->chkAutoLoad->Checked();
    saveChanges = editor->chkSaveChanges->Checked();
    iconIndex = editor->ComboBoxEx1->ItemIndex() + 1;
    editor->Workspace = nullptr;
    editor->Follow(nullptr);
    return result;
}

namespace WorkspaceEditorTesting
{
// Call it before the editor is first made: the icon images are loaded once, in FormCreate, and are
// not reloaded for later edits.
void SetIconModule(HMODULE module)
{
    Ui::SetPictureModule(module);
}
} // namespace WorkspaceEditorTesting
