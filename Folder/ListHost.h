#pragma once
// What the folder-menu lists need of the program that shows them. The main program has workspace
// windows, explorer panes and tab bars; the folder-menu program only reads the main program's
// workspace files and asks the main program to show a workspace. Each program installs its host at
// start; tests install fakes.
#include <windows.h>

#include <string>
#include <vector>

namespace Ui
{
class TComponent;
class TForm;
} // namespace Ui

// A workspace as its entry shows it.
struct TWorkspaceEntry
{
    std::wstring ID;
    std::wstring Name;
    int IconIndex = 0;
    bool Temporary = false;
};

// What a class-library drag source carries to a list.
enum class TDragSourceKind
{
    None,
    BreadcrumbBar, // an explorer pane's breadcrumb bar: its active item's folder
    TabBar,        // a tab set's tab bar: the folder of its selected tab
};

class IFolderListHost
{
  public:
    virtual ~IFolderListHost() = default;
    // The main program's setting that shows favourites and recent folders in its lists.
    virtual bool ShowItemsInBuildInFavorites() = 0;
    // The workspaces for workspace entries, in list order (by ID).
    virtual std::vector<TWorkspaceEntry> Workspaces() = 0;
    // A workspace entry was clicked in the folder-menu program: the main program shows it on the
    // monitor of entryWindow (and is started for it when it does not run).
    virtual void ShowWorkspaceFromEntry(const std::wstring &name, HWND entryWindow) = 0;
    // The main program opens path in a new temporary workspace window on the default monitor.
    virtual void OpenInNewTemporaryWorkspace(const std::wstring &path) = 0;
    // The main program's workspace commands of an entry's context menu (the workspace loaded first
    // when it is not); an ID that no longer names a workspace is logged and does nothing.
    virtual void EditWorkspace(const std::wstring &id) = 0;
    virtual void DeleteWorkspace(const std::wstring &id) = 0;
    // False while the list's form is the foreground workspace window and the pointer rests on its
    // left pane: a list under the user's pointer is not rebuilt.
    virtual bool CanRefreshNow(Ui::TForm *mainForm) = 0;
    // What a class-library drag source carries; path is set for the two kinds that carry a folder.
    virtual TDragSourceKind DragSource(Ui::TComponent *source, std::wstring &path) = 0;

    // The menu window's differences between the programs.
    // The main menu has its options button.
    virtual bool MenuHasOptions() = 0;
    // A group menu acts on the main menu's target and takes over its previous foreground window,
    // rather than acting on the form that hosts the group entry.
    virtual bool GroupMenuFollowsMainMenu() = 0;
    // A folder chosen over the desktop or the taskbar is opened (newWorkspace: in a new temporary
    // workspace); menuWindow tells the monitor.
    virtual void OpenFromDesktop(const std::wstring &path, const std::wstring &params, bool newWorkspace,
                                 HWND menuWindow) = 0;

    // The lists' and the menu's other differences between the programs.
    // The lists take drops of shell items, breadcrumb items, tabs and entries from other lists; without,
    // an entry moves within its own list only.
    virtual bool ListsTakeDrops() = 0;
    // The main list ends in "Add to Favorites" and "Remove from Favorites" for the target's folder,
    // below a line of their own.
    virtual bool ListsHaveCommandEntries() = 0;
    // The recent lists are refilled as the recent folders change; without, the menu fills its list anew
    // at every show.
    virtual bool RecentListsFollowChanges() = 0;
    // The recent folders take the main program's open folders from its published block; the main
    // program lists them from its own panes.
    virtual bool RecentReadsOpenFoldersBlock() = 0;
    // The menu window is the program's only window and floats over other programs: it follows a switch
    // between a dialog and another window, stays over top-most windows, brings the window it acts on to
    // the front, and its rows keep their right edge.
    virtual bool MenuServesOtherPrograms() = 0;
    // An autostart builds every list's icons at once; without, the menu made ahead of its first showing
    // loads them.
    virtual bool ListsPreloadIconsAtStartup() = 0;
};

// A list with no program around it: the main program's build with its favourites shown, no
// workspaces, nothing to open, no drag sources, always refreshable. Hosts override what they have.
class TPlainFolderListHost : public IFolderListHost
{
  public:
    bool ShowItemsInBuildInFavorites() override
    {
        return true;
    }
    std::vector<TWorkspaceEntry> Workspaces() override
    {
        return {};
    }
    void ShowWorkspaceFromEntry(const std::wstring &, HWND) override
    {
    }
    void OpenInNewTemporaryWorkspace(const std::wstring &) override
    {
    }
    void EditWorkspace(const std::wstring &) override
    {
    }
    void DeleteWorkspace(const std::wstring &) override
    {
    }
    bool CanRefreshNow(Ui::TForm *) override
    {
        return true;
    }
    TDragSourceKind DragSource(Ui::TComponent *, std::wstring &) override
    {
        return TDragSourceKind::None;
    }
    bool MenuHasOptions() override
    {
        return false;
    }
    bool GroupMenuFollowsMainMenu() override
    {
        return false;
    }
    void OpenFromDesktop(const std::wstring &, const std::wstring &, bool, HWND) override
    {
    }
    bool ListsTakeDrops() override
    {
        return true;
    }
    bool ListsHaveCommandEntries() override
    {
        return false;
    }
    bool RecentListsFollowChanges() override
    {
        return true;
    }
    bool RecentReadsOpenFoldersBlock() override
    {
        return false;
    }
    bool MenuServesOtherPrograms() override
    {
        return false;
    }
    bool ListsPreloadIconsAtStartup() override
    {
        return true;
    }
};

IFolderListHost &FolderListHost();
// Null restores the default: no workspaces, no drag sources, always refreshable, the main program's
// build with its favourites shown.
void SetFolderListHost(IFolderListHost *host);

// The folder-menu program's host: reads the main program's workspace files (read-only) when
// QuorvelleZivuvuru.exe lies beside it, and asks the main program for a workspace with code 21, or
// starts it with "/w". Its menu has the options button, its group menus act on the main menu's
// target, and a folder chosen over the desktop goes to the main program (codes 11 and 20) or, when
// that does not run, to the shell.
IFolderListHost &FolderProgramListHost();
