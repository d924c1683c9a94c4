// The pane's toolbar: the button menus, help captions, the order of the right-hand group and the
// pinned-command buttons on the tab set's strip.
#include "Zivuvuru/Pane/Zivuvuru.h"

#include <algorithm>
#include <utility>

#include "Common/Logger.h"
#include "Folder/Ui/ItemEditor.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/ShellView/SystemImageList.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/ImageList.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/SpeedButton.h"
#include "Zivuvuru/Pane/GlyphButton.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Shell/PaneLaunch.h"
#include "Zivuvuru/Search/Search.h"

namespace
{

// Component names under which the two icon lists are found again, so that each rebuild of the
// buttons reuses them instead of creating more.
constexpr wchar_t SystemIconsName[] = L"shlPinnedIcons";
constexpr wchar_t PinnedImagesName[] = L"ilsPinnedIcons";

// These values stand in the settings path where no real folder is meant, so nothing may be saved
// or removed under them.
bool IsSettingsSentinel(const std::wstring &path)
{
    return path == NotInitYetPath || path == NonConnectedPath || path == FullRefreshPath || path == FilterChangedPath;
}

bool IsExistingDirectory(const std::wstring &path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    // The failure value has all bits set and would pass the directory test, so it must be ruled
    // out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// Needs the controls to exist already, as each is used without a check. The handlers hold a bare
// pointer to the pane.
void TZivuvuruInstance::ConnectToolbar()
{
    controls_.btnFilter->OnClick = [this](Ui::TComponent *) { btnFilterClick(); };
    controls_.btnMore->OnClick = [this](Ui::TComponent *) { btnMoreClick(); };
    controls_.btnOptions->OnClick = [this](Ui::TComponent *) { btnOptionsClick(); };
    controls_.btnFind->OnClick = [this](Ui::TComponent *) { btnFindClick(); };

    controls_.pmnIndivSettings->OnPopup = [this](Ui::TComponent *) {
        // The menu opens where the click was; the editor follows it there.
        DWORD at = GetMessagePos();
        // The position packs two signed 16-bit screen coordinates. The cast to short keeps them
        // negative on a monitor left of or above the main one: 0xFFF6 becomes -10 and not 65526.
        controls_.IndivSettingsPopupPoint = {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
        ApplyMenuShortcuts(controls_.pmnIndivSettings);
    };
}

// Fills the menu that the pinned buttons share. It does not look for existing items, so it is
// meant to run once per menu; the handlers learn from the menu's popup component which button was
// meant.
void TZivuvuruInstance::AddPinnedMenuItems()
{
    auto *edit = Ui::Own<Ui::TMenuItem>(this);
    edit->SetName(L"mitEdit");
    edit->SetCaption(L"Edit...");
    edit->OnClick = [this](Ui::TComponent *) { mitEditClick(); };
    controls_.pmnIndivSettings->Items()->Add(edit);
    auto *remove = Ui::Own<Ui::TMenuItem>(this);
    remove->SetName(L"mitRemove");
    remove->SetCaption(L"Unpin this file from folder");
    remove->OnClick = [this](Ui::TComponent *) { mitRemoveClick(); };
    controls_.pmnIndivSettings->Items()->Add(remove);
}

// Rebuilds all pinned buttons from IndividualSettings.Commands. The old ones go first, even when
// there are no commands or no strip to put new ones on, so no button is left with an index into a
// changed list.
void TZivuvuruInstance::UpdateIndividualCommandButtons()
{
    // Freeing a button takes it out of the list (Notification): free from a copy.
    std::vector<Ui::TSpeedButton *> previous = std::move(IndividualCommands);
    IndividualCommands.clear();
    for (Ui::TSpeedButton *&button : previous)
        Ui::FreeAndNil(button);
    if (IndividualSettings.Commands.empty())
        return;
    IPaneContainer *container = Container();
    if (!container || !container->ButtonStrip())
        return;

    // The cast gives null both for a missing component and for one of another type; either way a
    // new one is created below.
    auto *systemIcons = dynamic_cast<Shl::TSystemImageList *>(FindComponent(SystemIconsName));
    auto *images = dynamic_cast<Ui::TImageList *>(FindComponent(PinnedImagesName));
    if (!systemIcons)
    {
        systemIcons = Ui::Own<Shl::TSystemImageList>(this, Shl::TSystemImageSize::Small);
        systemIcons->SetName(SystemIconsName);
    }
    // Without a system handle no image list is made, and the buttons then show captions only. The
    // next rebuild tries again.
    if (!images && systemIcons->Handle())
    {
        // Draws from the system's list of file icons; never adds to it or frees it.
        images = Ui::Own<Ui::TImageList>(this, systemIcons->Handle());
        images->SetName(PinnedImagesName);
    }

    Ui::TPanel *strip = container->ButtonStrip();
    const int height = container->StripButtonHeight();
    // Holds back the strip's layout while buttons are added and resized. It must be paired with
    // EnableAlign after the loop, so the loop has no early exit.
    strip->DisableAlign();
    for (size_t i = 0; i < IndividualSettings.Commands.size(); ++i)
    {
        const TIndividualCommand &command = IndividualSettings.Commands[i];
        auto *button = Ui::Own<Ui::TSpeedButton>(this);
        button->SetName(L"btnIndividualCommand" + std::to_wstring(i));
        // The tag is the command's index, and the click, edit and unpin handlers rely on it. A
        // change to the order or number of commands therefore calls for a rebuild of the buttons.
        button->SetTag(static_cast<intptr_t>(i));
        button->SetFlat(true);
        button->SetCaption(command.Caption);
        button->SetAlignWithMargins(true);
        button->SetMargins(1, 1, 1, 1);
        // At the left end of the strip's right-hand group: each later command stands left of the
        // ones before it.
        button->SetBounds(0, 0, height, height);
        button->SetAlign(Ui::TAlign::alRight);
        button->SetVisible(Visible());
        button->SetParent(strip);
        // A special command gets neither an icon nor the popup menu, so it cannot be edited or
        // unpinned from there.
        if (command.IsSpecialCommand)
            button->SetWidth(ControlTextWidth(*button, command.Caption) + 14);
        else
        {
            button->SetPopupMenu(controls_.pmnIndivSettings);
            if (images)
            {
                button->SetImages(images);
                button->SetImageIndex(systemIcons->IconIndex(command.Command));
            }
            // A caption 50 wide makes a button 80 wide here, against 64 for a special command with
            // the same text.
            button->SetWidth(ControlTextWidth(*button, command.Caption) + 30);
        }
        button->OnClick = [this](Ui::TComponent *sender) { btnCommandClick(sender); };
        IndividualCommands.push_back(button);
    }
    strip->EnableAlign();
    container->PinnedButtonsChanged(this);
}

// Drops a button from the list however it comes to be freed, so IndividualCommands keeps no
// dangling pointer. Other components match nothing in the list and change nothing.
void TZivuvuruInstance::Notification(Ui::TComponent *component, Ui::TOperation operation)
{
    Ui::TForm::Notification(component, operation);
    if (operation == Ui::TOperation::opRemove)
        std::erase(IndividualCommands, component);
}

// Runs the command whose index the button carries. Two command names are handled by built-in
// actions; the rest are started as programs, in the folder taken from the command's own path.
void TZivuvuruInstance::btnCommandClick(Ui::TComponent *sender)
{
    constexpr wchar_t tag[] = L"TZivuvuruInstance.btnCommandClick";
    if (!sender)
        return;
    const intptr_t index = sender->Tag();
    // The sign is tested before the cast, since -1 would turn into a huge unsigned number.
    if (index < 0 || static_cast<size_t>(index) >= IndividualSettings.Commands.size())
    {
        XLog::Error(tag, L"Index invalid", std::to_wstring(index));
        return;
    }
    // A copy, because the shell calls below may run a message loop in which the pane loads other
    // commands.
    const TIndividualCommand command = IndividualSettings.Commands[static_cast<size_t>(index)];
    if (command.Command == L"EmptyRecycleBin")
    {
        const HRESULT hr = PaneLauncher().EmptyRecycleBin();
        // The user saying no to the shell's question is no failure.
        if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED) || hr == E_ABORT)
            XLog::Info(L"TZivuvuruInstance.btnCommandClick: emptying the Recycle Bin cancelled");
        else if (FAILED(hr))
        {
            XLog::Error(tag, L"SHEmptyRecycleBin fail", XLog::HResultText(hr), static_cast<DWORD>(hr));
            Ui::ErrorBeep();
        }
        return;
    }
    if (command.Command == L"FinishBurning")
    {
        // The added backslash turns a bare "D:" into the drive's root; without it Windows would
        // take the drive's current directory. If the directory cannot be reached, the user hears a
        // beep and no burning starts.
        if (!IsExistingDirectory(GetPath() + L"\\"))
        {
            Ui::ErrorBeep();
            return;
        }
        HRESULT hr = PaneLauncher().Burn(Container() ? Container()->WindowHandle() : nullptr);
        if (FAILED(hr))
            XLog::Error(tag, L"ICDBurn common error", XLog::HResultText(hr), static_cast<DWORD>(hr));
        return;
    }
    // The administrator choice comes from a file the user can write: it may only ever lead to the
    // system's elevation prompt, never to a hand-over to an already elevated program.
    PaneLauncher().ShellExecutePlus(command.Command, false, command.Parameters, Rtl::ExtractFilePath(command.Command),
                                    command.AsAdmin ? L"runas" : L"", SW_SHOWNORMAL);
}

void TZivuvuruInstance::mitEditClick()
{
    // The button the menu was opened on; its tag leads to the command.
    Ui::TComponent *button = controls_.pmnIndivSettings->PopupComponent();
    if (!button)
        return;
    const intptr_t index = button->Tag();
    if (index < 0 || static_cast<size_t>(index) >= IndividualSettings.Commands.size())
    {
        XLog::Error(L"TZivuvuruInstance.mitEditClick", L"Index invalid", std::to_wstring(index));
        return;
    }
    const TIndividualCommand &shown = IndividualSettings.Commands[static_cast<size_t>(index)];
    // The editor works on this copy, so cancelling leaves the pinned command as it was.
    TEditedCommand edited{shown.Caption, shown.Command, shown.Parameters, shown.AsAdmin};
    // The editor runs its own message loop: the pane may go, or load another folder's commands,
    // before it returns. Nothing of this pane is held across it.
    const std::wstring folder = IndividualSettingsPath;
    const size_t count = IndividualSettings.Commands.size();
    // Taken before the editor opens and read after it closes. The test of the token must come
    // before any member is used again, because the pane itself may be gone by then.
    auto alive = AliveToken();
    if (!ShowIndividualCommandEditor(edited, controls_.IndivSettingsPopupPoint, L"Pin file to current folder",
                                     Container() ? Container()->WindowHandle() : nullptr))
        return;
    if (!*alive)
        return;
    // The index is good only for the list it was read from. With index 2 of 3 commands, a list
    // that shrank to 2 would put it out of range, so a changed folder or count drops the edit.
    if (IndividualSettingsPath != folder || IndividualSettings.Commands.size() != count)
    {
        XLog::Info(L"TZivuvuruInstance.mitEditClick: the folder changed while editing", folder);
        return;
    }
    // Looked up anew, since a reload during the editor may have left the earlier reference
    // dangling.
    TIndividualCommand &command = IndividualSettings.Commands[static_cast<size_t>(index)];
    command.Caption = edited.Caption;
    command.Command = edited.Command;
    command.Parameters = edited.Parameters;
    command.AsAdmin = edited.AsAdmin;
    // A marker path or a pane without a view has no folder to store under; the change then stays
    // in memory, and the refresh below still runs.
    if (!IsSettingsSentinel(IndividualSettingsPath) && shvShellView_)
        AddOrUpdateIndividualSettings(IndividualSettingsPath, IndividualSettings,
                                      Shl::ShellItem(Shl::Pidl::Copy(shvShellView_->IdList())));
    UpdateIndividualSettings();
}

void TZivuvuruInstance::mitRemoveClick()
{
    Ui::TComponent *button = controls_.pmnIndivSettings->PopupComponent();
    if (!button)
        return;
    // Read before the question is asked, because the button may be freed while the question is
    // open.
    const intptr_t index = button->Tag();
    // The question runs its own message loop: the pane may load another folder meanwhile, or go.
    // The command is unpinned from the folder it was shown for.
    const std::wstring folder = IndividualSettingsPath;
    auto alive = AliveToken();
    if (Ui::AskUser(L"Are you sure you want to unpin it?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (IsSettingsSentinel(folder))
        return;
    RemoveIndividualCommand(folder, static_cast<int>(index));
    // From here on members are used again, so a pane that went during the question must stop here.
    if (!*alive)
        return;
    // Another folder's load rebuilt the buttons already; the pointer may name none of them now.
    auto it = IndividualSettingsPath != folder
                  ? IndividualCommands.end()
                  : std::find(IndividualCommands.begin(), IndividualCommands.end(), button);
    if (it != IndividualCommands.end())
    {
        // The pointer is saved first, as the erase invalidates the iterator. Once the entry is out
        // of the list, freeing the button leaves Notification nothing to remove.
        Ui::TSpeedButton *removed = *it;
        IndividualCommands.erase(it);
        Ui::FreeAndNil(removed);
    }
    UpdateIndividualSettings();
}

// Activates this pane's tabs before the menu drops, so the menu opens over the active pane.
void TZivuvuruInstance::btnFilterClick()
{
    SetActiveTabs();
    DropMenuBelow(controls_.btnFilter, controls_.pmnFilters);
}

void TZivuvuruInstance::btnMoreClick()
{
    SetActiveTabs();
    DropMenuBelow(controls_.btnMore, controls_.pmnMore);
}

// The container owns this menu and gets only the button to place it by; without a container the
// click does nothing.
void TZivuvuruInstance::btnOptionsClick()
{
    if (IPaneContainer *container = Container())
        container->ShowOptionsMenu(controls_.btnOptions);
}

void TZivuvuruInstance::btnFindClick()
{
    SetActiveTabs();
    IPaneContainer *container = Container();
    if (!container || !container->Window())
        return;
    // The search starts in the pane's folder and takes over the text of the quick search box, or
    // an empty text when that box does not exist.
    ShowSearchFiles(container->Window(), GetPath(), container->WindowID(),
                    quick_.edtQuickSearch ? quick_.edtQuickSearch->Text() : L"");
}

// Turns the captions on or off through the same table, so a button added to the toolbar needs a
// row here to take part in both directions.
void TZivuvuruInstance::SetHelpMode(bool enable)
{
    const std::pair<Ui::TSpeedButton *, const wchar_t *> captions[] = {
        {controls_.btnUp, L"Up"},          {controls_.btnBack, L"Back"},         {controls_.btnForward, L"Forward"},
        {controls_.btnCopy, L"Copy"},      {controls_.btnPaste, L"Paste"},       {controls_.btnCut, L"Cut"},
        {controls_.btnDelete, L"Delete"},  {controls_.btnRefresh, L"Refresh"},   {controls_.btnMore, L"More"},
        {controls_.btnFilter, L"Filters"}, {controls_.btnListView, L"List View"}};
    for (const auto &[button, label] : captions)
        SetButtonCaption(button, enable, label, 0);
    // Captions change the button widths, so the right-hand group is lined up again after the last
    // one is set.
    UpdateButtonPosition();
}

// May be called before the top panel exists and then does nothing. In the list below btnMore comes
// first and ends up at the right edge, while lblFileSize, the last, stands leftmost in the group.
void TZivuvuruInstance::UpdateButtonPosition()
{
    if (!controls_.pnlTop)
        return;
    // Right-aligned controls line up from the right edge in the order they are moved to the
    // group's left end.
    LineUpRightGroup(controls_.pnlTop, {controls_.btnMore, controls_.btnFilter, controls_.btnListView,
                                        controls_.btnFind, controls_.btnRefresh, controls_.lblFileSize});
    // Runs after the group is in place, so that the label is fitted to the new positions.
    FitStatusLabel();
}
