#pragma once
// The open routines of the workspaces: every request to show a folder ends here, in a new tab, an
// existing one or a new temporary workspace window. Tests of the callers install their own
// implementation.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Zivuvuru/Services/WorkspaceServices.h"

class TfrmWorkspace;
namespace Ui
{
class TComponent;
}

// The built-in implementation of the services: the open routines below on the workspace windows.
IWorkspaceServices &RealWorkspaceServices();

class TZivuvuruInstance;
class TfrmTabs;

// The temporary workspace that receives new tabs, the hidden spare one built at
// idle, and the number of temporary workspaces in the list.
extern TfrmWorkspace *CurrentWorkspace;
extern TfrmWorkspace *PregeneratedTempWorkspace;
extern int TemporaryWorkspaceCount;
bool TryFindZivuvuru(const std::wstring &path, TfrmWorkspace *&workspace, TfrmTabs *&tabs, int monitorNum,
                     TZivuvuruInstance *&zivuvuru);
// A new hidden temporary workspace on path (the spare one when it exists); the caller shows it.
TfrmWorkspace *CreateNewTempWorkspace(const std::wstring &path, int monitorNum, bool beepOnFail);
TfrmWorkspace *CreateTempWorkspaceForm(const std::wstring &name, const std::wstring &path, bool beepOnFail);
bool HasCurrentWorkspace();
void SelectAnyTempWorkspace();
void UpdateTempWorkspaceCaptions();
void UpdateLeftMenus(bool onlyTemporary);
// The other panes of the workspace a copy or move may go to, current panes and recent ones first.
std::vector<TZivuvuruInstance *> CollectNearZivuvurus(TfrmWorkspace *workspace, TZivuvuruInstance *zivuvuru,
                                                      bool skipArchives);
