/*
 * Carries out what choosing, resting a drag on or dropping a folder-menu entry calls for. Attach
 * hangs one shared presenter on a list's callbacks. Choose has ChoiceRules plan the choice, closes
 * the menu that the plan names and then runs its action; Hover plans a resting drag in the same
 * way but closes nothing first. Window work goes through the functions in TFolderMenuWindows, and
 * one that is not set is skipped or replaced by a default. These calls may free the row, the list
 * and the presenter, so what is needed later is copied to locals beforehand.
 */
#include "Folder/Ui/MenuPresenter.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/ShellLaunch.h"
#include "Common/SpecialFolders.h"
#include "Common/Utils.h"
#include "Common/XFile.h"
#include "Folder/ListHost.h"
#include "Folder/Model/ExternalDialogs.h"
#include "Folder/Model/Pins.h"
#include "Folder/Ui/ChoiceRules.h"
#include "Folder/Ui/Container.h"
#include "Folder/Ui/Favorites.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/PopupMenu.h"

namespace
{

// The log's name for a choice, kept as the logs have always shown it.
constexpr wchar_t kTag[] = L"TFolderItem.MouseClick";

// Process-wide and empty at the start; while it is set, StartFile calls it in place of
// ShellExecutePlus.
std::function<void(const std::wstring &, bool, const std::wstring &, const std::wstring &)> shellStarter;

void StartFile(const TFavorite &favorite, const std::wstring &path)
{
    // Windows restricts which process may come to the foreground; this passes the right on, so
    // that the started program's window can open in front.
    AllowSetForegroundWindow(ASFW_ANY);
    const std::wstring file = CleanPath(path);
    // Taken from the cleaned path, so that the directory and the file handed on agree.
    const std::wstring dir = Rtl::ExtractFilePath(file);
    if (shellStarter)
        shellStarter(file, favorite.AsAdmin, favorite.Params, dir);
    else
        ShellExecutePlus(file, favorite.AsAdmin, favorite.Params, dir, L"", SW_SHOWNORMAL);
}

} // namespace

// The callbacks own the presenter, while the presenter refers to the list only through a
// ComponentRef, so the two do not keep each other alive. Attaching again replaces all five
// callbacks together.
void TFolderMenuPresenter::Attach(TFolders &list, TFolderMenuWindows windows)
{
    // One presenter for both reports; each report holds it, so that it outlives a list freed meanwhile.
    auto presenter = std::make_shared<TFolderMenuPresenter>(&list, std::move(windows));
    list.OnRowActivated = [presenter](TFolderItem &row, const TFolderActivation &activation) {
        presenter->Choose(row, activation);
    };
    list.OnDragHover = [presenter](TFolderItem &row, const TFolderDragHover &hover) { presenter->Hover(row, hover); };
    list.OnEntryDropped = [presenter] { presenter->EntryDropped(); };
    list.GroupMenuShows = [presenter] { return presenter->GroupMenuShows(); };
    list.PopupEntryMenu = [presenter](Ui::TPopupMenu &menu, POINT at) { presenter->PopupEntryMenu(menu, at); };
}

TFolderMenuPresenter::TFolderMenuPresenter(TFolders *list, TFolderMenuWindows windows)
    : list_(list), windows_(std::move(windows))
{
}

// Works in three stages: copy what is needed, close the menu, act. After the close the row may be
// touched only while *alive is true, and the list only through the local reference, because this
// object's members may be gone.
void TFolderMenuPresenter::Choose(TFolderItem &row, const TFolderActivation &activation)
{
    using namespace ChoiceRules;
    const TFavoritePtr favorite = activation.Favorite;
    if (!favorite)
        return;
    // Closing the menu may free the entry and its list: what the choice needs is taken first.
    const auto alive = row.AliveToken();
    // A reference on the stack besides list_, which is a member and may go with the presenter. The
    // later Get() calls can give null.
    const Ui::ComponentRef<TFolders> list(list_);
    const TFolderClick folderClick = list_ ? list_->FolderClick() : TFolderClick();
    // Read before the menu closes; a row without a window handle passes null on to the host.
    const HWND entryWindow = row.HandleAllocated() ? row.Handle() : nullptr;
    IFolderListHost &host = FolderListHost();
    const bool folderProgram = host.MenuServesOtherPrograms();
    // Tests the row at the moment of the call, not now: a row freed by the closing is reported as
    // null instead of a dangling pointer.
    auto sender = [&]() -> Ui::TComponent * { return *alive ? &row : nullptr; };

    TChoiceFacts facts;
    facts.Type = favorite->ItemType;
    facts.Part = activation.Part;
    facts.Command = favorite->Params;
    facts.FolderProgram = folderProgram;
    facts.InGroupList = list_ && list_->GroupID() != 0;
    // The folder test is passed as a function, so PlanChoice decides whether it runs at all. The
    // plan is made while the menu is still open.
    const TChoicePlan plan = PlanChoice(facts, [&] { return favorite->IsFolder(true); });

    // The windows are taken too: the presenter goes with the list.
    const TFolderMenuWindows windows = windows_;
    // Closes one menu at most, and before the action, so windows opened below do not appear under
    // a menu about to go.
    if (plan.Close == TMenuToClose::Group && windows.CloseGroup)
        windows.CloseGroup();
    else if (plan.Close == TMenuToClose::Main && windows.CloseMain)
        windows.CloseMain();

    // For the workspace actions this text is a workspace's ID, which the search below compares
    // with w.ID.
    const std::wstring path = favorite->Path;
    switch (plan.Action)
    {
    case TChoiceAction::ShowWorkspaceWindow:
    case TChoiceAction::OpenWorkspace: {
        // The workspace may have gone since the list was built: it is looked up now.
        const std::vector<TWorkspaceEntry> workspaces = host.Workspaces();
        auto found =
            std::find_if(workspaces.begin(), workspaces.end(), [&](const TWorkspaceEntry &w) { return w.ID == path; });
        if (found == workspaces.end())
        {
            XLog::Error(kTag, L"Workspace not found", path);
            return;
        }
        AllowSetForegroundWindow(ASFW_ANY);
        // Showing the window goes to the host by the workspace's name; opening it as a target goes
        // through the list's click handler by its ID.
        if (plan.Action == TChoiceAction::ShowWorkspaceWindow)
            host.ShowWorkspaceFromEntry(found->Name, entryWindow);
        else if (folderClick)
            folderClick(sender(), fbWorkspace, found->ID, L"");
        return;
    }
    case TChoiceAction::ShowGroupMenu:
        // The group menu is placed by its row, so nothing shows when the closing has freed that
        // row. A mouse choice puts it beside the pointer, any other beside the entry.
        if (*alive && windows.ShowGroup)
            windows.ShowGroup(&row, activation.ByMouse);
        return;
    case TChoiceAction::TogglePinOfTarget:
        if (activation.MenuPinned)
            PinsRemove(path, true);
        else
            PinPath(L"", path, true);
        UpdateAllDynamicStates();
        UpdateRecentPinStates();
        return;
    case TChoiceAction::AddTargetToFavorites: {
        POINT cursor{};
        GetCursorPos(&cursor);
        // The folder-menu program's editor belongs to its menu window.
        TFolders *now = list.Get();
        // Stays null, leaving the editor without an owner, when the list was freed or has no form.
        HWND owner = folderProgram && now && now->MainForm() ? now->MainForm()->Handle() : nullptr;
        if (FavoriteCommands::ShowAddToFavorites(path, cursor, -1, 0, L"", L"", owner))
            UpdateContainers(list.Get(), ctMain);
        return;
    }
    case TChoiceAction::RemoveTargetFromFavorites:
        if (Ui::AskUser(L"Are you sure you want to remove it from Favorites?", MB_YESNO | MB_ICONQUESTION, L"") ==
            IDYES)
        {
            // The chosen entry is the command, not the favourite itself. The favourite is looked
            // up by path after the answer, so one that vanished while the question stood is simply
            // not found.
            TFavoritePtr stored = FolderCollection::FindFavoriteByPath(path);
            if (stored && FolderCollection::RemoveFromFavorites(stored))
                UpdateContainers(list.Get(), ctMain);
        }
        return;
    case TChoiceAction::UnknownCommand:
        XLog::Error(kTag, L"Unknown command", path);
        return;
    case TChoiceAction::TogglePinOfRecent:
        if (favorite->ItemType == ftRecentPin)
        {
            PinsRemove(path, true);
            // An entry that began as something else gets its first type back. One that began as a
            // pin has none to return to and becomes ftRecentDialog.
            favorite->ItemType = favorite->ItemTypeInitial == ftRecentPin ? ftRecentDialog : favorite->ItemTypeInitial;
        }
        else
        {
            PinsAdd(favorite->Caption, path, true, true);
            favorite->ItemType = ftRecentPin;
        }
        UpdateAllDynamicStates();
        // The entry was changed in place, so a repaint is enough, provided the row outlived the
        // closing and the updates.
        if (*alive)
            row.Invalidate();
        return;
    case TChoiceAction::OpenFolder:
    case TChoiceAction::OpenInTemporaryWorkspace:
        // Only a path on a fixed drive is checked; empty paths, special folder names and other
        // drives go on unchecked.
        if (!path.empty() && !IsSpecialFolderName(path) && IsFixedDrivePath(path) && !XFile::DirectoryExists(path))
        {
            Ui::ErrorBeep();
            XLog::Error(kTag, L"Not exists 1 MessageBeep", path);
            return;
        }
        if (plan.Action == TChoiceAction::OpenInTemporaryWorkspace)
            host.OpenInNewTemporaryWorkspace(CleanPath(path));
        else if (folderClick)
            folderClick(sender(), activation.Part, CleanPath(path), L"");
        if (plan.NoteDialogFolderUsed)
            ExternalDialogsUpdateOpened(path, true);
        return;
    case TChoiceAction::StartFile:
        // A file missing from a fixed drive ends here with a beep and a log entry; paths elsewhere
        // are left for the start itself to judge.
        if (!IsSpecialFolderName(path) && IsFixedDrivePath(path) && !XFile::FileExists(path))
        {
            Ui::ErrorBeep();
            XLog::Error(kTag, L"Not exists 2 MessageBeep", path);
            return;
        }
        StartFile(*favorite, path);
        return;
    }
}

// Nothing is closed beforehand, so the row can be handed on without a liveness test. Each case
// makes one outside call and touches neither the row nor the presenter after it.
void TFolderMenuPresenter::Hover(TFolderItem &row, const TFolderDragHover &hover)
{
    const TFavoritePtr favorite = hover.Favorite;
    if (!favorite)
        return;
    // What opens may free the list: its action is taken first.
    const TFolderClick folderClick = list_ ? list_->FolderClick() : TFolderClick();
    const TFolderMenuWindows windows = windows_;
    switch (ChoiceRules::PlanDragHover(favorite->ItemType, [&] { return favorite->IsFolder(true); }))
    {
    case ChoiceRules::THoverAction::OpenFolder:
        if (folderClick)
            folderClick(&row, hover.Part, CleanPath(favorite->Path), L"");
        return;
    case ChoiceRules::THoverAction::ShowGroupMenu:
        // A drag is led by the pointer, so the menu opens beside it.
        if (windows.ShowGroup)
            windows.ShowGroup(&row, true);
        return;
    case ChoiceRules::THoverAction::None:
        return;
    }
}

void TFolderMenuPresenter::EntryDropped()
{
    const TFolders *list = list_.Get();
    if (!list)
        return;
    const TFolderMenuWindows windows = windows_;
    // Zero and negative ids both count as a top-level list here.
    if (list->GroupID() <= 0)
    {
        if (windows.CloseGroup)
            windows.CloseGroup();
    }
    else if (windows.FitGroup)
        windows.FitGroup();
}

bool TFolderMenuPresenter::GroupMenuShows() const
{
    return windows_.GroupShows && windows_.GroupShows();
}

// Without a function from the menu the pop-up opens directly at the given point; a freed list
// gives a null form.
void TFolderMenuPresenter::PopupEntryMenu(Ui::TPopupMenu &menu, POINT at)
{
    TFolders *list = list_.Get();
    if (windows_.PopupEntryMenu)
        windows_.PopupEntryMenu(list ? list->MainForm() : nullptr, menu, at);
    else
        menu.Popup(at.x, at.y);
}

namespace MenuPresenterTesting
{
// The setting lasts for all later starts until it is set again.
void SetShellStarter(
    std::function<void(const std::wstring &path, bool asAdmin, const std::wstring &params, const std::wstring &dir)>
        starter)
{
    shellStarter = std::move(starter);
}
} // namespace MenuPresenterTesting
