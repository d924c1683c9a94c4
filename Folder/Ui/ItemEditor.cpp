/*
 * Runs one reusable dialog that edits either a favourite or group of the folder menu, or a single
 * command. An entry function fills the form, waits for OK or a cancel, and turns the boxes back
 * into fields through Fields; a cancelled dialog leaves the caller's entry or command as it was.
 * OK is checked in btnOKClick, which writes the cleaned text back into the boxes before Fields
 * reads them. Groups created or possibly emptied along the way are noted in CheckGroupToDelete and
 * looked at again once the dialog ends. The form is kept between shows, so a new show has to reset
 * what the last one left.
 */
#include "Folder/Ui/ItemEditor.h"

#include "Common/Logger.h"
#include "Common/Monitors.h"
#include "Common/Paths.h"
#include "Common/ShellLaunch.h"
#include "Common/SpecialFolders.h"
#include "Common/UserRights.h"
#include "Common/XWindow.h"
#include "Folder/ListHost.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/CheckBox.h"
#include "Platform/Ui/ComboBox.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/FormIcon.h"
#include "Platform/Ui/ImageList.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/SpeedButton.h"

namespace
{

constexpr wchar_t kShowInMainList[] = L"Show in main list";
constexpr wchar_t kCreateGroup[] = L"Create a new group";

// A weak reference: the application owns the form, and once it is freed this reads as null, so
// PrepareEditor builds a new one.
Ui::ComponentRef<TfrmFolderEditor> editorForm;
FolderEditorTesting::TSystem injected;
FolderEditorTesting::TFavoriteHook favoriteHook;
// When set, the two hooks answer in place of the dialog, and no form is made or shown.
CommandEditorTesting::THook commandHook;

bool UacOn()
{
    return injected.IsUAC ? injected.IsUAC() : XSystem::IsUAC();
}

// Only a program takes parameters; a document opens with its own program's.
bool IsProgramPath(const std::wstring &path)
{
    // Lowered first, so "C:\Tools\Edit.EXE" counts as a program. The test looks at the text alone:
    // a folder whose name ends in ".exe" passes too, which is why the callers that know the
    // favourite ask IsFolder as well.
    return Rtl::LowerCase(path).ends_with(L".exe");
}

void ShowError(const std::wstring &text)
{
    Ui::AskUser(text, MB_OK | MB_ICONERROR, L"");
}

// Returns an empty string when nothing was chosen, which btnOpenDirClick takes as "keep the path".
// The older browse dialog is needed just for picking a folder before Vista; files go through
// SelectFileOrFolder on any system.
std::wstring SelectPath(HWND owner, const std::wstring &initialFolder, bool pickFolder)
{
    if (injected.SelectPath)
        return injected.SelectPath(initialFolder, pickFolder);
    if (Ui::IsWindowsVistaOrLater() || !pickFolder)
        return SelectFileOrFolder(initialFolder, pickFolder, owner);
    return BrowseForFolderDialog(owner, initialFolder);
}

// The computer folder has no path: its box shows the shell's name for it instead.
bool IsComputerName(const std::wstring &text)
{
    // The check for empty text keeps an empty box from passing as the computer folder should the
    // shell give no name for it.
    return !text.empty() && Rtl::SameText(text, GetMyComputerName());
}

// Copies what the dialog can edit. ItemType is left out, so the target stays the kind of entry it
// was.
void CopyFields(const TFavorite &from, TFavorite &to)
{
    to.Caption = from.Caption;
    to.Path = from.Path;
    to.Params = from.Params;
    to.AsAdmin = from.AsAdmin;
    to.GroupIndex = from.GroupIndex;
}

// Confirmed fields go to an entry of the collection through the collection's locked change, which
// finds it again in the collection as it is now (a reload by the other program may have replaced it),
// or, for an entry about to be added, into the entry itself.
bool ApplyFields(const TFavoritePtr &favorite, bool stored, const TFavorite &fields)
{
    if (!stored)
    {
        CopyFields(fields, *favorite);
        return true;
    }
    // The result is that of the locked change, so a false here reaches the caller as "not
    // applied".
    return FolderCollection::ChangeFavorite(favorite, [&](TFavorite &current) {
        CopyFields(fields, current);
        // After a reload the entry changed may be another object than the one the caller holds.
        // The caller's object gets the same fields, so that both show the edit.
        if (&current != favorite.get())
            CopyFields(fields, *favorite);
    });
}

TfrmFolderEditor *EditorForm()
{
    return editorForm.Get();
}

} // namespace

// Builds the controls once, with fixed bounds. What depends on the thing edited (texts, the group
// row, the height) is set at each show, by the Show functions and LayOut.
TfrmFolderEditor::TfrmFolderEditor(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetCaption(L"Favorite Editor");
    // Found by its own class, as every other form of both programs.
    OnCreateParams = [](Ui::TCreateParams &params) { params.WinClassName = L"TfrmFolderEditor"; };
    SetBorderStyle(Ui::TBorderStyle::bsDialog);
    SetBorderIcons(Ui::biSystemMenu);
    SetFormStyle(Ui::TFormStyle::fsStayOnTop);
    SetKeyPreview(true);
    UseSegoeUIOnVista();
    SetClientWidth(345);
    SetClientHeight(154);

    // Enter and Esc are the dialog's; as characters an edit would only beep.
    auto swallowDialogKeys = [](Ui::TComponent *, wchar_t &key) {
        if (key == VK_RETURN || key == VK_ESCAPE)
            key = 0;
    };
    // Makes a label and its box as one row, returning the box and handing the label out through
    // the reference. The label sits 4 pixels lower because a 15 pixel label centred on a 23 pixel
    // box leaves (23 - 15) / 2 = 4 above it.
    auto addRow = [&](const wchar_t *caption, int top, int width, Ui::TLabel *&label) {
        label = Ui::CreateControl<Ui::TLabel>(this, this);
        label->SetCaption(caption);
        label->SetAlignment(Ui::TAlignment::taRightJustify);
        label->SetBounds(8, top + 4, 82, 15);
        auto *edit = Ui::CreateControl<Ui::TEdit>(this, this);
        edit->SetBounds(96, top, width, 23);
        edit->OnKeyPress = swallowDialogKeys;
        return edit;
    };
    edtCaption = addRow(L"Caption", 8, 241, lblCaption);
    // Narrower than the other boxes to leave room for the browse button: the box ends at 96 + 212
    // = 308, the button runs from 312 to 337, and 337 is also where the 241 wide boxes end.
    edtPath = addRow(L"Path", 39, 212, lblPath);

    auto *images = Ui::Own<Ui::TImageList>(this, 16, 16);
    images->AddNamed(L"IconOpenDir");
    btnOpenDir = Ui::CreateControl<Ui::TSpeedButton>(this, this);
    btnOpenDir->SetFlat(true);
    btnOpenDir->SetImages(images);
    btnOpenDir->SetImageIndex(0);
    btnOpenDir->SetBounds(312, 39, 25, 23);
    btnOpenDir->OnClick = [this](Ui::TComponent *) { btnOpenDirClick(); };

    edtParams = addRow(L"Parameters", 70, 241, lblParams);

    lblGroup = Ui::CreateControl<Ui::TLabel>(this, this);
    lblGroup->SetCaption(L"Group");
    lblGroup->SetAlignment(Ui::TAlignment::taRightJustify);
    lblGroup->SetBounds(8, 105, 82, 15);
    cbbGroup = Ui::CreateControl<Ui::TComboBox>(this, this);
    cbbGroup->SetStyle(Ui::TComboBoxStyle::csDropDownList);
    cbbGroup->SetDropDownCount(16);
    cbbGroup->SetBounds(96, 101, 241, 23);
    cbbGroup->OnChange = [this](Ui::TComponent *) { cbbGroupChange(); };
    // The space between two rows, taken from the bounds above: 101 - (70 + 23) = 8. LayOut uses it
    // for the space above and below the OK button.
    gap_ = cbbGroup->Top() - (edtParams->Top() + edtParams->Height());

    chkAsAdmin = Ui::CreateControl<Ui::TCheckBox>(this, this);
    chkAsAdmin->SetCaption(L"Launch with admin rights");
    chkAsAdmin->SetBounds(8, 126, 230, 19);

    btnOK = Ui::CreateControl<Ui::TButton>(this, this);
    btnOK->SetCaption(L"OK");
    btnOK->SetDefault(true);
    btnOK->SetBounds(262, 122, 75, 25);
    btnOK->OnClick = [this](Ui::TComponent *) { btnOKClick(); };

    OnShow = [this](Ui::TComponent *) { FormShow(); };
    OnPreTranslateMessage = [this](Ui::TComponent *, MSG &msg, bool &handled) { DialogKeyMessage(msg, handled); };
}

// Runs at each show, after PrepareEditor has placed the form. A place reckoned from the cursor may
// reach past the edge of the screen, so the form is fitted to its monitor here.
void TfrmFolderEditor::FormShow()
{
    FitFormToMonitor(Handle());
    XWindow::MoveWindowToFront(Handle());
    SetActiveControl(edtCaption);
    // Typing replaces the caption, as in any dialog entered by its first box.
    edtCaption->SelectAll();
}

// Sees the keys before the focused control does, so Enter confirms and Esc closes from whichever
// box has the focus. With Shift, Ctrl or Alt held the key goes on to the control.
void TfrmFolderEditor::DialogKeyMessage(MSG &msg, bool &handled)
{
    if (msg.message != WM_KEYDOWN || (msg.wParam != VK_ESCAPE && msg.wParam != VK_RETURN))
        return;
    if (GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
        return;
    // An open group list takes Enter and Esc for itself.
    if (cbbGroup->HandleAllocated() && SendMessageW(cbbGroup->Handle(), CB_GETDROPPEDSTATE, 0, 0))
        return;
    handled = true;
    if (msg.wParam == VK_ESCAPE)
        Close();
    else
        btnOKClick();
}

// Sets the height from the parameters row down, with extraRow more pixels for a group row. With
// the constructor's bounds and no extra row it is 70 + 23 + 25 + 2 * 8 = 134, and OK stands at 134
// - 8 - 25 = 101, where the group row would be; with 31 more it moves down to 132. The checkbox is
// centred on the button.
void TfrmFolderEditor::LayOut(int extraRow)
{
    const int height = edtParams->Top() + edtParams->Height() + btnOK->Height() + 2 * gap_ + extraRow;
    SetClientHeight(height);
    btnOK->SetBounds(btnOK->Left(), height - gap_ - btnOK->Height(), btnOK->Width(), btnOK->Height());
    chkAsAdmin->SetBounds(chkAsAdmin->Left(), btnOK->Top() + (btnOK->Height() - chkAsAdmin->Height()) / 2,
                          chkAsAdmin->Width(), chkAsAdmin->Height());
}

// Fills the group list and GroupRows side by side, so that a row number finds its group. The first
// row (main list) and the last (create a group) hold null. groupIndex is the group to preselect;
// entryGroupIndex is the one the entry is in now, which may be left empty by the edit and is
// therefore noted for CheckGroups.
void TfrmFolderEditor::FillGroups(int groupIndex, int entryGroupIndex)
{
    CheckGroupToDelete.clear();
    GroupRows.clear();
    Rtl::StringList rows;
    rows.Add(kShowInMainList);
    GroupRows.push_back(nullptr);
    GroupPrevious = 0;
    for (const TFavoritePtr &group : FolderCollection::GetFavoriteGroups())
    {
        rows.Add(group->Caption);
        GroupRows.push_back(group);
        if (entryGroupIndex > 0 && group->GroupIndex == entryGroupIndex)
        {
            CheckGroupToDelete.push_back(group);
            GroupPrevious = static_cast<int>(GroupRows.size()) - 1;
        }
    }
    rows.Add(kCreateGroup);
    GroupRows.push_back(nullptr);
    cbbGroup->SetItems(rows);
    // Stays 0, the main list, when no group has the wanted index. The loop leaves out the last
    // row, whose null must not be followed: with two groups there are four rows, and it visits 1
    // and 2.
    int selected = 0;
    for (int row = 1; row + 1 < static_cast<int>(GroupRows.size()); ++row)
        if (GroupRows[static_cast<size_t>(row)]->GroupIndex == groupIndex)
        {
            selected = row;
            break;
        }
    cbbGroup->SetItemIndex(selected);
}

// The entry btnOKClick must not compare with itself. Null for a new entry or a command, so that no
// favourite is skipped then.
TFavoritePtr TfrmFolderEditor::EditedInCollection() const
{
    if (!IsFavorite || !Stored || !Favorite)
        return nullptr;
    const TFavoriteCollection &c = FolderCollection::GetFavoriteCollection();
    if (c.IndexOf(Favorite.get()) >= 0)
        return Favorite;
    // Read anew since the dialog opened: the entry that stands for it now.
    if (Favorite->ItemType == ftGroup)
        return FolderCollection::FindFavoriteGroup(StoredGroupIndex);
    // The path from before the dialog opened, since the box may already hold a new one that the
    // collection does not know.
    return FolderCollection::FindFavoriteByPath(StoredPath);
}

// Follows a change of the path. A disabled parameters box keeps its text, so it comes back if a
// program is chosen again, but Fields returns empty parameters while it is disabled.
void TfrmFolderEditor::UpdateProgramControls()
{
    const bool program = IsProgramPath(edtPath->Text());
    edtParams->SetEnabled(program);
    // Without User Account Control there is no separate administrator run to ask for.
    chkAsAdmin->SetVisible(program && UacOn());
}

// Reads the boxes as they stand, without cleaning the path; btnOKClick has done that by the time
// the Show functions call this.
TFavorite TfrmFolderEditor::Fields() const
{
    TFavorite fields(Rtl::Trim(edtCaption->Text()), edtPath->Text(),
                     edtParams->Enabled() ? edtParams->Text() : std::wstring());
    // The computer folder is stored with an empty path. ShowFolderFavoriteEditor turns it back
    // into the name when it fills the box.
    if (IsComputerName(fields.Path))
        fields.Path.clear();
    // A flag the user cannot see is not kept.
    fields.AsAdmin = chkAsAdmin->Visible() && chkAsAdmin->Checked();
    // With two groups GroupRows has four rows: 1 and 2 give their group's index, while 0 (main
    // list) and 3 (create a group) give 0, as does a hidden list.
    const int row = cbbGroup->ItemIndex();
    if (Favorite && Favorite->ItemType == ftGroup)
        fields.GroupIndex = Favorite->GroupIndex; // a group's index is its identity, not a choice here
    else if (!cbbGroup->Visible() || row <= 0 || row + 1 >= static_cast<int>(GroupRows.size()))
        fields.GroupIndex = 0;
    else
        fields.GroupIndex = GroupRows[static_cast<size_t>(row)]->GroupIndex;
    return fields;
}

// Has the noted groups checked for removal. After a confirmed edit the group the entry now belongs
// to is skipped; after a cancel all of them are checked, including those created in this dialog.
void TfrmFolderEditor::CheckGroups(bool confirmed, int newGroupIndex)
{
    // Copied: the checks save, and a save may read the file anew.
    const std::vector<TFavoritePtr> groups = std::move(CheckGroupToDelete);
    // A vector that was moved from has no promised content, so it is emptied before the checks
    // run.
    CheckGroupToDelete.clear();
    for (const TFavoritePtr &group : groups)
        if (!confirmed || group->GroupIndex != newGroupIndex)
            FolderCollection::CheckToRemoveFavoriteGroup(group);
}

// Checks the input and, when it passes, sets the result that ends the wait of the Show functions.
// Any return before that leaves the dialog open for another try.
void TfrmFolderEditor::btnOKClick()
{
    std::wstring caption = Rtl::Trim(edtCaption->Text());
    std::wstring path = Rtl::Trim(edtPath->Text());
    const bool computer = IsComputerName(path);
    if (!computer)
        path = CleanPath(path);
    if (caption.empty())
    {
        ShowError(L"Please fill all fields");
        return;
    }
    if (!computer)
    {
        // A bare program name ("notepad.exe") becomes the program the command line would start.
        if (path.find(L'\\') == std::wstring::npos && path.find(L'.') != std::wstring::npos && !IsFolderPath(path))
            path = XFile::TestFileName(path, L"", false);
        // A path that is not there may still be wanted, so the user decides. Answering No leaves
        // the boxes as typed, because they are written further down.
        if (!IsFolderPath(path) && !IsFilePath(path) &&
            Ui::AskUser(L"The path is not exist. Are you sure you want to use it?", MB_YESNO | MB_ICONERROR, L"") !=
                IDYES)
            return;
        path = CleanPath(path);
    }
    // Fields reads the boxes, so they must hold the trimmed caption and the cleaned path before
    // the result is set.
    edtCaption->SetText(caption);
    edtPath->SetText(path);
    if (IsFavorite)
    {
        const TFavoritePtr self = EditedInCollection();
        const bool group = Favorite && Favorite->ItemType == ftGroup;
        const std::wstring lowerCaption = Rtl::LowerCase(caption);
        // The computer folder is compared by the empty path it is stored with, not by its shown
        // name, so a second entry for it is found as a duplicate.
        const std::wstring lowerPath = Rtl::LowerCase(computer ? std::wstring() : path);
        for (const TFavoritePtr &f : FolderCollection::GetFavoriteCollection())
        {
            // Groups are passed over: a favourite may carry a group's name. Names and paths are
            // compared without regard to case, across all groups.
            if (f->ItemType != ftFavorite || f == self)
                continue;
            if (Rtl::LowerCase(f->Caption) == lowerCaption)
            {
                ShowError(L"An item with this name already exists");
                return;
            }
            // A group has no path of its own to clash with.
            if (!group && Rtl::LowerCase(f->Path) == lowerPath)
            {
                ShowError(L"An item with this path already exists");
                return;
            }
        }
    }
    SetModalResult(Ui::mrOk);
}

// A folder favourite picks a folder, starting from its own path; anything else picks a file,
// starting from the folder the present path lies in, or from none for the computer folder.
void TfrmFolderEditor::btnOpenDirClick()
{
    const std::wstring path = edtPath->Text();
    const bool folder = IsFavorite && Favorite && Favorite->IsFolder(true);
    const std::wstring chosen = SelectPath(
        Handle(), folder ? path : Rtl::ExtractFilePath(IsComputerName(path) ? std::wstring() : path), folder);
    if (!chosen.empty())
        edtPath->SetText(chosen);
    // A folder takes no parameters, whatever its name ends in, so its controls stay as they were
    // set when the dialog opened.
    if (!folder)
        UpdateProgramControls();
}

// Remembers an ordinary choice in GroupPrevious. The last row is a command rather than a group: it
// asks for a name, and when that is cancelled, blank, taken or the group cannot be made, the list
// goes back to the remembered row.
void TfrmFolderEditor::cbbGroupChange()
{
    const int row = cbbGroup->ItemIndex();
    const int last = static_cast<int>(GroupRows.size()) - 1;
    if (row != last)
    {
        GroupPrevious = row;
        return;
    }
    std::wstring name;
    if (!Ui::InputQuery(L"", L"Please enter a group name", name) || Rtl::Trim(name).empty())
    {
        // A group without a name would be dropped from the file on its next reading, and its members
        // with it.
        cbbGroup->SetItemIndex(GroupPrevious);
        return;
    }
    name = Rtl::Trim(name);
    const std::wstring lower = Rtl::LowerCase(name);
    for (const TFavoritePtr &group : FolderCollection::GetFavoriteGroups())
        if (Rtl::LowerCase(group->Caption) == lower)
        {
            ShowError(L"The group with this name already exists");
            cbbGroup->SetItemIndex(GroupPrevious);
            return;
        }
    TFavoritePtr group = FolderCollection::CreateFavoriteGroup(name);
    if (!group)
    {
        cbbGroup->SetItemIndex(GroupPrevious);
        return;
    }
    // The group is in the collection already, before the dialog is confirmed. Noting it here lets
    // CheckGroups look at it again if the user cancels or picks another group.
    CheckGroupToDelete.push_back(group);
    Rtl::StringList rows = cbbGroup->Items();
    // The new group goes in just before the command row, in the list and in GroupRows alike. With
    // two groups last is 3: the new group becomes row 3 and the command moves to row 4.
    rows.Insert(static_cast<size_t>(last), group->Caption);
    GroupRows.insert(GroupRows.begin() + last, group);
    cbbGroup->SetItems(rows);
    cbbGroup->SetItemIndex(last);
    GroupPrevious = last;
}

// Makes the form on first use and places it: centred on the owner when that is a live window,
// otherwise centred under the point and 30 pixels below it. For a point of (500, 200) and a form
// 360 wide that is (320, 230).
void PrepareEditor(POINT point, HWND owner)
{
    TfrmFolderEditor *form = EditorForm();
    if (!form)
    {
        form = Ui::Own<TfrmFolderEditor>(&Ui::Application());
        editorForm = form;
        if (FolderListHost().MenuServesOtherPrograms())
        {
            // The folder-menu program has no window of its own to stand on: the editor takes a
            // taskbar button and the program's icon.
            HWND h = form->Handle();
            SetWindowLongPtrW(h, GWL_EXSTYLE, WS_EX_APPWINDOW);
            // A return of 0 may simply mean that there was no owner before. It counts as a failure
            // only with an error code, so the old code is cleared first.
            SetLastError(0);
            if (SetWindowLongPtrW(h, GWLP_HWNDPARENT, 0) == 0 && GetLastError() != 0)
                XLog::Error(L"PrepareEditor", L"SetWindowLongPtr fail", {}, GetLastError());
            Ui::SetFormIconName(*form, L"AMAINICONF");
        }
    }
    RECT ownerRect{};
    POINT at{point.x - form->Width() / 2, point.y + 30};
    if (owner && IsWindow(owner) && GetWindowRect(owner, &ownerRect))
        at = Ui::CenterOn(ownerRect, form->Width(), form->Height());
    form->SetBounds(at.x, at.y, form->Width(), form->Height());
}

// Returns true when the fields were confirmed and applied. groupIndex is the group to preselect,
// which may differ from the one the favourite is in. Messages are handled while this waits, so
// lists and the collection may change before it returns.
bool ShowFolderFavoriteEditor(const TFavoritePtr &favorite, POINT point, const std::wstring &title, int groupIndex,
                              HWND owner)
{
    if (!favorite)
        return false;
    // Settled before the dialog opens. Afterwards a reload could have replaced the object, and a
    // stored favourite would look like a new one.
    const bool stored = FolderCollection::GetFavoriteCollection().IndexOf(favorite.get()) >= 0;
    if (favoriteHook)
    {
        // The hook works on a copy, so a refusal leaves the favourite untouched. A group keeps its
        // own index, which is its identity.
        TFavorite edited = *favorite;
        if (favorite->ItemType != ftGroup)
            edited.GroupIndex = groupIndex;
        if (!favoriteHook(edited, title))
            return false;
        return ApplyFields(favorite, stored, edited);
    }
    if (TfrmFolderEditor *open = EditorForm(); open && open->Visible())
    {
        // One dialog at a time: a second show would refill the form under the first one's loop.
        XLog::Error(L"ShowFolderFavoriteEditor", L"Editor already open", favorite->Caption);
        XWindow::MoveWindowToFront(open->Handle());
        return false;
    }
    PrepareEditor(point, owner);
    TfrmFolderEditor *form = EditorForm();
    form->SetCaption(title);
    form->Favorite = favorite;
    form->Stored = stored;
    // Path and index are kept as they are now, so that EditedInCollection can find the entry again
    // after a reload.
    form->StoredPath = favorite->Path;
    form->StoredGroupIndex = favorite->GroupIndex;
    form->IsFavorite = true;

    form->edtCaption->SetText(favorite->Caption);
    form->edtPath->SetText(favorite->Path.empty() ? GetMyComputerName() : favorite->Path);
    form->edtParams->SetText(favorite->Params);
    form->edtParams->SetEnabled(!favorite->IsFolder(true) && IsProgramPath(favorite->Path));
    form->chkAsAdmin->SetChecked(favorite->AsAdmin);
    form->chkAsAdmin->SetVisible(form->edtParams->Enabled() && UacOn());

    // The height of a box and the space after it, 23 + 8 = 31 with the constructor's sizes.
    const int rowHeight = form->edtParams->Height() + form->gap_;
    // A group shows no group list and does not call FillGroups, so rows and noted groups of an
    // earlier show must go here, or CheckGroups would work on them.
    form->CheckGroupToDelete.clear();
    form->GroupRows.clear();
    switch (favorite->ItemType)
    {
    case ftFavorite:
        form->LayOut(rowHeight);
        form->lblGroup->SetVisible(true);
        form->cbbGroup->SetVisible(true);
        form->FillGroups(groupIndex, favorite->GroupIndex);
        break;
    case ftGroup:
        form->LayOut(form->cbbGroup->Height() + form->gap_);
        form->lblGroup->SetVisible(false);
        form->cbbGroup->SetVisible(false);
        break;
    default:
        XLog::Error(L"ShowFolderFavoriteEditor", L"Wrong ItemType", favorite->Caption);
        form->LayOut(0);
        form->lblGroup->SetVisible(false);
        form->cbbGroup->SetVisible(false);
        break;
    }

    Ui::ComponentRef<TfrmFolderEditor> alive(form);
    // The form is reused: a result left from the last show would end the loop below at once.
    form->SetModalResult(Ui::mrNone);
    form->Show();
    // The form is shown without ShowModal, and this loop waits for it. It ends on OK, on a close
    // (which hides the form), on the end of the program or when the form is freed; the weak
    // reference is tested first because the other tests use the form.
    while (alive.Get() && !Ui::Application().Terminated() && form->ModalResult() == Ui::mrNone && form->Visible())
        Ui::Application().HandleMessage();
    if (!alive.Get())
        return false;
    const bool confirmed = form->ModalResult() == Ui::mrOk && !Ui::Application().Terminated();
    form->SetModalResult(Ui::mrNone);
    form->Hide();
    if (!confirmed)
    {
        // Groups created in this dialog or noted by FillGroups are checked even though the edit
        // was dropped.
        form->CheckGroups(false, 0);
        form->Favorite = nullptr;
        return false;
    }
    const TFavorite fields = form->Fields();
    const bool applied = ApplyFields(favorite, stored, fields);
    // If the change could not be applied, no group has gained the entry, so none is skipped, just
    // as after a cancel.
    form->CheckGroups(applied, applied ? fields.GroupIndex : 0);
    form->Favorite = nullptr;
    return applied;
}

// Edits a command through the same form, without groups and without the duplicate check, since
// IsFavorite is false. The command is written after OK and not before, so a cancel leaves it as it
// was.
bool ShowIndividualCommandEditor(TEditedCommand &command, POINT point, const std::wstring &title, HWND owner)
{
    if (commandHook)
        return commandHook(command, title);
    if (TfrmFolderEditor *open = EditorForm(); open && open->Visible())
    {
        XLog::Error(L"ShowIndividualCommandEditor", L"Editor already open", command.Caption);
        XWindow::MoveWindowToFront(open->Handle());
        return false;
    }
    PrepareEditor(point, owner);
    TfrmFolderEditor *form = EditorForm();
    form->SetCaption(title);
    form->Favorite = nullptr;
    form->Stored = false;
    form->IsFavorite = false;
    form->IndividualCommand = command;
    form->edtCaption->SetText(command.Caption);
    form->edtPath->SetText(command.Command);
    form->edtParams->SetText(command.Parameters);
    form->chkAsAdmin->SetChecked(command.AsAdmin);
    // Needed after the path is set, since it reads the box to decide whether parameters and the
    // administrator option apply.
    form->UpdateProgramControls();
    form->LayOut(0);
    form->lblGroup->SetVisible(false);
    form->cbbGroup->SetVisible(false);
    form->CheckGroupToDelete.clear();
    form->GroupRows.clear();
    if (form->ShowModal() != Ui::mrOk)
        return false;
    const TFavorite fields = form->Fields();
    command.Caption = fields.Caption;
    command.Command = fields.Path;
    command.Parameters = fields.Params;
    command.AsAdmin = fields.AsAdmin;
    return true;
}

// True also before the form was first made. A hidden form counts as closed, since it is kept for
// the next show.
bool IsFolderEditorClosed()
{
    TfrmFolderEditor *form = EditorForm();
    return !form || !form->Visible();
}

namespace FolderEditorTesting
{
void SetSystem(TSystem system)
{
    injected = std::move(system);
}
void SetFavoriteHook(TFavoriteHook hook)
{
    favoriteHook = std::move(hook);
}
TfrmFolderEditor *Form()
{
    return EditorForm();
}
void FreeForm()
{
    if (TfrmFolderEditor *form = EditorForm())
        Ui::FreeAndNil(form);
}
} // namespace FolderEditorTesting

namespace CommandEditorTesting
{
void SetHook(THook hook)
{
    commandHook = std::move(hook);
}
} // namespace CommandEditorTesting
