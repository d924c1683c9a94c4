#pragma once
// The left pane of a workspace window: favourites, the folder tree and recent folders under a strip of
// three toggle buttons, the fly-out of one section while the mouse rests on its button, and the sizes
// that temporary workspaces keep in "settings.ini". The window owns it and makes its outer panel and
// splitter; the pane fills the panel and works them.
#include <windows.h>

#include <shlobj.h>

#include <cstdint>
#include <string>

#include "Platform/Ui/Component.h"

namespace Ui
{
class TTimer;
class TPanel;
class TSplitter;
class TSpeedButton;
class TScrollBox;
class TControl;
} // namespace Ui
namespace Shl
{
class TShellTree;
class TChangeNotifier;
} // namespace Shl

struct IDropTarget;
class TFolders;
class TfrmWorkspace;
class TZivuvuruInstance;

// What a section of a workspace's left pane shows.
enum TLeftMenuMode : uint8_t
{
    lmNone,
    lmFavorites,
    lmTree,
    lmRecent,
};

class TWorkspaceLeftPane
{
  public:
    // Fills panel (aligned left in window, splitter beside it) with the strip, the sections' boxes
    // and splitters; the controls are the window's components.
    TWorkspaceLeftPane(TfrmWorkspace &window, Ui::TPanel *panel, Ui::TSplitter *splitter);
    ~TWorkspaceLeftPane();
    TWorkspaceLeftPane(const TWorkspaceLeftPane &) = delete;
    TWorkspaceLeftPane &operator=(const TWorkspaceLeftPane &) = delete;

    // ---------------------------------------------------------------- shown or hidden
    // The workspace's own wish (a temporary workspace follows the settings instead).
    bool ShowLeftPane() const
    {
        return showLeftPane_;
    }
    void SetShowLeftPane(bool value)
    {
        showLeftPane_ = value;
    }
    // Shows or hides the pane as the workspace (or, for a temporary one, the settings) says; a shown
    // pane has at least one section.
    void UpdateLeftMenu();
    // The window's normal size grows or shrinks by the pane's width so that the grid keeps its own.
    void SetLeftPaneVisible(bool visible);
    // The pane as a new or loaded window starts: shown or not and its width, the window's size kept.
    void SetLeftPaneShown(bool visible, int width);
    bool Visible() const;
    int Width() const;
    // Whether a screen point lies on the pane (false before its window exists).
    bool ContainsPoint(POINT screen) const;
    // The disk entries of the favourites read their free space again (the window was activated).
    void RefreshDiskEntries();
    // The pane (and its splitter) go back to the window's left edge after an arrangement.
    void KeepAtLeftEdge(bool withSplitter);
    Ui::TSplitter *Splitter() const
    {
        return splLeftMenu_;
    }

    // ---------------------------------------------------------------- sections
    bool ShowFavorites() const
    {
        return showFavorites_;
    }
    void SetShowFavorites(bool value);
    bool ShowTree() const
    {
        return showTree_;
    }
    void SetShowTree(bool value);
    bool ShowRecent() const
    {
        return showRecent_;
    }
    void SetShowRecent(bool value);
    // The list sections' heights as last shown in a window not minimized (or as loaded); 0: none yet.
    int FavoritesHeight() const
    {
        return favoritesHeight_;
    }
    int RecentHeight() const
    {
        return recentHeight_;
    }
    void SetSectionHeights(int favorites, int recent)
    {
        favoritesHeight_ = favorites;
        recentHeight_ = recent;
    }
    // FavoritesHeight and RecentHeight from the shown sections, unless the window is minimized, a
    // section flies out or a layout is under way.
    void NoteLeftMenuHeights();
    // The sections follow the pane: its entry shows as current, the tree selects its folder.
    void SyncLeftMenu(TZivuvuruInstance *zivuvuru);
    // The lists' split buttons follow what the active cell can split now.
    void UpdateLeftMenuState();
    // Makes the section's list or tree when it does not exist yet.
    void CreateLeftMenuSection(TLeftMenuMode mode);
    // Lays out the sections that are on (ends a fly-out).
    void ArrangeLeftMenu();
    // Shows the section alone over the whole pane while the mouse stays.
    void ShowLeftMenuSection(TLeftMenuMode mode);
    // The lists' rebuilds that waited while they did not show run now that they do (the window is
    // about to show, or a section): the first paint shows what is current.
    void CatchUpLists();
    // Before a verb of the tree's context menu: only "open" runs; any other shows the folder in a tab.
    void TreeBeforeShellCommand(const std::wstring &verb, bool &allow, PCIDLIST_ABSOLUTE idList);
    // The lists of the sections; null until made (and after they went away).
    TFolders *Favorites() const;
    TFolders *Recent() const;

    // ---------------------------------------------------------------- making the sections ahead
    // Makes the sections not made yet ahead of their first showing, one at each idle turn; the ones
    // already on come first.
    void PrecreateLeftMenuSections();
    // Makes the next list section that is on but waits (tried once each); false when none was left.
    bool MakeWaitingListSection();
    void StopLeftMenuPrecreation();

  private:
    friend struct WorkspaceTestAccess;

    void CreateLeftMenuComponents();
    void LeftMenuButtonClick(Ui::TSpeedButton *button, TLeftMenuMode mode);
    void LeftMenuButtonEnter(TLeftMenuMode mode);
    // A drag over the strip at a screen point: the button there opens its section as the mouse would.
    void LeftMenuStripDragAt(POINT screen);
    void tmrLeftMenuHoverTimer();
    void SetHoverInterval(unsigned ms);
    void FavDiskSpaceChanged();
    void pnlLeftMenuResize();
    void pnlLeftMenuButtonsResize();
    void ScrollBoxResize(Ui::TScrollBox *box, TFolders *folders);
    void ContainerChange(TFolders *folders);
    void splLeftMenu1Moved();
    void splLeftMenu2Moved();
    // Sets the section's flag and shows or hides its box; ShowFavorites and ShowRecent share it.
    void SetListSection(TLeftMenuMode mode, bool value);
    // Shows or hides the section's box and lays the pane out; make: a section shown is made first
    // (else it waits: MakeWaitingListSection makes it as the window is shown, before its first
    // paint, or at an idle turn while the window stays hidden).
    void ApplyListSection(TLeftMenuMode mode, bool value, bool make);
    // A favourites or recent section that is on but not made yet.
    bool ListSectionWaits(TLeftMenuMode mode) const;
    void PointTreeAtPane(TZivuvuruInstance *zivuvuru);
    // The list's entries offer the window kind and the splits the active cell allows (set again only
    // when that changed).
    void UpdateLeftMenuState(TFolders *folders);
    int FavoritesRange() const;
    // One section of the idle creation; false when none is left to make.
    bool PrecreateNextLeftMenuSection();

    TfrmWorkspace &window_;
    Ui::TPanel *pnlLeftMenu_;
    Ui::TSplitter *splLeftMenu_;
    bool showLeftPane_ = true;
    int favoritesHeight_ = 0;
    int recentHeight_ = 0;
    bool showFavorites_ = false;
    bool showTree_ = false;
    bool showRecent_ = false;
    Ui::ComponentRef<TFolders> favorites_;
    Ui::ComponentRef<TFolders> recent_;
    Shl::TShellTree *Tree = nullptr;
    TLeftMenuMode CurrentLeftMenuMode = lmNone;
    TLeftMenuMode LastHoverLeftMenuMode = lmNone;
    bool ForbidLeftMenuHover = false;
    Ui::TPanel *pnlLeftMenuButtons = nullptr;
    Ui::TSpeedButton *btnFavorites = nullptr, *btnTree = nullptr, *btnRecent = nullptr;
    Ui::TScrollBox *scrlbxFavorites = nullptr, *scrlbxRecent = nullptr;
    Ui::TSplitter *splLeftMenu1 = nullptr, *splLeftMenu2 = nullptr;
    // While the favourites show: the shell's word that a disk's free space (or a drive) changed. A
    // disk entry's free space follows it and the window's activation, never a clock.
    Shl::TChangeNotifier *favDiskWatch = nullptr;
    Ui::TTimer *tmrLeftMenuHover = nullptr;
    // The hover's watch while the pointer rests over the pane or, after a click, over the strip: the
    // timer is off and the watch looks again at the next idle turn (the pointer's move or leave wakes
    // the program). Counts as the timer running.
    bool hoverParked_ = false;
    int hoverIdleId_ = 0;
    int leftMenuIdleId_ = 0;
    int leftMenuPrecreateStep_ = 0;
    // The sections on before the first showing that MakeWaitingListSection tried (bits of the mode).
    unsigned waitingSectionsTried_ = 0;
};

// The drop target the system calls for a drag over the left pane's button strip; null before the
// strip's window exists.
IDropTarget *LeftMenuStripDropTarget(Ui::TPanel *strip);
