#pragma once
// The folder menu's small images, shared by the menu window, its entries and their context menu.

namespace Ui
{
class TImageList;
}

// The menu's small images in their fixed order: "add", "up", "copy", "cut", "delete", "paste",
// "refresh", "Filter", "search", "vertical", "horizontal", "add_fav", "remove_fav", "back", "forward",
// "close", "list_view", "More", "workspace", "pin". Made on first use, kept for the process.
Ui::TImageList &FolderMenuImages();
