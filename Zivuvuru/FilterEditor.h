#pragma once
// The modal dialog "Filters": adds, renames, edits and deletes the named filters. Every change is
// stored at once.
#include <string>

class TfrmWorkspace;

// Shows the dialog centred over the workspace (or where it was). True when the filter of the calling
// pane (filterIndex) was changed or deleted, so the pane must read its folder's settings again;
// changed tells whether any filter was added, changed or deleted.
bool ShowFilterEditor(TfrmWorkspace *workspace, int filterIndex, const std::wstring &windowId, bool &changed);
