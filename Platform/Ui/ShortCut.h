#pragma once
// Keyboard shortcuts as the class library stores them: the virtual key in the low byte, Shift
// $2000, Ctrl $4000, Alt $8000.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Ui/Types.h"

namespace Ui
{

using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

TShortCut ShortCut(WORD key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, WORD &key, TShiftState &shift);
// "Ctrl+N", "Shift+Ctrl+W", "Alt+Left", "Del", "F5"; empty for none.
std::wstring ShortCutToText(TShortCut shortCut);
// The reverse of ShortCutToText; 0 for an unknown text.
TShortCut TextToShortCut(std::wstring_view text);

} // namespace Ui
