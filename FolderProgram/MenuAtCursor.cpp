#include "FolderProgram/MenuAtCursor.h"

#include <functional>

#include "Common/Logger.h"
#include "Common/WorkspaceMessages.h"
#include "Folder/Targets/DLL.h"
#include "Folder/Targets/HookMessages.h"
#include "Folder/Ui/Menu.h"
#include "FolderProgram/Main.h"

namespace
{

// What the menu asks a workspace window for first (the pane under the cursor would be 7).
constexpr int StatusRequestAtCursor = 786;
// A workspace window that does not answer in this time gets the menu at its window's middle.
constexpr UINT CenterTimeoutMs = 200;

std::function<void()> showOverride;

TMenuAtCursorFacts ReadFacts()
{
    TMenuAtCursorFacts facts;
    facts.Foreground = GetForegroundWindow();
    facts.Kind = facts.Foreground ? GetWindowType(facts.Foreground) : wtUnknown;
    if (facts.Foreground && facts.Kind == wtQuorvelle)
        facts.CenterAnswer = RequestWorkspaceCenter(facts.Foreground);
    if (facts.Foreground)
        facts.RectKnown = GetWindowRect(facts.Foreground, &facts.Window) != 0;
    facts.ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    facts.ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    facts.MonitorCount = GetSystemMetrics(SM_CMONITORS);
    POINT cursor{};
    GetCursorPos(&cursor);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &info))
        facts.CursorMonitor = info.rcMonitor;
    else
        facts.MonitorCount = 1; // without the monitor the screen's middle stands
    return facts;
}

} // namespace

LRESULT RequestWorkspaceCenter(HWND workspace)
{
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(workspace, WM_WORKSPACE_GET_CENTER, WorkspaceGuardFirst, 0, SMTO_NORMAL, CenterTimeoutMs,
                             &answer))
        return 0;
    return static_cast<LRESULT>(answer);
}

TMenuAtCursorPlace MenuPlaceAtCursor(const TMenuAtCursorFacts &facts)
{
    TMenuAtCursorPlace place;
    place.Kind = facts.Foreground && facts.Kind != wtUnknown ? facts.Kind : wtDesktop;
    bool havePoint = false;
    if (facts.Foreground && place.Kind == wtQuorvelle && facts.CenterAnswer != 0)
    {
        // A pane on a monitor left of or above the primary one has negative coordinates.
        const auto answer = static_cast<DWORD>(facts.CenterAnswer);
        place.Point = POINT{static_cast<short>(LOWORD(answer)), static_cast<short>(HIWORD(answer))};
        havePoint = true;
    }
    else if (facts.Foreground && facts.RectKnown)
    {
        const RECT &r = facts.Window;
        place.Point = POINT{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
        havePoint = true;
    }
    if (!havePoint)
        place.Point = POINT{facts.ScreenWidth / 2, facts.ScreenHeight / 2};
    if (place.Kind == wtDesktop && facts.MonitorCount > 1)
    {
        const RECT &m = facts.CursorMonitor;
        place.Point = POINT{m.left + (m.right - m.left) / 2, m.top + (m.bottom - m.top) / 2};
    }
    return place;
}

void ShowFolderMenuAtCursor()
{
    // The hot key and Ctrl twice while a box of ours waits for an answer bring the box forward instead.
    if (ModalWindowWaits())
        return;
    if (showOverride)
    {
        showOverride();
        return;
    }
    const TMenuAtCursorFacts facts = ReadFacts();
    const TMenuAtCursorPlace place = MenuPlaceAtCursor(facts);
    XLog::Info(L"ShowFolderMenuAtCursor");
    TFolderMenuRequest request;
    request.Window = facts.Foreground;
    request.WindowType = place.Kind;
    request.Point = place.Point;
    request.StatusRequest = StatusRequestAtCursor;
    TfrmFolderMenu::ShowMain(request);
}

namespace FolderMainTesting
{

void SetShowFolderMenuAtCursor(std::function<void()> proc)
{
    showOverride = std::move(proc);
}

} // namespace FolderMainTesting
