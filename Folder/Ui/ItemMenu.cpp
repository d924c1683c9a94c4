// The entry context menu: one pop-up menu for the process, filled for the entry it opens over. The
// list may be rebuilt while the menu shows (a reload by the other program, a timer): the menu keeps
// the favourite alive and finds the entry and its list again only if they still live.
#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/SpecialFolders.h"
#include "Common/XFile.h"
#include "Folder/Ui/Container.h"
#include "Folder/Ui/DropRules.h"
#include "Folder/Ui/Item.h"
#include "Folder/Ui/ItemEditor.h"
#include "Folder/Ui/MenuImages.h"
#include "Folder/ListHost.h"
#include "Folder/Ui/Favorites.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Form.h"

namespace
{

Ui::ComponentRef<TFolderItemMenu> itemMenu;
// Where the menu popped up: the editor opens there.
POINT popupPoint{};

TFolderItemMenu &ItemMenu()
{
    if (!itemMenu)
        itemMenu = Ui::Own<TFolderItemMenu>(&Ui::Application());
    return *itemMenu.Get();
}

TItemMenuFacts MenuFacts(TFolderItem &item, TFolders *container)
{
    TFavorite &f = *item.Favorite();
    TItemMenuFacts facts;
    facts.Kind = EntryKindOf(f.ItemType);
    facts.FolderProgram = FolderListHost().MenuServesOtherPrograms();
    if (facts.Kind == TEntryKind::Workspace || facts.Kind == TEntryKind::Command)
        return facts;
    facts.Exists = f.IsExists(false);
    facts.IsFolder = facts.Exists && f.IsFolder(false);
    if (container)
    {
        facts.AllowTab = container->AllowTab();
        facts.AllowVertical = container->AllowVertical();
        facts.AllowHorizontal = container->AllowHorizontal();
    }
    facts.EditorClosed = IsFolderEditorClosed();
    if (facts.Kind == TEntryKind::Recent)
    {
        facts.IsFavoriteAlready = FolderCollection::FindFavoriteByPath(f.Path) != nullptr;
        facts.IsFolderOrFile = IsFolderPath(f.Path) || IsFilePath(f.Path);
    }
    return facts;
}

HWND OwnerWindow(TFolders *container)
{
    return container && container->MainForm() ? container->MainForm()->Handle() : nullptr;
}

void EditEntry(TFolderItemMenu &menu, const TFavoritePtr &favorite)
{
    TFolders *container = menu.Container.Get();
    if (favorite->ItemType == ftGroup)
    {
        std::wstring name = favorite->Caption;
        if (!Ui::InputQuery(L"", L"Name", name) || name.empty())
            return;
        // Through the locked change: a reload by the other program meanwhile keeps the new name.
        FolderCollection::ChangeFavorite(favorite, [&](TFavorite &f) { f.Caption = name; });
        UpdateContainers(container, ctMain);
        return;
    }
    const int groupBefore = favorite->GroupIndex;
    if (!ShowFolderFavoriteEditor(favorite, popupPoint, L"Favorite Editor", favorite->GroupIndex,
                                  OwnerWindow(container)))
        return;
    // The editor applied and saved the fields; the entry as the collection holds it now tells the group.
    TFavoritePtr current = FolderCollection::FindFavoriteByPath(favorite->Path);
    const int groupAfter = current ? current->GroupIndex : favorite->GroupIndex;
    if (current && groupAfter != groupBefore && groupAfter > 0)
        FolderCollection::MoveFavorite(current, -1);
    // The list may be gone by now: then every main list is rebuilt without it.
    UpdateContainers(menu.Container.Get(), ctMain);
}

void ClickWithPart(TFolderItemMenu &menu, TFolderButton part)
{
    TFolderItem *item = menu.FolderItem.Get();
    if (!item)
        return;
    item->Activate(part, true);
}

} // namespace

TFolderItemMenu::TFolderItemMenu(Ui::TComponent *owner) : Ui::TPopupMenu(owner)
{
}

void TFolderItemMenu::MouseClick(Ui::TComponent *sender)
{
    auto *menuItem = dynamic_cast<Ui::TMenuItem *>(sender);
    const int tag = menuItem ? static_cast<int>(menuItem->Tag()) : 0;
    // Held for the whole action: a rebuild in between frees nothing used here.
    const TFavoritePtr favorite = Favorite;
    if (!favorite)
        return;
    switch (tag)
    {
    case imtEdit:
        EditEntry(*this, favorite);
        break;
    case imtRemove:
        if (Ui::AskUser(L"Are you sure you want to remove it from Favorites?", MB_YESNO | MB_ICONQUESTION, L"") ==
            IDYES)
        {
            FolderCollection::RemoveFromFavorites(favorite);
            UpdateContainers(Container.Get(), ctMain);
        }
        break;
    case imtTab:
    case imtVertical:
    case imtHorizontal:
    case imtNewWorkspace:
        ClickWithPart(*this, ItemMenuHotPart(tag));
        break;
    case imtWorkspaceEdit:
        FolderListHost().EditWorkspace(favorite->Path);
        break;
    case imtWorkspaceDelete:
        FolderListHost().DeleteWorkspace(favorite->Path);
        break;
    case imtAddToFavorites: {
        POINT cursor{};
        GetCursorPos(&cursor);
        if (FavoriteCommands::ShowAddToFavorites(CleanPath(favorite->Path), cursor, -1, 0, L"", L"", nullptr))
            UpdateContainers(nullptr, ctMain);
        break;
    }
    case imtOpenFileLocation:
        XFile::OpenFileLocation(favorite->Path);
        break;
    default:
        XLog::Error(L"TPopupMenu.MouseClick", L"Unknown tag", Rtl::IntToStr(tag));
        break;
    }
}

std::vector<TItemMenuEntry> FolderItemMenuEntries(TFolderItem *item)
{
    if (!item || !item->Favorite())
        return {};
    return ItemMenuEntries(MenuFacts(*item, item->Container()));
}

void ShowFolderItemMenu(TFolderItem *item)
{
    if (!item || !item->Favorite())
        return;
    TFolders *container = item->Container();
    const std::vector<TItemMenuEntry> entries = FolderItemMenuEntries(item);
    if (entries.empty())
        return;
    TFolderItemMenu &menu = ItemMenu();
    menu.Items()->Clear();
    menu.SetImages(&FolderMenuImages());
    for (const TItemMenuEntry &e : entries)
    {
        Ui::TMenuItem *mi = menu.Items()->NewItem(e.Caption);
        if (e.Tag == 0)
            continue;
        mi->SetTag(e.Tag);
        mi->SetImageIndex(e.ImageIndex);
        mi->SetEnabled(e.Enabled);
        mi->OnClick = [&menu](Ui::TComponent *sender) { menu.MouseClick(sender); };
    }
    menu.Favorite = item->Favorite();
    menu.Container = container;
    menu.FolderItem = item;
    GetCursorPos(&popupPoint);
    // Where the list lives in a menu window, the menu decides how its entry's menu shows over it.
    if (container && container->PopupEntryMenu)
    {
        const auto popup = container->PopupEntryMenu;
        popup(menu, popupPoint);
    }
    else
        menu.Popup(popupPoint.x, popupPoint.y);
}
