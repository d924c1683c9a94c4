#pragma once
// The program's image lists: the small pictures of its buttons and menus, and the small workspace
// icons. The data form makes them once at start and owns them; every window takes them from here.
#include <vector>

namespace Ui
{
class TComponent;
class TImageList;
} // namespace Ui

// The names of the small pictures in image order: the named glyphs (0 to 18), then the pictures of
// the splits, the workspace and the tab (19 to 22).
const std::vector<const wchar_t *> &SmallIconNames();

// Image indices of the small pictures that the program names.
enum TSmallIcon : int
{
    siAdd = 0,
    siUp = 1,
    siCopy = 2,
    siCut = 3,
    siDelete = 4,
    siPaste = 5,
    siRefresh = 6,
    siFilter = 7,
    siSearch = 8,
    siVertical = 9,
    siHorizontal = 10,
    siAddFav = 11,
    siRemoveFav = 12,
    siBack = 13,
    siForward = 14,
    siClose = 15,
    siListView = 16,
    siMore = 17,
    siWorkspace = 18,
};

struct TProgramImages
{
    // Each picture at every resolution comes from one decoding per process, deferred until drawn
    // or decoded at idle.
    Ui::TImageList *IconsSmall = nullptr;
    // Icon n of the program file is image n - 1; those the program file lacks are left out.
    Ui::TImageList *WorkspacesSmall = nullptr;
};

// Makes both lists, owned by owner; SmallIconList and WorkspaceIconList answer them from then on
// until owner frees them.
TProgramImages MakeProgramImages(Ui::TComponent *owner);
// Null before MakeProgramImages and once the owner freed the list.
Ui::TImageList *SmallIconList();
Ui::TImageList *WorkspaceIconList();
