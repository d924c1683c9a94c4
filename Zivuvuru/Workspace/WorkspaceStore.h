#pragma once
#include <string>

class TfrmWorkspace;
class TWorkspaceItem;

// The workspaces of the list, by the routines that take a window: register it in the list, save,
// load, clone, convert, unload, remove and show workspaces.
void AddOrUpdateWorkspace(TfrmWorkspace *workspace, bool save, bool force, int index);
void UnloadWorkspace(TfrmWorkspace *workspace);
void RemoveWorkspace(TfrmWorkspace *workspace, bool silent);
void SaveWorkspace(const std::wstring &name, const std::wstring &id, TfrmWorkspace *workspace, bool force);
void RefreshWorkspaceLastTimeOpen(const std::wstring &name, const std::wstring &id, TfrmWorkspace *workspace);
// A hidden window filled from the workspace's file, registered in the list; null when it cannot be read.
TfrmWorkspace *LoadWorkspace(const std::wstring &id);
TfrmWorkspace *CloneWorkspace(const std::wstring &id, const std::wstring &newName);
// The window's state as it shows now (not its last saved file) under a free ID and newName, loaded
// hidden; null when it cannot be written.
TfrmWorkspace *CloneShownWorkspace(TfrmWorkspace *workspace, const std::wstring &newName);
// Makes a listed temporary workspace regular under a free ID and name; false (and logged) when the
// window is not listed or no ID is free.
bool ConvertTempWorkspaceToRegular(TfrmWorkspace *workspace, const std::wstring &name);
// Loads the item's window when it has none and shows it on the monitor.
void ShowWorkspace(TWorkspaceItem *item, int monitorNum);
