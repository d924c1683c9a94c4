#pragma once
// The main program's workspace files as both programs find them: "Workspace_<ID>.ini" in the
// configuration folder, their IDs, the order of the list and what the list takes from each file.
// The main program owns and writes them; the folder menu only lists them, without writing.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/ConfigFiles.h"

namespace Rtl
{
class MemIniFile;
}

// folder (with its trailing backslash) + "Workspace_<ID>.ini".
std::wstring WorkspaceFileNameIn(const std::wstring &folder, const std::wstring &id);
// The ID of a file name "Workspace_<ID>.ini": everything between the first "_" and ".ini", when it
// is three digits or holds "TMP". Empty (logged) for every other name.
std::wstring WorkspaceIDFromFileName(const std::wstring &fileName);
// The list's order: the IDs in the system's ANSI code page, compared byte by byte, so that regular
// workspaces ("001") come before temporary ones ("TMP...").
bool WorkspaceIDLess(const std::wstring &a, const std::wstring &b);

// One workspace as the list reads it from its file.
struct TWorkspaceFileEntry
{
    std::wstring ID;
    std::wstring Name;
    bool AutoLoad = true;
    int IconIndex = 1;
    // The file as the folder listed it, before the parse.
    WIN32_FIND_DATAW Found{};
};

// Handed each entry with its parsed file, for a reader that wants more of the file. What it does not
// take is freed at once: a list that held every parsed file until its end would cost as much again
// as the parsing (the heap grows and shrinks by all of them).
using TWorkspaceFileKeep = std::function<void(const TWorkspaceFileEntry &entry, std::unique_ptr<Rtl::MemIniFile> ini)>;

// Every workspace of the folder, sorted by ID, each file loaded through the crash-safe loader in the
// given mode. A workspace that only has the copies of an interrupted save left is read from them (a
// recovering load puts the copy back in place). Files that give no workspace (another name, damaged,
// no closing section, no name) are logged under logTag and skipped; temporary IDs are logged too
// when logTemporary. An absent folder gives none.
std::vector<TWorkspaceFileEntry> ReadWorkspaceFiles(const std::wstring &folder, TConfigLoad mode, const wchar_t *logTag,
                                                    bool logTemporary, const TWorkspaceFileKeep &keep = nullptr);
