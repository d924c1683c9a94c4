// The pane's dynamic actions: one per named filter and a "Copy to" and "Move to" per other pane
// of the workspace, offered through the command palette.
#include "Zivuvuru/Zivuvuru.h"

#include "Zivuvuru/Configuration.h"

void TZivuvuruInstance::ConnectDynamicActions()
{
}

void TZivuvuruInstance::GenerateDynamicActions(bool)
{
}

void TZivuvuruInstance::ShowCopyToPalette()
{
}

void TZivuvuruInstance::ShowMoveToPalette()
{
}

void RegenerateDynamicActions(Ui::TComponent *)
{
}
