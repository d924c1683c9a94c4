#pragma once
// The palette's row list: all rows made for one assembly, filtered and sorted by the search, shown
// bottom-up (the last row of the sorted list is the top row).
#include <windows.h>

#include <string>
#include <vector>

#include "Platform/Ui/Control.h"

class TZivuvuruInstance;
class TFuzzyMenuItem;

class TFuzzyContainer : public Ui::TControl
{
  public:
    TFuzzyContainer(Ui::TComponent *owner, Ui::TControl *parent, TZivuvuruInstance *zivuvuru, Ui::TColor backColor,
                    bool withSearchBox);
    ~TFuzzyContainer() override;
    std::wstring ClassName() const override
    {
        return L"TFuzzyContainer";
    }

    // Makes the rows anew when the catalogue asks for it or the search-box mode changed.
    void CreateItems(bool initial, bool withSearchBox);
    // Filters and sorts; false when it did not run (same text, not forced).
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
    TZivuvuruInstance *ZivuvuruPrev = nullptr;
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
    TZivuvuruInstance *Zivuvuru = nullptr;
    bool IsSearched = false;
    std::vector<TFuzzyMenuItem *> VisibleItemList; // sorted; the last one is at the top
    int PinnedCount = 0;
};

// The order of two rows: negative when l sorts first (and so shows lower on screen).
int GetFuzzyItemComparer(const TFuzzyMenuItem &l, const TFuzzyMenuItem &r, bool searched);
