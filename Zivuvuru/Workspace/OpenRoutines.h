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

class TfrmWorkspace;
namespace Ui
{
class TComponent;
}

class IWorkspaceServices
{
  public:
    virtual ~IWorkspaceServices() = default;
    virtual bool OpenInForegroundWorkspace(const std::wstring &path, bool beepOnFail) = 0;
    virtual bool ActivateExistingZivuvuru(const std::wstring &path, const std::wstring &fileName, bool registerPending,
                                          int monitor, bool flash) = 0;
    virtual bool OpenPathInWorkspace(const std::wstring &path, const std::wstring &fileName, bool registerPending,
                                     int monitor, bool flash) = 0;
    // A new temporary workspace on path, shown on monitor (CreateNewTempWorkspace + Show).
    virtual bool OpenNewTempWorkspace(const std::wstring &path, int monitor, bool beepOnFail) = 0;
    virtual bool ShowWorkspace(const std::wstring &name, int monitor) = 0;
    // Shows every workspace marked for loading at start; false when there is none.
    virtual bool ShowAutoLoadWorkspaces() = 0;
    virtual void StartInHelpMode() = 0;
    virtual void HideAllWorkspaces() = 0;
    // One-time hints (kind 3: favourites): shown when still due; DisableHint marks one as shown.
    virtual void HintShow(int kind) = 0;
    virtual bool DisableHint(int kind) = 0;
};

// The current implementation (never null).
IWorkspaceServices &WorkspaceServices();
// Installs an implementation; null restores the built-in one.
void SetWorkspaceServices(IWorkspaceServices *services);
// The built-in implementation: the open routines below on the workspace windows.
IWorkspaceServices &RealWorkspaceServices();

// The routines by their own names.
inline bool OpenInForegroundWorkspace(const std::wstring &path, bool beepOnFail)
{
    return WorkspaceServices().OpenInForegroundWorkspace(path, beepOnFail);
}
inline bool ActivateExistingZivuvuru(const std::wstring &path, const std::wstring &fileName, bool registerPending,
                                     int monitor, bool flash)
{
    return WorkspaceServices().ActivateExistingZivuvuru(path, fileName, registerPending, monitor, flash);
}
inline bool OpenPathInWorkspace(const std::wstring &path, const std::wstring &fileName, bool registerPending,
                                int monitor, bool flash)
{
    return WorkspaceServices().OpenPathInWorkspace(path, fileName, registerPending, monitor, flash);
}
inline bool ShowWorkspace(const std::wstring &name, int monitor)
{
    return WorkspaceServices().ShowWorkspace(name, monitor);
}
inline void HideAllWorkspaces()
{
    WorkspaceServices().HideAllWorkspaces();
}
inline void StartInHelpMode()
{
    WorkspaceServices().StartInHelpMode();
}
inline void HintShow(int kind)
{
    WorkspaceServices().HintShow(kind);
}
inline bool DisableHint(int kind)
{
    return WorkspaceServices().DisableHint(kind);
}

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
