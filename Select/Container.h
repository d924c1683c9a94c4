#pragma once
// The program picker's rows: one row per gathered program, filtered and ranked by the search; the row
// list under it shows them bottom-up (the first row of the sorted list is the bottom row on screen).
#include <windows.h>

#include <string>
#include <vector>

#include "Common/Utils.h"
#include "Platform/Ui/RowList.h"

class TSelectMenuItem;

class TSelectContainer : public Ui::TRowList
{
  public:
    TSelectContainer(Ui::TComponent *owner, Ui::TControl *parent, Ui::TColor backColor, bool withSearchBox);
    ~TSelectContainer() override;
    std::wstring ClassName() const override
    {
        return L"TSelectContainer";
    }
    // The design height at the list's DPI.
    int RowHeight() const override
    {
        return Scale(MenuRowHeight);
    }

    // Makes one row per entry of the program list, in the list's order, and searches for text. A
    // program listed before keeps its row (its text and icon updated in place, where it stays even
    // when a search would no longer match it, so that nothing moves under the mouse); a new one gets
    // a row and a gone one loses it. True when the rows changed and were searched again; false when
    // every program kept its row in its place.
    bool CreateItems(bool initial, bool withSearchBox, const std::wstring &text);
    // Filters and sorts; false when the text is the last one searched. No row is active afterwards.
    bool Search(const std::wstring &text);
    // The rows as the picker's, typed.
    TSelectMenuItem *ActiveItem() const;
    void SetActiveItem(TSelectMenuItem *value);
    TSelectMenuItem *TopRow() const;
    TSelectMenuItem *BottomRow() const;
    // The rows shown, sorted: the last one is at the top.
    std::vector<TSelectMenuItem *> VisibleRows() const;
    void UpdateState();
    // The texts of the rows shown, top to bottom.
    std::vector<std::wstring> ShownTexts() const;

    std::vector<TSelectMenuItem *> Items; // owned; the list's first entry last
    std::wstring SearchPrev;
    std::wstring SearchText; // lower-cased
};

// The order of two rows: negative when l sorts first (and so shows lower on screen).
int GetSelectItemComparer(const TSelectMenuItem &l, const TSelectMenuItem &r, bool searched);
