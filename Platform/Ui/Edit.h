#pragma once
// A single-line edit box with a cue banner.
#include "Platform/Ui/CustomEdit.h"

namespace Ui
{

class TEdit : public TCustomEdit
{
  public:
    explicit TEdit(TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TEdit";
    }

    // The cue banner; with showFocused it stays while the box has the focus.
    void SetTextHint(const std::wstring &hint, bool showFocused = false);
    const std::wstring &TextHint() const
    {
        return textHint_;
    }
    bool BorderSingle() const
    {
        return border_;
    }
    void SetBorderSingle(bool v)
    {
        border_ = v;
    }
    void SelectAll();

    TNotifyEvent OnChange;

  protected:
    void CreateParams(TCreateParams &params) override;
    void CreateWnd() override;
    void CNCommand(WORD code) override;

  private:
    std::wstring textHint_;
    bool hintFocused_ = false;
    bool border_ = true;
};

} // namespace Ui
