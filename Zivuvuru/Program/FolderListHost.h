#pragma once
// The main program's side of the folder-menu lists: its setting for favourites in the lists, its
// workspace list and windows, the left pane under the pointer, and the panes' breadcrumb bars and
// tab bars as drag sources.
#include "Folder/ListHost.h"

class TProgramFolderListHost final : public IFolderListHost
{
  public:
    bool IsFolderProgram() override;
    bool ShowItemsInBuildInFavorites() override;
    std::vector<TWorkspaceEntry> Workspaces() override;
    void ShowWorkspaceFromEntry(const std::wstring &name, HWND entryWindow) override;
    void OpenInNewTemporaryWorkspace(const std::wstring &path) override;
    void EditWorkspace(const std::wstring &id) override;
    void DeleteWorkspace(const std::wstring &id) override;
    bool CanRefreshNow(Ui::TForm *mainForm) override;
    TDragSourceKind DragSource(Ui::TComponent *source, std::wstring &path) override;
};

// Makes the program's host the lists' (at start, and where tests set up the program's state).
void InstallFolderListHost();
