#pragma once
// The system's extended combo box as a drop-down list whose items show an image of an image list
// beside their text.
#include <string>
#include <vector>

#include "Platform/Ui/Control.h"

namespace Ui
{

class TImageList;

class TComboBoxEx : public TControl
{
  public:
    explicit TComboBoxEx(TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TComboBoxEx";
    }

    // The list whose images the items show; the caller keeps it alive.
    void SetImages(TImageList *images);
    void AddItem(const std::wstring &caption, int imageIndex);
    int Count() const
    {
        return static_cast<int>(items_.size());
    }
    // The selected item, -1 for none.
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The rows the open list shows at most.
    void SetDropDownCount(int v)
    {
        dropDownCount_ = v;
    }

    TNotifyEvent OnSelect;

  protected:
    void CreateParams(TCreateParams &params) override;
    void CreateWnd() override;
    void SaveWindowState() override;
    void ChangeScale(int m, int d) override;
    void CNCommand(WORD code) override;
    bool WantsDialogKey(WORD key) override;

  private:
    struct Item
    {
        std::wstring Caption;
        int ImageIndex;
    };
    void InsertIntoWindow(const Item &item);

    std::vector<Item> items_;
    TImageList *images_ = nullptr;
    int itemIndex_ = -1;
    int dropDownCount_ = 8;
};

} // namespace Ui
