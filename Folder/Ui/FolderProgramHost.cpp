// The folder-menu program's host of the lists. This program has no workspace windows: it lists the
// main program's workspaces from their files and asks the main program to show one.
#include "Folder/Ui/FolderProgramHost.h"

#include <windows.h>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Monitors.h"
#include "Common/PeerMessages.h"
#include "Common/ProgramFolder.h"
#include "Common/ShellLaunch.h"
#include "Common/WorkspaceFiles.h"
#include "Common/XFile.h"
#include "Folder/ListHost.h"
#include "Folder/Ui/MenuRules.h"
#include "Folder/Targets/MenuTargets.h"
#include "Common/Paths.h"
#include "Platform/Runtime/Strings.h"

namespace
{

constexpr wchar_t kTag[] = L"TFolderItem.MouseClick";

std::function<void(const std::wstring &, const std::wstring &)> &ShellHook()
{
    static std::function<void(const std::wstring &, const std::wstring &)> hook;
    return hook;
}

std::function<void(const std::wstring &, const std::wstring &, const std::wstring &)> &StartHook()
{
    static std::function<void(const std::wstring &, const std::wstring &, const std::wstring &)> hook;
    return hook;
}

std::wstring MainProgramPath()
{
    return GetProgramFolder() + L"QuorvelleZivuvuru.exe";
}

// The number the main program gives the monitor nearest to the window: its place in the system's
// enumeration of the monitors.
int MonitorNumberOf(HWND window)
{
    return MonitorIndex(window ? MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)
                               : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

// "<monitor>|<name>": the main program splits at the first "|", so a name holding one travels whole.
std::wstring WorkspaceRequest(const std::wstring &name, HWND entryWindow)
{
    return Rtl::IntToStr(MonitorNumberOf(entryWindow)) + L"|" + name;
}

// Everything not overridden is as for a list with no program around it: no workspace windows, panes
// or tab bars here, so nothing is deferred, no drag source counts, and a folder's workspace button and
// workspace entries' commands go to the menu window.
class TFolderProgramListHost : public TPlainFolderListHost
{
  public:
    // The menu window is this program's only window, over other programs' windows and dialogs; its
    // main list carries the command entries, and its recent list is filled at every show.
    bool ListsTakeDrops() override
    {
        return false;
    }
    bool ListsHaveCommandEntries() override
    {
        return true;
    }
    bool RecentListsFollowChanges() override
    {
        return false;
    }
    bool RecentReadsOpenFoldersBlock() override
    {
        return true;
    }
    bool MenuServesOtherPrograms() override
    {
        return true;
    }
    bool ListsPreloadIconsAtStartup() override
    {
        return false;
    }
    // Read anew at every build, so the menu shows the workspaces as they are now; the files belong
    // to the main program and are only read. Nothing is marked temporary: this program lists every
    // workspace that has a file.
    std::vector<TWorkspaceEntry> Workspaces() override
    {
        std::vector<TWorkspaceEntry> result;
        if (!XFile::FileExists(MainProgramPath()))
            return result;
        if (!XFile::DirectoryExists(ZivuvuruConfigurationFolder))
        {
            XLog::Info(L"GetWorkspaces", L"Folder not found: " + ZivuvuruConfigurationFolder);
            return result;
        }
        for (const TWorkspaceFileEntry &file :
             ReadWorkspaceFiles(ZivuvuruConfigurationFolder, TConfigLoad::ReadOnly, L"GetWorkspaces", false))
            result.push_back({file.ID, file.Name, file.IconIndex, false});
        return result;
    }
    void ShowWorkspaceFromEntry(const std::wstring &name, HWND entryWindow) override
    {
        AllowSetForegroundWindow(ASFW_ANY);
        const ATOM atom = AddTextAtom(WorkspaceRequest(name, entryWindow), kTag);
        if (atom && SendFolderZivuvuruMessage(pcOpenWorkspaceRequest, atom, false))
            return;
        if (atom)
            GlobalDeleteAtom(atom);
        // The main program reads the whole tail after "/w ", so the request is not quoted. A start
        // that fails shows nothing: the user sees that no workspace came.
        const std::wstring parameters = L"/w " + WorkspaceRequest(name, entryWindow);
        if (StartHook())
            StartHook()(MainProgramPath(), parameters, GetProgramFolder());
        else
            ShellExecutePlus(MainProgramPath(), false, parameters, GetProgramFolder(), L"", SW_SHOWNORMAL);
    }
    bool MenuHasOptions() override
    {
        return true;
    }
    bool GroupMenuFollowsMainMenu() override
    {
        return true;
    }
    // The main program opens the folder as a second instance would (code 11), or in a new temporary
    // workspace (code 20), on the menu's monitor; without it the shell opens the folder.
    void OpenFromDesktop(const std::wstring &path, const std::wstring &params, bool newWorkspace,
                         HWND menuWindow) override
    {
        constexpr wchar_t tag[] = L"TfrmFolderMenu.FavoriteClick";
        AllowSetForegroundWindow(ASFW_ANY);
        if (GetFolderZivuvuruHandle())
        {
            const std::wstring text =
                Rtl::IntToStr(MonitorNumberOf(menuWindow)) + L"|" + (path.empty() ? GetMyComputerName() : path);
            const ATOM atom = AddTextAtom(text, tag);
            if (!atom)
                return;
            if (!SendFolderZivuvuruMessage(newWorkspace ? pcOpenNewTempRequest : pcOpenPathRequest, atom, false))
                GlobalDeleteAtom(atom);
            return;
        }
        const std::wstring target = MenuRules::ShellNameForPath(path, MenuTargets::ShellNames());
        if (ShellHook())
            ShellHook()(target, params);
        else
            ShellExecutePlus(target, false, params, L"", L"", SW_SHOWNORMAL);
    }
};

} // namespace

IFolderListHost &FolderProgramListHost()
{
    static TFolderProgramListHost host;
    return host;
}

namespace FolderProgramHostTesting
{
void SetStartMainProgram(
    std::function<void(const std::wstring &file, const std::wstring &parameters, const std::wstring &folder)> start)
{
    StartHook() = std::move(start);
}
void SetShellOpen(std::function<void(const std::wstring &target, const std::wstring &parameters)> open)
{
    ShellHook() = std::move(open);
}
} // namespace FolderProgramHostTesting
