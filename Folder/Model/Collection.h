#pragma once
// The user's favourites: folders, files and programs, optionally in named groups, kept in
// "favorites.ini" of the folder-menu configuration folder. Both programs hold a copy and change the
// file in turn (see TSharedFile); each save tells the other program, which reloads, and raises the
// change event the lists follow. Entries are
// shared: a menu row or an editor that shows one keeps it alive through a reload or a removal.
// Main thread only.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Folder/Model/ChangeEvent.h"
#include "Folder/Targets/WindowType.h"
#include "Platform/Shell/ShellItem.h"

// Stored as "ItemType" in "favorites.ini"; only favourites and groups are saved.
enum TFavoriteType : BYTE
{
    ftFavorite = 0,
    ftWorkspace = 1,
    ftMenu = 2,
    ftGroup = 3,
    ftRecentDialog = 4,
    ftRecentQuorvelle = 5,
    ftRecentZivuvuru = 6,
    ftRecentPin = 7,
    ftRecentMedia = 8,
};

struct TFavorite
{
    TFavorite(std::wstring ACaption, std::wstring APath, std::wstring AParams);

    // Whether the path names a folder (an empty path, the computer folder, counts). The answer is
    // kept; force asks the disk again even when it sleeps and replaces the kept answer.
    bool IsFolder(bool force);
    // Whether IsFolder knows its answer (false: it guessed from the name while the disk slept).
    bool FolderKnown() const
    {
        return IsFolderExtracted;
    }
    // Whether the path exists; always false for workspaces, menu commands and groups.
    bool IsExists(bool force);
    // Whether an open or save dialog or a folder-browse dialog of that kind can be set to the entry:
    // a folder that is no zip and no special-folder name (a drive path for the installer's dialog),
    // or a group with such a member.
    bool IsOpenSaveDialogFriendly(TWindowType windowType);
    // Takes what other, a favourite of the same path, knows of it (a folder, there at all) and this one
    // does not know yet.
    void TakeKnownAnswers(const TFavorite &other);

    std::wstring Caption;
    std::wstring Path;
    std::wstring Params;
    int IconIndex = 0;
    bool AsAdmin = false;
    // A group's own index (1 and up); a favourite's group, 0 for none.
    int GroupIndex = 0;
    TFavoriteType ItemTypeInitial = ftFavorite;
    TFavoriteType ItemType = ftFavorite;

  private:
    bool FIsExists = false;
    bool IsExistsExtracted = false;
    bool FIsFolder = false;
    bool IsFolderExtracted = false;
};

using TFavoritePtr = std::shared_ptr<TFavorite>;

// The favourites in menu order.
class TFavoriteCollection
{
  public:
    int Count() const
    {
        return static_cast<int>(items_.size());
    }
    const TFavoritePtr &operator[](int index) const
    {
        return items_[static_cast<size_t>(index)];
    }
    // -1 when the entry is not in the collection.
    int IndexOf(const TFavorite *favorite) const;
    void Add(TFavoritePtr favorite);
    void Insert(int index, TFavoritePtr favorite);
    void Delete(int index);
    void Move(int from, int to);
    void Clear();
    auto begin() const
    {
        return items_.begin();
    }
    auto end() const
    {
        return items_.end();
    }

  private:
    std::vector<TFavoritePtr> items_;
};

namespace FolderCollection
{

// The process-wide collection, loaded on first use.
TFavoriteCollection &GetFavoriteCollection();
// Raised after each saved change of the collection and after a reload that read the other program's
// changes; the lists subscribe to show the favourites anew.
TChangeEvent &OnChanged();
// Fills the process-wide collection from "favorites.ini", the legacy store or the first-run defaults.
void LoadFolderConfiguration();
// Writes "favorites.ini" and tells the other program. False when nothing was saved. When the other
// program saved since, its file is read first and saved as read: fields changed on entries directly are
// then lost, so an edit goes through ChangeFavorite.
bool SaveFolderConfiguration();
// The other program saved: reads the file again when it changed since this process last read or
// wrote it (and when the collection exists at all).
void ReloadFavorites();

// Favourites only (groups never match); paths and captions compared lower-cased.
TFavoritePtr FindFavoriteByPath(const std::wstring &path);
TFavoritePtr FindFavoriteByCaption(const std::wstring &caption);
TFavoritePtr FindFavoriteGroup(int groupIndex);
// The groups in collection order.
std::vector<TFavoritePtr> GetFavoriteGroups();

// Normalises path, finds a caption when caption is empty, and gives the shell item of the path
// (invalid when there is none).
void GetPathAndCaption(std::wstring &path, std::wstring &caption, Shl::ShellItem &browser);

// Adds a favourite at index (-1: the end), or moves the favourite that has the path to index. True
// when the collection changed and was saved.
bool AddToFavorites(const std::wstring &path, int index, const std::wstring &caption, const std::wstring &params,
                    int groupIndex, bool asAdmin);
// index below 0 or past the end: the last place.
bool MoveFavorite(const TFavoritePtr &favorite, int newIndex);
// A group takes its members to the top level; a group left empty by its last member goes too.
bool RemoveFromFavorites(const TFavoritePtr &favorite);
TFavoritePtr CreateFavoriteGroup(const std::wstring &caption);
void CheckToRemoveFavoriteGroup(const TFavoritePtr &item);
void RemoveItemFromFavoriteGroup(const TFavoritePtr &favorite);
void AddItemToFavoriteGroup(const TFavoritePtr &favorite, const TFavoritePtr &target);
// Changes fields of an entry (as an editor does) under the file's protocol and saves. The entry is
// found again by path (a group by index) when the collection was read anew meanwhile.
bool ChangeFavorite(const TFavoritePtr &favorite, const std::function<void(TFavorite &)> &change);

// The older registry store, read once while "favorites.ini" is missing.
bool ImportLegacyFavorites();
bool ConvertLegacyFavorites(const std::vector<std::wstring> &names, const std::vector<std::wstring> &values);
// "text$n": rest = text, n = the number after the last "$" (0 when none or not a number).
void SplitLegacyValue(const std::wstring &text, int &n, std::wstring &rest);

// The file's name: the configuration folder and "favorites.ini"; empty while the folder is not set.
std::wstring FavoritesFileName();

} // namespace FolderCollection

namespace FolderCollectionTesting
{
// Forgets the collection, the caches and what is known of the file (the next use loads anew).
void Reset();
// The legacy store's key under HKEY_CURRENT_USER (empty: the real one).
void SetLegacyKey(const std::wstring &subKey);
// Replaces the sleeping-disk test (null: the real one).
void SetDiskSleep(std::function<bool(const std::wstring &path)> sleeping);
} // namespace FolderCollectionTesting
