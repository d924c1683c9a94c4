// The pane's fixed commands: clipboard texts, new items, edit, preview, search, command prompt,
// network drives, properties and opening the selection in tabs.
#include "Zivuvuru/Pane/Zivuvuru.h"

#include <shlobj.h>

#include <exception>
#include <memory>
#include <utility>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/SpecialFolders.h"
#include "Common/UserRights.h"
#include "Common/XFile.h"
#include "Fuzzy/Collection.h"
#include "Fuzzy/Menu.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/DataObject.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/SpeedButton.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Shell/FileOperation.h"
#include "Zivuvuru/Pane/FilePreview.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Pane/PaneCommandRules.h"
#include "Zivuvuru/Shell/PaneLaunch.h"
#include "Zivuvuru/Search/Search.h"

// The delete of the selection that the toolbar's Delete runs too (Zivuvuru.cpp).
void PaneDeleteSelection(TZivuvuruInstance &pane, Ui::TShiftState shift);

namespace
{

// From this many items on, opening them one by one is asked first.
constexpr size_t ManyItems = 10;
// The wait between the edit launches of several items, so that the programs they start are not all
// starting at once.
constexpr unsigned EditLaunchStepMs = 300;

bool ProceedWithManyItems(size_t count)
{
    wchar_t text[96];
    swprintf(text, 96, L"Are you sure you want to proceed with %d items?", static_cast<int>(count));
    return Ui::AskUser(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

HWND WorkspaceWindow(TZivuvuruInstance *pane)
{
    return pane && pane->Container() ? pane->Container()->WindowHandle() : nullptr;
}

bool PathTaken(const std::wstring &folder, const std::wstring &name)
{
    return GetFileAttributesW((XFile::WithTrailingBackslash(folder) + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The edit launches of several items in progress: one item per timer step.
struct TEditLaunch
{
    std::vector<Shl::Pidl> Items;
    size_t Next = 0;
    bool WithVerb = true;
    bool AnyFailed = false;
    HMONITOR Monitor = nullptr;
};

void EditLaunchStep(TZivuvuruInstance *pane, Ui::TDelayedCall &call, const std::shared_ptr<TEditLaunch> &run)
{
    // A launch waits for the program and may run messages meanwhile, which can free the pane.
    auto alive = pane->AliveToken();
    if (run->Next < run->Items.size())
    {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI | SEE_MASK_HMONITOR;
        info.hMonitor = run->Monitor;
        info.lpIDList = const_cast<ITEMIDLIST_ABSOLUTE *>(run->Items[run->Next].Get());
        info.nShow = SW_SHOWNORMAL;
        info.lpVerb = run->WithVerb ? L"edit" : nullptr;
        bool launched = PaneLauncher().ShellExecuteItem(info);
        if (!launched && run->WithVerb)
        {
            // The item's own default command; the rest of the items go without the verb too.
            run->WithVerb = false;
            info.lpVerb = nullptr;
            launched = PaneLauncher().ShellExecuteItem(info);
        }
        if (!launched)
            run->AnyFailed = true;
        run->Items[run->Next] = Shl::Pidl();
        ++run->Next;
    }
    if (!*alive)
        return;
    if (run->Next < run->Items.size())
        call.Start(EditLaunchStepMs, [pane, &call, run] { EditLaunchStep(pane, call, run); });
    else if (run->AnyFailed)
        Ui::ErrorBeep();
}

} // namespace

void TZivuvuruInstance::ConnectCommands()
{
    // The commands' own handlers are the command table's (ZivuvuruCommandTable.cpp).
    if (controls_.lblFileSize)
        controls_.lblFileSize->OnClick = [this](Ui::TComponent *) { lblFileSizeClick(); };

    controls_.mitCommandPalette = Ui::Own<Ui::TMenuItem>(this);
    controls_.mitCommandPalette->SetName(L"mitCommandPalette");
    controls_.mitCommandPalette->SetCaption(L"Command Palette...");
    controls_.mitCommandPalette->SetShortCut(VK_MENU);
    controls_.mitCommandPalette->OnClick = [this](Ui::TComponent *) {
        ShowCommandPalette(this, Container() ? Container()->Window() : nullptr, AllowBasicOperations(), L"", true,
                           true);
    };

    for (Ui::TPopupMenu *menu :
         {controls_.pmnCopy, controls_.pmnMove, controls_.pmnDelete, controls_.pmnMore, controls_.pmnNavigation})
    {
        Ui::TNotifyEvent previous = menu->OnPopup;
        menu->OnPopup = [this, menu, previous](Ui::TComponent *sender) {
            if (previous)
                previous(sender);
            ApplyMenuShortcuts(menu);
            ApplyHintShortcuts();
            if (menu != controls_.pmnNavigation)
                return;
            // The menu's actions are brought up to date first, so that no update shows the item
            // hidden here again while the menu is open.
            menu->Items()->InitiateActions();
            Ui::TComponent *from = menu->PopupComponent();
            const std::pair<Ui::TAction *, Ui::TSpeedButton *> buttons[] = {
                {controls_.actUp, controls_.btnUp},
                {controls_.actBack, controls_.btnBack},
                {controls_.actForward, controls_.btnForward}};
            Ui::TMenuItem *items = menu->Items();
            for (size_t i = 0; i < items->Count(); ++i)
                for (const auto &[a, button] : buttons)
                    if (items->Items(i)->Action() == a)
                        items->Items(i)->SetVisible(a->Visible() && from != button);
        };
    }

    // Once the pane is made: the first pane registers the shortcuts only when its components exist.
    HintShortcutsCall.Start(1, [this] { ApplyHintShortcuts(); });
}

// The dialogs are owned by the workspace window, so they come to the front as our own windows.
void TZivuvuruInstance::NetworkDriveDialog(bool map)
{
    PaneLauncher().NetworkDialog(map, WorkspaceWindow(this));
}

void TZivuvuruInstance::AddMoreMenuItems()
{
    // The "More" menu: the palette first, then the commands in groups.
    Ui::TMenuItem *more = controls_.pmnMore->Items();
    auto addLine = [this, more](int index) {
        auto *line = Ui::Own<Ui::TMenuItem>(this);
        line->SetCaption(L"-");
        more->Insert(static_cast<size_t>(index), line);
    };
    more->Insert(0, controls_.mitCommandPalette);
    addLine(1);
    for (const wchar_t *name : {L"actSelectAll", L"actSearchFiles", L"actOpenCommand", L"actDriveMap"})
        for (size_t i = 0; i < more->Count(); ++i)
            if (Ui::TAction *a = more->Items(i)->Action(); a && a == aclActions->FindAction(name))
            {
                addLine(static_cast<int>(i));
                break;
            }
}

void TZivuvuruInstance::AddDeleteMenuItems()
{
    Ui::TMenuItem *later = controls_.pmnDelete->Items()->NewItem(L"Delete after restart");
    later->SetName(L"mitDeleteAfterRestart");
    later->SetVisible(false);
}

void TZivuvuruInstance::ApplyHintShortcuts()
{
    for (Ui::TAction *a : {controls_.actUp, controls_.actCopy, controls_.actCut, controls_.actPaste,
                           controls_.actDelete, controls_.actRefresh, controls_.actForward, controls_.actListView})
    {
        if (!a || a->Hint().empty())
            continue;
        std::wstring hint = a->Hint();
        HotkeyCaption(a->Name(), hint);
        a->SetHint(hint);
    }
    // The refresh button runs its handler rather than the action, and has a hint of its own.
    if (controls_.btnRefresh && controls_.actRefresh && !controls_.btnRefresh->Action())
    {
        std::wstring hint = controls_.btnRefresh->Hint();
        HotkeyCaption(controls_.actRefresh->Name(), hint);
        controls_.btnRefresh->SetHint(hint);
    }
}

void TZivuvuruInstance::CopyPathOrName(bool fullPath)
{
    if (!shvShellView_)
        return;
    std::wstring folder;
    if (fullPath && shvShellView_->IdList())
        folder =
            XFile::WithTrailingBackslash(GetItemIdListPath(Shl::ShellItem(Shl::Pidl::Copy(shvShellView_->IdList()))));
    std::wstring text;
    for (Shl::Pidl &id : shvShellView_->SelectedIdLists())
    {
        const std::wstring path = GetItemIdListPath(Shl::ShellItem(std::move(id)));
        const std::wstring name = Rtl::ExtractFileName(path);
        if (!text.empty())
            text += L"\r\n";
        text += fullPath ? folder + name : name;
    }
    text = Rtl::Trim(text);
    // Another program holding the clipboard gets a few short tries, never a wait without end.
    if (!Ui::SetClipboardText(text))
    {
        XLog::Error(L"TZivuvuruInstance.mitCopypathClick", L"Clipboard fail", L"MessageBeep", GetLastError());
        Ui::ErrorBeep();
    }
}

void TZivuvuruInstance::DeletePermanently()
{
    if (!AllowBasicOperations() || !shvShellView_)
        return;
    // Windows 5.x tells a permanent delete from the Shift key itself.
    const bool pressShift =
        !Ui::IsWindowsVistaOrLater() && shvShellView_->SelCount() > 0 && (GetKeyState(VK_SHIFT) & 0x8000) == 0;
    if (pressShift)
        keybd_event(VK_SHIFT, 0, KEYEVENTF_EXTENDEDKEY, 0);
    PaneDeleteSelection(*this, Ui::ssShift);
    if (pressShift)
        keybd_event(VK_SHIFT, 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
}

void TZivuvuruInstance::NewFolder()
{
    if (!shvShellView_ || !(shvShellView_->AttributesFolder & SFGAO_DROPTARGET))
        return;
    auto alive = AliveToken();
    SaveFolderState();
    if (!*alive)
        return;
    shvShellView_->CollectCurrentItems();
    const std::wstring folder = Path();
    // A file of the name blocks a folder of that name as well.
    const std::wstring name = NewItemName(CaptionWithoutAccelerator(NewFolderCaption), L"",
                                          [&folder](const std::wstring &n) { return PathTaken(folder, n); });
    shvShellView_->CreateDir(name, true);
}

void TZivuvuruInstance::NewTextDocument()
{
    if (!shvShellView_)
        return;
    shvShellView_->CollectCurrentItems();
    const std::wstring folder = Path();
    Ui::TAction *master = aclActions->FindAction(L"actNewText");
    const std::wstring base = CaptionWithoutAccelerator(master ? master->Caption() : L"New Text Document");
    const std::wstring name =
        NewItemName(base, L".txt", [&folder](const std::wstring &n) { return PathTaken(folder, n); });
    const std::wstring path = XFile::WithTrailingBackslash(folder) + name;
    // Only a new file: whatever appeared under the name meanwhile is left as it is.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        XLog::Error(L"TZivuvuruInstance.mitNewTextDocumentClick", L"TFile.Create MessageBeep fail", path,
                    GetLastError());
        Ui::ErrorBeep();
        return;
    }
    CloseHandle(file);
    shvShellView_->fLastSelectedFile.push_back(path);
    shvShellView_->fEditLastSelectedFileAfterPopulation = true;
    auto alive = AliveToken();
    SaveFolderState();
    if (*alive && shvShellView_)
        shvShellView_->Refresh(Shl::TRefreshLevel::rfSmart);
}

void TZivuvuruInstance::OpenCommandPrompt(bool asAdmin)
{
    // The elevated launch is handed over without its working folder.
    const TCommandPromptLaunch launch = CommandPromptLaunch(Path(), !asAdmin);
    PaneLauncher().ShellExecutePlus(launch.File, asAdmin, launch.Parameters, launch.Directory, L"", SW_SHOWNORMAL);
}

void TZivuvuruInstance::FilePreviewExecute()
{
    if (viewMode_ == emPreview)
    {
        HideFilePreview();
        return;
    }
    if (!XFile::DirectoryExists(Path()) || !ShowFilePreview(this))
        Ui::ErrorBeep();
}

void TZivuvuruInstance::FileEditExecute()
{
    if (!shvShellView_ || shvShellView_->SelCount() == 0)
    {
        Ui::ErrorBeep();
        return;
    }
    if (PaneLauncher().InvokeOnSelected(*shvShellView_, L"edit"))
        return;
    if (shvShellView_->SelCount() == 1)
    {
        if (!PaneLauncher().InvokeOnSelected(*shvShellView_, L""))
            Ui::ErrorBeep();
        return;
    }
    auto run = std::make_shared<TEditLaunch>();
    run->Items = shvShellView_->SelectedIdLists();
    if (run->Items.empty())
    {
        XLog::Error(L"TZivuvuruInstance.actFileEditExecute", L"GetZivuvuruSelection failed", {}, GetLastError());
        Ui::ErrorBeep();
        return;
    }
    auto alive = AliveToken();
    if (run->Items.size() >= ManyItems && !ProceedWithManyItems(run->Items.size()))
        return;
    if (!*alive)
        return;
    HWND ws = WorkspaceWindow(this);
    run->Monitor = MonitorFromWindow(ws ? ws : Handle(), MONITOR_DEFAULTTONEAREST);
    // Each launch waits for its program to take the item: from the message loop, one a step.
    EditLaunchCall.Start(1, [this, run] { EditLaunchStep(this, EditLaunchCall, run); });
}

void TZivuvuruInstance::OpenSelectedInTabs()
{
    IShellView *view = shvShellView_ ? shvShellView_->ShellView() : nullptr;
    Rtl::ComPtr<IDataObject> data;
    HRESULT hr = view ? view->GetItemObject(SVGIO_SELECTION, IID_IDataObject, reinterpret_cast<void **>(data.Put()))
                      : E_NOINTERFACE;
    if (FAILED(hr) || !data)
    {
        XLog::Error(L"TZivuvuruInstance.actOpenSelectedInTabsExecute", L"GetItemObject failed", XLog::HResultText(hr));
        return;
    }
    Ui::TIdListArray lists;
    if (!Ui::ReadIdListArray(data.Get(), lists) || lists.Items.empty())
    {
        XLog::Error(L"TZivuvuruInstance.actOpenSelectedInTabsExecute", L"No IDs");
        return;
    }
    auto alive = AliveToken();
    if (lists.Items.size() >= ManyItems && !ProceedWithManyItems(lists.Items.size()))
        return;
    if (!*alive)
        return;
    IPaneContainer *container = Container();
    bool opened = false;
    const std::wstring computer = GetMyComputerName();
    for (Shl::Pidl &id : lists.Items)
    {
        if (!container)
            break;
        std::wstring path = GetItemIdListPath(Shl::ShellItem(std::move(id)));
        if (path != computer)
            path = CleanPath(path);
        const bool zip = IsFilePath(path) && Rtl::LowerCase(std::wstring(Rtl::ExtractFileExt(path))) == L".zip";
        if (path.empty() || !(IsFolderPath(path) || zip))
            continue;
        if (container->OpenInTab(path, false))
            opened = true;
    }
    if (!opened)
        Ui::ErrorBeep();
}

void TZivuvuruInstance::actSearchFilesExecute()
{
    if (controls_.btnFind && controls_.btnFind->Visible())
    {
        btnFindClick();
        return;
    }
    IPaneContainer *container = Container();
    ShowSearchFiles(container ? container->Window() : nullptr, Path(),
                    container ? container->WindowID() : std::wstring(), L"");
}

void TZivuvuruInstance::lblFileSizeClick()
{
    SetActiveTabs();
    if (!shvShellView_)
        return;
    if (shvShellView_->SelCount() > 0)
        PaneLauncher().InvokeOnSelected(*shvShellView_, L"properties");
    else if (shvShellView_->SpecialFolder() != TJamSpecialFolder::sfDesktop)
        PaneLauncher().InvokeOnFolder(*shvShellView_, L"properties");
}

void TZivuvuruInstance::RegisterFileOperationThread(TInvokeFileOperationAsync *thread)
{
    // Only the newest operation into this pane updates it when it ends.
    if (FileOperationThread && FileOperationThread != thread)
        ZivuvuruFileOps::CutOffFileOperationThread(FileOperationThread);
    FileOperationThread = thread;
}

void TZivuvuruInstance::FileOperationThreadEnded(TInvokeFileOperationAsync *thread)
{
    if (FileOperationThread == thread)
        FileOperationThread = nullptr;
}

HWND TZivuvuruInstance::OperationWindow()
{
    IPaneContainer *container = Container();
    return container ? container->WindowHandle() : nullptr;
}

void TZivuvuruInstance::HideFilePreview()
{
    ::HideFilePreview(this);
}
