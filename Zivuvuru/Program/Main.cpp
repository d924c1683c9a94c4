#include "Zivuvuru/Program/Main.h"
#include "Zivuvuru/Services/ProgramServices.h"

#include <memory>
#include <optional>
#include <vector>

#include "Autoplay/Main.h"
#include "Common/CombinedCaptions.h"
#include "Common/CommandLine.h"
#include "Common/DebugForm.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Monitors.h"
#include "Common/Paths.h"
#include "Common/PeerMessages.h"
#include "Common/Settings.h"
#include "Common/SpecialFolders.h"
#include "Common/XFile.h"
#include "Common/XString.h"
#include "Common/XSystem.h"
#include "Folder/Model/Services.h"
#include "Folder/Model/MediaDrives.h"
#include "Fuzzy/Item.h"
#include "Platform/Com/Registration.h"
#include "Platform/Com/ServerLifetime.h"
#include "Platform/Debug/CallStack.h"
#include "Platform/Debug/ExceptionCatcher.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/ComInit.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/ShellView/SystemImageList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Wic.h"
#include "Service/GlobalErrorForm.h"
#include "Zivuvuru/Maintenance.h"
#include "Zivuvuru/Program/StartRules.h"
#include "Zivuvuru/Program/StartStop.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Program/Data.h"
#include "Zivuvuru/Shell/FileOperation.h"
#include "Zivuvuru/Shell/ShellWindows.h"
#include "Zivuvuru/Workspace/Requests.h"

namespace
{

constexpr wchar_t Tag[] = L"Zivuvuru.Main.WindowProc";
constexpr int FavoritesHint = 3;

RequestRepeatFilter lastRequest;
bool shutdownStarted = false;
TStartRequests startRequests;

void ErrorBeep(std::wstring_view tag)
{
    MessageBeep(MB_ICONERROR);
    XLog::Info(std::wstring(tag), L"MessageBeep");
}

// A request without a folder in a start that opened one: that folder comes forward again, and the
// computer folder does not open in front of it.
bool KeepStartFolderInFront(std::wstring_view request)
{
    if (startRequests.NoFolderRequest(Rtl::TickCount32()) != TNoFolderRequest::KeepFolderInFront)
        return false;
    XLog::Info(std::wstring(request) + L": no folder asked, the start's folder stays in front", startRequests.Folder());
    ActivateExistingZivuvuru(startRequests.Folder(), {}, false, -1, false);
    return true;
}

// A monitor text from a second instance or the folder menu.
void OpenFromMonitorText(TPeerCommand code, LPARAM lParam)
{
    std::wstring param;
    GetParam(lParam, param);
    MonitorText mt = SplitMonitorText(param);
    if (code != pcOpenWorkspace && HasSwitchForm(CleanPath(mt.Text)))
    {
        // A second instance hands on every argument that is no switch word of ours: such a text is
        // no path either, and opens nothing.
        XLog::Error(L"WindowProc", L"WM_ZIVUVURU_FOLDER_OPEN: Wrong parameter", mt.Text);
        ErrorBeep(L"WindowProc");
        return;
    }
    switch (code)
    {
    case pcOpenWorkspace:
        XLog::Info(L"WindowProc", L"WM_ZIVUVURU_FOLDER_OPEN_WORKSPACE: " + mt.Text);
        ShowWorkspace(mt.Text, mt.Monitor);
        break;
    case pcOpenPath: {
        std::wstring path = CleanPath(mt.Text);
        if (mt.Text.empty() && KeepStartFolderInFront(L"WindowProc"))
            break;
        startRequests.FolderOpening(path, Rtl::TickCount32());
        if (!OpenInForegroundWorkspace(path, false) && !ActivateExistingZivuvuru(path, {}, true, mt.Monitor, true))
            OpenPathInWorkspace(path, {}, true, mt.Monitor, true);
        if (mt.Text.empty())
            HintShow(FavoritesHint);
        else
            DisableHint(FavoritesHint);
        break;
    }
    case pcOpenNewTemp:
        XLog::Info(L"WindowProc", L"WM_ZIVUVURU_FOLDER_OPEN_NEW_TEMP: " + mt.Text);
        WorkspaceServices().OpenNewTempWorkspace(CleanPath(mt.Text), mt.Monitor, false);
        DisableHint(FavoritesHint);
        break;
    default:
        break;
    }
}

// Reads the request text of a peer's atom, trimmed; the atom is deleted unless keepAtom.
bool ReadParam(LPARAM lParam, std::wstring &param, bool keepAtom)
{
    param.clear();
    if (static_cast<int32_t>(lParam) <= 0)
    {
        XLog::Error(Tag, L"No lParam");
        return false;
    }
    std::wstring raw;
    const bool read = ReadTextAtom(lParam, raw, Tag);
    if (!keepAtom)
        DeleteTextAtom(lParam);
    if (!read)
        return false;
    param = Rtl::Trim(raw);
    if (param.empty())
        XLog::Error(L"GetParam", L"Empty param");
    return !param.empty();
}

// An open request of the shell, in the file manager's own argument form.
void RunShellRequest(LPARAM lParam)
{
    // The atom goes once the request has run, whatever it came to: its deletion is a trip to the
    // system that the folder's opening need not wait for.
    struct TDeleteAfterwards
    {
        LPARAM lParam;
        ~TDeleteAfterwards()
        {
            DeleteTextAtom(lParam);
        }
    } deleteAfterwards{lParam};
    std::wstring text;
    if (!ReadParam(lParam, text, true))
        return;
    if (lastRequest.IsRepeat(text, Rtl::TickCount32()))
        return;
    ZivuvuruRequest request = ParseZivuvuruRequest(text);
    if (!request.Valid)
        XLog::Error(L"WindowProc", L"WM_ZIVUVURU_FOLDER_HOOK: Wrong parameter", text);
    std::wstring path = CleanPath(request.Path);
    std::wstring file = request.FileToSelect;
    if (HasSwitchForm(path))
    {
        XLog::Error(L"WindowProc", L"WM_ZIVUVURU_FOLDER_HOOK: Wrong parameter", text);
        ErrorBeep(L"WindowProc");
        return;
    }
    // One look at the target answers both questions for a file or a folder; a path that is neither
    // (a special folder's name, a folder inside an archive) is judged as before.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const bool isFile = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    const bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (isFile)
    {
        file = Rtl::ExtractFileName(path);
        path = CleanPath(FolderPartOf(path));
    }
    if (!isFolder && !IsFolderPath(path))
    {
        ErrorBeep(L"WindowProc");
        return;
    }
    bool registerPending = file.empty();
    startRequests.FolderOpening(path, Rtl::TickCount32());
    if (!ActivateExistingZivuvuru(path, file, registerPending, -1, false))
        OpenPathInWorkspace(path, file, registerPending, -1, false);
    lastRequest.Touch(Rtl::TickCount32());
}

void Repost(HWND window, TPeerCommand code, LPARAM lParam)
{
    PostMessageW(window, WM_ZIVUVURU_FOLDER, code, lParam);
}

} // namespace

bool GetParam(LPARAM lParam, std::wstring &param)
{
    return ReadParam(lParam, param, false);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ZIVUVURU_FOLDER && message != 0)
    {
        const auto code = static_cast<TPeerCommand>(wParam);
        switch (code)
        {
        case pcReloadFavorites:
            ReloadFavorites();
            break;
        case pcOpenPath:
        case pcOpenNewTemp:
        case pcOpenWorkspace:
            OpenFromMonitorText(code, lParam);
            break;
        case pcShellRequest:
            RunShellRequest(lParam);
            break;
        case pcHookRequest:
            Repost(window, pcShellRequest, lParam);
            break;
        case pcOpenPathRequest:
            Repost(window, pcOpenPath, lParam);
            break;
        case pcOpenNewTempRequest:
            Repost(window, pcOpenNewTemp, lParam);
            break;
        case pcOpenWorkspaceRequest:
            Repost(window, pcOpenWorkspace, lParam);
            break;
        case pcFavoritesSaved:
            Repost(window, pcReloadFavorites, lParam);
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
        case pcFolderSettingsChanged:
            LoadFolderSettings();
            break;
        default:
            XLog::Error(Tag, L"wParam unknown", Rtl::IntToStr(static_cast<long long>(wParam)));
            break;
        }
    }
    else if (message == WM_DESTROY)
    {
        XLog::Info(Tag, L"ShutDown message receive");
        ShutDownProgram();
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void ShutDownProgram()
{
    if (shutdownStarted)
        return;
    shutdownStarted = true;
    BeginProgramTermination();
    HideAllWorkspaces();
    SendFolderZivuvuruMessage(pcShutDown, 0, true);
    PostQuitMessage(0);
}

namespace
{

// The workspace windows end the program through the services when the session ends.
[[maybe_unused]] const bool shutDownInstalled = (SetProgramShutDown(&ShutDownProgram), true);

} // namespace

// ---------------------------------------------------------------------------------------------
// The global exception handler

namespace
{

// Focus changes while windows close, and a shell view that could not go to a folder, raise errors
// that the user has nothing to learn from.
bool IsNoise(const std::exception_ptr &e)
{
    if (!e)
        return false;
    try
    {
        std::rethrow_exception(e);
    }
    catch (const Rtl::ECannotFocus &)
    {
        return true;
    }
    catch (const Rtl::EShellFolderIDList &)
    {
        return true;
    }
    catch (...)
    {
        return false;
    }
}

} // namespace

namespace Zivuvuru
{

TExceptClassEx::TExceptClassEx()
    : TGlobalExceptionHandler({L"error.log", WindowProc, TWhileErrorShows::Recorded, IsNoise, L"error_monitor.log",
                               SaveGlobalErrorState, ReportGlobalError})
{
}

} // namespace Zivuvuru

// ---------------------------------------------------------------------------------------------
// Start-up

namespace
{

constexpr wchar_t RunTag[] = L"Zivuvuru.Main.RunProgram";

// The hidden main form: never shown; WM_CLOSE ends the program (or the AutoPlay server's loop).
class TQuorvelle_Zivuvuru_Main_Form : public Ui::TForm
{
  public:
    explicit TQuorvelle_Zivuvuru_Main_Form(Ui::TComponent *owner) : Ui::TForm(owner)
    {
        SetName(L"Quorvelle_Zivuvuru_Main_Form");
        SetCaption(L"Quorvelle_Zivuvuru_Main_Form");
        SetClientWidth(0);
        SetClientHeight(0);
    }
    std::wstring ClassName() const override
    {
        return L"TQuorvelle_Zivuvuru_Main_Form";
    }

  protected:
    void WndProc(Rtl::WindowMessage &msg) override
    {
        if (msg.Msg == WM_CLOSE)
        {
            ShutDownProgram();
            return;
        }
        Ui::TForm::WndProc(msg);
    }
};

std::wstring FirstArgument()
{
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring first = (argv && argc > 1) ? argv[1] : L"";
    if (argv)
        LocalFree(argv);
    return first;
}

// The class library's index (from 0) of the monitor nearest to the mouse cursor.
int MonitorIndexUnderCursor()
{
    POINT pt{};
    GetCursorPos(&pt);
    return MonitorIndex(MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST));
}

// The handle the mapping holds. The first instance may still be starting: its handle appears once its
// message window exists, so a wait gives it up to 5 s.
HWND PublishedWindow(const volatile uint32_t *view, bool wait)
{
    ULONGLONG until = GetTickCount64() + (wait ? 5000 : 0);
    for (;;)
    {
        HWND h = reinterpret_cast<HWND>(static_cast<uintptr_t>(*view));
        if (h || GetTickCount64() >= until)
            return h;
        Sleep(50);
    }
}

// A second instance hands its command line to the first and ends. Returns false when no first
// instance of this program stands behind the mapping: it names a window of another program, or a
// window that is gone while some other process keeps the mapping open. Nothing is sent then, and
// this process takes the mapping over.
bool HandOver(const volatile uint32_t *view, const std::wstring &firstArgument)
{
    if (!view)
        return true;
    bool startup = firstArgument == L"/startup";
    HWND target = PublishedWindow(view, !startup);
    if (target && !WindowBelongsToProgram(target, Rtl::ProgramFilePath()))
    {
        XLog::Error(RunTag, IsWindow(target) ? L"Foreign window in the mapping, taken over" : L"Mapping taken over",
                    Rtl::IntToHex(reinterpret_cast<uintptr_t>(target), 8));
        return false;
    }
    if (startup)
        return true;
    bool workspace = firstArgument == L"/w";
    std::wstring tail = GetCommandLineTail();
    std::wstring text = workspace ? Rtl::Trim(std::wstring(CopyFromIndex(tail, 2)).substr(0, 100))
                                  : Rtl::IntToStr(MonitorIndexUnderCursor()) + L"|" + tail;
    TPeerCommand code = workspace ? pcOpenWorkspaceRequest : pcOpenPathRequest;

    ATOM atom = AddTextAtom(text, RunTag);
    if (!atom && text.size() > MaxAtomText)
    {
        // A cut path would open the wrong folder: tell the user nothing can be handed over.
        MessageBeep(MB_ICONERROR);
        return true;
    }
    if (!atom)
        XLog::Error(RunTag, workspace ? L"GlobalAddAtom 1 fail" : L"GlobalAddAtom 2 fail", workspace ? text : tail,
                    GetLastError());
    AllowSetForegroundWindow(ASFW_ANY);
    DWORD_PTR answer = 0;
    SetLastError(0);
    if (!target || !SendMessageTimeoutW(target, RegisterZivuvuruMessage(), code, atom, SMTO_NORMAL, 5000, &answer))
    {
        DWORD error = GetLastError();
        if (target && error == ERROR_TIMEOUT)
            XLog::Error(RunTag, workspace ? L"SendMessageTimeout workspace Timeout" : L"SendMessageTimeout 2 Timeout");
        else
            XLog::Error(RunTag, workspace ? L"SendMessageTimeout workspace fail" : L"SendMessageTimeout 2 fail", {},
                        error);
        if (atom)
            GlobalDeleteAtom(atom);
    }
    return true;
}

} // namespace

uint32_t StartTick = 0;

// Opens the first windows of the first instance.
void Execute()
{
    XSettings::LoadSettings();
    // The data form starts the site object and the DDE server before the first window opens.
    if (!frmData)
        frmData = Ui::Own<TfrmData>(&Ui::Application());
    std::wstring first = FirstArgument();
    std::wstring nameOrPath;
    bool opened = false;
    if (!first.empty())
    {
        if (first == L"/w")
        {
            nameOrPath = Rtl::Trim(CopyFromIndex(GetCommandLineTail(), 2).substr(0, 100));
            if (!nameOrPath.empty())
            {
                MonitorText mt = SplitMonitorText(nameOrPath);
                if (!ShowWorkspace(mt.Text, mt.Monitor))
                    WorkspaceServices().OpenNewTempWorkspace(L"", -1, false);
                opened = true;
            }
            else
                XLog::Error(L"Zivuvuru.Main.Execute", L"Workspace empty");
        }
        else if (first == L"/afterinstall")
        {
            if (XFile::FileExists(ZivuvuruConfigurationFolder + L"settings.ini"))
                OpenPathInWorkspace(L"", L"", false, -1, false);
            else
                StartInHelpMode();
            opened = true;
        }
        else if (!IsStartSwitch(first))
        {
            nameOrPath = CleanPath(GetCommandLineTail());
            if (HasSwitchForm(nameOrPath))
            {
                XLog::Error(L"Zivuvuru.Main.Execute", L"Wrong parameter", nameOrPath);
                ErrorBeep(L"Zivuvuru.Main.Execute");
            }
            else if (!nameOrPath.empty())
            {
                std::wstring path = nameOrPath, file;
                if (XFile::FileExists(path))
                {
                    file = Rtl::ExtractFileName(path);
                    path = CleanPath(FolderPartOf(path));
                }
                if (IsFolderPath(path))
                {
                    startRequests.FolderOpening(path, Rtl::TickCount32());
                    OpenPathInWorkspace(path, file, true, -1, false);
                    opened = true;
                }
                else
                    ErrorBeep(L"Zivuvuru.Main.Execute");
            }
        }
    }
    if (nameOrPath.empty() && WorkspaceServices().ShowAutoLoadWorkspaces())
        opened = true;
    // A second instance's folder may have been handed over while this start was under way.
    if (!opened && first != L"/startup" && !KeepStartFolderInFront(L"Zivuvuru.Main.Execute"))
        WorkspaceServices().OpenNewTempWorkspace(L"", -1, false);
    else if (opened && nameOrPath.empty())
        KeepStartFolderInFront(L"Zivuvuru.Main.Execute");
    ShowWindow(Ui::Application().Handle(), SW_HIDE);
    StartTick = Rtl::TickCount32();
    startRequests.End(StartTick);
}

namespace
{

std::vector<std::wstring> Arguments()
{
    std::vector<std::wstring> args;
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv && i < argc; ++i)
        args.emplace_back(argv[i]);
    if (argv)
        LocalFree(argv);
    return args;
}

// The server switches register or remove the type library and the AutoPlay class, per machine or
// for the user, and end the process. No log runs yet: the exit code tells the caller, 0 or the
// first failure.
int RunServerSwitch(Com::TServerSwitch serverSwitch)
{
    Rtl::ComApartment com;
    const std::wstring path = Rtl::ProgramFilePath();
    const bool perUser = Com::IsPerUser(serverSwitch);
    HKEY root = perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    HRESULT hr;
    LSTATUS rc;
    if (Com::IsRegistering(serverSwitch))
    {
        hr = Com::RegisterModuleTypeLib(path, perUser);
        rc = Com::WriteRegistryRows(root, AutoplayClassRows(path));
    }
    else
    {
        hr = Com::UnregisterModuleTypeLib(path, perUser);
        rc = Com::DeleteRegistryKeys(root, AutoplayClassKeys());
    }
    if (FAILED(hr))
        return static_cast<int>(hr);
    return rc == ERROR_SUCCESS ? 0 : static_cast<int>(HRESULT_FROM_WIN32(rc));
}

// The AutoPlay server run's state, for its timer.
struct TAutoplayServer
{
    Com::TServerLifetime *Lifetime = nullptr;
    DWORD Cookie = 0;
    bool Registered = false;
};
TAutoplayServer autoplayServer;

void Revoke()
{
    if (!autoplayServer.Registered)
        return;
    autoplayServer.Registered = false;
    HRESULT hr = CoRevokeClassObject(autoplayServer.Cookie);
    if (FAILED(hr))
        XLog::Error(RunTag, L"CoRevokeClassObject fail", XLog::HResultText(hr));
}

// Once idle long enough the class object is suspended first, so no activation lands in a process
// that is about to end; the next check revokes it and ends the loop.
void CALLBACK AutoplayServerTimer(HWND, UINT, UINT_PTR timer, DWORD)
{
    try
    {
        switch (autoplayServer.Lifetime->Step())
        {
        case Com::TServerStep::Serve:
            break;
        case Com::TServerStep::SuspendClassObjects:
            CoSuspendClassObjects();
            break;
        case Com::TServerStep::Quit:
            KillTimer(nullptr, timer);
            Revoke();
            XLog::Info(RunTag, L"-Embedding idle, ends");
            PostQuitMessage(0);
            break;
        }
    }
    catch (...)
    {
        Ui::Application().HandleException(&Ui::Application(), std::current_exception());
    }
}

// "-Embedding": COM started the program to serve the AutoPlay class. It takes no part in the
// single-instance rule and shows nothing; its message loop serves the calls until it has been idle
// for its time.
void RunAutoplayServer(Ui::TApplication &app)
{
    IClassFactory *factory = AutoplayClassFactory();
    autoplayServer.Lifetime = AutoplayServerLifetime();
    if (!factory || !autoplayServer.Lifetime)
    {
        XLog::Error(RunTag, L"-Embedding without the class factory");
        return;
    }
    Rtl::ComApartment com(COINIT_APARTMENTTHREADED);
    if (FAILED(com.Result()))
    {
        XLog::Error(RunTag, L"CoInitializeEx fail", XLog::HResultText(com.Result()));
        return;
    }
    HRESULT hr = CoRegisterClassObject(CLSID_QuorvelleZivuvuruAutoplay, factory, CLSCTX_LOCAL_SERVER,
                                       REGCLS_MULTIPLEUSE, &autoplayServer.Cookie);
    if (FAILED(hr))
    {
        XLog::Error(RunTag, L"CoRegisterClassObject fail", XLog::HResultText(hr));
        return;
    }
    autoplayServer.Registered = true;
    UINT_PTR timer = SetTimer(nullptr, 0, 1000, &AutoplayServerTimer);
    app.Run();
    KillTimer(nullptr, timer);
    Revoke();
}

} // namespace

int RunProgram()
{
    CurrentProgramIndex = ixZivuvuru;
    SetLogFileBaseName(L"zivuvuru");
    SetDebugWindowProc(&ShowDebugWindow);
    InstallErrorReports();
    std::wstring first = FirstArgument();
    if (IsMaintenanceSwitch(first))
    {
        // The maintenance runs (update, integration, uninstall) log to the program's log and end the
        // process with their exit code without starting anything else.
        StartLogger(GetDataLogFolder());
        const int code = RunMaintenance(first);
        XLog::CloseAllLogs();
        return code;
    }
    if (Com::TServerSwitch serverSwitch = Com::FindServerSwitch(Arguments()); serverSwitch != Com::TServerSwitch::None)
        return RunServerSwitch(serverSwitch);

    auto handler = std::make_unique<Zivuvuru::TExceptClassEx>();
    LogStarted = true;
    InstallGlobalExceptionHandler(*handler);
    Ui::TApplication &app = Ui::Application();
    SetWindowLongPtrW(app.Handle(), GWL_EXSTYLE, WS_EX_WINDOWEDGE);

    auto finish = [&] {
        XLog::CloseAllLogs();
        UninstallGlobalExceptionHandler();
        handler.reset();
    };

    // The settings read the shell's own through COM already: started once here, COM stays up for the
    // program's life, instead of being torn down after each reading and started again for the windows.
    Rtl::ComApartment com;
    TPublishedWindowMapping srv3;
    HWND messageWindow = nullptr;
    std::optional<Rtl::OleApartment> ole;  // from the first windows on, until the program ends
    std::optional<Ui::TWicScope> pictures; // the pictures of every window decode through one factory
    try
    {
        InitSystem();
        if (first == L"-Embedding")
        {
            RunAutoplayServer(app);
            finish();
            return 0;
        }

        const DWORD lastError = srv3.Create(ZivuvuruMappingName, RunTag);
        if (srv3.mapping && lastError == ERROR_ALREADY_EXISTS && first != L"/restart" && HandOver(srv3.view, first))
        {
            finish();
            return 0;
        }

        // The first instance: the shell's window list and icon lists get ready while the first
        // window is built.
        PrepareShellWindowList();
        Shl::PrepareSystemImageLists();
        app.SetShowMainForm(false);
        app.SetMainFormOnTaskBar(false);
        app.SetHintShortCuts(false);
        app.SetTitle(L"Quorvelle Zivuvuru");
        app.SetMainForm(Ui::Own<TQuorvelle_Zivuvuru_Main_Form>(&app));
        app.MainForm()->Handle(); // hidden, but its window takes WM_CLOSE
        messageWindow = app.AllocateHWnd([h = handler.get()](Rtl::WindowMessage &msg) { h->HandleMessage(msg); });
        MessageWindowHandle = messageWindow;
        // Only the message window takes the registered message from less privileged senders.
        XSystem::ChangeWindowMessageFilter(RegisterZivuvuruMessage(), MSGFLT_ALLOW, messageWindow);
        // From here on second instances hand their requests over: they belong to this start.
        startRequests.Begin();
        srv3.Publish(messageWindow);
        ole.emplace();
        pictures.emplace();
        // Decoded before the scope, the pin would look the imaging components up in the registry
        // (some 200 requests and 20 ms at a start); only the first instance draws it.
        LoadPinIcon();
        InitMediaRecent();
        Execute(); // the data form's idle handler drives the preloading from now on
    }
    catch (...)
    {
        app.HandleException(&app, std::current_exception());
        if (srv3.mapping)
        {
            // A first instance that cannot serve must not keep the mapping: every later start would
            // hand its request to nothing.
            srv3.Release();
            if (messageWindow)
            {
                MessageWindowHandle = nullptr;
                app.DeallocateHWnd(messageWindow);
            }
            finish();
            return 0;
        }
    }

    app.Run();

    try
    {
        DoneMediaRecent();
        DeInitSystem();
        srv3.Release();
        if (messageWindow)
            app.DeallocateHWnd(messageWindow); // WM_DESTROY: ShutDownProgram runs now if it has not yet
        MessageWindowHandle = nullptr;
        // A copy under way completes (the system's progress lets the user cancel it); its report
        // is dropped, since shutdown has begun.
        ZivuvuruFileOps::WaitForFileOperations();
    }
    catch (...)
    {
        app.HandleException(&app, std::current_exception());
    }
    finish();
    return 0;
}

namespace MainTesting
{
TStartRequests &StartRequests()
{
    return startRequests;
}
} // namespace MainTesting
