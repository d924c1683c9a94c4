// The filter button's menu, the choice of a folder's filter and the status label.
#include <windows.h>

#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

#include "Common/XFile.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/PopupMenu.h"
#include "Zivuvuru/Services/WorkspaceServices.h"
#include "Zivuvuru/Pane/ZivuvuruDynamicActions.h"
#include "Zivuvuru/Settings/FilterEditor.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Pane/PaneCommandRules.h"
#include "Zivuvuru/Pane/PanePath.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

namespace
{

// The first-use hint about filters.
constexpr int FilterHint = 4;
// The filter items go below "No filter": "Disable till refresh", "-", "No filter" come first.
constexpr size_t FilterItemsPosition = 3;

Ui::TMenuItem *NewSeparator(Ui::TComponent *owner)
{
    auto *item = Ui::Own<Ui::TMenuItem>(owner);
    item->SetCaption(L"-");
    return item;
}

// The total size of the selected files; 0 when one of them cannot be read (folders count 0).
uint64_t SelectedFilesSize(const TJamSystemShellView &view)
{
    uint64_t total = 0;
    for (const Shl::Pidl &idList : view.SelectedIdLists())
    {
        wchar_t path[MAX_PATH] = {};
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!idList || !SHGetPathFromIDListW(idList.Get(), path) ||
            !GetFileAttributesExW(path, GetFileExInfoStandard, &data))
            return 0;
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            total += (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    return total;
}

std::wstring ShortByteSize(uint64_t size)
{
    wchar_t text[64] = {};
    if (!StrFormatByteSizeW(static_cast<LONGLONG>(size), text, 64))
        return std::to_wstring(size);
    return text;
}

} // namespace

void TZivuvuruInstance::ConnectFilterMenu()
{
    // The filter actions run through the command table; "No filter" chooses the filter of tag 0.
    if (Ui::TAction *noFilter = aclActions->FindAction(L"actFilterNo"))
        noFilter->SetTag(0);

    controls_.pmnFilters->OnPopup = [this](Ui::TComponent *) { pmnFiltersPopup(); };
}

void TZivuvuruInstance::AddFilterMenuLines()
{
    // "Disable till refresh", "-", "No filter", (the filters), "-", "Edit filters...".
    Ui::TMenuItem *items = controls_.pmnFilters->Items();
    items->Insert(1, NewSeparator(this));
    items->Insert(3, NewSeparator(this));
}

void TZivuvuruInstance::pmnFiltersPopup()
{
    // Exactly the items of the previous opening go: a filter named "-" is an item like any other.
    for (Ui::ComponentRef<Ui::TMenuItem> &ref : quick_.FilterMenuItems)
        if (Ui::TMenuItem *item = ref.Get())
            Ui::FreeAndNil(item);
    quick_.FilterMenuItems.clear();

    Ui::TMenuItem *items = controls_.pmnFilters->Items();
    for (const auto &[index, filter] : GetFilters())
    {
        auto *item = Ui::Own<Ui::TMenuItem>(this);
        item->SetPlainText(true);
        item->SetCaption(filter.Name);
        item->SetChecked(index == IndividualSettings.Filter);
        item->SetTag(index);
        item->SetShortCut(GetHotkeyFromAction(L"Filter" + std::to_wstring(index)));
        item->OnClick = [this](Ui::TComponent *sender) { mitNofilterClick(sender); };
        items->Insert(std::min(FilterItemsPosition, items->Count()), item);
        quick_.FilterMenuItems.emplace_back(item);
    }

    ApplyMenuShortcuts(controls_.pmnFilters);
    if (Ui::TAction *disableTill = aclActions->FindAction(L"actFilterDisableTill"))
        disableTill->Update();
}

void TZivuvuruInstance::mitNofilterClick(Ui::TComponent *sender)
{
    DisableHint(FilterHint);
    const int filter = sender ? static_cast<int>(sender->Tag()) : 0;
    if (filter == IndividualSettings.Filter)
        return;
    SaveFolderState();
    IndividualSettings.Filter = filter;
    IndividualSettings.FilterOverwrited = IndividualSettings.FilterSub && IndividualSettings.FilterParent != filter;
    // The settings in hand are those of the folder they were loaded for.
    const std::wstring path =
        IsSettingsPathSentinel(IndividualSettingsPath) ? ShownFolderPath() : IndividualSettingsPath;
    Shl::ShellItem folder = shvShellView_ ? Shl::ShellItem(Shl::Pidl::Copy(shvShellView_->IdList())) : Shl::ShellItem();
    AddOrUpdateIndividualSettings(path, IndividualSettings, folder);
    IndividualSettingsPath = FilterChangedPath;
    // The listing's preparation loads the settings again.
    if (shvShellView_)
        shvShellView_->Refresh(Shl::TRefreshLevel::rfFull);
}

void TZivuvuruInstance::mitDisabletillrefreshClick()
{
    quick_.DisableTillRefresh = true;
    SaveFolderState();
    if (shvShellView_)
        shvShellView_->Refresh(Shl::TRefreshLevel::rfSmart);
    quick_.NoFilterMode = true;
}

void TZivuvuruInstance::mitEditfiltersClick()
{
    DisableHint(FilterHint);
    IPaneContainer *container = Container();
    Ui::TForm *workspace = container ? container->Window() : nullptr;
    const std::wstring windowId = container ? container->WindowID() : std::wstring();
    bool changed = false;
    const auto alive = AliveToken();
    const bool rebuild = ShowFilterEditor(workspace, IndividualSettings.Filter, windowId, changed);
    // The dialog runs its own message loop: the pane may have gone meanwhile.
    if (!*alive)
        return;
    if (rebuild)
    {
        IndividualSettingsPath = FilterChangedPath;
        SaveFolderState();
        if (shvShellView_)
            shvShellView_->Refresh(Shl::TRefreshLevel::rfFull);
    }
    // The pane that asked keeps the filter shortcuts registered, not its window.
    if (changed)
        RegenerateDynamicActions(this);
}

void TZivuvuruInstance::actFilterDisableTillUpdate()
{
    if (Ui::TAction *action = aclActions->FindAction(L"actFilterDisableTill"))
    {
        const bool filtered = IndividualSettings.Filter > 0;
        action->SetVisible(filtered);
        action->SetEnabled(filtered);
    }
}

void TZivuvuruInstance::actFilterNoUpdate()
{
    if (Ui::TAction *action = aclActions->FindAction(L"actFilterNo"))
    {
        action->SetEnabled(IndividualSettings.Filter != 0);
        action->SetChecked(IndividualSettings.Filter == 0);
    }
}

void TZivuvuruInstance::actFilterUpdate(Ui::TAction *action)
{
    if (!action)
        return;
    const bool inForce = action->Tag() == IndividualSettings.Filter;
    action->SetChecked(inForce);
    action->SetEnabled(!inForce);
}

void TZivuvuruInstance::UpdateStatusLabel()
{
    if (!controls_.lblFileSize || !shvShellView_)
        return;
    const std::wstring path = GetPath();
    // Sizes are read on fixed drives only, never on network or removable media.
    const bool fixedDrive = !path.empty() && IsFixedDrivePath(path);
    const int itemCount = shvShellView_->ItemCount();
    const int selectedCount = shvShellView_->SelCount();
    const uint64_t size = fixedDrive && selectedCount > 0 ? SelectedFilesSize(*shvShellView_) : 0;
    const TStatusLabel label = StatusLabelFor(fixedDrive, itemCount, selectedCount, size, ShortByteSize);
    if (label.ClearSelectAll)
        shvShellView_->IsSelectAll = false;
    controls_.StatusLabelWanted = label.Visible;
    if (!label.Visible)
    {
        controls_.lblFileSize->SetVisible(false);
        return;
    }
    controls_.lblFileSize->SetCaption(label.Text);
    // Right-aligned controls line up by their right edges: the smallest one goes leftmost.
    controls_.lblFileSize->SetLeft(0);
    FitStatusLabel();
}

void TZivuvuruInstance::FitStatusLabel()
{
    Ui::TLabel *label = controls_.lblFileSize;
    Ui::TPanel *strip = controls_.pnlTop;
    if (!label || !strip)
        return;
    std::vector<TToolbarPart> parts;
    for (size_t i = 0; i < strip->ControlCount(); ++i)
    {
        Ui::TControl *c = strip->Controls(i);
        if (c == label || !c->Visible() || (c->Align() != Ui::TAlign::alLeft && c->Align() != Ui::TAlign::alRight))
            continue;
        parts.push_back({c->Align() == Ui::TAlign::alRight, c->Left(), c->Width()});
    }
    const Ui::TMargins m = label->Margins();
    const bool fits = label->Width() + m.Left + m.Right <= StatusLabelRoom(strip->ClientWidth(), parts);
    const bool show = controls_.StatusLabelWanted && fits;
    if (show == label->Visible())
        return;
    // Shown again, it takes its place at the left end of the right-hand group.
    if (show)
        label->SetLeft(0);
    label->SetVisible(show);
}
