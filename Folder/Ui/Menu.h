#pragma once
// The pop-up folder menu: a borderless top-most tool window over a target window (a file-manager
// window, a workspace window, an open or save dialog, a folder-browse dialog, the desktop or the
// taskbar) that lists the favourites, groups and workspaces, optionally the recent folders beside
// them, under a quick-search bar. A choice moves the target to the folder or opens it. One main menu
// per process, made once and hidden between showings; a group menu is made anew for every group.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Folder/Ui/Item.h"
#include "Folder/Ui/MenuImages.h"
#include "Folder/Ui/MenuPresenter.h"
#include "Folder/Targets/WindowType.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/ShortCut.h"

class TFolderItem;
class TFolders;

namespace Ui
{
class TForm;
class TImageList;
class TPanel;
class TEdit;
class TSpeedButton;
class TTimer;
class TPopupMenu;
class TMenuItem;
} // namespace Ui

namespace MenuRules
{
struct TKindState;
}

// What a showing of the menu shows: the target window of a kind, the screen point, the status request
// to a workspace window (7: the pane under the cursor), the search text and the window to give the
// front back to (null: the foreground window now).
struct TFolderMenuRequest
{
    HWND Window = nullptr;
    TWindowType WindowType = wtUnknown;
    POINT Point{};
    int StatusRequest = 0;
    std::wstring SearchText;
    HWND PreviousForeground = nullptr;
};

class TfrmFolderMenu : public Ui::TForm
{
  public:
    explicit TfrmFolderMenu(Ui::TComponent *owner);
    ~TfrmFolderMenu() override;
    std::wstring ClassName() const override
    {
        return L"TfrmFolderMenu";
    }

    // --- the process's two menus: the main menu (the favourites), made once and hidden between
    // showings, and the group menu beside a group entry, made anew for every group.

    // The main menu, null before its first use.
    static TfrmFolderMenu *Main();
    // Makes the main menu ahead, hidden and with no target, so that its first showing is quick (the
    // main program's idle time, the folder-menu program's start); the favourites' icons load meanwhile.
    static void MakeMainAhead();
    // Shows the main menu for the request, made on first use; false when nothing shows (no entry to
    // show beeps, a failure is logged).
    static bool ShowMain(const TFolderMenuRequest &request);
    // Closes the main menu when it shows and gives the front back to the window it took it from.
    static void CloseMain();
    static bool MainShows();

    // The group menu, null while none was shown.
    static TfrmFolderMenu *Group();
    // Shows the members of a group entry's group in a new menu beside the entry, at the cursor or at
    // the entry's corner, for the target of the menu the entry is in (or of the window whose list it
    // is); a choice in it goes where the entry's own choices go.
    static void ShowGroup(TFolderItem *entry, bool atCursor);
    // Closes the group menu when it shows.
    static void CloseGroup();
    static bool GroupShows();
    // The group menu, when it shows, fits its height to its list.
    static void FitGroupHeight();

    // --- one menu

    // The group a group menu shows (null: the main menu, or the group went).
    TFavoritePtr ShownGroup() const
    {
        return shownGroup_.lock();
    }
    // The list the keys act on.
    TFolders *ActiveContainer() const
    {
        return activeContainer_;
    }
    // The search bar shows (the main menu, a group of more than 3).
    bool SearchBarShows() const;
    // The menu's own action on a choice: moves the target to path or opens it.
    void FavoriteClick(Ui::TComponent *sender, TFolderButton folderButton, const std::wstring &path,
                       const std::wstring &params);
    // Opens a pop-up menu of the form's own (its options, an entry's context menu) at a screen point.
    // The form stays while the menu tracks, although the menu's owner window takes the foreground
    // meanwhile, and gets the foreground back when the menu closes.
    void PopupOwnMenu(Ui::TPopupMenu &menu, POINT at);
    // The menu stops raising itself over other top-most windows (a pop-up menu over it).
    void StopRaising();

  protected:
    void WndProc(Rtl::WindowMessage &msg) override;

  private:
    friend struct MenuTestAccess; // tests

    // A menu of the group (0: the main menu), owned by the application; ahead: the start's hidden menu.
    static TfrmFolderMenu *NewMenu(int groupID, TFolderClick onClick, bool ahead);
    // Makes the main menu unless it is made; onClick null: the menu's own action.
    static TfrmFolderMenu *MakeMain(TFolderClick onClick, bool ahead);
    // Makes the lists: groupID 0 is the main menu; onClick null: the menu's own action; ahead: the
    // start's hidden menu, whose entries are made in slices between messages.
    void Build(int groupID, TFolderClick onClick, bool ahead);
    // The hidden menu made ahead loads its entries' icons.
    void MakeAhead();
    // Shows the menu for the request; false when it has no entry to show (the error beep).
    bool ShowFor(const TFolderMenuRequest &request);
    // Closes the menu and gives the front back to the window it took it from.
    void CloseToPrevious();
    // Clears the active entry of the old list and of the new one.
    void SetActiveContainer(TFolders *container);
    // Fits the height to the lists and the search bar.
    void UpdateHeight();
    // The key handling of the form (key preview and the lists' forwarded keys); true: consumed.
    bool FormKeyDown(WORD key, Ui::TShiftState shift);
    bool FormKeyUp(WORD key, Ui::TShiftState shift);
    // The options menu is about to open: visibility, check marks and the hot key's caption.
    void pmnOptionsPopup();
    // A group menu shows the members of group. When its list is rebuilt it fits its height, and it
    // closes when the group is no longer an entry of the favourites (the other program's save was
    // reloaded, or the group went) or has no member left to show.
    void SetShownGroup(const TFavoritePtr &group);
    // askWorkspace false: the workspace window was asked to refresh its folders for this showing already.
    void FillRecentList(bool refresh, const std::wstring &listPath, const MenuRules::TKindState &state,
                        bool askWorkspace = true);
    void LayOut(int reservedWidth, POINT point, bool recentShows);
    void CurrentFoldersChanged();
    void edtSearchChange();
    void edtSearchKeyPress(wchar_t &key);
    void edtSearchKeyUp(WORD key);
    bool SearchActive();
    bool BothShow();
    void Switch();
    void CheckForeground();
    void ToggleButtonSetting(bool &setting);
    void GroupListChanged();
    void ChangeHotkey();

    Ui::TPanel *pnlMain = nullptr;
    Ui::TPanel *pnlCurrent = nullptr;
    Ui::TPanel *pnlBottom = nullptr;
    Ui::TSpeedButton *btnOptions = nullptr;
    Ui::TEdit *edtSearch = nullptr;
    Ui::TTimer *tmrCheckForeground = nullptr;
    Ui::TTimer *tmrCheckThumbnails = nullptr;
    Ui::TPopupMenu *pmnOptions = nullptr;
    Ui::TMenuItem *mitAddprogramfile = nullptr;
    Ui::TMenuItem *mitShowlogs = nullptr;
    Ui::TMenuItem *mitOptions1 = nullptr;
    Ui::TMenuItem *mitShowrecentmenu = nullptr;
    Ui::TMenuItem *mitShowthefavoritesatmiddleclick = nullptr;
    Ui::TMenuItem *mitChangehotkey = nullptr;
    Ui::TMenuItem *mitButtons = nullptr;
    Ui::TMenuItem *mitWorkspace = nullptr;
    Ui::TMenuItem *mitNewtab = nullptr;
    Ui::TMenuItem *mitVerticalsplit = nullptr;
    Ui::TMenuItem *mitHorizontalsplit = nullptr;
    Ui::TMenuItem *mitPin = nullptr;
    Ui::TMenuItem *mitExit = nullptr;

    // The recent list (made on first need) and the favourites list.
    TFolders *Current = nullptr;
    TFolders *Favorites = nullptr;
    HWND Window = nullptr;
    TWindowType WindowType = wtUnknown;
    int GroupID = 0;
    HWND PreviousForeground = nullptr;
    // The steps of a showing: deactivation meanwhile does not hide the form.
    bool InShowing = false;
    // The last key-down forwarded to the active list (the folder-menu program's 10 ms rule).
    uint64_t LastKeyForwarded = 0;

    TFolders *activeContainer_ = nullptr;
    int messageHook_ = 0;
    // Pop-up menus of the form's own that track now (one may open another's editor).
    int ownPopups_ = 0;
    // Where the last showing was placed: its monitor caps the menu's height.
    POINT layoutPoint_{};
    // An Esc key-down came to the form: only then does its key-up close anything. The key-up of the
    // Esc that closed a pop-up menu comes to the form without it.
    bool escapeDown_ = false;
    std::weak_ptr<TFavorite> shownGroup_;
    // Fills the showing's recent list in again from a newer read of the file-manager windows; null
    // when the showing's list has none.
    std::function<void()> recentRefill_;
    unsigned currentFolders_ = 0;
};

// What a choice of an entry does to the menu windows, for the presenters of the lists.
TFolderMenuWindows FolderMenuWindows();

// The program picker of "Add program/file...", which lives apart from the folder menu; the programs
// install it at start. Null: the entry does nothing.
void SetProgramPicker(std::function<void()> open);

namespace FolderMenuTesting
{
// Takes the place of the hot key editor of "Change hotkey..." (null: the real one).
void SetHotkeyEditor(std::function<bool(TfrmFolderMenu *menu, Ui::TShortCut &hotKey)> editor);
// Fills the recent list in place of the recent folders (null: the recent folders).
void SetRecentFolders(std::function<void(TFavoriteCollection &recent)> fill);
// Frees both menu forms (between tests).
void FreeMenus();
} // namespace FolderMenuTesting
