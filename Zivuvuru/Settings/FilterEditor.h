#pragma once
// The modal dialog "Filters": adds, renames, edits and deletes the named filters. Every change is
// stored at once.
#include <windows.h>

#include <string>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/CheckBox.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Label.h"

class TfrmFilterEditor;

// Shows the dialog centred over the workspace (or where it was). True when the filter of the calling
// pane (filterIndex) was changed or deleted, so the pane must read its folder's settings again;
// changed tells whether any filter was added, changed or deleted.
bool ShowFilterEditor(Ui::TForm *workspace, int filterIndex, const std::wstring &windowId, bool &changed);

// The filter rows: a list view in list style, one selected row at most, each row holding its
// filter's index. A selection about to leave a row asks the dialog first and stays when refused.
class TFilterListView : public Ui::TControl
{
  public:
    TFilterListView(Ui::TComponent *owner, TfrmFilterEditor *editor);
    std::wstring ClassName() const override
    {
        return L"TListView";
    }

    int Count();
    void Clear();
    // Inserts a row above all others.
    void InsertTop(const std::wstring &caption, int filterIndex, bool selected);
    std::wstring RowCaption(int row);
    void SetRowCaption(int row, const std::wstring &caption);
    int RowFilterIndex(int row);
    // The selected row, -1 for none.
    int Selected();
    // Moves the selection to row (-1: none) as a click would; false when the dialog kept it.
    bool Select(int row);
    // The row showing the filter, -1 for none.
    int FindFilter(int filterIndex);

  protected:
    void CreateParams(Ui::TCreateParams &params) override;
    void WndProc(Rtl::WindowMessage &msg) override;
    bool CNNotify(NMHDR *header, LRESULT &result) override;

  private:
    // True when the selection may leave the selected row; asks once per move of the selection.
    bool MayLeaveSelected();

    TfrmFilterEditor *editor_;
    int depth_ = 0;
    bool leaveAsked_ = false;
    bool leaveAllowed_ = true;
};

class TfrmFilterEditor : public Ui::TForm
{
  public:
    explicit TfrmFilterEditor(Ui::TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TfrmFilterEditor";
    }

    // Validates the edits of the row (-1: none) and stores them; true when the caller may move on
    // (nothing to store, or stored).
    bool CheckAndSave(int row);
    // The editing controls are enabled only while a row is selected.
    void UpdateVisibility();
    // Asks for the new filter's name (preset to name) and adds it selected.
    void AddFilter(const std::wstring &name);
    // One row per filter, in the reverse of the collection's order, the filter's row selected.
    void FillFilters(int filterIndex);
    void DeleteClick();
    void OkClick();
    // The list's selection moved onto row (-1: none).
    void RowSelected(int row);

    int FilterIndex = -1;
    bool NewOrChanged = false;
    int FilterInitial = 0;
    bool IsChanged = false;
    bool IsFilling = false;
    bool ResultRefresh = false;

    Ui::TButton *btnAdd;
    TFilterListView *lvFilters;
    Ui::TLabel *lblCaption;
    Ui::TEdit *edtCaption;
    Ui::TLabel *lblInclude;
    Ui::TEdit *edtInclude;
    Ui::TLabel *lblExclude;
    Ui::TEdit *edtExclude;
    Ui::TLabel *lblHint;
    Ui::TCheckBox *chkHidden;
    Ui::TCheckBox *chkSubfolders;
    Ui::TButton *btnDelete;
    Ui::TButton *btnOK;

  private:
    // The user changed an edit or a check box.
    void EditChanged();
    // Shows the validation message unless it was just shown for the same filter.
    void ReportInvalid(int filterIndex, const std::wstring &text);
    // Sets an edit's text without counting it as the user's edit.
    void WriteBack(Ui::TEdit *edit, const std::wstring &text);

    // The filter whose validation message was shown last, 0 for none.
    int reportedFilter_ = 0;
};

// The dialog once it was made, else null (tests).
TfrmFilterEditor *FilterEditorForm();
