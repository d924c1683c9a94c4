#pragma once
// The main program's side of the folder-menu lists: its setting for favourites in the lists, its
// workspace list and windows, the left pane under the pointer, and the panes' breadcrumb bars and
// tab bars as drag sources.
#include "Folder/ListHost.h"

// Workspace entries of this program open their workspace through the list's click, so the request
// of the folder-menu program's entries stays the plain host's.
class TProgramFolderListHost final : public TPlainFolderListHost
{
  public:
    bool ShowItemsInBuildInFavorites() override;
    std::vector<TWorkspaceEntry> Workspaces() override;
    void OpenInNewTemporaryWorkspace(const std::wstring &path) override;
    void EditWorkspace(const std::wstring &id) override;
    void DeleteWorkspace(const std::wstring &id) override;
    bool CanRefreshNow(Ui::TForm *mainForm) override;
    TDragSourceKind DragSource(Ui::TComponent *source, std::wstring &path) override;
    void OpenFromDesktop(const std::wstring &path, const std::wstring &params, bool newWorkspace,
                         HWND menuWindow) override;
};

// Makes the program's host the lists' (at start, and where tests set up the program's state).
void InstallFolderListHost();
