#pragma once
// What a choice of a folder-menu entry does. An entry only reports that it was chosen, in which part
// and how; the presenter beside its list closes the menu, opens the folder in the target or in a
// workspace, shows a group's menu, pins, runs the command entries or starts a file. The menus and the
// workspace window's left pane give each of their lists one.
#include <windows.h>

#include <functional>
#include <string>

#include "Folder/Ui/Item.h"
#include "Platform/Ui/Control.h"

class TFolders;
struct TFolderDragHover;

namespace Ui
{
class TForm;
class TPopupMenu;
} // namespace Ui

// What a choice does to the menu windows: closes the main menu or the group menu that shows, or shows
// a group entry's members in a menu beside it (atCursor: beside the pointer). The menu supplies them.
struct TFolderMenuWindows
{
    std::function<void()> CloseMain;
    std::function<void()> CloseGroup;
    std::function<void(TFolderItem *group, bool atCursor)> ShowGroup;
    // Whether a group's menu shows, and fitting it to its rows after they changed.
    std::function<bool()> GroupShows;
    std::function<void()> FitGroup;
    // Pops up an entry's context menu over the menu window the list lives in (form: the list's form).
    std::function<void(Ui::TForm *form, Ui::TPopupMenu &menu, POINT at)> PopupEntryMenu;
};

class TFolderMenuPresenter
{
  public:
    // The list's choices and drag rests go through a presenter of their own from now on.
    static void Attach(TFolders &list, TFolderMenuWindows windows);

    TFolderMenuPresenter(TFolders *list, TFolderMenuWindows windows);
    // Acts on the choice; the row and its list may be freed meanwhile (the menu closes first).
    void Choose(TFolderItem &row, const TFolderActivation &activation);
    // Opens what a drag rests on (a folder in the target, a group's menu); the row and its list may be
    // freed meanwhile.
    void Hover(TFolderItem &row, const TFolderDragHover &hover);
    // An entry was moved within the list: a top-level list's drop closes the group menu, whose rows may
    // no longer be its group's; a group's own list fits its menu to the rows it has now.
    void EntryDropped();
    bool GroupMenuShows() const;
    void PopupEntryMenu(Ui::TPopupMenu &menu, POINT at);

  private:
    Ui::ComponentRef<TFolders> list_;
    TFolderMenuWindows windows_;
};

namespace MenuPresenterTesting
{
// Starts what a file entry starts instead of the shell (null: the shell again).
void SetShellStarter(
    std::function<void(const std::wstring &path, bool asAdmin, const std::wstring &params, const std::wstring &dir)>
        starter);
} // namespace MenuPresenterTesting
