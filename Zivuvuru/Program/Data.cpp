#include "Zivuvuru/Program/Data.h"

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Settings.h"
#include "Common/SpecialFolders.h"
#include "Fuzzy/Menu.h"
#include "Folder/Ui/Menu.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/ImageList.h"
#include "Platform/Ui/Pictures.h"
#include "Service/Updater.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Program/DataRules.h"
#include "Zivuvuru/Shell/DdeServer.h"
#include "Zivuvuru/Pane/NonConnected.h"
#include "Zivuvuru/Shell/SelectFile.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "Zivuvuru/Tabs/Tabs.h"

TfrmData *frmData = nullptr;

namespace
{

std::function<bool()> idleSteps;

// A system library by its full path in the system folder (never found along the search path);
// one that is missing is logged and left out. Kept loaded for the rest of the run.
void LoadSystemLibrary(const wchar_t *name)
{
    wchar_t folder[MAX_PATH] = {};
    UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
    {
        XLog::Error(L"TfrmData.FormCreate", L"GetSystemDirectory fail", name, GetLastError());
        return;
    }
    const std::wstring path = std::wstring(folder) + L"\\" + name;
    if (LoadLibraryW(path.c_str()))
        return;
    const DWORD error = GetLastError();
    if (XLog::IsAbsence(HRESULT_FROM_WIN32(error)))
        XLog::ExpectedAbsence(path, L"TfrmData.FormCreate: System library not available", path);
    else
        XLog::Error(L"TfrmData.FormCreate", L"LoadLibrary fail", path, error);
}

// Closes the workspace's update bracket however the move inside it ends.
class TUpdateBracket
{
  public:
    explicit TUpdateBracket(TfrmWorkspace *workspace) : workspace_(workspace)
    {
        if (workspace)
            workspace->BeginUpdate();
    }
    ~TUpdateBracket()
    {
        if (TfrmWorkspace *workspace = workspace_.Get())
            workspace->EndUpdate(true);
    }
    TUpdateBracket(const TUpdateBracket &) = delete;
    TUpdateBracket &operator=(const TUpdateBracket &) = delete;

  private:
    Ui::ComponentRef<TfrmWorkspace> workspace_;
};

} // namespace

TfrmData::TfrmData(Ui::TComponent *owner) : Ui::TForm(owner)
{
    FormCreate();
}

TfrmData::~TfrmData()
{
    if (frmData == this)
        frmData = nullptr;
    FormDestroy();
}

void TfrmData::FormCreate()
{
    SetName(L"frmData");
    ZivuvuruSelectFile = TTZivuvuruSelectFile::Create(Ui::Application().Handle(), nullptr, nullptr);
    DDEInit(
        [this](TDDEHandler *sender, const std::vector<std::wstring> &lines) { DdeServerExecuteMacro(sender, lines); });

    // The first window shows a few of these pictures: those are decoded when drawn, the rest at the
    // idle passes (DecodeDeferredPictures).
    const TProgramImages images = MakeProgramImages(this);
    imlIconsSmall = images.IconsSmall;
    imlWorkspacesSmall = images.WorkspacesSmall;

    LoadSystemLibrary(L"winshfhc.dll");
    LoadSystemLibrary(L"wdscore.dll");

    messageHookId_ =
        Ui::Application().AddMessageHook([this](MSG &msg, bool &handled) { ApplicationEvents1Message(msg, handled); });
    idleHandlerId_ = Ui::Application().AddIdleHandler([this](bool &done) { ApplicationEvents1Idle(done); });
}

void TfrmData::FormDestroy()
{
    if (messageHookId_)
        Ui::Application().RemoveMessageHook(messageHookId_);
    if (idleHandlerId_)
        Ui::Application().RemoveIdleHandler(idleHandlerId_);
    messageHookId_ = idleHandlerId_ = 0;
    if (ZivuvuruSelectFile)
        ZivuvuruSelectFile->Dispatch()->Release();
    ZivuvuruSelectFile = nullptr;
}

void TfrmData::ApplicationEvents1Message(MSG &msg, bool &handled)
{
    try
    {
        if (msg.message == WM_KEYDOWN && msg.hwnd && msg.hwnd == CommandPaletteListHandle())
            PaletteKeyDown(msg, handled);
        else if (msg.message == WM_XBUTTONUP)
            SideButtonUp(msg.wParam);
        else if (msg.message == WM_MOUSEWHEEL)
            MouseWheel(msg, handled);
    }
    catch (...)
    {
        Ui::HandleException(this, std::current_exception());
    }
}

void TfrmData::PaletteKeyDown(const MSG &msg, bool &handled)
{
    // Straight to the list: the form's focus moves never see the palette's arrows and Enter. The
    // key is then done; dispatching it again would run it twice.
    SendMessageW(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    handled = true;
}

void TfrmData::SideButtonUp(WPARAM wParam)
{
    if (SideButtonDirection(wParam) == 0)
        return;
    POINT cursor{};
    TZivuvuruInstance *pane = GetCursorPos(&cursor) ? ZivuvuruFromPoint(cursor) : nullptr;
    TSideButton decision = DecideSideButton(wParam, pane != nullptr, [pane](int direction) {
        return pane->View() && pane->View()->IsMovePossible(direction);
    });
    if (decision.Action == TSideButtonAction::Beep)
        Ui::ErrorBeep();
    if (decision.Action != TSideButtonAction::Move)
        return;

    TUpdateBracket bracket(ZivuvuruToWorkspace(pane));
    switch (pane->ViewMode())
    {
    case emZivuvuru:
        pane->SaveFolderState();
        pane->View()->MoveInHistory(decision.Direction);
        break;
    case emNonConnected:
        HideNonConnected(pane);
        pane->SaveFolderState();
        pane->View()->MoveInHistory(decision.Direction);
        break;
    case emPreview:
        pane->SaveFolderState();
        pane->View()->MoveInHistory(decision.Direction);
        pane->HideFilePreview();
        break;
    default:
        XLog::Info(L"TfrmData.ApplicationEvents1Message", L"Unknown ViewMode");
        break;
    }
}

void TfrmData::MouseWheel(const MSG &msg, bool &handled)
{
    POINT cursor{};
    if (!GetCursorPos(&cursor))
        return;
    HWND target = WindowFromPoint(cursor);
    if (!target)
        return;
    wchar_t className[21] = {};
    GetClassNameW(target, className, static_cast<int>(std::size(className)));
    DWORD process = 0;
    GetWindowThreadProcessId(target, &process);
    if (!RedirectsWheel(className, target == msg.hwnd, process == GetCurrentProcessId()))
        return;
    SendMessageW(target, WM_MOUSEWHEEL, msg.wParam, msg.lParam);
    handled = true;
}

bool TfrmData::DecodeDeferredPictures()
{
    if (picturesDecoded_)
        return true;
    // A few per pass (a millisecond or two each), so that a message waiting meanwhile is not held up.
    constexpr int PicturesPerPass = 4;
    picturesDecoded_ =
        imlIconsSmall->DecodeDeferred(PicturesPerPass) && imlWorkspacesSmall->DecodeDeferred(PicturesPerPass);
    return picturesDecoded_;
}

void TfrmData::ApplicationEvents1Idle(bool &done)
{
    // A modal loop while the program ends still runs idle passes: nothing new is made then.
    if (IsProgramTerminated)
    {
        done = true;
        return;
    }
    try
    {
        if (idleSteps)
        {
            done = idleSteps();
            return;
        }
        const bool picturesDone = DecodeDeferredPictures();
        TfrmFolderMenu::MakeMainAhead();
        // A request that came in meanwhile is answered before the next piece of preloading.
        done = HIWORD(GetQueueStatus(QS_SENDMESSAGE)) == 0 && PreloadWorkspaces() && picturesDone;
        if (const SpecialFolderMap &special = GetSpecialFolderMap(); !special.Built())
            CollectSpecialFolders(false, false);
        else
            special.CompleteShellFolders();
        AutoCheckForUpdates(ixZivuvuru);
    }
    catch (...)
    {
        Ui::HandleException(this, std::current_exception());
    }
}

TZivuvuruInstance *ZivuvuruFromPoint(POINT point)
{
    for (Ui::TControl *control = Ui::TControl::FindControl(WindowFromPoint(point)); control;
         control = control->Parent())
        if (auto *pane = dynamic_cast<TZivuvuruInstance *>(control))
            return pane;
    return nullptr;
}

namespace DataFormTesting
{

void SetIdleSteps(std::function<bool()> steps)
{
    idleSteps = std::move(steps);
}

} // namespace DataFormTesting
