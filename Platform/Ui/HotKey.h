#pragma once
// The system's hot-key control: the user presses a key combination and the control shows it.
#include "Platform/Ui/Control.h"
#include "Platform/Ui/ShortCut.h"

namespace Ui
{

class THotKey : public TControl
{
  public:
    explicit THotKey(TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"THotKey";
    }

    // The combination shown, as a shortcut code; 0 for none.
    TShortCut HotKey() const;
    void SetHotKey(TShortCut shortCut);
    // What the control shows while it holds no key, where the system would show its own "None": a
    // program whose empty value means something else says what (empty: the system's text).
    void SetNoneText(std::wstring text);

    // The user changed the combination (not SetHotKey).
    TNotifyEvent OnChange;

  protected:
    void CreateParams(TCreateParams &params) override;
    void CreateWnd() override;
    void SaveWindowState() override;
    void CNCommand(WORD code) override;
    void WndProc(Rtl::WindowMessage &msg) override;

  private:
    TShortCut hotKey_ = 0;
    bool setting_ = false;
    std::wstring noneText_;

    bool ShowsNoneText();
    void PaintNoneText(HDC dc);
};

// The control's value (virtual key in the low byte, HOTKEYF_ flags in the high byte) and back.
TShortCut HotKeyValueToShortCut(WORD value);
WORD ShortCutToHotKeyValue(TShortCut shortCut);

} // namespace Ui
