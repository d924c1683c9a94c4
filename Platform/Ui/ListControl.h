#pragma once
// The common part of the list box and the combo box: a list of strings with one selected item,
// kept here until the window exists and read from the window afterwards.
#include "Platform/Runtime/StringList.h"
#include "Platform/Ui/Control.h"

namespace Ui
{

class TListControl : public TControl
{
  public:
    const Rtl::StringList &Items() const
    {
        return items_;
    }
    void SetItems(const Rtl::StringList &items);
    void AddItem(const std::wstring &item);
    int ItemIndex() const;
    void SetItemIndex(int index);

  protected:
    // The messages of the system class (LB_... or CB_...).
    struct TListMessages
    {
        UINT ResetContent;
        UINT AddString;
        UINT GetCurSel;
        UINT SetCurSel;
    };
    TListControl(TComponent *owner, const TListMessages &messages);
    // Puts the stored items into a new window.
    void FillWindow();
    void SaveWindowState() override;

    Rtl::StringList items_;
    int itemIndex_ = -1;

  private:
    TListMessages messages_;
};

} // namespace Ui
