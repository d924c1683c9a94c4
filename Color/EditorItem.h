#pragma once
// The dialog for one colour rule: its extensions one a line, its text and background colours.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Color/Collection.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Memo.h"
#include "Platform/Ui/Panel.h"

// The lines of the extensions as OK leaves them: each trimmed and lower-cased (user locale), empty
// ones dropped, a "." put in front where it is missing. Empty when no extension is left.
std::vector<std::wstring> NormalizeExtensionLines(const std::vector<std::wstring> &lines);
// The background colour OK stores: ColorNotSet when the chosen colour is the window colour, so the
// rule follows the list's own background (the inactive-pane colour, for one).
uint32_t StoredBackColor(COLORREF chosen, COLORREF windowColor);

class TfrmColorEditorItem : public Ui::TForm
{
  public:
    explicit TfrmColorEditorItem(Ui::TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TfrmColorEditorItem";
    }

    // Shows the rule: unset colours as the system's window text and window colours.
    void Fill(const TColorFilter &filter);
    // Writes the dialog's extensions and colours into the rule; Enabled stays as it was.
    void WriteBack(TColorFilter &filter) const;
    // What OK does: normalises the lines and closes with OK, or beeps and stays open when no
    // extension is left.
    void Confirm();

    // Picks a colour, preset to the given one; the colour dialog unless a test replaces it.
    std::function<bool(COLORREF &color)> PickColor;

    Ui::TLabel *lblExtensions;
    Ui::TMemo *memExtensions;
    Ui::TLabel *lblTextColor;
    Ui::TPanel *pnlTextColor;
    Ui::TLabel *lblBackColor;
    Ui::TPanel *pnlBackColor;
    Ui::TButton *btnOK;

  private:
    void PanelClick(Ui::TPanel *panel);
    void ApplyMemoColors();
};

// Shows the rule dialog modally over the list editor. True with the edited rule on OK.
bool EditColorFilter(Ui::TForm *listEditor, TColorFilter &filter);
// The rule dialog once it was made, else null.
TfrmColorEditorItem *ColorEditorItemForm();
