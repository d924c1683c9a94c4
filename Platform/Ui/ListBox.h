#pragma once
// A list box of text lines.
#include "Platform/Runtime/StringList.h"
#include "Platform/Ui/Control.h"

namespace Ui
{

class TListBox : public TControl
{
  public:
    explicit TListBox(TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TListBox";
    }

    const Rtl::StringList &Items() const
    {
        return items_;
    }
    void SetItems(const Rtl::StringList &items);
    void AddItem(const std::wstring &item);
    int ItemIndex() const;
    void SetItemIndex(int index);

  protected:
    void CreateParams(TCreateParams &params) override;
    void CreateWnd() override;
    void CNCommand(WORD code) override;

  private:
    Rtl::StringList items_;
    int itemIndex_ = -1;
};

} // namespace Ui
