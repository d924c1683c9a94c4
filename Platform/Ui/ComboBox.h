/*
 * Builds a combo control on the shared list control: SetStyle and SetDropDownCount store their
 * values in fields, and the protected overrides shape the window, finish it after creation, and
 * take its commands and dialog keys.
 */
#pragma once
// A combo box: an edit with a drop-down list, or a drop-down list alone.
#include "Platform/Ui/ListControl.h"

namespace Ui
{

enum class TComboBoxStyle
{
    csDropDown,
    csDropDownList
};

class TComboBox : public TListControl
{
  public:
    explicit TComboBox(TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TComboBox";
    }

    // Stores the style without touching a window that already exists.
    void SetStyle(TComboBoxStyle v)
    {
        style_ = v;
    }
    std::wstring Caption() const override;
    void SetDropDownCount(int v)
    {
        dropDownCount_ = v;
    }

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;

  protected:
    void CreateParams(TCreateParams &params) override;
    void CreateWnd() override;
    void CNCommand(WORD code) override;
    bool WantsDialogKey(WORD key) override;

  private:
    TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
    int dropDownCount_ = 8;
};

} // namespace Ui
