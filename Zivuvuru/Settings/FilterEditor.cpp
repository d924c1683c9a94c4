/*
 * Edits named filters in a modal form: a list of rows beside the controls for the selected one.
 * Moving the selection drives the data: the list first asks CheckAndSave whether the old row may
 * be left, which validates and stores its edits, then RowSelected loads the new row from the
 * filter collection. Add and OK go through the same check. IsChanged marks edits not yet stored,
 * and IsFilling keeps the form's own writes to the controls from counting as edits. The form is
 * created on first use and reused, so ShowFilterEditor refills it and resets its flags before each
 * run.
 */
#include "Zivuvuru/Settings/FilterEditor.h"

#include <commctrl.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Common/Logger.h"
#include "Common/Masks.h"
#include "Common/XWindow.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/FormIcon.h"
#include "Platform/Ui/Dialogs.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Settings/IndividualSettings.h"

namespace
{

const wchar_t *const kEnterName = L"Please enter a filter name";
const wchar_t *const kNameTaken = L"A filter with this name already exists";
const wchar_t *const kIncorrect = L"The filter is incorrect";

Ui::ComponentRef<TfrmFilterEditor> editorForm;

// Marks the controls' changes made meanwhile as the dialog's own, not the user's.
class FillingScope
{
  public:
    explicit FillingScope(TfrmFilterEditor &form) : form_(form), previous_(form.IsFilling)
    {
        form.IsFilling = true;
    }
    // Puts back the value found, not false, because scopes nest: FillFilters opens one, inserting
    // the selected row runs RowSelected, which opens another, and when that inner one ends
    // IsFilling must still be true for the remaining rows.
    ~FillingScope()
    {
        form_.IsFilling = previous_;
    }
    FillingScope(const FillingScope &) = delete;
    FillingScope &operator=(const FillingScope &) = delete;

  private:
    TfrmFilterEditor &form_;
    bool previous_;
};

// A name nobody can tell from no name, or that a menu would read as a separator.
bool IsBlankName(const std::wstring &name)
{
    return name.empty() || name == L"-";
}

// GetKeyState returns a negative value while a key is held, so three non-negative results mean
// that Shift, Ctrl and Alt are up.
bool NoModifiers()
{
    return GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
}

std::wstring RowText(const std::wstring &caption, int filterIndex)
{
    return caption + L" " + std::to_wstring(filterIndex);
}

} // namespace

// ---------------------------------------------------------------- the list

TFilterListView::TFilterListView(Ui::TComponent *owner, TfrmFilterEditor *editor) : Ui::TControl(owner), editor_(editor)
{
    SetColor(Ui::clWindow);
    SetTabStop(true);
}

void TFilterListView::CreateParams(Ui::TCreateParams &p)
{
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    Ui::TControl::CreateParams(p);
    p.SysClassName = WC_LISTVIEWW;
    // Selected relies on single selection, as it returns just the first selected row.
    // LVS_SHOWSELALWAYS keeps the row marked while the focus is in an edit.
    p.Style |= LVS_LIST | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER;
    p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TFilterListView::WndProc(Rtl::WindowMessage &msg)
{
    // Every move of the selection happens inside one message to this window (a click, a key, a
    // state change): the rows it touches share one answer to "may the selection leave".
    ++depth_;
    // Messages can nest, so only the outermost one forgets the answer. The exception path needs
    // the same bookkeeping: a depth stuck above zero would let one old answer stand for later
    // moves.
    try
    {
        Ui::TControl::WndProc(msg);
    }
    catch (...)
    {
        if (--depth_ == 0)
            leaveAsked_ = false;
        throw;
    }
    if (--depth_ == 0)
        leaveAsked_ = false;
}

bool TFilterListView::MayLeaveSelected()
{
    if (!leaveAsked_)
    {
        // Set before the call so that a selection change arriving while CheckAndSave runs, for
        // example behind its message box, does not start a second check.
        leaveAsked_ = true;
        leaveAllowed_ = editor_->CheckAndSave(Selected());
    }
    return leaveAllowed_;
}

bool TFilterListView::CNNotify(NMHDR *header, LRESULT &result)
{
    if (header->code != LVN_ITEMCHANGING && header->code != LVN_ITEMCHANGED)
        return false;
    auto *nm = reinterpret_cast<NMLISTVIEW *>(header);
    result = FALSE;
    // Only a flip of the selected bit on a real row matters. Going from 0 to selected plus focused
    // (3) changes LVIS_SELECTED (2) and passes; gaining only the focus (0 to 1) does not.
    if (!(nm->uChanged & LVIF_STATE) || !((nm->uNewState ^ nm->uOldState) & LVIS_SELECTED) || nm->iItem < 0)
        return true;
    bool gains = (nm->uNewState & LVIS_SELECTED) != 0;
    if (header->code == LVN_ITEMCHANGING)
    {
        if (editor_->IsFilling)
            return true;
        // The system may select the new row before it deselects the old one, or the other way round.
        int selected = Selected();
        // With row 2 selected, a click on row 5 shows up either as row 5 gaining (5 differs from
        // 2) or as row 2 losing (2 equals 2); both count as leaving. With nothing selected (-1)
        // there is nothing to leave.
        bool leaves = selected >= 0 && (gains ? nm->iItem != selected : nm->iItem == selected);
        if (leaves && !MayLeaveSelected())
            result = TRUE;
        return true;
    }
    // A lost selection empties the controls only when no row is selected at that moment; if the
    // new row was selected first, its values are already loaded and must stay.
    if (gains)
        editor_->RowSelected(nm->iItem);
    else if (Selected() < 0)
        editor_->RowSelected(-1);
    return true;
}

int TFilterListView::Count()
{
    return static_cast<int>(SendMessageW(Handle(), LVM_GETITEMCOUNT, 0, 0));
}

void TFilterListView::Clear()
{
    SendMessageW(Handle(), LVM_DELETEALLITEMS, 0, 0);
}

// Goes in at position 0 and pushes the other rows down by one, so row numbers are short-lived. The
// filter index kept in lParam is what ties a row to its filter.
void TFilterListView::InsertTop(const std::wstring &caption, int filterIndex, bool selected)
{
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = 0;
    item.pszText = const_cast<wchar_t *>(caption.c_str());
    item.lParam = filterIndex;
    int row = static_cast<int>(SendMessageW(Handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0)
    {
        XLog::Error(L"TFilterListView.InsertTop", L"LVM_INSERTITEM fail", caption);
        return;
    }
    if (selected)
        Select(row);
}

std::wstring TFilterListView::RowCaption(int row)
{
    std::vector<wchar_t> buffer(1024);
    LVITEMW item{};
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    int n = static_cast<int>(SendMessageW(Handle(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item)));
    return std::wstring(buffer.data(), n > 0 ? n : 0);
}

void TFilterListView::SetRowCaption(int row, const std::wstring &caption)
{
    LVITEMW item{};
    item.pszText = const_cast<wchar_t *>(caption.c_str());
    SendMessageW(Handle(), LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

// Returns 0 for no row or a failed read; CheckAndSave takes 0 to mean that there is no filter to
// store into.
int TFilterListView::RowFilterIndex(int row)
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (row < 0 || !SendMessageW(Handle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return 0;
    return static_cast<int>(item.lParam);
}

int TFilterListView::Selected()
{
    return static_cast<int>(SendMessageW(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

bool TFilterListView::Select(int row)
{
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = row >= 0 ? item.stateMask : 0;
    SendMessageW(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    if (row >= 0 && Selected() == row)
        SendMessageW(Handle(), LVM_ENSUREVISIBLE, row, FALSE);
    // Reads the selection back because CNNotify may have stopped the move: Select(5) while row 2
    // is refused leaves 2 selected and returns false.
    return Selected() == row;
}

int TFilterListView::FindFilter(int filterIndex)
{
    for (int row = 0, n = Count(); row < n; ++row)
        if (RowFilterIndex(row) == filterIndex)
            return row;
    return -1;
}

// ---------------------------------------------------------------- the dialog

TfrmFilterEditor::TfrmFilterEditor(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetCaption(L"Filters");
    SetBorderStyle(Ui::TBorderStyle::bsSingle);
    SetBorderIcons(Ui::biSystemMenu);
    SetKeyPreview(true);
    UseSegoeUIOnVista();
    SetClientWidth(480);
    // Its own taskbar button, which the application id puts into the calling workspace's group.
    OnCreateParams = [](Ui::TCreateParams &p) { p.ExStyle |= WS_EX_APPWINDOW; };
    Ui::SetFormIconName(*this, L"FILTER");

    btnAdd = Ui::CreateControl<Ui::TButton>(this, this);
    btnAdd->SetCaption(L"Add new filter");
    btnAdd->SetBounds(8, 8, 120, 25);

    lvFilters = Ui::CreateControl<TFilterListView>(this, this, this);
    lvFilters->SetBounds(8, 41, 180, 200);

    const int x = 200, w = 272;
    auto labelled = [&](Ui::TLabel *&label, Ui::TEdit *&edit, const wchar_t *caption, int top) {
        label = Ui::CreateControl<Ui::TLabel>(this, this);
        label->SetBounds(x, top, w, 15);
        label->SetCaption(caption);
        edit = Ui::CreateControl<Ui::TEdit>(this, this);
        edit->SetBounds(x, top + 18, w, 23);
        edit->OnChange = [this](Ui::TComponent *) { EditChanged(); };
    };
    labelled(lblCaption, edtCaption, L"Display name", 41);
    labelled(lblInclude, edtInclude, L"Include", 89);
    labelled(lblExclude, edtExclude, L"Exclude", 137);

    lblHint = Ui::CreateControl<Ui::TLabel>(this, this);
    lblHint->SetBounds(x, 185, w, 45);
    lblHint->SetWordWrap(true);
    lblHint->SetCaption(L"Use asterisk to replace any number of characters, question mark to replace one character, "
                        L"and semicolon to separate several filters. For example, to search for all .doc files "
                        L"and text1.txt: *.doc;text?.txt");

    chkHidden = Ui::CreateControl<Ui::TCheckBox>(this, this);
    chkHidden->SetCaption(L"Show hidden files");
    chkHidden->SetBounds(x, lblHint->Top() + lblHint->Height() + 8, w, 19);
    chkHidden->OnClick = [this](Ui::TComponent *) { EditChanged(); };

    // Travels with the filter; nothing reads it when listing a folder, so it is not offered.
    chkSubfolders = Ui::CreateControl<Ui::TCheckBox>(this, this);
    chkSubfolders->SetCaption(L"Apply to subfolders");
    chkSubfolders->SetBounds(x, chkHidden->Top() + 23, w, 19);
    chkSubfolders->SetVisible(false);
    chkSubfolders->OnClick = [this](Ui::TComponent *) { EditChanged(); };

    // The buttons go below the hint, whose height depends on the font's wrapping.
    const int buttonsTop = chkHidden->Top() + chkHidden->Height() + 12;
    // With a hint height of 45 the first check box sits at 185 + 45 + 8 = 238 and the buttons at
    // 238 + 19 + 12 = 269; the list becomes 269 - 8 - 41 = 220 high.
    lvFilters->SetHeight(buttonsTop - 8 - lvFilters->Top());
    SetClientHeight(buttonsTop + 25 + 8);

    btnDelete = Ui::CreateControl<Ui::TButton>(this, this);
    btnDelete->SetCaption(L"Delete the filter");
    btnDelete->SetBounds(8, buttonsTop, 120, 25);

    btnOK = Ui::CreateControl<Ui::TButton>(this, this);
    btnOK->SetCaption(L"OK");
    btnOK->SetBounds(397, buttonsTop, 75, 25);

    btnAdd->OnClick = [this](Ui::TComponent *) {
        // Adding refills the list: the selected row's edits are stored first, or the add waits.
        if (CheckAndSave(lvFilters->Selected()))
            AddFilter({});
    };
    btnDelete->OnClick = [this](Ui::TComponent *) { DeleteClick(); };
    btnOK->OnClick = [this](Ui::TComponent *) { OkClick(); };
    // Enter confirms and Esc closes wherever the focus is, a button included.
    OnPreTranslateMessage = [this](Ui::TComponent *, MSG &msg, bool &handled) {
        if (msg.message != WM_KEYDOWN || (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE) || !NoModifiers())
            return;
        // Marking the key as handled keeps a focused button from acting on the same Enter. Esc
        // calls Close without going through CheckAndSave.
        handled = true;
        if (msg.wParam == VK_RETURN)
            OkClick();
        else
            Close();
    };
}

void TfrmFilterEditor::EditChanged()
{
    // Changes without a selected row belong to no filter. The log gets one entry per round of
    // edits, because IsChanged stays set until they are stored or dropped.
    int row = lvFilters->Selected();
    if (IsFilling || row < 0)
        return;
    if (!IsChanged)
        XLog::Info(L"TfrmFilterEditor.edtIncludeChange",
                   RowText(lvFilters->RowCaption(row), lvFilters->RowFilterIndex(row)));
    IsChanged = true;
}

void TfrmFilterEditor::WriteBack(Ui::TEdit *edit, const std::wstring &text)
{
    if (edit->Text() == text)
        return;
    FillingScope filling(*this);
    edit->SetText(text);
}

void TfrmFilterEditor::ReportInvalid(int filterIndex, const std::wstring &text)
{
    // The same refusal twice in a row (a second click on another row) is not shown again.
    if (reportedFilter_ == filterIndex)
    {
        // Refusals of filter 7 alternate: the first stores 7 and shows the box, the second resets
        // to 0 and stays silent, the third shows it again. CheckAndSave returns false in each
        // case.
        reportedFilter_ = 0;
        return;
    }
    reportedFilter_ = filterIndex;
    Ui::AskUser(text, MB_OK | MB_ICONERROR, {});
}

// Checks the name, then duplicates, then the masks, and stores nothing until all have passed.
// Input that is refused leaves IsChanged set, so the next attempt to leave the row checks again.
bool TfrmFilterEditor::CheckAndSave(int row)
{
    if (row < 0 || !IsChanged)
    {
        reportedFilter_ = 0;
        return true;
    }
    NewOrChanged = true;
    const int index = lvFilters->RowFilterIndex(row);
    if (index == 0)
    {
        XLog::Error(L"TfrmFilterEditor.CheckAndSave", L"GroupID=0");
        IsChanged = false;
        return false;
    }
    std::wstring name = Rtl::Trim(edtCaption->Text());
    WriteBack(edtCaption, name);
    if (IsBlankName(name))
    {
        ReportInvalid(index, kEnterName);
        return false;
    }
    const std::wstring lower = Rtl::LowerCase(name);
    // The row itself is skipped, so that changing only the case, "docs" to "Docs", is no clash
    // with its own old name.
    for (int other = 0, n = lvFilters->Count(); other < n; ++other)
        if (other != row && Rtl::LowerCase(lvFilters->RowCaption(other)) == lower)
        {
            ReportInvalid(index, kNameTaken);
            return false;
        }
    XLog::Info(L"TfrmFilterEditor.CheckAndSave", RowText(lvFilters->RowCaption(row), index));
    std::wstring include = Rtl::Trim(edtInclude->Text());
    std::wstring exclude = Rtl::Trim(edtExclude->Text());
    // An empty include list comes to mean everything. An exclude list of just "*" would shut out
    // every name, so it is stored as no exclusion.
    if (include.empty())
        include = L"*";
    if (exclude == L"*")
        exclude.clear();
    WriteBack(edtInclude, include);
    WriteBack(edtExclude, exclude);
    try
    {
        // The masks are built only to see whether the text parses; a raise turns into a refusal
        // before the filter is touched.
        TMasks includeMasks(include);
        TMasks excludeMasks(exclude);
    }
    catch (const std::exception &)
    {
        ReportInvalid(index, kIncorrect);
        return false;
    }
    if (index == FilterInitial)
        ResultRefresh = true;
    TFilter filter;
    filter.Name = name;
    filter.IncludeFilter = include;
    filter.ExcludeFilter = exclude;
    // The invisible check box still takes part: RowSelected loaded it from the filter, and leaving
    // it out here would lose the flag on each save.
    filter.IncludeSubFolder = chkSubfolders->Checked();
    filter.ShowHiddenFiles = chkHidden->Checked();
    AddOrUpdateFilter(filter, index);
    // The duplicate tests read the names from the rows, so the row must take on the new name at
    // once.
    lvFilters->SetRowCaption(row, name);
    IsChanged = false;
    reportedFilter_ = 0;
    return true;
}

void TfrmFilterEditor::UpdateVisibility()
{
    const bool selected = lvFilters->Selected() >= 0;
    for (Ui::TControl *control : std::initializer_list<Ui::TControl *>{btnDelete, edtCaption, edtInclude, edtExclude,
                                                                       lblHint, chkHidden, chkSubfolders})
        control->SetEnabled(selected);
    if (selected)
        return;
    FillingScope filling(*this);
    edtCaption->SetText({});
    edtInclude->SetText({});
    edtExclude->SetText({});
    chkHidden->SetChecked(false);
    chkSubfolders->SetChecked(false);
}

void TfrmFilterEditor::RowSelected(int row)
{
    if (row >= 0)
    {
        // An index missing from the collection shows the values of a default TFilter. IsChanged
        // needs no reset here: CheckAndSave has cleared it before a row is left, and FillFilters
        // clears it itself.
        TFilter filter;
        const TFilters &filters = GetFilters();
        if (auto it = filters.find(lvFilters->RowFilterIndex(row)); it != filters.end())
            filter = it->second;
        FillingScope filling(*this);
        edtCaption->SetText(filter.Name);
        edtInclude->SetText(filter.IncludeFilter);
        edtExclude->SetText(filter.ExcludeFilter);
        chkSubfolders->SetChecked(filter.IncludeSubFolder);
        chkHidden->SetChecked(filter.ShowHiddenFiles);
    }
    UpdateVisibility();
}

void TfrmFilterEditor::FillFilters(int filterIndex)
{
    lvFilters->HandleNeeded();
    {
        FillingScope filling(*this);
        FilterIndex = filterIndex;
        lvFilters->Clear();
        edtCaption->SetText({});
        edtInclude->SetText({});
        edtExclude->SetText({});
        chkHidden->SetChecked(false);
        chkSubfolders->SetChecked(false);
        // Filters visited as 1, 2, 3 end up as rows 3, 2, 1. If 2 is wanted, it is selected as it
        // goes in, and the selection stays with it when 3 pushes it down. With -1 no row is
        // selected.
        for (const auto &[index, filter] : GetFilters())
            lvFilters->InsertTop(filter.Name, index, index == filterIndex);
    }
    // The rows are new: what was typed into the old one is gone, and so is the row last refused.
    IsChanged = false;
    reportedFilter_ = 0;
    UpdateVisibility();
}

void TfrmFilterEditor::AddFilter(const std::wstring &name)
{
    // The answer is kept between rounds, so a refused name comes back for correction. Cancelling
    // leaves the collection and the list as they were.
    std::wstring answer = name;
    for (;;)
    {
        if (!Ui::InputQuery(Ui::Application().Title(), kEnterName, answer))
            return;
        answer = Rtl::Trim(answer);
        if (IsBlankName(answer))
        {
            Ui::AskUser(kEnterName, MB_OK | MB_ICONERROR, {});
            continue;
        }
        const std::wstring lower = Rtl::LowerCase(answer);
        bool taken = false;
        for (int row = 0, n = lvFilters->Count(); row < n && !taken; ++row)
            taken = Rtl::LowerCase(lvFilters->RowCaption(row)) == lower;
        if (!taken)
            break;
        Ui::AskUser(kNameTaken, MB_OK | MB_ICONERROR, {});
    }
    TFilter filter;
    filter.Name = answer;
    filter.IncludeFilter = L"*";
    int index = AddOrUpdateFilter(filter, -1);
    FillFilters(index);
    UpdateVisibility();
    NewOrChanged = true;
}

void TfrmFilterEditor::DeleteClick()
{
    int row = lvFilters->Selected();
    if (row < 0)
        return;
    // Only a plain Yes deletes: a box that could not be shown answers nothing.
    if (Ui::AskUser(L"Are you sure you want to delete it?", MB_YESNO | MB_ICONQUESTION, {}) != IDYES)
        return;
    // Read before FillFilters, which rebuilds the rows and makes this row number meaningless.
    const int index = lvFilters->RowFilterIndex(row);
    XLog::Info(L"TfrmFilterEditor.btnDeleteClick", RowText(lvFilters->RowCaption(row), index));
    if (index == FilterInitial)
        ResultRefresh = true;
    DeleteFilter(index);
    // Refilling also drops edits typed into the deleted row, as it clears IsChanged without
    // calling CheckAndSave.
    FillFilters(-1);
    UpdateVisibility();
    NewOrChanged = true;
}

void TfrmFilterEditor::OkClick()
{
    if (CheckAndSave(lvFilters->Selected()))
        SetModalResult(Ui::mrOk);
}

TfrmFilterEditor *FilterEditorForm()
{
    return editorForm.Get();
}

bool ShowFilterEditor(Ui::TForm *workspace, int filterIndex, const std::wstring &windowId, bool &changed)
{
    changed = false;
    TfrmFilterEditor *form = editorForm.Get();
    const bool first = !form;
    if (first)
    {
        form = Ui::Own<TfrmFilterEditor>(&Ui::Application());
        editorForm = form;
    }
    if (workspace)
    {
        form->SetPosition(Ui::TPosition::poDesigned);
        form->SetPopupParent(workspace->Handle());
        POINT p = Ui::CenterOn(workspace->BoundsRect(), form->Width(), form->Height());
        form->SetBounds(p.x, p.y, form->Width(), form->Height());
    }
    else
    {
        form->SetPopupParent(nullptr);
        form->SetPosition(first ? Ui::TPosition::poScreenCenter : Ui::TPosition::poDesigned);
    }
    // Also discards edits still pending from an earlier run closed with Esc. The flags below are
    // reset before ShowModal, so that they describe this run alone.
    form->FillFilters(filterIndex);
    form->FilterInitial = filterIndex;
    form->ResultRefresh = false;
    form->NewOrChanged = false;
    if (!GroupWorkspacesInTaskbar)
        SetAppID(form->Handle(), windowId);
    form->SetActiveControl(form->lvFilters);
    // The modal result is not looked at: filters are stored while the form is open, so closing
    // with Esc reports the same flags as OK.
    form->ShowModal();
    changed = form->NewOrChanged;
    return form->ResultRefresh;
}
