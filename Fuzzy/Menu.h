#pragma once
// The command palette: a small top-most popup centred over the current pane, a search box over a
// scrolling list of the pane's, tab set's and workspace's commands. One form, made on first use
// and hidden between showings.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Fuzzy/Collection.h"
#include "Platform/Ui/SearchListForm.h"

class TFuzzyContainer;
class TFuzzyMenuItem;

class TfrmFuzzyMenu : public Ui::TSearchListForm
{
  public:
    explicit TfrmFuzzyMenu(Ui::TComponent *owner);
    ~TfrmFuzzyMenu() override;
    std::wstring ClassName() const override
    {
        return L"TfrmFuzzyMenu";
    }

    TFuzzyContainer *Container = nullptr;
    Ui::TForm *Workspace = nullptr; // the workspace window of the showing's pane
    HWND PreviousForeground = nullptr;
    uint64_t LastNumberKey = 0;
    uint64_t LastReturnPress = 0;
    bool ShowSearchBox = false;

    // The height for the rows now made (the sizing rule).
    void UpdatePaletteHeight();
    // Clicks the row at a position counted from the top (1..9, 0 = 10), with the debounce.
    void SelectRowByNumber(int digit);
    // Hides the palette (it is never destroyed while the program runs).
    void ClosePalette();
    // The form's key handling (key preview); answers true when the key was consumed.
    bool FormKeyDown(WORD key, Ui::TShiftState shift);
    bool FormKeyUp(WORD key, Ui::TShiftState shift);

    // A pane, tab set or workspace goes away: rows that show its commands are dropped, and a
    // palette showing them closes.
    void FormGone(Ui::TComponent *form);

    // Keeps the palette told when the pane or workspace of the showing is freed.
    void Follow(Ui::TComponent *previous, Ui::TComponent *next);

  protected:
    void Notification(Ui::TComponent *component, Ui::TOperation operation) override;

  private:
    void edtSearchChange();
    void edtSearchKeyPress(wchar_t &key);
    bool SearchFocused();
};

// The one palette form; null until first used.
extern TfrmFuzzyMenu *frmFuzzyMenu;

// Shows the palette over the pane (argument order as the callers give it): allowBasicActions tells
// whether the pane allows its basic file commands; text goes into the search box and filters;
// without a search box the top row starts active. With no row to show: the error beep, nothing
// shows, false.
bool ShowCommandPalette(Ui::TForm *zivuvuru, Ui::TForm *workspace, bool allowBasicActions, const std::wstring &text,
                        bool withSearchBox, bool show);
// Makes the form ahead (the idle preloading), once.
void PrecreateCommandPalette();
// The palette's row list window while the palette exists, else null (the data form hands it its
// key-down messages).
HWND CommandPaletteListHandle();

namespace PaletteTesting
{
// What the last showing that showed rows was asked for, and its rows top to bottom.
struct TPaletteRequest
{
    Ui::TForm *Zivuvuru = nullptr;
    Ui::TForm *Workspace = nullptr;
    bool AllowBasicOperations = false;
    bool ShowSearchBox = false;
    std::wstring InitialText;
    std::vector<TFuzzyItem> Rows;
};
// Null when none since Reset.
const TPaletteRequest *LastShown();
void Reset();
// Runs in place of a row's click (Enter, a number key), so that tests see which row was chosen.
void SetRowClickHook(std::function<void(TFuzzyMenuItem &row)> hook);
// Lets the next PrecreateCommandPalette run again.
void SetPrecreatePending();
} // namespace PaletteTesting
