#pragma once
// "Color filters": the modeless list of the colour rules, one row per rule. It edits copies in its
// rows and changes the process-wide list only on OK.
#include <functional>
#include <string>
#include <vector>

#include "Color/Collection.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/CheckBox.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/ScrollBox.h"
#include "Platform/Ui/SpeedButton.h"

// What the editor asks of the list view it was opened for; the view is a component that
// implements this, so the editor notices when it is gone.
class IColorEditorView
{
  public:
    // Redraws the list with the new rules (a smart refresh).
    virtual void SmartRefresh() = 0;

  protected:
    ~IColorEditorView() = default;
};

// A check box that draws its caption itself in the rule's text colour on the row's colour. The
// window itself holds no text: the standard painting draws only the box.
class TColorCheckBox : public Ui::TCheckBox
{
  public:
    explicit TColorCheckBox(Ui::TComponent *owner);
    std::wstring Caption() const override
    {
        return FOriginalCaption;
    }
    void SetCaption(const std::wstring &caption) override;
    // ColorNotSet: the window text colour.
    void SetTextColor(uint32_t color);

  protected:
    void WndProc(Rtl::WindowMessage &msg) override;

  private:
    void PaintCaption();

    std::wstring FOriginalCaption;
    uint32_t textColor_ = ColorNotSet;
};

// One row: the rule's check box and its "Edit" and "Remove" buttons, shown while the row is active.
class TColorItem : public Ui::TPanel
{
  public:
    TColorItem(Ui::TComponent *owner, const TColorFilter &filter);
    std::wstring ClassName() const override
    {
        return L"TColorItem";
    }
    const TColorFilter &Filter() const
    {
        return filter_;
    }
    void SetFilter(const TColorFilter &filter);
    void ShowButtons(bool show);

    TColorCheckBox *chkEnabled;
    Ui::TSpeedButton *btnEdit;
    Ui::TSpeedButton *btnRemove;

  private:
    void ApplyFilter();

    TColorFilter filter_;
};

class TfrmColorEditor : public Ui::TForm
{
  public:
    explicit TfrmColorEditor(Ui::TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TfrmColorEditor";
    }

    // One row per rule of the list, in list order.
    void Fill();
    // The rows in creation order, removed ones (hidden) included.
    const std::vector<TColorItem *> &Rows() const
    {
        return rows_;
    }
    // The rules of the visible rows, in creation order.
    std::vector<TColorFilter> VisibleRules() const;
    void SetView(Ui::TComponent *view)
    {
        view_ = view;
    }

    void NewClick();
    void EditRow(TColorItem *row);
    void RemoveRow(TColorItem *row);
    // Replaces the list by the visible rows' rules, saves, refreshes the view and closes.
    void OkClick();

    // Asks whether a row may go; a Yes/No question unless a test replaces it.
    std::function<bool()> ConfirmRemove;
    // Edits a rule; the rule dialog unless a test replaces it.
    std::function<bool(TColorFilter &filter)> EditFilter;

    Ui::TLabel *lblTitle;
    Ui::TScrollBox *sbRows;
    Ui::TButton *btnNew;
    Ui::TButton *btnOK;

  private:
    TColorItem *AddRow(const TColorFilter &filter);
    void SetActiveRow(TColorItem *row);

    std::vector<TColorItem *> rows_;
    Ui::ComponentRef<TColorItem> activeRow_;
    Ui::ComponentRef<Ui::TComponent> view_;
};

// Shows the editor over the workspace for the given list view (a component implementing
// IColorEditorView, or null), made on first use and filled anew from the list.
void ShowColorEditor(Ui::TForm *workspace, Ui::TComponent *shellView);
// The editor once it was made, else null.
TfrmColorEditor *ColorEditorForm();
