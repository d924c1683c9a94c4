#pragma once
// The process-wide list of known workspaces, read once from the "Workspace_<ID>.ini" files of the
// configuration folder and kept sorted by ID: regular workspaces ("001" ...) before temporary ones
// ("TMP" and a tick count). Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/WorkspaceFiles.h"
#include "Zivuvuru/Workspace/WorkspaceFile.h"

class TfrmWorkspace;

// One known workspace.
class TWorkspaceItem
{
  public:
    std::wstring Name; // for a temporary workspace its tab-name caption
    std::wstring ID;
    int Index = 0; // the number of a temporary workspace
    bool AutoLoad = true;
    int IconIndex = 1;
    TfrmWorkspace *Workspace = nullptr; // the window while the workspace is loaded
    TDateTime LastTimeOpen = 0;
};

using TWorkspaceList = std::vector<std::unique_ptr<TWorkspaceItem>>;

// The list, read on the first call. Null while the program is closing and the list was never read.
TWorkspaceList *GetWorkspaces();
// The item of exactly this ID (case-sensitive), or null.
TWorkspaceItem *FindWorkspaceItem(const std::wstring &id);
// The ID holds "TMP".
bool IsTemporaryWorkspace(const std::wstring &id);
// The first of "001" .. "999" with neither a file (nor a ".temp" or ".prev" copy of one) nor a listed
// workspace; empty (logged) when all are taken.
std::wstring GetFreeWorkspaceID();
// Sorts the list by ID, as the system's ANSI code page orders the bytes.
void SortWorkspaces(TWorkspaceList &list);
// The snapshot of the workspace of an ID, as ReadWorkspaceFile gives it. The first call after the
// list was read takes the file the list parsed, when the file on disk is unchanged since, so that
// the file is not read a second time; every other call reads the file.
bool ReadWorkspace(const std::wstring &id, TWorkspaceSnapshot &snapshot);
// Set at the start of a program that reads the workspaces of the main program's folder: their files
// are then loaded without the recovery's writes (TConfigLoad::ReadOnly), which only the main
// program, their owner, makes. Off by default.
void SetWorkspaceFilesReadOnly(bool readOnly);
// Forgets the parsed file the list keeps for this file's workspace: its writers call it, so that
// no snapshot is taken from a file older than their change.
void DropListedWorkspaceFile(const std::wstring &fileName);
// Takes the item of the ID off the list and frees it; a regular workspace's files are deleted first
// (RemoveWorkspaceFiles). False, the item kept, when the files cannot be deleted; false, logged
// unless silent, when there is no such item.
bool RemoveWorkspaceItem(const std::wstring &id, bool silent);

namespace WorkspaceListTesting
{
// Forgets the list and the files it parsed, so the next GetWorkspaces reads the folder again.
void Reset();
// Replaces the file test of GetFreeWorkspaceID (null: the file system's).
void SetFileExists(std::function<bool(const std::wstring &path)> exists);
} // namespace WorkspaceListTesting
