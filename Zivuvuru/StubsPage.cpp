// Temporary: the pane's and the workspace's methods the unavailable-path page calls, until their
// own packages land. Trivial bodies only.
#include "Zivuvuru/Workspace.h"
#include "Zivuvuru/Zivuvuru.h"

void TZivuvuruInstance::SetActiveTabs()
{
}

void TZivuvuruInstance::actUpExecute()
{
}

void TZivuvuruInstance::SetPath(const std::wstring &)
{
}

void TZivuvuruInstance::SetZivuvuruFocus(bool, bool, bool)
{
}

TfrmWorkspace *ZivuvuruToWorkspace(TZivuvuruInstance *)
{
    return nullptr;
}

void TfrmWorkspace::BeginUpdate()
{
}

void TfrmWorkspace::EndUpdate(bool)
{
}
