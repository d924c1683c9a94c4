#include "Zivuvuru/Services/WorkspaceServices.h"

namespace
{

// Until the workspace windows' routines are linked in and installed, a request opens nothing.
class TNoWorkspaceServices : public IWorkspaceServices
{
  public:
    bool OpenInForegroundWorkspace(const std::wstring &, bool) override
    {
        return false;
    }
    bool ActivateExistingZivuvuru(const std::wstring &, const std::wstring &, bool, int, bool) override
    {
        return false;
    }
    bool OpenPathInWorkspace(const std::wstring &, const std::wstring &, bool, int, bool) override
    {
        return false;
    }
    bool OpenNewTempWorkspace(const std::wstring &, int, bool) override
    {
        return false;
    }
    bool ShowWorkspace(const std::wstring &, int) override
    {
        return false;
    }
    bool ShowAutoLoadWorkspaces() override
    {
        return false;
    }
    void StartInHelpMode() override
    {
    }
    void HideAllWorkspaces() override
    {
    }
    void HintShow(int) override
    {
    }
    bool DisableHint(int) override
    {
        return false;
    }
};

// Plain pointers, constant-initialised: the built-in routines install themselves while static
// objects are made, in whatever order.
IWorkspaceServices *builtIn = nullptr;
IWorkspaceServices *current = nullptr;

} // namespace

IWorkspaceServices &WorkspaceServices()
{
    if (current)
        return *current;
    if (builtIn)
        return *builtIn;
    static TNoWorkspaceServices none;
    return none;
}

void SetWorkspaceServices(IWorkspaceServices *services)
{
    current = services;
}

void SetBuiltInWorkspaceServices(IWorkspaceServices *services)
{
    builtIn = services;
}
