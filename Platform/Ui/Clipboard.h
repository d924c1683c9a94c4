#pragma once
// Text on the clipboard.
#include <string>

namespace Ui
{

// The clipboard's Unicode text, empty when it holds none or cannot be opened.
std::wstring ClipboardText();
// Puts text on the clipboard. False when the clipboard could not be opened.
bool SetClipboardText(const std::wstring &text);

} // namespace Ui
