/*
 * Defines the workspace's grid operations, adding and swapping panels, as empty bodies.
 */
#include "Zivuvuru/Workspace.h"

void TfrmWorkspace::AddToGrid(TGridPosition, bool, TZivuvuruInstance *, TGridPosition)
{
}

void TfrmWorkspace::SwapGridPanels(TGridPosition, TGridPosition)
{
}
