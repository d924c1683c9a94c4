#pragma once
// The favourite editor: the small dialog in which a favourite (caption, path, parameters, run as
// administrator, group) is edited before it is added or changed, and in which the main program edits a
// pinned command with the same fields except the group. One form per process, made on first use and
// kept. Main thread only.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Folder/Model/Collection.h"
#include "Platform/Ui/Form.h"

namespace Ui
{
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TSpeedButton;
} // namespace Ui

// The editor's copy of a pinned command of a folder.
struct TEditedCommand
{
    std::wstring Caption;
    std::wstring Command;
    std::wstring Parameters;
    bool AsAdmin = false;
};

class TfrmFolderEditor : public Ui::TForm
{
  public:
    explicit TfrmFolderEditor(Ui::TComponent *owner);

    Ui::TLabel *lblCaption = nullptr;
    Ui::TEdit *edtCaption = nullptr;
    Ui::TLabel *lblPath = nullptr;
    Ui::TEdit *edtPath = nullptr;
    Ui::TSpeedButton *btnOpenDir = nullptr;
    Ui::TLabel *lblParams = nullptr;
    Ui::TEdit *edtParams = nullptr;
    Ui::TLabel *lblGroup = nullptr;
    Ui::TComboBox *cbbGroup = nullptr;
    Ui::TCheckBox *chkAsAdmin = nullptr;
    Ui::TButton *btnOK = nullptr;

    void btnOKClick();
    void btnOpenDirClick();
    void cbbGroupChange();

  private:
    friend bool ShowFolderFavoriteEditor(const TFavoritePtr &, POINT, const std::wstring &, int, HWND);
    friend bool ShowIndividualCommandEditor(TEditedCommand &, POINT, const std::wstring &, HWND);

    void FormShow();
    void DialogKeyMessage(MSG &msg, bool &handled);
    // The client height for the rows shown: the group row adds one more.
    void LayOut(int extraRow);
    void FillGroups(int groupIndex, int entryGroupIndex);
    // The entry of the current collection that the dialog edits (null for a command or a new entry).
    TFavoritePtr EditedInCollection() const;
    void UpdateProgramControls();
    // The fields as OK leaves them in the dialog.
    TFavorite Fields() const;
    void CheckGroups(bool confirmed, int newGroupIndex);

    // Groups to test for removal when the dialog ends: the entry's former group and those created
    // while it shows. Kept alive here, whatever a reload does meanwhile.
    std::vector<TFavoritePtr> CheckGroupToDelete;
    int GroupPrevious = 0;
    TFavoritePtr Favorite;
    TEditedCommand IndividualCommand;
    bool IsFavorite = false;
    // The entry belongs to the favourites collection (an edit, not an entry about to be added), and
    // the path (or group index) it is found by again.
    bool Stored = false;
    std::wstring StoredPath;
    int StoredGroupIndex = 0;
    // The object of each row of cbbGroup: null for the first and the last.
    std::vector<TFavoritePtr> GroupRows;
    int gap_ = 6;
};

// Edits a favourite or a group at point (or centred over owner) with title as the window caption;
// groupIndex preselects that group (0: "Show in main list"). On OK the fields are applied: to an entry
// of the favourites collection through the collection's locked change, which finds it again by its path
// (a group by its index) and saves; to an entry not in the collection (one about to be added) in place,
// for the caller to store. True when confirmed and applied. The editor keeps the entry alive while it
// shows; a reload of the file by the other program meanwhile loses nothing.
bool ShowFolderFavoriteEditor(const TFavoritePtr &favorite, POINT point, const std::wstring &title, int groupIndex,
                              HWND owner);
// Edits a pinned command: shows the editor at point with title, filled from command. On OK writes the
// fields back (parameters only for an ".exe") and answers true; otherwise leaves command alone.
bool ShowIndividualCommandEditor(TEditedCommand &command, POINT point, const std::wstring &title, HWND owner);
// True while the editor does not show (an entry asks before it opens its context menu).
bool IsFolderEditorClosed();
// Makes the form on first use and places it: centred over owner, else centred horizontally on point and
// 30 pixels below it.
void PrepareEditor(POINT point, HWND owner);

namespace FolderEditorTesting
{
// What the editor asks of the system; an empty member is the real one.
struct TSystem
{
    std::function<bool()> IsUAC;
    // The file-open dialog: the chosen path, empty when cancelled. pickFolder: folders only.
    std::function<std::wstring(const std::wstring &initialFolder, bool pickFolder)> SelectPath;
};
void SetSystem(TSystem system);

// Answers ShowFolderFavoriteEditor in place of the dialog: edited holds the entry's fields with the
// preselected group in GroupIndex; true confirms them, and they are applied as after OK. Null puts the
// dialog back.
using TFavoriteHook = std::function<bool(TFavorite &edited, const std::wstring &title)>;
void SetFavoriteHook(TFavoriteHook hook);

// The editor's form, null before its first use.
TfrmFolderEditor *Form();
// Frees the form: the next use makes it anew for the program's build then in force.
void FreeForm();
} // namespace FolderEditorTesting

namespace CommandEditorTesting
{
// Answers ShowIndividualCommandEditor in place of the dialog; null puts the dialog back.
using THook = std::function<bool(TEditedCommand &command, const std::wstring &title)>;
void SetHook(THook hook);
} // namespace CommandEditorTesting
