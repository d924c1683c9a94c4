#pragma once
// The pane's state that tests set up or read directly, where the pane's own work would take a real
// folder, a dead network path or a running preview to get there.
#include "Zivuvuru/Pane/Zivuvuru.h"

struct PaneTestAccess
{
    static void SetViewMode(TZivuvuruInstance *pane, TZivuvuruMode mode)
    {
        pane->viewMode_ = mode;
    }
    static void SetIsFolder(TZivuvuruInstance *pane, bool isFolder)
    {
        pane->isFolder_ = isFolder;
    }
    static void SetLastActive(TZivuvuruInstance *pane, uint64_t tick)
    {
        pane->lastActive_ = tick;
    }
};
