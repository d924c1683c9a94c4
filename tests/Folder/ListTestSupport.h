#pragma once
// For tests of the folder-menu lists: a program around the lists whose answers are set field by field
// and which writes what the lists ask of it to calls ("show workspace <name>", "temporary workspace
// <path>", "edit <id>", "delete <id>"), and the entries and places of a shown list.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Folder/Model/Collection.h"
#include "Folder/ListHost.h"
#include "Folder/Ui/Container.h"
#include "Folder/Ui/Item.h"
#include "Folder/Ui/Menu.h"
#include "Folder/Ui/MenuPresenter.h"

// The tests' one door into a list's state: the rows it built, its lines and command entries, and the
// flags the rows set on it.
class TFoldersAccess
{
  public:
    static const std::vector<TFolderItem *> &Items(const TFolders &list)
    {
        return list.items_;
    }
    static Ui::TPanel *Separator(const TFolders &list)
    {
        return list.separator_;
    }
    static Ui::TPanel *CommandSeparator(const TFolders &list)
    {
        return list.commandSeparator_;
    }
    static TFolderItem *AddItem(const TFolders &list)
    {
        return list.addItem_;
    }
    static const std::vector<TFavoritePtr> &ExtraFavorites(const TFolders &list)
    {
        return list.extraFavorites_;
    }
    static bool AllowWorkspace(const TFolders &list)
    {
        return list.allowWorkspace_;
    }
    static const TFolderClick &FolderClick(const TFolders &list)
    {
        return list.folderClick_;
    }
    static void SetSearchText(TFolders &list, const std::wstring &text)
    {
        list.searchText_ = text;
    }
    static void SetKeyboard(TFolders &list, bool keyboard)
    {
        list.SetKeyboardStepping(keyboard);
    }
};

// The tests' one door into an entry's state: its laid-out parts, its free-space text, and the hot part
// a test puts it in.
class TFolderItemAccess
{
  public:
    static RECT Main(TFolderItem &item)
    {
        return item.rectMain_;
    }
    static RECT Whole(TFolderItem &item)
    {
        return item.wholeRect_;
    }
    static RECT Pin(TFolderItem &item)
    {
        return item.rectPin_;
    }
    static const std::wstring &FreeSize(TFolderItem &item)
    {
        return item.freeSize_;
    }
    static int RightTextWidth(TFolderItem &item)
    {
        return item.rightTextWidth_;
    }
    static void SetHotPart(TFolderItem &item, TFolderButton part)
    {
        item.hotPart_ = part;
    }
    // While a choice runs the hot part does not follow the pointer.
    static bool HotPartFixed(const TFolderItem &item)
    {
        return item.hotPartFixed_;
    }
    static void SetHotPartFixed(TFolderItem &item, bool fixed)
    {
        item.hotPartFixed_ = fixed;
    }
};

namespace FolderTesting
{

// A favourite of that type and group put at the end of the collection, as the lists show it.
inline TFavoritePtr AddFavorite(const std::wstring &caption, const std::wstring &path, TFavoriteType type = ftFavorite,
                                int group = 0)
{
    auto f = std::make_shared<TFavorite>(caption, path, L"");
    f->ItemType = f->ItemTypeInitial = type;
    f->GroupIndex = group;
    FolderCollection::GetFavoriteCollection().Add(f);
    return f;
}

class FakeListHost : public IFolderListHost
{
  public:
    bool ShowItemsInBuildInFavorites() override
    {
        return folderProgram || showItems;
    }
    std::vector<TWorkspaceEntry> Workspaces() override
    {
        return workspaces;
    }
    void ShowWorkspaceFromEntry(const std::wstring &name, HWND) override
    {
        Note(L"show workspace " + name);
    }
    void OpenInNewTemporaryWorkspace(const std::wstring &path) override
    {
        Note(L"temporary workspace " + path);
    }
    void EditWorkspace(const std::wstring &id) override
    {
        Note(L"edit " + id);
    }
    void DeleteWorkspace(const std::wstring &id) override
    {
        Note(L"delete " + id);
    }
    bool CanRefreshNow(Ui::TForm *) override
    {
        ++refreshAsks;
        return canRefresh;
    }
    TDragSourceKind DragSource(Ui::TComponent *source, std::wstring &path) override
    {
        return dragSource ? dragSource(source, path) : TDragSourceKind::None;
    }
    bool MenuHasOptions() override
    {
        return folderProgram;
    }
    bool GroupMenuFollowsMainMenu() override
    {
        return folderProgram;
    }
    // folderProgram: the folder-menu program's answers to the questions below.
    bool ListsTakeDrops() override
    {
        return !folderProgram;
    }
    bool ListsHaveCommandEntries() override
    {
        return folderProgram;
    }
    bool RecentListsFollowChanges() override
    {
        return !folderProgram;
    }
    bool RecentReadsOpenFoldersBlock() override
    {
        return folderProgram;
    }
    bool MenuServesOtherPrograms() override
    {
        return folderProgram;
    }
    bool ListsPreloadIconsAtStartup() override
    {
        return !folderProgram;
    }
    void OpenFromDesktop(const std::wstring &path, const std::wstring &, bool newWorkspace, HWND) override
    {
        Note((newWorkspace ? L"desktop new workspace " : L"desktop open ") + path);
    }

    bool folderProgram = false;
    bool showItems = true;
    std::vector<TWorkspaceEntry> workspaces;
    bool canRefresh = true;
    int refreshAsks = 0;
    std::function<TDragSourceKind(Ui::TComponent *source, std::wstring &path)> dragSource;
    // Where the calls are written: calls itself unless a test points it at a log of its own.
    std::vector<std::wstring> calls;
    std::vector<std::wstring> *log = nullptr;

  private:
    void Note(const std::wstring &call)
    {
        (log ? *log : calls).push_back(call);
    }
};

// The list's choices mean what they mean in the menus and the left pane.
inline void PresentAsMenu(TFolders &list)
{
    TFolderMenuPresenter::Attach(list, FolderMenuWindows());
}

// The entry of a list with this caption, or null.
inline TFolderItem *Entry(const TFolders *list, const std::wstring &caption)
{
    for (TFolderItem *item : TFoldersAccess::Items(*list))
        if (item->Favorite() && item->Favorite()->Caption == caption)
            return item;
    return nullptr;
}

// The row windows of a list, or only those of them that show.
inline int RowWindows(const TFolders *list, bool shownOnly)
{
    struct TCount
    {
        bool ShownOnly;
        int N;
    } count{shownOnly, 0};
    EnumChildWindows(
        const_cast<TFolders *>(list)->Handle(),
        [](HWND child, LPARAM l) WINAPI -> BOOL {
            auto *c = reinterpret_cast<TCount *>(l);
            wchar_t cls[32] = {};
            GetClassNameW(child, cls, 32);
            if (lstrcmpW(cls, L"TFolderItem") == 0 && (!c->ShownOnly || IsWindowVisible(child)))
                ++c->N;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.N;
}

// The centre of a control on the screen.
inline POINT Centre(Ui::TControl *control)
{
    RECT r{};
    GetWindowRect(control->Handle(), &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

} // namespace FolderTesting
