/*
 * Answers the workspace-store calls without touching a window or a file: LoadWorkspace and
 * CloneWorkspace return null, the others return at once. Callers of those two must therefore check
 * the result before using it.
 */
#include "Zivuvuru/Configuration.h"
#include "Zivuvuru/Workspace.h"
#include "Zivuvuru/WorkspaceList.h"

void AddOrUpdateWorkspace(TfrmWorkspace *, bool, bool, int)
{
}

void UnloadWorkspace(TfrmWorkspace *)
{
}

void RemoveWorkspace(TfrmWorkspace *, bool)
{
}

void SaveWorkspace(const std::wstring &, const std::wstring &, TfrmWorkspace *, bool)
{
}

void RefreshWorkspaceLastTimeOpen(const std::wstring &, const std::wstring &, TfrmWorkspace *)
{
}

TfrmWorkspace *LoadWorkspace(const std::wstring &)
{
    return nullptr;
}

TfrmWorkspace *CloneWorkspace(const std::wstring &, const std::wstring &)
{
    return nullptr;
}

void ConvertTempWorkspaceToRegular(TfrmWorkspace *, const std::wstring &)
{
}

void ShowWorkspace(TWorkspaceItem *, int)
{
}
