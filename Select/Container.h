#pragma once
// The program picker's row list: one row per gathered program, filtered by the search and shown
// bottom-up (the first row of VisibleItemList is the bottom row on screen).
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Ui/Control.h"

class TSelectMenuItem;
namespace Ui
{
class TScrollBox;
}

class TSelectContainer : public Ui::TControl
{
  public:
    TSelectContainer(Ui::TComponent *owner, Ui::TControl *parent, Ui::TColor backColor, bool withSearchBox);
    ~TSelectContainer() override;
    std::wstring ClassName() const override
    {
        return L"TSelectContainer";
    }

    // Makes one row per entry of the program list, in the list's order.
    void CreateItems(bool initial, bool withSearchBox);
    // Filters and sorts; false when the text is the last one searched.
    bool Search(const std::wstring &text);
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
    TSelectMenuItem *ActiveItem() const
    {
        return FActiveItem;
    }
    void SetActiveItem(TSelectMenuItem *value);
    void UpdateState();
    void UpdateItemWidth();
    void Repaint(bool diskOnly);
    void BeginUpdate();
    void EndUpdate();
    TSelectMenuItem *TopRow() const;
    TSelectMenuItem *BottomRow() const;
    // The texts of the rows shown, top to bottom.
    std::vector<std::wstring> ShownTexts() const;

    TSelectMenuItem *FActiveItem = nullptr;
    bool IsWindowLocked = false;
    std::vector<TSelectMenuItem *> Items; // owned; the list's first entry last
    std::wstring SearchPrev;
    int FCount = 0;
    std::wstring SearchText; // lower-cased
    std::vector<TSelectMenuItem *> VisibleItemList;
    bool AllowPaint = false;
    bool IsUpdating = false;
    bool IsMouse = false;
    bool IsKeyboard = false;

  protected:
    void WndProc(Rtl::WindowMessage &msg) override;

  private:
    Ui::TScrollBox *ScrollBox() const;
    void FreeItems();
    void ByKeyboard(const std::function<void()> &step);
    void ScrollBoxResized();
    bool Wheel(int wheelDelta);
};

// The order of two rows: negative when l sorts first (and so shows lower on screen).
int GetSelectItemComparer(const TSelectMenuItem &l, const TSelectMenuItem &r, bool searched);
