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
};
