#include "FolderProgram/Main.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "Common/CombinedCaptions.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/PeerMessages.h"
#include "Common/Settings.h"
#include "Common/SpecialFolders.h"
#include "Common/XSystem.h"
#include "Folder/Model/Settings.h"
#include "Folder/Model/Services.h"
#include "Folder/Ui/Menu.h"
#include "Folder/Setup/CommonSetup.h"
#include "Folder/Targets/HookMessages.h"
#include "Folder/ListHost.h"
#include "Folder/Model/CurrentFolders.h"
#include "Folder/Model/MediaDrives.h"
#include "FolderProgram/DoubleCtrl.h"
#include "FolderProgram/Hints.h"
#include "FolderProgram/MenuAtCursor.h"
#include "Platform/Debug/CallStack.h"
#include "Platform/Debug/ExceptionCatcher.h"
#include "Platform/Runtime/ComInit.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/Application.h"
#include "Service/GlobalErrorForm.h"
#include "Setup/ProgramFiles.h"
#include "Setup/Scheduler.h"
#include "Setup/StartAsAdmin.h"
#include "Platform/Ui/Dialogs.h"

namespace
{

constexpr wchar_t Tag[] = L"Folder.MainWindowProc";
constexpr wchar_t RunTag[] = L"Main";
constexpr wchar_t ProgramName[] = L"Quorvelle Folder";
constexpr unsigned StartDelayMs = 1000;
// How long a mapping that names no window of ours is given before this process takes it over: the first
// instance publishes its window a moment after it made the mapping.
constexpr ULONGLONG PublishWaitMs = 5000;

bool shutdownDone = false;

std::wstring FirstArgument()
{
    // The run-time library split the command line before the first line ran; the shell's splitter would
    // load the shell's library before the message window is published. A host with a narrow main has no
    // wide copy.
    if (__wargv)
        return __argc > 1 && __wargv[1] ? __wargv[1] : L"";
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring first = (argv && argc > 1) ? argv[1] : L"";
    if (argv)
        LocalFree(argv);
    return first;
}

std::wstring ProgramFolder()
{
    std::wstring path = Rtl::ProgramFilePath();
    path.resize(path.find_last_of(L'\\') + 1);
    return path;
}

// Only a 32-bit build on 64-bit Windows has the 64-bit hook library beside it to keep; the 64-bit build
// never touches it.
bool HasFolder64Library()
{
    return sizeof(void *) == 4 && XSystem::Is64BitWindows();
}

// Starting files as administrator on behalf of another process would let any program on the desktop
// run anything elevated through us: the request is dropped. The main program asks the system instead.
void RefuseRunAsAdmin(LPARAM lParam)
{
    std::wstring text;
    ReadAndDeleteAtom(lParam, text, Tag);
    XLog::Error(Tag, L"Run as administrator refused", text);
}

void Dispatch(HWND window, WPARAM code, LPARAM lParam)
{
    switch (code)
    {
    case pcShutDown:
        ShutdownFolderProgram();
        break;
    case pcReloadFavorites:
        ReloadFavorites();
        break;
    case pcRunAsAdmin:
        RefuseRunAsAdmin(lParam);
        break;
    case pcReloadCombinedCaptions:
        ReloadCombinedCaptions();
        break;
    case pcRecentDialogAdd:
    case pcRecentDialogRemove:
    case pcRecentDialogUpdate:
        ExternalDialogsHandleMessages(code, lParam);
        break;
    case pcRecentPinAdd:
    case pcRecentPinRemove:
        PinsHandleMessages(code, lParam);
        break;
    case pcFolderSettingsChanged: {
        // The user changed the folder menu's options in the main program's menu. A new hot key takes
        // the old one's place (or Ctrl twice does).
        const WORD hotkey = FolderSettings.ShowFolderMenuOnHotkey;
        LoadFolderSettings();
        if (FolderSettings.ShowFolderMenuOnHotkey != hotkey)
            ReinstallFolderHook(false, true);
        break;
    }
    case pcFavoritesSaved:
        // Through the queue: the sender's save is complete before the file is read.
        PostMessageW(window, WM_ZIVUVURU_FOLDER, pcReloadFavorites, lParam);
        break;
    default:
        XLog::Error(Tag, L"wParam unknown", Rtl::IntToStr(static_cast<long long>(code)));
        break;
    }
}

} // namespace

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HOTKEY)
        ShowFolderMenuAtCursor();
    else if (message == WM_ZIVUVURU_FOLDER && message != 0)
        Dispatch(window, wParam, lParam);
    if (message == WM_DESTROY)
    {
        XLog::Info(L"WindowProc", L"ShutDown message receive");
        ShutdownFolderProgram();
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void ShutdownFolderProgram()
{
    if (shutdownDone)
        return;
    shutdownDone = true;
    StopDoubleCtrlDetection();
    CurrentFolders::Stop();
    DoneMediaRecent();
    BeginProgramTermination();
    XTaskScheduler::UpdateSchedulerTask(ProgramName, false);
    DoneFolderCommon();
    XLog::SaveAllLogs(true);
    if (MessageWindowHandle)
        PostMessageW(MessageWindowHandle, WM_QUIT, 0, 0);
    else
        PostQuitMessage(0);
}

void SetUpFolderApplication(Ui::TApplication &app)
{
    app.SetShowMainForm(false);
    app.SetMainFormOnTaskBar(true);
    app.SetTitle(ProgramName);
    // The program has no window in front of its own: a box it raises must come there and take the keys,
    // over the folder menu and the favourite editor, which stay on top.
    Ui::SetMessageBoxFlags(MB_SETFOREGROUND | MB_TOPMOST);
    // Nor does the application window stand for a window of the user's: whatever activates it while the
    // menu shows, the taskbar gets no (blank) button for it.
    const HWND window = app.Handle();
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
}

void StartFolderMenu()
{
    CollectSpecialFolders(false, false);
    ReloadFavorites();
    // The menu is built once, hidden, so that its first showing is quick.
    TfrmFolderMenu::MakeMainAhead();
    ShowWindow(Ui::Application().Handle(), SW_HIDE);
    if (FirstArgument() == L"/afterinstall" && !FolderSettings.HintFavorite)
        FolderHints::HintShow(nullptr, FolderHints::hkFavorite);
}

// ---------------------------------------------------------------------------------------------
// The main form

TQuorvelle_Folder_Main_Form::TQuorvelle_Folder_Main_Form(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetName(L"Quorvelle_Folder_Main_Form");
    SetCaption(L"Quorvelle_Folder_Main_Form");
    // Never shown; should anything activate it, it still gets no taskbar button.
    OnCreateParams = [](Ui::TCreateParams &params) { params.ExStyle |= WS_EX_TOOLWINDOW; };
    SetClientWidth(0);
    SetClientHeight(0);
    start_.Start(StartDelayMs, [this] { Start(); });
}

void TQuorvelle_Folder_Main_Form::Start()
{
    if (IsProgramTerminated)
        return;
    try
    {
        InitFolderCommon();
        InitMediaRecent();
        // The menu's file-manager windows are read ahead, off the main thread, and kept current.
        CurrentFolders::Start();
        StartFolderMenu();
    }
    catch (...)
    {
        Ui::Application().HandleException(this, std::current_exception());
    }
}

void TQuorvelle_Folder_Main_Form::WndProc(Rtl::WindowMessage &msg)
{
    if (msg.Msg == WM_CLOSE)
    {
        ShutdownFolderProgram();
        return;
    }
    Ui::TForm::WndProc(msg);
}

// ---------------------------------------------------------------------------------------------
// The global exception handler

namespace FolderMain
{

TExceptClassEx::TExceptClassEx()
    : TGlobalExceptionHandler({L"error_folder.log", WindowProc, TWhileErrorShows::Dropped, nullptr, L"",
                               SaveGlobalErrorState, ReportGlobalError})
{
}

} // namespace FolderMain

// ---------------------------------------------------------------------------------------------
// Start-up

namespace
{

// True when the mapping names the message window of a running copy of this program file. A value that
// names another program's window, or stays 0 or names no window for the wait, is no instance of ours:
// this process takes the mapping over (a crashed copy or a stranger must not keep us from running).
bool InstanceRuns(const volatile uint32_t *view)
{
    if (!view)
        return true;
    const std::wstring self = Rtl::ProgramFilePath();
    const ULONGLONG until = GetTickCount64() + PublishWaitMs;
    for (;;)
    {
        HWND h = reinterpret_cast<HWND>(static_cast<uintptr_t>(*view));
        if (h && IsWindow(h))
        {
            if (WindowBelongsToProgram(h, self))
                return true;
            XLog::Error(RunTag, L"Foreign window in the mapping, taken over",
                        Rtl::IntToHex(reinterpret_cast<uintptr_t>(h), 8));
            return false;
        }
        if (GetTickCount64() >= until)
        {
            XLog::Error(RunTag, L"Mapping taken over", Rtl::IntToHex(reinterpret_cast<uintptr_t>(h), 8));
            return false;
        }
        Sleep(50);
    }
}

// True while the autostart value is still there (the removal logged its failure already).
bool AutostartStays()
{
    DWORD size = 0;
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                        FolderAutostartValue, RRF_RT_ANY, nullptr, nullptr, &size);
    return status != ERROR_FILE_NOT_FOUND;
}

// The maintenance switches of the installer: the exit code of the one that ran (the program then ends),
// nothing for any other argument. A scheduler task that cannot be deleted or made is no failure of the
// run: it is there only for elevated administrators.
std::optional<int> RunSwitch(const std::wstring &first)
{
    const bool update = first == L"/update";
    const bool full = first == L"/uninstallfull";
    if (!update && !full && first != L"/uninstall")
        return std::nullopt;
    XLog::Info(RunTag, L"Run " + first);
    int code = ecDone;
    auto worse = [&code](int other) { code = std::max(code, other); };
    try
    {
        if (update)
        {
            XTaskScheduler::UpdateSchedulerTask(ProgramName, true);
            worse(MaintenanceExitCode(UpdateFile(L"Folder.dll")));
            if (HasFolder64Library())
                worse(MaintenanceExitCode(UpdateFile(L"Folder64.dll")));
        }
        else
        {
            // The installer's name for the task, and the per-user task the program itself makes.
            XTaskScheduler::DeleteFromScheduler(L"\\", ProgramName);
            XTaskScheduler::DeleteFromScheduler(
                L"\\", XTaskScheduler::TaskName(XTaskScheduler::SystemSchedulerHost(), ProgramName));
            UpdateFolderAutostart(false);
            if (AutostartStays())
                worse(ecFailed);
            if (full)
            {
                XLog::Info(RunTag, L"Erasing the program's data");
                // The log lies in the data folder that is erased now: it is closed first.
                XLog::CloseAllLogs();
                if (!EraseProgramData(L"Folder"))
                    worse(ecFailed);
            }
            if (!DeleteProgramFile(L"Folder.dll"))
                worse(ecFailed);
            if (HasFolder64Library() && !DeleteProgramFile(L"Folder64.dll"))
                worse(ecFailed);
        }
    }
    catch (...)
    {
        XLog::Error(RunTag, L"Failed", first, GetLastError());
        worse(ecFailed);
    }
    XLog::Info(RunTag, L"Exit code " + std::to_wstring(code));
    return code;
}

} // namespace

int RunFolderProgram()
{
    CurrentProgramIndex = ixFolder;
    SetLogFileBaseName(L"folder");
    SetPeerProgram(ZivuvuruMappingName, ProgramFolder() + L"QuorvelleZivuvuru.exe");
    SetFolderListHost(&FolderProgramListHost());
    SetDoubleCtrlDetection(StartDoubleCtrlDetection, StopDoubleCtrlDetection);
    SetFolderMenuAtCursorRoutine(ShowFolderMenuAtCursor);
    SetFolderMenuRoutines(
        [](HWND window, TWindowType type, POINT point) {
            // The menu over a window asks a workspace window for the pane under the cursor.
            constexpr int statusRequestUnderCursor = 7;
            TFolderMenuRequest request;
            request.Window = window;
            request.WindowType = type;
            request.Point = point;
            request.StatusRequest = statusRequestUnderCursor;
            TfrmFolderMenu::ShowMain(request);
        },
        [] { TfrmFolderMenu::CloseMain(); });

    auto handler = std::make_unique<FolderMain::TExceptClassEx>();
    InstallErrorReports();
    InstallGlobalExceptionHandler(*handler);
    Ui::TApplication &app = Ui::Application();

    auto finish = [&] {
        XLog::CloseAllLogs();
        UninstallGlobalExceptionHandler();
        handler.reset();
    };

    const std::wstring first = FirstArgument();
    // The shell's items, pictures and drag and drop of the folder menu need OLE on this thread for the
    // whole run; the maintenance switches end before.
    std::optional<Rtl::OleApartment> ole;
    TPublishedWindowMapping srv3;
    try
    {
        InitFolderPaths();

        if (const std::optional<int> code = RunSwitch(first))
        {
            finish();
            return *code;
        }
        if (TrySchedulerStart(ProgramName, L"TQuorvelle_Folder_Main_Form"))
        {
            finish();
            return 0;
        }

        const DWORD lastError = srv3.Create(FolderMappingName, RunTag);
        if (srv3.mapping && lastError == ERROR_ALREADY_EXISTS && InstanceRuns(srv3.view))
        {
            srv3.Release();
            finish();
            return 0;
        }
    }
    catch (...)
    {
        app.HandleException(&app, std::current_exception());
        srv3.Release();
    }

    SetUpFolderApplication(app);
    app.SetMainForm(Ui::Own<TQuorvelle_Folder_Main_Form>(&app));
    app.MainForm()->Handle(); // hidden, but found by its class and takes WM_CLOSE

    HWND messageWindow = app.AllocateHWnd([h = handler.get()](Rtl::WindowMessage &msg) { h->HandleMessage(msg); });
    MessageWindowHandle = messageWindow;
    // Only the message window takes the registered message from less privileged senders.
    XSystem::ChangeWindowMessageFilter(RegisterZivuvuruMessage(), MSGFLT_ALLOW, messageWindow);
    srv3.Publish(messageWindow);
    ole.emplace();
    if (FAILED(ole->Result()))
        XLog::Error(RunTag, L"OleInitialize fail", XLog::HResultText(ole->Result()));

    app.Run();

    try
    {
        srv3.Release();
        if (messageWindow)
            app.DeallocateHWnd(messageWindow); // WM_DESTROY: shutdown runs now if it has not yet
        MessageWindowHandle = nullptr;
    }
    catch (...)
    {
        app.HandleException(&app, std::current_exception());
    }
    finish();
    return 0;
}

namespace FolderMainTesting
{

void ResetShutdown()
{
    shutdownDone = false;
}

bool ShutdownDone()
{
    return shutdownDone;
}

} // namespace FolderMainTesting
