#include "Folder/ListHost.h"

namespace
{
// A list without a program around it: the main program's build, nothing to open.
class TDefaultListHost : public IFolderListHost
{
  public:
    bool IsFolderProgram() override
    {
        return false;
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

TDefaultListHost defaultHost;
IFolderListHost *currentHost = &defaultHost;
} // namespace

IFolderListHost &FolderListHost()
{
    return *currentHost;
}

void SetFolderListHost(IFolderListHost *host)
{
    currentHost = host ? host : &defaultHost;
}
