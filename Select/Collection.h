#pragma once
// The programs the program picker offers: shortcuts of the Start Menu, the desktop and Quick Launch,
// the running programs and the programs in the folders open in the main program, each with a small
// icon. Gathered off the main thread by one loader at a time, which hands the finished list and the
// picker's image list to the main thread.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Runtime/Thread.h"

enum TProgramItemType : uint8_t
{
    ptBrowse,
    ptStartMenu,
    ptDesktop,
    ptQuickLaunch,
    ptRunning,
    ptFolder,
};

struct TProgramItem
{
    TProgramItemType ItemType = ptBrowse;
    int ImageIndex = -1;
    std::wstring Section;      // "Start Menu", "Desktop", "Quick Launch", "Running", "Folder"; empty for "Browse..."
    std::wstring Path;         // the program file
    std::wstring Caption;      // the row's text: the name and the program file's name in brackets
    std::wstring CaptionClean; // the name alone: the favourite's caption
    std::wstring Params;       // a shortcut's arguments
    int Order = 0;
    std::wstring Search;     // section, ": " and caption, lower-cased
    int FileNameIndex = 100; // where the bracketed file name starts in the caption
    // The file whose display name the caption still waits for (its file name stands in meanwhile);
    // empty once the name is read.
    std::wstring NameFile;
    bool operator==(const TProgramItem &) const = default;
};

// Names the item by the display name of the file it was found as: the caption, its clean form and
// the search text follow.
void SetProgramName(TProgramItem &item, const std::wstring &name);

// The key of the "Browse..." entry.
inline constexpr wchar_t BrowseForFilesKey[] = L"browseforfiles";

// The program list: entries keyed by the program file's lower-cased path, in the order found. A key
// already present is never added again, so the first source to find a program keeps it.
class TProgramList
{
  public:
    struct TEntry
    {
        std::wstring Key;
        TProgramItem Item;
    };
    bool Contains(const std::wstring &key) const
    {
        return index_.count(key) != 0;
    }
    // False when the key is present already.
    bool Add(const std::wstring &key, TProgramItem item);
    void Clear();
    const std::vector<TEntry> &Entries() const
    {
        return entries_;
    }
    std::vector<TEntry> &Entries()
    {
        return entries_;
    }
    const TProgramItem *Find(const std::wstring &key) const;
    TProgramItem *Find(const std::wstring &key);
    size_t Count() const
    {
        return entries_.size();
    }

  private:
    std::vector<TEntry> entries_;
    std::unordered_map<std::wstring, size_t> index_;
};

// The picker's small icons: one image per program key, kept across openings. Index 0 is the system's
// default application icon.
class TPickerImages
{
  public:
    TPickerImages();
    ~TPickerImages();
    TPickerImages(const TPickerImages &) = delete;
    TPickerImages &operator=(const TPickerImages &) = delete;
    HIMAGELIST Handle() const
    {
        return list_;
    }
    int Count() const;
    // Appends icon (not taken) when it is at least 16 x 16; its index, or -1.
    int AddIcon(HICON icon);
    // The image of a program key, -1 when it has none yet.
    int ImageOf(const std::wstring &key) const;
    void Remember(const std::wstring &key, int index)
    {
        byKey_[key] = index;
    }
    // Every program key with its image, for a loader to skip the icons loaded before.
    const std::unordered_map<std::wstring, int> &Known() const
    {
        return byKey_;
    }
    // Draws image index at x, y over a background of one colour. Blending an icon's alpha costs more
    // than the rest of a row's paint: each image is blended once per background and copied after.
    void Draw(HDC dc, int index, int x, int y, COLORREF background);
    // How many times an image was blended (not copied) so far.
    int Blends() const
    {
        return blends_;
    }

  private:
    struct TComposed;
    HIMAGELIST list_ = nullptr;
    std::unordered_map<std::wstring, int> byKey_;
    std::vector<std::unique_ptr<TComposed>> composed_; // the latest background last
    int blends_ = 0;
};

// A folder the gathering walks, and what its programs count as.
struct TProgramRoot
{
    std::wstring Folder; // with a trailing backslash
    TProgramItemType Kind = ptStartMenu;
};

// The Start Menu, desktop and Quick Launch folders of the user and of all users, in that order.
std::vector<TProgramRoot> ProgramRoots();

// The program list the picker shows; null before the first loader handed one over. Main thread only.
const TProgramList *GetProgramList();
// The picker's image list; null before the first loader started. Main thread only: a loader hands
// the icons it found to the main thread, which adds them.
TPickerImages *GetPickerImages();

// The folders open in the main program's workspaces, read from its open-folders block after asking
// its workspace window to refresh it. Empty when the main program does not run.
std::vector<std::wstring> GetOpenFolders();
// Clears list and fills it from every source, "Browse..." last. Shortcuts and names known to the
// link cache (same file, same write time and size) are not read again; a name not known yet is the
// file's name for now, and the item's NameFile says which file's display name to read (ReadProgramName).
void SearchSelectPrograms(TProgramList &list);
// The shell's display name of a listed file, which the link cache then keeps.
std::wstring ReadProgramName(const std::wstring &file);
// Adds the running programs.
void SearchProcesses(TProgramList &list);
// Adds the programs of folder (with a trailing backslash) and, except for ptFolder, of its
// sub-folders; reparse points are not followed.
void CollectProgramsInFolder(TProgramList &list, const std::wstring &folder, TProgramItemType kind);
// Whether a running process of this executable name is left out of the list (exact names).
bool IsHiddenProcessName(const std::wstring &exeName);
// Loads the small icon of path into images: its index, -1 when an icon was found but not added, 0
// (the default application icon) when none was found.
int LoadProgramIcon(TPickerImages &images, const std::wstring &path);
// The icon LoadProgramIcon would add (the caller destroys it), found without the image list; null
// with fallback -1 (an icon was found but is too small) or 0 (none found).
HICON FindProgramIcon(const std::wstring &path, int &fallback);

// Starts the loader; while one runs, it is run once more when it ends, so that an opening always
// ends up with what the folders hold now.
void StartLoadingPrograms();
// Starts the loader once the main thread has done what it has queued: a shown picker paints its
// rows first, undisturbed by the gathering.
void StartLoadingProgramsSoon();
// Called on the main thread each time a loader handed the list over or named or iconed some of its
// programs (the picker installs it).
void SetProgramsLoadedHandler(std::function<void()> handler);

// The loader: gathers (through the link cache, which it loads from the data folder at its first run
// and saves there when it changed), hands the list over at once, then reads the display names not
// known yet and the icons not loaded before, top rows first, handing them over in small batches.
class TLoadIconThread : public Rtl::Thread
{
  public:
    explicit TLoadIconThread(std::unordered_map<std::wstring, int> knownImages);

  protected:
    void Execute() override;

  private:
    struct TFound
    {
        std::wstring Key;
        bool Named = false;
        std::wstring Name;
        bool Iconed = false;
        HICON Icon = nullptr;
        int Fallback = 0;
    };
    void HandOver(std::vector<TFound> &found, bool last);

    std::unique_ptr<TProgramList> list_;
    std::unordered_map<std::wstring, int> knownImages_;
};

namespace SelectTesting
{
// Replaces the folders walked for the Start Menu, desktop and Quick Launch (null: the system's).
void SetRoots(std::function<std::vector<TProgramRoot>()> roots);
// Replaces the main program's workspace window lookup (null: the real one).
void SetWorkspaceWindowFinder(std::function<HWND()> finder);
// Replaces the open-folders block's name (empty: the main program's).
void SetBlockName(const std::wstring &name);
// Replaces the icon cache folder (empty: the data folder's "Cache\Icons\Small\").
void SetIconCacheFolder(const std::wstring &folder);
// True while a loader runs or is about to start.
bool LoaderRunning();
// Loaders started since the process began.
int LoadersStarted();
// Forgets the link cache as a new process would (its file is read again by the next loader).
void ForgetLinkCache();
// Display names read and shortcuts resolved by gatherings since the process began.
int NamesRead();
int LinksResolved();
} // namespace SelectTesting
