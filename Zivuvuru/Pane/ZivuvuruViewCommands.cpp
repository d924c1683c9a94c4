// Sorting by a column, the folder's view style, the list-view button's menu and its cycle of styles.
#include "Zivuvuru/Pane/Zivuvuru.h"

#include <optional>
#include <string>
#include <utility>

#include "Common/Logger.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/PopupMenu.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/View/JamExtensions.h"
#include "Zivuvuru/Pane/PaneCommandRules.h"
#include "Zivuvuru/Pane/PanePath.h"

namespace
{

// The view actions, their styles and their items in the list-view menu's "Configure" submenu, in
// the menu's order.
struct TViewStyleCommand
{
    TZivuvuruViewStyle Style;
    const wchar_t *Action;
    const wchar_t *ConfigureItem;
};

constexpr TViewStyleCommand ViewStyleCommands[] = {
    {esLargeIcons, L"actLargeIcons", L"mitLargeicons1"},
    {esMediumIcons, L"actMediumIcons", L"mitMediumicons1"},
    {esSmallIcons, L"actSmallIcons", L"mitSmallicons1"},
    {esThumbnails, L"actThumbnails", L"mitThumbnails1"},
    {esTiles, L"actTiles", L"mitTiles1"},
    {esIcons, L"actIcons", L"mitIcons1"},
    {esList, L"actList", L"mitList1"},
    {esDetails, L"actDetails", L"mitDetails1"},
    {esContent, L"actContent", L"mitContent1"},
};

Shl::ShellItem ShownFolderItem(TJamSystemShellView *view)
{
    if (!view || !view->IdList())
        return Shl::ShellItem();
    return Shl::ShellItem(Shl::Pidl::Copy(view->IdList()));
}

} // namespace

void TZivuvuruInstance::ConnectViewCommands()
{
    // The sort, view-style and list-view actions run through the command table.
    if (controls_.pmnListView)
        controls_.pmnListView->OnPopup = [this](Ui::TComponent *) { pmnListViewPopup(); };
}

void TZivuvuruInstance::AddListViewMenuItems()
{
    // The pane owns the items, so that they are found by name.
    auto newItem = [this](Ui::TMenuItem *parent, const std::wstring &name, const std::wstring &caption) {
        auto *item = Ui::Own<Ui::TMenuItem>(this);
        item->SetName(name);
        item->SetCaption(caption);
        parent->Add(item);
        return item;
    };
    newItem(controls_.pmnListView->Items(), L"mitListViewLine", L"-");
    Ui::TMenuItem *configure = newItem(controls_.pmnListView->Items(), L"mitConfigure", L"Configure");
    for (const TViewStyleCommand &command : ViewStyleCommands)
    {
        Ui::TAction *a = aclActions->FindAction(command.Action);
        Ui::TMenuItem *item =
            newItem(configure, command.ConfigureItem, a ? a->Caption() : std::wstring(command.ConfigureItem));
        item->SetAutoCheck(true);
        item->OnClick = [this](Ui::TComponent *sender) { mitLargeicons1Click(sender); };
    }
}

void TZivuvuruInstance::SortByColumn(int column)
{
    if (!shvShellView_)
        return;
    const std::wstring columnText = SortColumnToString(column, false);
    // Before Windows 6 the system sorts one way only.
    const bool withDirection = WindowsMajorVersion() > 5;
    // A view that cannot report its order leaves the toggle to the stored text.
    const std::optional<std::wstring> viewSort = shvShellView_->SortColumn();
    const std::optional<std::wstring> next =
        NextSortText(columnText, viewSort.value_or(std::wstring()), IndividualSettings.SortColumn, withDirection);
    if (!next)
        return;
    // The settings in hand belong to no folder while a full refresh reloads them.
    if (IsSettingsPathSentinel(IndividualSettingsPath))
        return;
    if (const std::optional<int> style = shvShellView_->CurrentViewStyle())
        IndividualSettings.ViewStyle = *style;
    IndividualSettings.SortColumn = *next;
    AddOrUpdateIndividualSettings(IndividualSettingsPath, IndividualSettings, ShownFolderItem(shvShellView_));
    RefreshFull(false);
}

void TZivuvuruInstance::SetFolderViewStyle(TZivuvuruViewStyle style)
{
    if (!shvShellView_ || IsSettingsPathSentinel(IndividualSettingsPath))
        return;
    IndividualSettings.ViewStyle = ConvertFromViewStyle(style);
    AddOrUpdateIndividualSettings(IndividualSettingsPath, IndividualSettings, ShownFolderItem(shvShellView_));
    // The listing's preparation applies the stored style.
    shvShellView_->Refresh(Shl::TRefreshLevel::rfFull);
}

bool TZivuvuruInstance::TryToSwitchToNextViewStyle(TZivuvuruViewStyle viewStyle)
{
    // Styles this system lacks are stepped over: a set holding only those has no next style.
    const std::optional<TZivuvuruViewStyle> next = NextViewStyle(viewStyle, ListView, SupportedViewStyles());
    if (!next)
    {
        Ui::ErrorBeep();
        return false;
    }
    SetFolderViewStyle(*next);
    return true;
}

void TZivuvuruInstance::actListViewExecute()
{
    if (ListView.Empty())
    {
        Ui::ErrorBeep();
        return;
    }
    std::optional<int> code = shvShellView_ ? shvShellView_->CurrentViewStyle() : std::nullopt;
    TryToSwitchToNextViewStyle(ConvertToViewStyle(code.value_or(IndividualSettings.ViewStyle)));
}

void TZivuvuruInstance::pmnListViewPopup()
{
    // The "Configure" items are set below by name: they exist once the menu's items were made.
    controls_.pmnListView->Items();
    ApplyMenuShortcuts(controls_.pmnListView);
    std::optional<int> code = shvShellView_ ? shvShellView_->CurrentViewStyle() : std::nullopt;
    const TZivuvuruViewStyle current = ConvertToViewStyle(code.value_or(IndividualSettings.ViewStyle));
    for (const TViewStyleCommand &command : ViewStyleCommands)
    {
        const bool supported = IsViewStyleSupporting(command.Style);
        // The menu's items follow their actions.
        if (Ui::TAction *a = aclActions->FindAction(command.Action))
        {
            a->SetVisible(supported);
            a->SetChecked(command.Style == current);
        }
        if (auto *item = dynamic_cast<Ui::TMenuItem *>(FindComponent(command.ConfigureItem)))
        {
            item->SetVisible(supported);
            item->SetChecked(ListView.Contains(command.Style));
        }
    }
}

void TZivuvuruInstance::mitLargeicons1Click(Ui::TComponent *sender)
{
    const TViewStyleCommand *clicked = nullptr;
    for (const TViewStyleCommand &command : ViewStyleCommands)
        if (sender && sender == FindComponent(command.ConfigureItem))
            clicked = &command;
    if (!clicked)
    {
        XLog::Error(L"TZivuvuruInstance.mitLargeicons1Click", L"Unknown");
        return;
    }
    auto *item = static_cast<Ui::TMenuItem *>(sender);
    if (item->Checked())
        ListView.Include(clicked->Style);
    else
    {
        TZivuvuruViewStyles rest = ListView;
        rest.Exclude(clicked->Style);
        if (rest.Empty())
        {
            // The cycle keeps at least one style.
            item->SetChecked(true);
            Ui::ErrorBeep();
            return;
        }
        ListView = rest;
    }
    SaveSettings();
}
