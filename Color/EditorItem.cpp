/*
 * Edits one colour rule in a modal dialog that is made once and reused. EditColorFilter fills the
 * form from the rule, runs it and lets WriteBack change the rule only after OK, so a cancel leaves
 * the caller's rule as it was. While the dialog is open the controls are the working state: the
 * panels hold the colours and the memo the extensions. Enter and the OK button both go through
 * Confirm, which refuses a rule without extensions.
 */
#include "Color/EditorItem.h"

#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Dialogs.h"

namespace
{

// Refers to the form without owning it; when Get answers null, EditColorFilter makes a new one.
Ui::ComponentRef<TfrmColorEditorItem> itemForm;

// A colour of the list as the panels show it: unset is the given system colour.
Ui::TColor ShownColor(uint32_t color, Ui::TColor unset)
{
    return color == ColorNotSet ? unset : static_cast<Ui::TColor>(GdiColor(color));
}

} // namespace

// The order and duplicates are kept: " TXT ", "" and ".cpp" give ".txt" and ".cpp". A second pass
// changes nothing, so Confirm and WriteBack can both run it.
std::vector<std::wstring> NormalizeExtensionLines(const std::vector<std::wstring> &lines)
{
    std::vector<std::wstring> result;
    for (const std::wstring &line : lines)
    {
        std::wstring extension = Rtl::LowerCase(Rtl::Trim(line));
        if (extension.empty())
            continue;
        if (extension[0] != L'.')
            extension.insert(0, 1, L'.');
        result.push_back(std::move(extension));
    }
    return result;
}

// Both arguments must be plain RGB values. Choosing the window colour by hand therefore also
// counts as unset.
uint32_t StoredBackColor(COLORREF chosen, COLORREF windowColor)
{
    return chosen == windowColor ? ColorNotSet : chosen;
}

TfrmColorEditorItem::TfrmColorEditorItem(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetCaption(L"Color filter");
    SetBorderStyle(Ui::TBorderStyle::bsDialog);
    SetBorderIcons(Ui::biSystemMenu);
    // The form must see Enter and Esc before the focused memo does.
    SetKeyPreview(true);
    UseSegoeUIOnVista();
    SetClientWidth(257);
    SetClientHeight(300);

    lblExtensions = Ui::CreateControl<Ui::TLabel>(this, this);
    lblExtensions->SetCaption(L"File extensions:");
    lblExtensions->SetBounds(8, 8, 120, 15);

    memExtensions = Ui::CreateControl<Ui::TMemo>(this, this);
    memExtensions->SetBounds(8, 26, 241, 170);
    memExtensions->SetScrollBars(Ui::TScrollStyle::ssVertical);
    memExtensions->SetWordWrap(false);

    lblTextColor = Ui::CreateControl<Ui::TLabel>(this, this);
    lblTextColor->SetCaption(L"Text color:");
    lblTextColor->SetBounds(8, 210, 110, 15);
    pnlTextColor = Ui::CreateControl<Ui::TPanel>(this, this);
    pnlTextColor->SetBounds(130, 205, 119, 25);
    pnlTextColor->SetCursor(LoadCursorW(nullptr, IDC_HAND));

    lblBackColor = Ui::CreateControl<Ui::TLabel>(this, this);
    lblBackColor->SetCaption(L"Background color:");
    lblBackColor->SetBounds(8, 241, 110, 15);
    pnlBackColor = Ui::CreateControl<Ui::TPanel>(this, this);
    pnlBackColor->SetBounds(130, 236, 119, 25);
    pnlBackColor->SetCursor(LoadCursorW(nullptr, IDC_HAND));

    btnOK = Ui::CreateControl<Ui::TButton>(this, this);
    btnOK->SetCaption(L"OK");
    btnOK->SetBounds(174, 269, 75, 25);

    pnlTextColor->OnClick = [this](Ui::TComponent *) { PanelClick(pnlTextColor); };
    pnlBackColor->OnClick = [this](Ui::TComponent *) { PanelClick(pnlBackColor); };
    btnOK->OnClick = [this](Ui::TComponent *) { Confirm(); };
    // Enter confirms and Esc cancels also from inside the memo; a modifier leaves the key to it.
    OnKeyDown = [this](Ui::TComponent *, WORD &key, Ui::TShiftState shift) {
        if (shift != 0)
            return;
        if (key == VK_RETURN)
        {
            // Clearing the key keeps the memo from also taking Enter as a line break.
            key = 0;
            Confirm();
        }
        else if (key == VK_ESCAPE)
        {
            key = 0;
            SetModalResult(Ui::mrCancel);
        }
    };
    PickColor = [this](COLORREF &color) {
        Ui::TColorDialog dialog;
        dialog.Color = static_cast<Ui::TColor>(color);
        if (!dialog.Execute(Handle()))
            return false;
        color = Ui::ColorToRGB(dialog.Color);
        return true;
    };
}

void TfrmColorEditorItem::Fill(const TColorFilter &filter)
{
    // The panels come first, as ApplyMemoColors reads its colours from them.
    pnlTextColor->SetColor(ShownColor(filter.ColorText, Ui::clWindowText));
    pnlBackColor->SetColor(ShownColor(filter.ColorBack, Ui::clWindow));
    ApplyMemoColors();
    Rtl::StringList lines;
    for (std::wstring &piece : SplitColorMasks(filter.Masks))
        lines.Add(std::move(piece));
    memExtensions->SetLines(lines);
}

void TfrmColorEditorItem::ApplyMemoColors()
{
    memExtensions->SetColor(pnlBackColor->Color());
    memExtensions->FontForChange().SetColor(pnlTextColor->Color());
    memExtensions->Invalidate();
}

void TfrmColorEditorItem::PanelClick(Ui::TPanel *panel)
{
    // The panel may still hold a system colour; the picker is preset with its current RGB value.
    COLORREF color = Ui::ColorToRGB(panel->Color());
    if (!PickColor || !PickColor(color))
        return;
    // Keeping the low 24 bits leaves a plain RGB value that cannot be taken for a system colour.
    panel->SetColor(static_cast<Ui::TColor>(color & 0xFFFFFF));
    ApplyMemoColors();
}

void TfrmColorEditorItem::Confirm()
{
    std::vector<std::wstring> lines = NormalizeExtensionLines(memExtensions->Lines().Items());
    Rtl::StringList memoLines;
    for (const std::wstring &line : lines)
        memoLines.Add(line);
    // The cleaned lines are shown before the empty check, so after the beep the memo is left
    // without its blank lines.
    memExtensions->SetLines(memoLines);
    if (lines.empty())
    {
        MessageBeep(MB_ICONHAND);
        return;
    }
    SetModalResult(Ui::mrOk);
}

void TfrmColorEditorItem::WriteBack(TColorFilter &filter) const
{
    // A text colour shown as the system's window text is stored as that colour's RGB value: the
    // list draws stored colours as plain RGB.
    filter.ColorText = Ui::ColorToRGB(pnlTextColor->Color());
    // An unset background survives the round trip: Fill shows it as clWindow, which compares equal
    // here and becomes ColorNotSet again.
    filter.ColorBack = StoredBackColor(Ui::ColorToRGB(pnlBackColor->Color()), Ui::ColorToRGB(Ui::clWindow));
    std::wstring masks;
    // As Confirm left them; a key typed into the memo after it would not reach the rule.
    for (const std::wstring &line : NormalizeExtensionLines(memExtensions->Lines().Items()))
    {
        // The separator goes before each extension but the first: ".txt" and ".cpp" become
        // ".txt;.cpp".
        if (!masks.empty())
            masks += L';';
        masks += line;
    }
    filter.Masks = masks;
}

bool EditColorFilter(Ui::TForm *listEditor, TColorFilter &filter)
{
    TfrmColorEditorItem *form = itemForm.Get();
    if (!form)
    {
        form = Ui::Own<TfrmColorEditorItem>(listEditor);
        itemForm = form;
    }
    if (listEditor)
    {
        // Set on each call, since the reused form must follow the editor's present window and
        // position.
        form->SetPopupParent(listEditor->Handle());
        POINT p = Ui::CenterOn(listEditor->BoundsRect(), form->Width(), form->Height());
        form->SetBounds(p.x, p.y, form->Width(), form->Height());
    }
    // The form still holds the previous rule's values, or those of a cancelled edit, until it is
    // filled again.
    form->Fill(filter);
    form->SetActiveControl(form->memExtensions);
    if (form->ShowModal() != Ui::mrOk)
        return false;
    form->WriteBack(filter);
    return true;
}

TfrmColorEditorItem *ColorEditorItemForm()
{
    return itemForm.Get();
}
