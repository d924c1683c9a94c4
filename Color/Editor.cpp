/*
 * Shows the colour rules in one reusable window, one row per rule, each row holding its own copy
 * of the rule. Editing, ticking and removing change only the rows; OkClick gathers the rows still
 * visible into the global list, rebuilds the lookup, saves and refreshes the view. Closing in
 * another way leaves the list alone, and ShowColorEditor refills the rows from it at each call.
 * Handlers hold rows through ComponentRef, because a row can be freed while a dialog is open.
 */
#include "Color/Editor.h"

#include "Color/EditorItem.h"
#include "Platform/Ui/Types.h"

namespace
{

constexpr int RowHeight = 25;

// Reads null once the form is gone, and ShowColorEditor then creates a new one.
Ui::ComponentRef<TfrmColorEditor> editorForm;

} // namespace

TColorCheckBox::TColorCheckBox(Ui::TComponent *owner) : Ui::TCheckBox(owner)
{
}

// The base class gets an empty caption so that it draws the box alone; the real text is kept here
// for PaintCaption, which can give it the rule's colour.
void TColorCheckBox::SetCaption(const std::wstring &caption)
{
    FOriginalCaption = caption;
    Ui::TCheckBox::SetCaption({});
    Invalidate();
}

void TColorCheckBox::SetTextColor(uint32_t color)
{
    textColor_ = color;
    Invalidate();
}

void TColorCheckBox::WndProc(Rtl::WindowMessage &msg)
{
    switch (msg.Msg)
    {
    case WM_ERASEBKGND:
        // A result of 1 tells Windows the background is dealt with, which avoids a flash of erased
        // background before the box and caption are drawn.
        msg.Result = 1;
        return;
    case WM_PAINT:
    case BM_SETCHECK:
    case BM_SETSTATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSELEAVE: {
        // The button draws its box over the whole client area on these, outside WM_PAINT too.
        auto alive = AliveToken();
        // The base class may run a click handler that destroys this control or its window. The
        // token is a local that outlives the object, so it is tested before any member is touched.
        Ui::TCheckBox::WndProc(msg);
        if (*alive && HandleAllocated())
            PaintCaption();
        return;
    }
    }
    Ui::TCheckBox::WndProc(msg);
}

// Draws over what the base class has just painted. It uses GetDC because the base class has
// already completed the WM_PAINT cycle by then.
void TColorCheckBox::PaintCaption()
{
    HWND wnd = Handle();
    HDC dc = GetDC(wnd);
    if (!dc)
        return;
    RECT r;
    GetClientRect(wnd, &r);
    // Leaves the check box uncovered: with a check width of 15, filling and text start at 16.
    r.left = GetSystemMetrics(SM_CXMENUCHECK) + 1;
    HBRUSH brush = CreateSolidBrush(Ui::ColorToRGB(Color()));
    // The text is drawn transparently, so without this fill a new caption would be laid over the
    // old one.
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    HGDIOBJ oldFont = SelectObject(dc, Font().Handle());
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, textColor_ == ColorNotSet ? GetSysColor(COLOR_WINDOWTEXT) : GdiColor(textColor_));
    // DT_NOPREFIX shows an "&" in a mask as itself instead of underlining the next character.
    DrawTextW(dc, FOriginalCaption.c_str(), static_cast<int>(FOriginalCaption.size()), &r,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | DT_LEFT);
    // The font belongs to the control, so it must be out of the device context before that is
    // released.
    SelectObject(dc, oldFont);
    ReleaseDC(wnd, dc);
}

TColorItem::TColorItem(Ui::TComponent *owner, const TColorFilter &filter) : Ui::TPanel(owner), filter_(filter)
{
    SetBevelOuter(Ui::TBevelCut::bvNone);
    SetHeight(RowHeight);
    SetAlign(Ui::TAlign::alTop);

    btnEdit = Ui::CreateControl<Ui::TSpeedButton>(this, this);
    btnEdit->SetCaption(L"Edit");
    btnEdit->SetWidth(60);
    btnEdit->SetAlign(Ui::TAlign::alRight);
    btnEdit->SetVisible(false);

    btnRemove = Ui::CreateControl<Ui::TSpeedButton>(this, this);
    btnRemove->SetCaption(L"Remove");
    btnRemove->SetWidth(60);
    btnRemove->SetAlign(Ui::TAlign::alRight);
    btnRemove->SetVisible(false);

    // Takes the space the right-aligned buttons leave, so the caption gets narrower while they are
    // shown.
    chkEnabled = Ui::CreateControl<TColorCheckBox>(this, this);
    chkEnabled->SetAlignWithMargins(true);
    chkEnabled->SetMargins(6, 0, 0, 0);
    chkEnabled->SetAlign(Ui::TAlign::alClient);
    chkEnabled->SetParentColor(true);
    // Updates only the row's copy; the global rule changes when OkClick collects the rows.
    chkEnabled->OnClick = [this](Ui::TComponent *) { filter_.Enabled = chkEnabled->Checked(); };

    ApplyFilter();
}

void TColorItem::SetFilter(const TColorFilter &filter)
{
    filter_ = filter;
    ApplyFilter();
}

// Brings the controls in line with filter_. The check box takes its background from the row
// through its parent colour, so setting the row's colour covers both.
void TColorItem::ApplyFilter()
{
    SetColor(filter_.ColorBack == ColorNotSet ? Ui::clWindow : static_cast<Ui::TColor>(GdiColor(filter_.ColorBack)));
    chkEnabled->SetCaption(filter_.Masks);
    chkEnabled->SetTextColor(filter_.ColorText);
    // Setting the check runs the click handler, which copies it back.
    chkEnabled->SetChecked(filter_.Enabled);
    chkEnabled->Invalidate();
}

void TColorItem::ShowButtons(bool show)
{
    // A control shown among right-aligned ones keeps the side it is on: "Remove" goes first to stay
    // outermost.
    btnRemove->SetVisible(show);
    btnEdit->SetVisible(show);
}

TfrmColorEditor::TfrmColorEditor(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetCaption(L"Color filters");
    SetBorderStyle(Ui::TBorderStyle::bsSizeToolWin);
    // The form sees keys before the focused control does, so Enter and Escape work wherever the
    // focus is.
    SetKeyPreview(true);
    UseSegoeUIOnVista();
    SetClientWidth(420);
    SetClientHeight(330);

    lblTitle = Ui::CreateControl<Ui::TLabel>(this, this);
    lblTitle->SetCaption(L"Color files by extension");
    lblTitle->SetAlignWithMargins(true);
    lblTitle->SetMargins(8, 8, 8, 4);
    lblTitle->SetAlign(Ui::TAlign::alTop);

    auto *bottom = Ui::CreateControl<Ui::TPanel>(this, this);
    bottom->SetBevelOuter(Ui::TBevelCut::bvNone);
    bottom->SetHeight(41);
    bottom->SetAlign(Ui::TAlign::alBottom);

    btnNew = Ui::CreateControl<Ui::TButton>(this, bottom);
    btnNew->SetCaption(L"New");
    btnNew->SetBounds(8, 8, 75, 25);

    btnOK = Ui::CreateControl<Ui::TButton>(this, bottom);
    btnOK->SetCaption(L"OK");
    btnOK->SetBounds(337, 8, 75, 25);
    btnOK->SetAnchors(Ui::akRight | Ui::akTop);

    sbRows = Ui::CreateControl<Ui::TScrollBox>(this, this);
    sbRows->SetAlignWithMargins(true);
    sbRows->SetMargins(8, 0, 8, 0);
    sbRows->SetAlign(Ui::TAlign::alClient);
    sbRows->SetColor(Ui::clWindow);

    btnNew->OnClick = [this](Ui::TComponent *) { NewClick(); };
    btnOK->OnClick = [this](Ui::TComponent *) { OkClick(); };
    // The wheel moves the rows by a third of its delta in pixels.
    sbRows->OnMouseWheel = [this](Ui::TComponent *, Ui::TShiftState, int delta, POINT, bool &handled) {
        // One wheel notch up, a delta of 120, lowers the position by 40 pixels; a notch down
        // raises it by 40.
        sbRows->SetVertPosition(sbRows->VertPosition() - delta / 3);
        handled = true;
    };
    // Moving over anything around the rows takes the buttons off the active row.
    auto leaveRows = [this](Ui::TComponent *, Ui::TShiftState, int, int) { SetActiveRow(nullptr); };
    OnMouseMove = leaveRows;
    lblTitle->OnMouseMove = leaveRows;
    bottom->OnMouseMove = leaveRows;
    btnNew->OnMouseMove = leaveRows;
    btnOK->OnMouseMove = leaveRows;
    OnKeyDown = [this](Ui::TComponent *, WORD &key, Ui::TShiftState shift) {
        if (shift != 0)
            return;
        if (key == VK_RETURN)
        {
            // Clearing the key keeps the focused control from acting on it as well, for example
            // Enter pressing "New".
            key = 0;
            OkClick();
        }
        else if (key == VK_ESCAPE)
        {
            key = 0;
            Close();
        }
    };
    // Both questions are replaceable members. Left empty, ConfirmRemove counts as a yes, while an
    // empty EditFilter counts as cancelled.
    ConfirmRemove = [this] {
        return MessageBoxW(Handle(), L"Are you sure you want to delete it?", L"", MB_YESNO | MB_ICONQUESTION) != IDNO;
    };
    EditFilter = [this](TColorFilter &filter) { return EditColorFilter(this, filter); };
}

TColorItem *TfrmColorEditor::AddRow(const TColorFilter &filter)
{
    auto *row = Ui::Own<TColorItem>(sbRows, filter);
    // Below every row there is: aligned rows keep their order by position.
    row->SetTop(sbRows->ContentHeight() + 1);
    // The parent comes after the position, so the first alignment already finds the row at the
    // bottom.
    row->SetParent(sbRows);
    rows_.push_back(row);
    Ui::ComponentRef<TColorItem> ref(row);
    auto activate = [this, ref](Ui::TComponent *, Ui::TShiftState, int, int) {
        if (TColorItem *r = ref.Get())
            SetActiveRow(r);
    };
    row->OnMouseMove = activate;
    // The check box covers most of the row and receives the mouse moves there, so it needs the
    // handler too.
    row->chkEnabled->OnMouseMove = activate;
    row->btnEdit->OnClick = [this, ref](Ui::TComponent *) {
        if (TColorItem *r = ref.Get())
            EditRow(r);
    };
    row->btnRemove->OnClick = [this, ref](Ui::TComponent *) {
        if (TColorItem *r = ref.Get())
            RemoveRow(r);
    };
    return row;
}

// At most one row shows its buttons. Mouse moves call this constantly, so an unchanged row returns
// at once; null leaves no row active.
void TfrmColorEditor::SetActiveRow(TColorItem *row)
{
    TColorItem *previous = activeRow_.Get();
    if (previous == row)
        return;
    if (previous)
        previous->ShowButtons(false);
    activeRow_ = row;
    if (row)
        row->ShowButtons(true);
}

void TfrmColorEditor::Fill()
{
    activeRow_.Reset();
    std::vector<TColorItem *> old;
    // Empties rows_ before the rows are freed, so nothing that runs meanwhile finds a dangling
    // pointer in it.
    old.swap(rows_);
    for (TColorItem *row : old)
        Ui::FreeAndNil(row);
    sbRows->SetVertPosition(0);
    // Alignment waits until all rows are in, instead of running again for each one.
    sbRows->DisableAlign();
    for (const TColorFilter &filter : GetColorFilters())
        AddRow(filter);
    sbRows->EnableAlign();
}

// A hidden row is a removed one, so this is the list as the user sees it, in order of creation.
std::vector<TColorFilter> TfrmColorEditor::VisibleRules() const
{
    std::vector<TColorFilter> rules;
    for (TColorItem *row : rows_)
        if (row->Visible())
            rules.push_back(row->Filter());
    return rules;
}

void TfrmColorEditor::NewClick()
{
    TColorFilter filter{true, {}, ColorNotSet, ColorNotSet};
    if (!EditFilter || !EditFilter(filter))
        return;
    AddRow(filter);
}

void TfrmColorEditor::EditRow(TColorItem *row)
{
    // The dialog works on a copy, so cancelling leaves the row as it was.
    TColorFilter filter = row->Filter();
    Ui::ComponentRef<TColorItem> ref(row);
    // The reference is tested last, after the dialog has run, since the row may have been freed in
    // the meantime.
    if (!EditFilter || !EditFilter(filter) || !ref)
        return;
    row->SetFilter(filter);
}

void TfrmColorEditor::RemoveRow(TColorItem *row)
{
    Ui::ComponentRef<TColorItem> ref(row);
    if (ConfirmRemove && !ConfirmRemove())
        return;
    if (!ref)
        return;
    if (activeRow_.Get() == row)
        activeRow_.Reset();
    // Hidden, not freed: this runs inside the click of the row's own button, which freeing the row
    // would destroy. The next Fill frees it.
    row->Hide();
}

void TfrmColorEditor::OkClick()
{
    // The order matters: the lookup is built from the new list, and the view must refresh only
    // after that to get the new colours.
    GetColorFilters() = VisibleRules();
    RebuildColorLookup();
    SaveColorFilters();
    // The cast gives null when the view is gone or does not implement the interface, and the
    // refresh is then left out.
    if (auto *view = dynamic_cast<IColorEditorView *>(view_.Get()))
        view->SmartRefresh();
    Close();
}

void ShowColorEditor(Ui::TForm *workspace, Ui::TComponent *shellView)
{
    TfrmColorEditor *form = editorForm.Get();
    if (!form)
    {
        form = Ui::Own<TfrmColorEditor>(workspace);
        editorForm = form;
    }
    // Also runs for a window that is already open, so changes not confirmed with OK are discarded.
    form->Fill();
    if (workspace)
    {
        form->SetPopupParent(workspace->Handle());
        POINT p = Ui::CenterOn(workspace->BoundsRect(), form->Width(), form->Height());
        form->SetBounds(p.x, p.y, form->Width(), form->Height());
    }
    form->SetView(shellView);
    form->Show();
}

// Null until ShowColorEditor has made the form.
TfrmColorEditor *ColorEditorForm()
{
    return editorForm.Get();
}
