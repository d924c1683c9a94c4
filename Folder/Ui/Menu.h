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

    // Makes the lists: groupID 0 is the main menu; onClick null: the menu's own action; ahead: the
    // start's hidden menu, whose entries are made in slices between messages.
    void Build(int groupID, TFolderClick onClick, bool ahead);
    // The hidden menu made ahead loads its entries' icons.
    void MakeAhead();
    // Shows the menu for the request; false when it has no entry to show (the error beep).
    bool ShowFor(const TFolderMenuRequest &request);

    TFolders *ActiveContainer() const
    {
        return activeContainer_;
    }
    // Clears the active entry of the old list and of the new one.
    void SetActiveContainer(TFolders *container);
    // Fits the height to the lists and the search bar.
    void UpdateHeight();
    // The menu's own action on a choice: moves the target to path or opens it.
    void FavoriteClick(Ui::TComponent *sender, TFolderButton folderButton, const std::wstring &path,
                       const std::wstring &params);
    // The key handling of the form (key preview and the lists' forwarded keys); true: consumed.
    bool FormKeyDown(WORD key, Ui::TShiftState shift);
    bool FormKeyUp(WORD key, Ui::TShiftState shift);
    // The options menu is about to open: visibility, check marks and the hot key's caption.
    void pmnOptionsPopup();
    // The search bar shows (the main menu, a group of more than 3).
    bool SearchBarShows() const;
    // Opens a pop-up menu of the form's own (its options, an entry's context menu) at a screen point.
    // The form stays while the menu tracks, although the menu's owner window takes the foreground
    // meanwhile, and gets the foreground back when the menu closes.
    void PopupOwnMenu(Ui::TPopupMenu &menu, POINT at);
    // A group menu shows the members of group. When its list is rebuilt it fits its height, and it
    // closes when the group is no longer an entry of the favourites (the other program's save was
    // reloaded, or the group went) or has no member left to show.
    void SetShownGroup(const TFavoritePtr &group);

    // The steps of a showing: deactivation meanwhile does not hide the form.
    bool InShowing = false;
    // The last key-down forwarded to the active list (the folder-menu program's 10 ms rule).
    uint64_t LastKeyForwarded = 0;

  protected:
    void WndProc(Rtl::WindowMessage &msg) override;

  private:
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

    TFolders *activeContainer_ = nullptr;
    int messageHook_ = 0;
    // Pop-up menus of the form's own that track now (one may open another's editor).
    int ownPopups_ = 0;
    // An Esc key-down came to the form: only then does its key-up close anything. The key-up of the
    // Esc that closed a pop-up menu comes to the form without it.
    bool escapeDown_ = false;
    std::weak_ptr<TFavorite> shownGroup_;
    // Fills the showing's recent list in again from a newer read of the file-manager windows; null
    // when the showing's list has none.
    std::function<void()> recentRefill_;
    unsigned currentFolders_ = 0;
};

// Builds and shows the folder menu for a target window of a kind at a screen point. statusRequest goes
// with the status request to a workspace window (7: the pane under the cursor). doShow false only makes
// the form and preloads its icons. groupID 0 is the main menu; onClick null: the menu's own action.
void ShowFolderMenu(HWND window, TWindowType windowType, POINT point, int statusRequest, bool doShow, int groupID,
                    const std::wstring &searchText, HWND previousForeground, TFolderClick onClick);
// Makes the folder menu's window ahead, hidden and with no target, so that its first showing is quick
// (the main program's idle handler); the favourites' icons load meanwhile.
inline void PrecreateFolderMenu()
{
    ShowFolderMenu(nullptr, wtUnknown, POINT{0, 0}, 0, false, 0, L"", nullptr, nullptr);
}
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

// The program picker of "Add program/file...", which lives apart from the folder menu; the programs
// install it at start. Null: the entry does nothing.
void SetProgramPicker(std::function<void()> open);

// The menu's small images in their fixed order: "add", "up", "copy", "cut", "delete", "paste",
// "refresh", "Filter", "search", "vertical", "horizontal", "add_fav", "remove_fav", "back", "forward",
// "close", "list_view", "More", "workspace", "pin". Made on first use, kept for the process.
Ui::TImageList &FolderMenuImages();

namespace FolderMenuTesting
{
// Takes the place of the hot key editor of "Change hotkey..." (null: the real one).
void SetHotkeyEditor(std::function<bool(TfrmFolderMenu *menu, Ui::TShortCut &hotKey)> editor);
// Fills the recent list in place of the recent folders (null: the recent folders).
void SetRecentFolders(std::function<void(TFavoriteCollection &recent)> fill);
// The group menu form while it exists.
TfrmFolderMenu *GroupFolderMenu();
// Frees both menu forms (between tests).
void FreeMenus();
} // namespace FolderMenuTesting
