/*
 * Reads and photographs a popup menu from a thread timer that fires while the menu's own loop is
 * running. TakeMenuShot publishes its local state through a file-wide pointer, the callback fills
 * it in and ends the menu, and the result is returned once open comes back.
 */
#include "tests/Support/MenuShot.h"

#include "tests/Support/Screenshot.h"

namespace TestSupport
{

namespace
{

struct MenuWatch
{
    HWND owner = nullptr;
    std::wstring name;
    int ticks = 0;
    MenuShot shot;
};
// A timer callback gets no context of the caller's, hence this pointer; it is null outside
// TakeMenuShot.
MenuWatch *watch = nullptr;

void CALLBACK WatchMenu(HWND, UINT, UINT_PTR, DWORD)
{
    if (!watch)
        return;
    ++watch->ticks;
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (menu && IsWindowVisible(menu) && !watch->shot.Saved)
    {
        watch->shot.Seen = true;
        if (HMENU m = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0)))
            for (int i = 0; i < GetMenuItemCount(m); ++i)
            {
                // Zeroed, so an item without text yields an empty caption.
                wchar_t text[128] = {};
                GetMenuStringW(m, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
                watch->shot.Captions.push_back(text);
            }
        watch->shot.Saved = SaveScreenshotWithMenu(watch->owner, menu, watch->name);
    }
    // At 100 ms a tick, the 21st tick gives up.
    if (watch->shot.Saved || watch->ticks > 20)
        EndMenu();
}

} // namespace

MenuShot TakeMenuShot(HWND owner, const std::wstring &name, const std::function<void()> &open)
{
    MenuWatch w;
    w.owner = owner;
    w.name = name;
    watch = &w;
    UINT_PTR timer = SetTimer(nullptr, 0, 100, WatchMenu);
    open();
    KillTimer(nullptr, timer);
    watch = nullptr;
    return w.shot;
}

} // namespace TestSupport
