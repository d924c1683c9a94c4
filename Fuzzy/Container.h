#pragma once
// The palette's row list: all rows made for one assembly, filtered and sorted by the search, shown
// bottom-up (the last row of the sorted list is the top row).
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Fuzzy/Collection.h"
#include "Platform/Ui/Control.h"

class TFuzzyMenuItem;
namespace Ui
{
class TForm;
class TScrollBox;
} // namespace Ui

class TFuzzyContainer : public Ui::TControl
{
  public:
    TFuzzyContainer(Ui::TComponent *owner, Ui::TControl *parent, Ui::TForm *zivuvuru, Ui::TColor backColor,
                    bool withSearchBox);
    ~TFuzzyContainer() override;
    std::wstring ClassName() const override
    {
        return L"TFuzzyContainer";
    }

    // Makes the rows anew when the catalogue asks for it or the search-box mode changed.
    void CreateItems(bool initial, bool withSearchBox);
    // Filters and sorts; false when it did not run (same text, not forced). With a text the best
    // match (the top row) becomes the active row; without one no row is active.
    bool Search(const std::wstring &text, bool force);
    int Count() const
    {
        return FCount;
    }
    int GetHeight() const;
    void Down();
    void Up();
    void Left();
    void Right();
    void SelectFirst();
    void SelectLast();
    bool IsFirstActive() const;
    bool IsLastActive() const;
    TFuzzyMenuItem *ActiveItem() const
    {
        return FActiveItem;
    }
    void SetActiveItem(TFuzzyMenuItem *value);
    TFuzzyMenuItem *GetItemUnderMouse(POINT screenPoint) const;
    void UpdateState();
    void UpdateItemWidth();
    void RepaintItems();
    void BeginUpdate();
    void EndUpdate();

    TFuzzyMenuItem *FActiveItem = nullptr;
    bool IsWindowLocked = false;
    std::vector<TFuzzyMenuItem *> Items; // all rows, in reverse order of the assembled list
    Ui::TForm *ZivuvuruPrev = nullptr;
    std::wstring SearchPrev;
    int FCount = 0;
    std::wstring SearchText; // lower-cased
    int CountToShow = 0;
    bool AllowPaint = false;
    bool IsFolderItemDragging = false;
    bool AllowBasicActions = false;
    bool IsUpdating = false;
    bool IsMouse = false;
    bool IsKeyboard = false;
    Ui::TForm *Zivuvuru = nullptr; // the pane whose commands the rows show
    bool IsSearched = false;
    std::vector<TFuzzyMenuItem *> VisibleItemList; // sorted; the last one is at the top
    int PinnedCount = 0;

    // Frees every row; the next CreateItems makes them anew.
    void FreeItems();
    // The rows came (partly) from this registered form, or it is their pane.
    bool CameFrom(const Ui::TComponent *form) const;
    TFuzzyMenuItem *TopRow() const;
    TFuzzyMenuItem *BottomRow() const;
    // Clicks the row at a screen position (1 = top) as a number key does; false beyond the rows.
    bool ClickPosition(int position);
    // Clicks the active row as Enter does; false without one.
    bool ClickActive();
    // The entries of the rows shown, top to bottom.
    std::vector<TFuzzyItem> ShownEntries() const;

  protected:
    void WndProc(Rtl::WindowMessage &msg) override;

  private:
    Ui::TScrollBox *ScrollBox() const;
    int RowHeight() const;
    void NoteSourceForms();
    std::vector<TFuzzyMenuItem *>::const_iterator FindVisible(const TFuzzyMenuItem *row) const;
    void ByKeyboard(const std::function<void()> &step);
    void TakeFocus();
    void ClickRow(TFuzzyMenuItem &row, bool byNumber);
    void ScrollBoxResized();
    bool Wheel(int wheelDelta);

    // The forms whose entries the rows show (compared, never used).
    std::vector<const Ui::TComponent *> SourceForms;
};

// The order of two rows: negative when l sorts first (and so shows lower on screen).
int GetFuzzyItemComparer(const TFuzzyMenuItem &l, const TFuzzyMenuItem &r, bool searched);
