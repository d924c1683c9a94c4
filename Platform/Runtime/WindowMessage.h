#pragma once
// A window message record passed by reference to handlers that may set its result.
#include <windows.h>

namespace Rtl
{

struct WindowMessage
{
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

} // namespace Rtl
