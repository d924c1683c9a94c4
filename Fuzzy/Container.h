#pragma once
// The palette's rows: all rows made for one assembly, filtered and ranked by the search; the row list
// under it shows them bottom-up (the last row of the sorted list is the top row).
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Fuzzy/Collection.h"
#include "Common/Utils.h"
#include "Platform/Ui/RowList.h"

class TFuzzyMenuItem;
namespace Ui
{
class TForm;
} // namespace Ui

class TFuzzyContainer : public Ui::TRowList
{
  public:
    TFuzzyContainer(Ui::TComponent *owner, Ui::TControl *parent, Ui::TForm *zivuvuru, Ui::TColor backColor,
                    bool withSearchBox);
    ~TFuzzyContainer() override;
    std::wstring ClassName() const override
    {
        return L"TFuzzyContainer";
    }
    int RowHeight() const override
    {
        return MenuRowHeight;
    }

    // Makes the rows anew when the catalogue asks for it or the search-box mode changed.
    void CreateItems(bool initial, bool withSearchBox);
    // Filters and sorts; false when it did not run (same text, not forced). With a text the best
    // match (the top row) becomes the active row; without one no row is active.
    bool Search(const std::wstring &text, bool force);
    // The rows as the palette's, typed.
    TFuzzyMenuItem *ActiveItem() const;
    void SetActiveItem(TFuzzyMenuItem *value);
    TFuzzyMenuItem *TopRow() const;
    TFuzzyMenuItem *BottomRow() const;
    // The rows shown, sorted: the last one is at the top.
    std::vector<TFuzzyMenuItem *> VisibleRows() const;
    TFuzzyMenuItem *GetItemUnderMouse(POINT screenPoint) const;
    void UpdateState();
    // How many rows the palette shows at once: the active row sits mid-window.
    void SetCountToShow(int rows);

    std::vector<TFuzzyMenuItem *> Items; // all rows, in reverse order of the assembled list
    Ui::TForm *ZivuvuruPrev = nullptr;
    std::wstring SearchPrev;
    std::wstring SearchText; // lower-cased
    bool IsFolderItemDragging = false;
    bool AllowBasicActions = false;
    Ui::TForm *Zivuvuru = nullptr; // the pane whose commands the rows show
    bool IsSearched = false;
    int PinnedCount = 0;

    // Frees every row; the next CreateItems makes them anew.
    void FreeItems();
    // The rows came (partly) from this registered form, or it is their pane.
    bool CameFrom(const Ui::TComponent *form) const;
    // The entries of the rows shown, top to bottom.
    std::vector<TFuzzyItem> ShownEntries() const;

  private:
    void NoteSourceForms();
    void ClickRow(Ui::TListRow &row, bool byNumber);

    // The forms whose entries the rows show (compared, never used).
    std::vector<const Ui::TComponent *> SourceForms;
};

// The order of two rows: negative when l sorts first (and so shows lower on screen).
int GetFuzzyItemComparer(const TFuzzyMenuItem &l, const TFuzzyMenuItem &r, bool searched);
