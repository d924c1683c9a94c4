#pragma once
// What a popup menu showed while it tracked. The menu's own loop holds the thread until it closes,
// so the look is taken from a timer inside that loop.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace TestSupport
{

struct MenuShot
{
    // A menu window was seen open.
    bool Seen = false;
    // The picture of the menu over owner was written.
    bool Saved = false;
    // The captions of the open menu's items, "" for a separator.
    std::vector<std::wstring> Captions;
};

// Runs open (which returns once the menu closes) with a timer that reads the first open menu,
// writes it over owner as the screenshot name, and closes it once the picture is taken or after
// two seconds whatever happened.
MenuShot TakeMenuShot(HWND owner, const std::wstring &name, const std::function<void()> &open);

} // namespace TestSupport
