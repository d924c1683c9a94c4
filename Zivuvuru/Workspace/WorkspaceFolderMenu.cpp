#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Tabs/GridPosition.h"

#include <algorithm>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/PeerMessages.h"
#include "Common/SpecialFolders.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Workspace/OpenFoldersBlock.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

namespace
{

constexpr int FavoritesHint = 3;

// The text of a string atom, left in the table; false when lParam holds none.
bool PeekAtomText(LPARAM lParam, std::wstring &text)
{
    if (!IsStringAtom(lParam))
        return false;
    wchar_t buffer[261] = {};
    UINT n = GlobalGetAtomNameW(static_cast<ATOM>(lParam), buffer, 261);
    if (!n)
        return false;
    text.assign(buffer, n);
    return true;
}

// A folder-button command is only worth running on what its button can open: a known workspace for
// the workspace button, a folder (the computer's display name standing for the computer) otherwise.
bool IsCommandTarget(TFolderButton button, const std::wstring &path)
{
    if (button == fbWorkspace)
        return FindWorkspaceItem(path) != nullptr;
    return path == GetMyComputerName() || IsFolderPath(path);
}

int TabIndexOf(TfrmTabs *tabs, TTabZivuvuruBrige *brige)
{
    for (int i = 0; i < tabs->GetCount(); ++i)
        if (tabs->Brige(i) == brige)
            return i;
    return -1;
}

// The folder-menu program's process may take the foreground after our answer: only a window of our
// own folder-menu program, as its mapping names it, gets that right.
void AllowFolderMenuForeground()
{
    HWND folderWindow = ReadHandleMapping(FolderMappingName);
    if (!folderWindow || !IsWindow(folderWindow) || !WindowBelongsToProgram(folderWindow, FolderProgramPath()))
        return;
    DWORD pid = 0;
    if (GetWindowThreadProcessId(folderWindow, &pid) && pid)
        AllowSetForegroundWindow(pid);
}

} // namespace

LRESULT WorkspaceCenterAnswer(POINT clientOrigin, int width, int height)
{
    const int x = clientOrigin.x + width / 2;
    const int y = clientOrigin.y + height / 2;
    // Packed in 32 bits and sign-extended, so 32- and 64-bit senders read the same words back.
    const uint32_t packed = (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF);
    return static_cast<LRESULT>(static_cast<int32_t>(packed));
}

bool TfrmWorkspace::FolderMenuMessage(Rtl::WindowMessage &msg)
{
    switch (msg.Msg)
    {
    case WM_WORKSPACE_GET_STATUS:
        WMGetSeparateButtonsStatus(msg);
        return true;
    case WM_WORKSPACE_COLLECT_PATHS:
        WMCollectActivePaths(msg);
        return true;
    case WM_WORKSPACE_EXECUTE_BUTTON:
        WMExecuteFolderButton(msg);
        return true;
    case WM_WORKSPACE_FOLDER_BUTTON:
        WMFolderButton(msg);
        return true;
    case WM_WORKSPACE_POPUP_STATE:
        WMPopupMenuState(msg);
        return true;
    case WM_WORKSPACE_GET_CENTER:
        WMGetZivuvuruCenter(msg);
        return true;
    default:
        return false;
    }
}

void TfrmWorkspace::WMGetSeparateButtonsStatus(Rtl::WindowMessage &msg)
{
    msg.Result = 0;
    if (!IsWorkspaceMessageAccepted(msg.Msg, msg.WParam, msg.LParam))
        return;
    TfrmTabs *tabs = ActiveTabs();
    if (msg.LParam == 7)
    {
        POINT cursor{};
        GetCursorPos(&cursor);
        tabs = TabsFromPoint(cursor);
    }
    SetLastStatusRequestedTabs(tabs);
    if (!tabs)
    {
        XLog::Error(L"TfrmWorkspace.WMGetSeparateButtonsStatus", L"Tab not found");
        return;
    }
    int flags = 0;
    if (AllowHorizontalSplit(tabs))
        flags += 4;
    if (AllowVerticalSplit(tabs))
        flags += 2;
    if (HasCurrentWorkspace())
        flags += 8;
    TZivuvuruInstance *zivuvuru = tabs->CurrentZivuvuru();
    const std::wstring text = std::to_wstring(flags) + L" " + (zivuvuru ? zivuvuru->Path() : std::wstring());
    // A text longer than an atom holds is refused (logged) rather than cut: a cut path names another
    // folder.
    msg.Result = AddTextAtom(text, L"TfrmWorkspace.WMGetSeparateButtonsStatus");
    if (msg.Result)
        AllowFolderMenuForeground();
}

void TfrmWorkspace::WMCollectActivePaths(Rtl::WindowMessage &msg)
{
    msg.Result = 0;
    if (IsWorkspaceMessageAccepted(msg.Msg, msg.WParam, msg.LParam))
        CollectActivePaths();
}

void TfrmWorkspace::WMFolderButton(Rtl::WindowMessage &msg)
{
    msg.Result = 0;
    std::wstring path;
    if (!IsWorkspaceMessageAccepted(msg.Msg, msg.WParam, msg.LParam) || !PeekAtomText(msg.LParam, path) ||
        !IsCommandTarget(static_cast<TFolderButton>(msg.WParam & 0xFF), path))
        return; // the sender keeps its atom
    // The folder menu waits in its send: the command runs once it is released.
    if (!PostMessageW(Handle(), WM_WORKSPACE_EXECUTE_BUTTON, msg.WParam, msg.LParam))
    {
        XLog::Error(L"TfrmWorkspace.WMFolderButton", L"PostMessage fail", path, GetLastError());
        return;
    }
    // Acknowledged, the atom is ours: the sender no longer deletes it.
    postedAtoms_.push_back(static_cast<ATOM>(msg.LParam));
    msg.Result = static_cast<LRESULT>(WorkspaceGuardAck);
}

bool TfrmWorkspace::TakePostedAtom(ATOM atom)
{
    auto it = std::find(postedAtoms_.begin(), postedAtoms_.end(), atom);
    if (it == postedAtoms_.end())
        return false;
    postedAtoms_.erase(it);
    return true;
}

void TfrmWorkspace::WMExecuteFolderButton(Rtl::WindowMessage &msg)
{
    msg.Result = 0;
    std::wstring text;
    const auto button = static_cast<TFolderButton>(msg.WParam & 0xFF);
    if (!IsWorkspaceMessageAccepted(msg.Msg, msg.WParam, msg.LParam))
        return;
    // A command of our own posting was acknowledged already: nobody else deletes its atom, also when
    // it is refused now (its folder went away meanwhile). A sender of its own keeps a refused one.
    const bool ours = TakePostedAtom(static_cast<ATOM>(msg.LParam));
    if (!PeekAtomText(msg.LParam, text))
        return;
    if (!IsCommandTarget(button, text))
    {
        XLog::Error(L"TfrmWorkspace.WMExecuteFolderButton", L"Not a target", text);
        if (ours)
            GlobalDeleteAtom(static_cast<ATOM>(msg.LParam));
        return;
    }
    DisableHint(FavoritesHint);
    // The command acts on the tab set the menu asked about; when that one went away, on the active one.
    if (TfrmTabs *requested = LastStatusRequestedTabs())
        SetActiveTabs(requested);
    const std::wstring path = text == GetMyComputerName() ? std::wstring() : text;
    const auto atom = static_cast<ATOM>(msg.LParam);
    try
    {
        FavoriteClick(nullptr, button, path, L"");
    }
    catch (...)
    {
        GlobalDeleteAtom(atom);
        throw;
    }
    GlobalDeleteAtom(atom);
    msg.Result = static_cast<LRESULT>(WorkspaceGuardAck);
}

void TfrmWorkspace::WMPopupMenuState(Rtl::WindowMessage &msg)
{
    if (!IsWorkspaceMessageAccepted(msg.Msg, msg.WParam, msg.LParam))
        return;
    if (msg.LParam == 1)
        IsPopupMenuShowed = true;
    else if (msg.LParam == 2)
    {
        IsPopupMenuShowed = false;
        if (!tmrSetFocusDelayDelay_)
        {
            tmrSetFocusDelayDelay_ = Ui::Own<Ui::TTimer>(this);
            tmrSetFocusDelayDelay_->SetName(L"tmrSetFocusDelayDelay");
            tmrSetFocusDelayDelay_->SetInterval(100);
            tmrSetFocusDelayDelay_->SetOnTimer(Ui::BindTo(this, [this](Ui::TComponent *) {
                if (IsProgramTerminated)
                    return;
                tmrSetFocusDelayDelay_->SetEnabled(false);
                if (IsPopupMenuShowed || !ActiveTabs() || !HandleAllocated() || GetForegroundWindow() != Handle())
                    return;
                if (TZivuvuruInstance *zivuvuru = ActiveTabs()->CurrentZivuvuru())
                    zivuvuru->SetZivuvuruFocus(true, true, false);
            }));
        }
        // One shot from now, also when an earlier one is still waiting.
        tmrSetFocusDelayDelay_->SetEnabled(false);
        tmrSetFocusDelayDelay_->SetEnabled(true);
    }
}

void TfrmWorkspace::WMGetZivuvuruCenter(Rtl::WindowMessage &msg)
{
    msg.Result = 0;
    if (!IsWorkspaceMessageAccepted(msg.Msg, msg.WParam, msg.LParam) || !ActiveTabs())
        return;
    TZivuvuruInstance *zivuvuru = ActiveTabs()->CurrentZivuvuru();
    if (!zivuvuru || !zivuvuru->HandleAllocated())
        return;
    msg.Result = WorkspaceCenterAnswer(zivuvuru->ClientToScreen({0, 0}), zivuvuru->Width(), zivuvuru->Height());
}

void TfrmWorkspace::FavoriteClick(Ui::TComponent *sender, TFolderButton folderButton, const std::wstring &path,
                                  const std::wstring &)
{
    CheckActiveTabs();
    TfrmTabs *tabs = ActiveTabs();
    if (!tabs && folderButton >= fbMain && folderButton <= fbHorizontal)
        return; // CheckActiveTabs logged it
    switch (folderButton)
    {
    case fbMain: {
        TfrmTabs *holder = tabs;
        TTabZivuvuruBrige *found = tabs->FindZivuvuru(path, false);
        // A click in the left pane looks through the other cells too; the folder menu acts on the
        // tab set it asked about.
        for (TGridPosition position : GridCellOrder)
        {
            if (found || !sender)
                break;
            TfrmTabs *other = Grid[position];
            if (!HasTabs(position) || other == tabs)
                continue;
            if ((found = other->FindZivuvuru(path, false)))
                holder = other;
        }
        if (found)
        {
            holder->SetActiveTab(TabIndexOf(holder, found));
            break;
        }
        if (TZivuvuruInstance *zivuvuru = tabs->CurrentZivuvuru())
        {
            if (zivuvuru->JamShellBreadCrumbBar1)
                zivuvuru->JamShellBreadCrumbBar1->EndEdit(false);
            zivuvuru->SetPath(path, true);
        }
        break;
    }
    case fbTab:
        if (TTabZivuvuruBrige *brige = tabs->AddZivuvuru(L"", path, true, true, -1, true))
            tabs->SetActiveTab(TabIndexOf(tabs, brige));
        break;
    case fbVertical:
        tabs->VerticalSplit(nullptr, path);
        break;
    case fbHorizontal:
        tabs->HorisontalSplit(nullptr, path);
        break;
    case fbWorkspace:
        if (TWorkspaceItem *item = FindWorkspaceItem(path))
            ShowWorkspace(item, MonitorNum());
        else
            XLog::Error(L"TfrmWorkspace.FavoriteClick", L"Workspace was not found", path);
        break;
    default:
        XLog::Error(L"TfrmWorkspace.FavoriteClick", L"FolderButton invalid",
                    std::to_wstring(static_cast<int>(folderButton)));
        break;
    }
}

TfrmTabs *TfrmWorkspace::LastStatusRequestedTabs() const
{
    return lastStatusRequestedTabs_.Get();
}

void TfrmWorkspace::SetLastStatusRequestedTabs(TfrmTabs *tabs)
{
    lastStatusRequestedTabs_ = tabs;
}
