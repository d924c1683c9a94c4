#pragma once
// Small pieces shared by the controls that wrap a window class of the system (edit, combo box,
// list box): their state lives in the window once it exists.
#include "Platform/Runtime/StringList.h"

#include <windows.h>

#include <string>

namespace Ui
{

// The whole text of the window, however long.
std::wstring WindowText(HWND wnd);
// Sends each string with addMessage (LB_ADDSTRING, CB_ADDSTRING) in order.
void AddStrings(HWND wnd, UINT addMessage, const Rtl::StringList &items);

} // namespace Ui
