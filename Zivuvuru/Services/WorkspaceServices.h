#pragma once
// What every part of the program asks of the workspace windows: every request to show a folder ends
// there, in a new tab, an existing one or a new temporary workspace window. The workspace windows
// install the real routines; tests of the callers install their own implementation.
#include <string>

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

// The current implementation (never null): the installed one, else the built-in one, else one that
// opens nothing.
IWorkspaceServices &WorkspaceServices();
// Installs an implementation; null restores the built-in one.
void SetWorkspaceServices(IWorkspaceServices *services);
// The workspace windows' open routines make themselves the built-in implementation.
void SetBuiltInWorkspaceServices(IWorkspaceServices *services);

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
