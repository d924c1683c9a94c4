/*
 * Resolves colours to RGB and packs held keys and mouse buttons into shift flags.
 */
#include "Platform/Ui/Types.h"

namespace Ui
{

COLORREF ColorToRGB(TColor color)
{
    // The high byte 0xFF makes system colours negative; the low byte is the index, so 0xFF00000F
    // asks for index 15.
    if (color < 0)
        return GetSysColor(static_cast<int>(static_cast<uint32_t>(color) & 0xFF));
    return static_cast<COLORREF>(color) & 0xFFFFFF;
}

TShiftState KeyboardShiftState()
{
    TShiftState s = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        s |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        s |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        s |= ssAlt;
    return s;
}

TShiftState MouseShiftState(WPARAM wParam)
{
    TShiftState s = 0;
    if (wParam & MK_SHIFT)
        s |= ssShift;
    if (wParam & MK_CONTROL)
        s |= ssCtrl;
    // A mouse message's wParam has no flag for Alt.
    if (GetKeyState(VK_MENU) < 0)
        s |= ssAlt;
    if (wParam & MK_LBUTTON)
        s |= ssLeft;
    if (wParam & MK_RBUTTON)
        s |= ssRight;
    if (wParam & MK_MBUTTON)
        s |= ssMiddle;
    return s;
}

} // namespace Ui
