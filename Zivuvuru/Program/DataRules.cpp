/*
 * Decides, without touching a window, what a side button does to a pane and whether a wheel
 * message is redirected.
 */
#include "Zivuvuru/Program/DataRules.h"

int SideButtonDirection(WPARAM wParam)
{
    // The whole value is compared, low word included: 0x10008, the first button with Ctrl held,
    // gives 0.
    if (wParam == MAKEWPARAM(0, XBUTTON1))
        return -1;
    if (wParam == MAKEWPARAM(0, XBUTTON2))
        return 1;
    return 0;
}

TSideButton DecideSideButton(WPARAM wParam, bool paneUnderCursor, const std::function<bool(int direction)> &canMove)
{
    int direction = SideButtonDirection(wParam);
    if (direction == 0)
        return {};
    // The order matters: the caller's canMove dereferences the pane, so it must not run without
    // one.
    if (!paneUnderCursor || !canMove(direction))
        return {TSideButtonAction::Beep, 0};
    return {TSideButtonAction::Move, direction};
}

bool RedirectsWheel(const std::wstring &classUnderCursor, bool isMessageWindow, bool ownProcess)
{
    static const wchar_t *const scrolled[] = {L"SysListView32", L"TJvTabBar", L"TFolderItem",  L"TFuzzyMenuItem",
                                              L"TFolders",      L"TSynMemo",  L"TJamShellTree"};
    if (isMessageWindow || !ownProcess)
        return false;
    // The match is exact, case included.
    for (const wchar_t *name : scrolled)
        if (classUnderCursor == name)
            return true;
    return false;
}
