// The folder-menu program's host of the lists. Filled in with the folder-menu program's workspace
// entries; until then it answers as the default host does.
#include "Folder/ListHost.h"

namespace
{
class TFolderProgramListHost : public IFolderListHost
{
  public:
    bool IsFolderProgram() override
    {
        return true;
    }
    bool ShowItemsInBuildInFavorites() override
    {
        return true;
    }
    std::vector<TWorkspaceEntry> Workspaces() override
    {
        return {};
    }
    void ShowWorkspaceFromEntry(const std::wstring &, HWND) override
    {
    }
    void OpenInNewTemporaryWorkspace(const std::wstring &) override
    {
    }
    void EditWorkspace(const std::wstring &) override
    {
    }
    void DeleteWorkspace(const std::wstring &) override
    {
    }
    bool CanRefreshNow(Ui::TForm *) override
    {
        return true;
    }
    TDragSourceKind DragSource(Ui::TComponent *, std::wstring &) override
    {
        return TDragSourceKind::None;
    }
};
} // namespace

IFolderListHost &FolderProgramListHost()
{
    static TFolderProgramListHost host;
    return host;
}
