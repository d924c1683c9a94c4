#pragma once
// The pop-up folder menu windows as the lists use them: the group menu a group entry opens, closing
// the menus after a click, and the menu's small images. The windows themselves come with the folder
// menu; until then nothing shows and the lists go on as if the menu had closed.
#include <windows.h>

#include <string>

#include "Folder/Item.h"
#include "Folder/WindowType.h"

class TFolderItem;
class TfrmFolderMenu;

namespace Ui
{
class TForm;
class TImageList;
} // namespace Ui

// Builds and shows the folder menu for a target window of a kind at a screen point. statusRequest goes
// with the status request to a workspace window (7: the pane under the cursor). doShow false only makes
// the form and preloads its icons. groupID 0 is the main menu; onClick null: the menu's own action.
void ShowFolderMenu(HWND window, TWindowType windowType, POINT point, int statusRequest, bool doShow, int groupID,
                    const std::wstring &searchText, HWND previousForeground, TFolderClick onClick);
// The main menu form (group 0), null before its first use.
TfrmFolderMenu *MainFolderMenu();
// Whether the main menu shows.
bool IsFolderMenuShowing();

// Shows the members of the group entry's group in a menu beside it.
void ShowGroupFolderMenu(TFolderItem *item);
// Closes the main folder-menu window or the group menu window when it shows.
void CloseFolderMenu();
void CloseGroupFolderMenu();
bool IsGroupFolderMenuShowing();
// The group menu window fits its height to its list.
void UpdateGroupFolderMenuHeight();
// The menu window stops raising itself over other top-most windows (a pop-up menu over it).
void StopFolderMenuThumbnails(Ui::TForm *menuForm);

// The menu's small images in their fixed order: "add", "up", "copy", "cut", "delete", "paste",
// "refresh", "Filter", "search", "vertical", "horizontal", "add_fav", "remove_fav", "back", "forward",
// "close", "list_view", "More", "workspace", "pin". Made on first use, kept for the process.
Ui::TImageList &FolderMenuImages();
