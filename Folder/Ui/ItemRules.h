#pragma once
// The folder-menu entry's decisions, kept apart from its window: which part buttons a width leaves,
// where the parts lie, the walk of the arrow keys over them, the number and mask of the caption, the
// width an entry asks for, the hit test, what a paint fills and frames in which colours, and the
// cache of the entries' icons.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Common/WorkspaceMessages.h"

// The part buttons by kind; used both for the buttons a list asks for and for those shown.
struct TItemButtons
{
    bool Tab = false;
    bool Vertical = false;
    bool Horizontal = false;
    bool Workspace = false;
    bool Pin = false;

    int Count() const
    {
        return Tab + Vertical + Horizontal + Workspace + Pin;
    }
    bool Any() const
    {
        return Count() > 0;
    }
    bool Has(TFolderButton part) const;
};

// How an entry is laid out: folders of favourites and recent lists take part buttons, files and
// programs only the pin, everything else (workspaces, groups, menu commands) none.
enum class TItemLayoutKind
{
    FolderWithButtons,
    PinOnly,
    NoButtons,
};

struct TItemLayoutInput
{
    RECT Client{};
    int Height = 0; // the row's height: each button is a square this wide
    TItemLayoutKind Kind = TItemLayoutKind::NoButtons;
    // The buttons wanted: the list's requests and the folder menu's settings already combined.
    TItemButtons Wanted;
    bool IsFloatMenu = false;
    // The entry's right edge stays where it is (a favourite in a group, or every entry of the
    // folder-menu program); otherwise it moves 1 pixel in.
    bool KeepRightEdge = false;
};

struct TItemLayout
{
    RECT Client{}, Whole{}, Main{}, Tab{}, Vertical{}, Horizontal{}, Workspace{}, Pin{};
    TItemButtons Shown;
    const RECT &Part(TFolderButton part) const;
};

// Which of the wanted buttons a left-pane entry keeps when its main part would end at avail with all
// of them shown: horizontal goes first, then vertical, tab and pin; the workspace button stays. A
// floating menu keeps them all.
TItemButtons FolderItemShownButtons(const TItemButtons &wanted, int avail, int height, bool isFloatMenu);
TItemLayout FolderItemLayout(const TItemLayoutInput &input);

// A point lies in a part from 1 pixel left of its left edge up to (not including) its right edge.
bool FolderItemPointIn(const RECT &part, POINT p);
// The part under a point; current when the point lies in none. isFolder: a non-folder's whole row
// outside its pin is the main part.
TFolderButton FolderItemHotPartAt(const TItemLayout &layout, bool isFolder, POINT p, TFolderButton current);

// One arrow-key step among the shown parts (the main part always shows). False when no button
// shows, or when the step would leave an end and allowRevert is false; an unknown part counts as
// shown (and is reported through invalid).
bool FolderItemMoveFocus(const TItemButtons &shown, TFolderButton &part, bool right, bool allowRevert,
                         bool *invalid = nullptr);

// "1: " to "9: " for the first nine visible entries, "0: " for the tenth, nothing after.
std::wstring FolderItemCaptionPrefix(int indexVisible);
// The search mask shifted past the number, so that the number never shows as matched.
std::wstring FolderItemMask(const std::wstring &textMask, int indexVisible);

// The width an entry asks for: the caption (with room for a number on the first ten entries, at
// least 50 pixels), the buttons, the icon and the margins; a disk's free space after the caption
// when that is wider. measure gives a text's pixel width. A floating menu caps it at 200.
int FolderItemWidth(const std::function<int(std::wstring_view)> &measure, const std::wstring &caption, int indexVisible,
                    int buttonsWidth, const std::wstring &freeSize, int height, bool isFloatMenu,
                    int *textWidth = nullptr);

// A disk with less than 9.5 % of its space free shows the number in the warning colour.
bool FolderItemIsLowSpace(uint64_t freeBytes, uint64_t totalBytes);

// The colours of the entries, by system generation.
struct TItemColors
{
    COLORREF Frame;       // the parts of a hot entry
    COLORREF HotFill;     // the hot part
    COLORREF PartFill;    // the other parts
    COLORREF CurrentPath; // the frame of the entry of the target's folder
    COLORREF Group;       // fill and frame of a group entry
    COLORREF LowSpace;    // a nearly full disk's free space
};
TItemColors FolderItemColors(DWORD osMajor);

// What a paint fills and frames before the text: each step a rectangle, its frame, its fill unless
// the fill is clear, and the part picture drawn in it (fbInvalid: none).
struct TItemPaintStep
{
    RECT Rect{};
    bool Framed = false;
    bool Filled = false;
    COLORREF Fill = 0;
    COLORREF Frame = 0;
    TFolderButton Picture = fbInvalid;
};
struct TItemPaintInput
{
    TItemLayout Layout;
    bool IsHot = false;
    TFolderButton HotPart = fbMain;
    // An entry is being dragged over the list: a hot entry is one part.
    bool Dragging = false;
    bool IsCurrentPath = false; // the entry's folder is the target's folder
    bool IsGroup = false;
    // The pinned mark in the square at the right end: a pinned recent folder, or a command whose
    // folder is pinned.
    bool PinnedMark = false;
    DWORD OsMajor = 10;
};
struct TItemPaintPlan
{
    std::vector<TItemPaintStep> Steps;
    // Where the icon and the caption go.
    RECT Text{};
};
TItemPaintPlan FolderItemPaintPlan(const TItemPaintInput &input);

// A shown icon: the handle is destroyed with the last holder, so an entry keeps what it shows alive
// while the cache drops it.
class TFolderIcon
{
  public:
    explicit TFolderIcon(HICON icon) : icon_(icon)
    {
    }
    ~TFolderIcon();
    TFolderIcon(const TFolderIcon &) = delete;
    TFolderIcon &operator=(const TFolderIcon &) = delete;
    HICON Handle() const
    {
        return icon_;
    }
    // Draws the icon size pixels square as DrawIconEx draws it. A row paints its icon at every paint:
    // the icon is drawn once into a picture with its transparency, and each paint after blends that
    // picture in one call.
    void Draw(HDC dc, int x, int y, int size);

  private:
    HICON icon_;
    HBITMAP picture_ = nullptr; // premultiplied 32-bit, pictureSize_ square
    int pictureSize_ = 0;
    bool MakePicture(int size);
};
using TFolderIconPtr = std::shared_ptr<TFolderIcon>;

// The entries' icons by lower-cased key (a path, "workspaceicon_<n>", "groupicon_<n>"), at most
// Capacity of them: the least recently used goes when a new one comes.
class TFolderIconCache
{
  public:
    static constexpr size_t DefaultCapacity = 256;
    explicit TFolderIconCache(size_t capacity = DefaultCapacity) : capacity_(capacity)
    {
    }
    // Null when the key is not cached; a hit becomes the most recently used.
    TFolderIconPtr Find(const std::wstring &key);
    void Add(const std::wstring &key, TFolderIconPtr icon);
    size_t Count() const
    {
        return map_.size();
    }
    void Clear();

  private:
    using TEntries = std::list<std::pair<std::wstring, TFolderIconPtr>>;
    size_t capacity_;
    TEntries entries_; // most recently used first
    std::unordered_map<std::wstring, TEntries::iterator> map_;
};
