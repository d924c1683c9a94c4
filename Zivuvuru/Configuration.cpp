#include "Zivuvuru/Configuration.h"

#include "Common/Logger.h"
#include "Platform/Runtime/Strings.h"

namespace
{

std::wstring Flags(const std::wstring &fileName, bool registerPending, int monitor, bool flash)
{
    return Rtl::Format(L"File=%s RegisterPending=%d Monitor=%d Flash=%d",
                       {fileName, registerPending ? 1 : 0, monitor, flash ? 1 : 0});
}

// Until the workspace windows exist, a request is recorded in the log and nothing opens.
class LoggingWorkspaceServices : public IWorkspaceServices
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
    bool OpenPathInWorkspace(const std::wstring &path, const std::wstring &fileName, bool registerPending, int monitor,
                             bool flash) override
    {
        XLog::Info(L"OpenPathInWorkspace: " + path, Flags(fileName, registerPending, monitor, flash));
        return true;
    }
    bool OpenNewTempWorkspace(const std::wstring &path, int monitor, bool) override
    {
        XLog::Info(L"CreateNewTempWorkspace: " + path, Rtl::Format(L"Monitor=%d", {monitor}));
        return true;
    }
    bool ShowWorkspace(const std::wstring &name, int) override
    {
        XLog::Error(L"ShowWorkspace", L"Workspace was not found", name);
        return false;
    }
    bool ShowAutoLoadWorkspaces() override
    {
        return false;
    }
    void StartInHelpMode() override
    {
        XLog::Info(L"StartInHelpMode");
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

LoggingWorkspaceServices builtIn;
IWorkspaceServices *current = &builtIn;

} // namespace

IWorkspaceServices &WorkspaceServices()
{
    return *current;
}

void SetWorkspaceServices(IWorkspaceServices *services)
{
    current = services ? services : &builtIn;
}
