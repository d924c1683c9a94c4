#pragma once
// A multi-line text box.
#include "Platform/Runtime/StringList.h"
#include "Platform/Ui/CustomEdit.h"

namespace Ui
{

enum class TScrollStyle
{
    ssNone,
    ssHorizontal,
    ssVertical,
    ssBoth
};

class TMemo : public TCustomEdit
{
  public:
    explicit TMemo(TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TMemo";
    }

    Rtl::StringList Lines() const;
    void SetLines(const Rtl::StringList &lines);
    void Clear()
    {
        SetCaption({});
    }
    int LineCount();
    // Scrolls the text by this many lines (down when positive).
    void ScrollLines(int lines);
    // The first visible line.
    int TopLine();
    // The edit control reads these styles only when it is made.
    void SetScrollBars(TScrollStyle v);
    void SetWordWrap(bool v);
    void SetWantReturns(bool v);

    TNotifyEvent OnChange;

  protected:
    void CreateParams(TCreateParams &params) override;
    void CreateWnd() override;
    void CNCommand(WORD code) override;
    bool WantsDialogKey(WORD key) override;

  private:
    TScrollStyle scrollBars_ = TScrollStyle::ssNone;
    bool wordWrap_ = true;
    bool wantReturns_ = true;
};

} // namespace Ui
