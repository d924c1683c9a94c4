/*
 * Brings up the system state the program runs on and takes it down again. InitSystem works out the
 * folders first, since the logger and the settings are started from them, then loads the settings,
 * opens the message filters and stores the main path. DeInitSystem goes through guarded steps: a
 * std::exception in one is logged with its stack, and the steps after it still run.
 */
#include "Zivuvuru/Program/StartStop.h"

#include <windows.h>

#include <exception>

#include "Color/Collection.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/PeerMessages.h"
#include "Common/Settings.h"
#include "Common/XFile.h"
#include "Common/XSystem.h"
#include "Folder/Model/Settings.h"
#include "Folder/Model/Services.h"
#include "Folder/Setup/CommonSetup.h"
#include "Platform/Debug/CallStack.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/FileNames.h"
#include "Service/Updater.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Shell/DdeServer.h"
#include "Zivuvuru/Shell/ShellWindows.h"
#include "Zivuvuru/Workspace/IdlePool.h"

namespace
{

constexpr UINT WmCopyGlobalData = 0x49;
constexpr DWORD MsgFltAdd = 1;

// The stack of the handler that caught the exception: the frames from the guard outwards.
std::wstring HandlerStackText()
{
    Dbg::CallStack stack = Dbg::CaptureCallStack(1);
    // Frames a, b and c come out as "a < b < c".
    std::wstring text;
    for (const auto &frame : stack.frames)
        text += (text.empty() ? L"" : L" < ") + frame;
    return text;
}

} // namespace

void InitSystem()
{
    const std::wstring dataFolder = GetDataFolder();
    // The names are appended as they are, so a separator has to come from the data folder or from
    // the name itself.
    ZivuvuruConfigurationFolder = dataFolder + ZivuvuruConfigurationFolderName;
    const std::wstring logFolder = dataFolder + LogFolderName;

    LinksFolder = ReadLinksFolder(L"InitSystem");

    FolderConfigurationFolder = dataFolder + FolderConfigurationFolderName;
    // A failure does not end the start: it is logged and the set-up goes on.
    if (!XFile::ForceDirectories(FolderConfigurationFolder))
        XLog::Error(L"InitSystem", L"ForceDirectories fail", FolderConfigurationFolder, GetLastError());

    StartLogger(logFolder);

    LoadSettings();
    SetFolderCommonBuild(&MainProgramFolderCommon());
    LoadFolderSettings();

    // The registered message passes the filter only at the message window, once that exists
    // (start-up); dropped files and their data go to every workspace window.
    RegisterZivuvuruMessage();
    // Windows holds back such messages when the sender runs at a lower integrity level. Without
    // these two calls an elevated program could not take files dropped from a normal Explorer
    // window.
    XSystem::ChangeWindowMessageFilter(WM_DROPFILES, MsgFltAdd);
    XSystem::ChangeWindowMessageFilter(WmCopyGlobalData, MsgFltAdd);

    GetColorFilters();

    SaveMainExePath(XSettings::GetRegMainPath(ixZivuvuru));
}

void DeInitSystem()
{
    constexpr wchar_t tag[] = L"DeInitSystem";
    // The termination is announced and the update check stopped before any part is taken down.
    BeginProgramTermination();
    StopUpdateCheck();

    try
    {
        DDEDeInit();
    }
    catch (const std::exception &)
    {
        XLog::Error(tag, L"DDEDeInit failed",
                    Rtl::ExceptionMessage(std::current_exception()) + L" " + HandlerStackText());
    }
    try
    {
        DoneFolderCommon();
    }
    catch (const std::exception &)
    {
        XLog::Error(tag, L"FolderDeInit failed",
                    Rtl::ExceptionMessage(std::current_exception()) + L" " + HandlerStackText());
    }
    try
    {
        // The windows, the list, the spare workspace and the pool.
        FreeAllWorkspaces();
        // The panes left the shell's window list as they went.
        ReleaseShellWindowList();
    }
    catch (const std::exception &)
    {
        XLog::Error(tag, L"DeInitWorkspaces failed",
                    Rtl::ExceptionMessage(std::current_exception()) + L" " + HandlerStackText());
    }
    try
    {
        // Saving comes last, after the workspaces are freed, and the logs are written after the
        // errors that the guards above may have added.
        DeInitIndividualSettings();
        SaveSettings();
        XLog::SaveAllLogs(true);
    }
    catch (const std::exception &)
    {
        XLog::Error(tag, L"Settings failed",
                    Rtl::ExceptionMessage(std::current_exception()) + L" " + HandlerStackText());
    }
}
