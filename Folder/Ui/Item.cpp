/*
 * Runs one row of a folder menu list: its layout, its marked part, its picture and its activation.
 * UpdateState turns the favourite's kind, the row's size and the settings into rectangles, which
 * the mouse handling, the moves between parts and PaintItem then read. A chosen part goes through
 * Activate to the owning list, which acts on it. Rebind gives an existing row another favourite
 * and drops only the kept values that no longer hold. Disk space, text widths and icons are shared
 * between rows; the tables of space and widths take no lock, so rows are to be used from one
 * thread.
 */
#include "Folder/Ui/Item.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <unordered_map>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/SpecialFolders.h"
#include "Common/Utils.h"
#include "Common/XFile.h"
#include "Folder/Model/Settings.h"
#include "Folder/Targets/CommonSystem.h"
#include "Folder/Ui/ItemRules.h"
#include "Folder/ListHost.h"
#include "Folder/Ui/MenuImages.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/ShellView/SystemImageList.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/ImageList.h"
#include "Platform/Ui/Pictures.h"

namespace
{

constexpr int PartImageSize = 16;
// A left-pane disk entry narrower than this may lose its free space for its caption.
constexpr int NarrowDiskWidth = 150;
// Milliseconds that must pass before a narrow disk row measures itself again at a paint, unless
// its width changed.
constexpr uint32_t DiskRemeasureMs = 5000;

// The overrides below are set through FolderItemTesting; an empty function, or 0 for the system
// version, leaves the real source in use.
std::function<bool(const std::wstring &)> diskSleepOverride;
std::function<bool(const std::wstring &, uint64_t &, uint64_t &)> diskSpaceOverride;
std::function<int(const std::wstring &)> iconIndexOverride;
DWORD osMajorOverride = 0;
bool partImagesLoaded = false;

// The recent kinds are tested as a range, so a kind placed between ftRecentDialog and
// ftRecentMedia in the enumeration counts as recent too.
bool IsRecentType(TFavoriteType type)
{
    return type >= ftRecentDialog && type <= ftRecentMedia;
}

DWORD PaintOsMajor()
{
    return osMajorOverride ? osMajorOverride : Rtl::OsVersion().major;
}

bool DiskSleeps(const std::wstring &path)
{
    return diskSleepOverride ? diskSleepOverride(path) : XFile::DiskSleep(path);
}

// A disk's space as last read, shared by every row of the disk: a menu lists a disk in many rows (its
// favourites, its recent folders) and measures each at every showing.
struct TDiskSpace
{
    uint64_t Total = 0;
    uint64_t Free = 0;
    // Tick count in milliseconds at which the two sizes, in bytes, were read.
    uint64_t ReadAt = 0;
};
constexpr uint64_t DiskSpaceFreshMs = 2000;

std::unordered_map<std::wstring, TDiskSpace> &DiskSpaces()
{
    static std::unordered_map<std::wstring, TDiskSpace> spaces;
    return spaces;
}

bool ReadDiskSpaceNow(const std::wstring &path, uint64_t &total, uint64_t &free)
{
    if (diskSpaceOverride)
        return diskSpaceOverride(path, total, free);
    // A drive without its medium must not ask the user to insert one.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    ULARGE_INTEGER freeToCaller{}, totalBytes{};
    // The path comes without its backslash, and the call needs the root: "D:" is asked as "D:\".
    // The free figure is what this user may still fill, so a quota lowers it.
    const BOOL ok = GetDiskFreeSpaceExW((path + L"\\").c_str(), &freeToCaller, &totalBytes, nullptr);
    // The error mode belongs to the whole process, so it is put back before the result is looked
    // at and on both ways out.
    SetErrorMode(oldMode);
    if (!ok)
        return false;
    total = totalBytes.QuadPart;
    free = freeToCaller.QuadPart;
    return true;
}

// The disk's space, read anew once the last read is a moment old; a sleeping disk is not woken for it
// (false).
bool ReadDiskSpace(const std::wstring &path, uint64_t &total, uint64_t &free)
{
    const uint64_t now = Rtl::TickCount64();
    // Lower case lets "D:" and "d:" share one record.
    const std::wstring key = Rtl::LowerCase(path);
    // A record read at tick 10000 answers up to tick 11999; at 12000 the difference is 2000 and
    // the disk is read anew. A fresh record is used without asking whether the disk sleeps.
    if (auto it = DiskSpaces().find(key); it != DiskSpaces().end() && now - it->second.ReadAt < DiskSpaceFreshMs)
    {
        total = it->second.Total;
        free = it->second.Free;
        return true;
    }
    // The sleep test has to come first, as the read itself could wake the disk. A failed read
    // stores nothing, so the next call tries again.
    if (DiskSleeps(path) || !ReadDiskSpaceNow(path, total, free))
        return false;
    DiskSpaces()[key] = {total, free, now};
    return true;
}

int IconIndexOf(const std::wstring &path)
{
    return iconIndexOverride ? iconIndexOverride(path) : GetIconIndexForPath(path);
}

// The rows draw their pictures as large as the system's small icons are.
int RowImageDpi()
{
    // Small icons of 16 pixels give 96, those of 24 pixels give 96 * 24 / 16 = 144.
    return MulDiv(96, SmallIconSize, 16);
}

// The part pictures in the order of the parts, tab first: one list, drawn in the text colour.
Ui::TImageList &PartImages()
{
    static Ui::TImageList list(nullptr, PartImageSize, PartImageSize);
    return list;
}

void LoadPartImagesFromModule(HMODULE module)
{
    // The picture module is a setting shared with other code, so it is changed only for the
    // loading and put back afterwards.
    const HMODULE previous = Ui::PictureModule();
    if (module != previous)
        Ui::SetPictureModule(module);
    Ui::TImageList &list = PartImages();
    list.Clear();
    list.SetDpi(RowImageDpi());
    // The order is fixed by the part numbers: PaintItem draws the picture at step.Picture - fbTab,
    // so a name moved here would put its picture on another button.
    for (const wchar_t *name : {L"IconTab", L"IconVertical", L"IconHorizont", L"IconWorkspace", L"IconPin"})
        if (list.AddNamed(name) < 0 || !list.Picture(list.Count() - 1))
            XLog::Error(L"TFolderItem.LoadPartImages", L"Image was not loaded", name);
    if (module != previous)
        Ui::SetPictureModule(previous);
    // The flag says that loading was tried, not that each picture came: a missing one is logged
    // once and not again for every row made.
    partImagesLoaded = true;
}

void LoadPartImages()
{
    if (!partImagesLoaded)
        LoadPartImagesFromModule(GetModuleHandleW(nullptr));
}

TFolderIconCache &IconCache()
{
    static TFolderIconCache cache;
    return cache;
}

// An icon of the program's resources at the small-icon size; logged when it does not load.
TFolderIconPtr ResourceIcon(const std::wstring &name)
{
    HICON icon = static_cast<HICON>(
        LoadImageW(Ui::PictureModule(), name.c_str(), IMAGE_ICON, SmallIconSize, SmallIconSize, LR_DEFAULTCOLOR));
    if (!icon)
    {
        XLog::Error(L"TFolderItem.GetItemIcon", L"Icon was not loaded", name, GetLastError());
        return nullptr;
    }
    return std::make_shared<TFolderIcon>(icon);
}

// The icon at index of the system's small image list, or the small icon at that index of
// "shell32.dll" when the list gives none.
HICON SystemIcon(int index)
{
    HICON icon = nullptr;
    // A negative index yields null at once; ExtractIconExW would take it for a resource identifier
    // or, with -1, for a question about the number of icons. Both sources hand out a new icon,
    // which its receiver has to see destroyed.
    if (index >= 0)
    {
        if (HIMAGELIST list = FolderSystemImages().Handle())
            icon = ImageList_GetIcon(list, index, ILD_NORMAL);
        if (!icon)
            ExtractIconExW(L"shell32.dll", index, nullptr, &icon, 1);
    }
    return icon;
}

int MeasureWith(const Ui::TFont &font, std::wstring_view text)
{
    // A menu measures every caption it lists at each showing: a caption is measured once per font, on
    // one memory DC.
    static std::unordered_map<std::wstring, int> widths;
    // The key holds what the width depends on: font name, height, style and the text, joined by
    // "|". A bold and a plain caption thus have separate entries.
    std::wstring key = font.Name() + L'|' + std::to_wstring(font.Height()) + L'|' + std::to_wstring(font.Style()) +
                       L'|' + std::wstring(text);
    if (auto it = widths.find(key); it != widths.end())
        return it->second;
    static HDC dc = CreateCompatibleDC(nullptr);
    int width = 0;
    {
        Ui::TCanvas canvas(dc);
        canvas.SetFont(font);
        width = canvas.TextWidth(text);
    }
    // Bounds the table: past 100000 entries it is emptied as a whole and captions are measured
    // again as they are asked for.
    if (widths.size() > 100000)
        widths.clear();
    widths.emplace(std::move(key), width);
    return width;
}

} // namespace

// The favourite must not be null, since its caption and path are read right here. The list may be
// null: the row then gets no parent, paints as an empty area and logs an error when activated.
TFolderItem::TFolderItem(IFolderRowList *list, bool allowEdit, bool isFloatMenu, TFavoritePtr folder)
    : Ui::TListRow(list ? list->RowParent() : nullptr), favorite_(std::move(folder)), allowEdit_(allowEdit),
      isFloatMenu_(isFloatMenu), list_(list)
{
    // The row list paints a row off-screen in one picture kept for all rows: a buffer of the row's own
    // would make and free a bitmap at every paint.
    SetTabStop(false);
    SetColor(Ui::clWindow);
    SetHeight(MenuRowHeight);
    // The row is painted, but its window carries the caption as text for screen readers.
    SetCaption(favorite_->Caption);
    LoadPartImages();
    OnMouseEnter = [this](Ui::TComponent *) { MouseEnter(); };
    OnMouseLeave = [this](Ui::TComponent *) { MouseLeave(); };
    OnMouseMove = [this](Ui::TComponent *, Ui::TShiftState shift, int x, int y) { ItemMouseMove(shift, x, y); };
    OnMouseDown = [this](Ui::TComponent *, Ui::TMouseButton button, Ui::TShiftState shift, int x, int y) {
        ItemMouseDown(button, shift, x, y);
    };
    // The click may rebuild the list and free this entry: it runs after the mouse message.
    OnClick = [this](Ui::TComponent *) { pendingClick_.Start(0, [this] { Activate(true); }); };
    OnEndDrag = [this](Ui::TComponent *, Ui::TComponent *target, int x, int y) { ItemEndDrag(target, x, y); };
    OnDragOver = [this](Ui::TComponent *, Ui::TComponent *source, int x, int y, Ui::TDragState state, bool &accept) {
        ItemDragOver(source, x, y, state, accept);
    };
    OnDragDrop = [this](Ui::TComponent *, Ui::TComponent *source, int x, int y) { ItemDragDrop(source, x, y); };

    // isDisk_ and pinnable_ are inputs of UpdateState, so they are set before it runs below.
    isDisk_ = IsFixedDisk();
    pinnable_ = favorite_->ItemType == ftMenu || IsRecentType(favorite_->ItemType);
    if (list)
    {
        // A list of thousands shows a screenful: a row gets its window when its list first shows it.
        SetWindowWhenShown(true);
        // Hidden before it joins the parent, so the row does not appear before the list has given
        // it a place.
        SetVisible(false);
        SetParent(list->RowParent());
    }
    UpdateState();
    // Comes last in the constructor, so that the first Rebind has something to compare with.
    NoteShown();
}

TFolderItem::~TFolderItem() = default;

bool TFolderItem::IsFixedDisk() const
{
    const std::wstring &path = favorite_->Path;
    // Only the bare form "D:" counts; "D:\" has three characters and is refused. The string is
    // tested first, so the drive is asked only for paths that can be a disk.
    return path.size() == 2 && path[1] == L':' && GetDriveTypeW((path + L"\\").c_str()) == DRIVE_FIXED &&
           favorite_->IsExists(false) && favorite_->IsFolder(false);
}

void TFolderItem::NoteShown()
{
    const TFavorite &f = *favorite_;
    // The values are copied because the favourite can be changed in place: compared with itself,
    // such a change would go unseen in Rebind.
    shown_ = {f.Caption, f.Path, f.Params, f.ItemType, f.IconIndex, f.GroupIndex};
}

// Returns true when something the row shows or stands for has changed, and then also repaints it.
// A null favourite is refused and leaves the row as it was.
bool TFolderItem::Rebind(TFavoritePtr favorite)
{
    if (!favorite)
        return false;
    const TFavorite &now = *favorite;
    const bool samePath = now.Path == shown_.Path;
    // The icon comes from the path, the workspace's or group's icon number, or the command.
    auto iconSource = [](TFavoriteType type) {
        // Kinds whose icon comes from the path all give -1, so changing between them does not
        // count as another icon source.
        return type == ftWorkspace || type == ftGroup || type == ftMenu ? static_cast<int>(type) : -1;
    };
    // A favourite that becomes a recent folder with the same path has -1 on both sides and keeps
    // its icon. A workspace whose icon number goes from 3 to 5 loses it, even with the same path.
    const bool sameIcon = iconSource(now.ItemType) == iconSource(shown_.Type) &&
                          (now.ItemType == ftMenu                                   ? now.Params == shown_.Params
                           : now.ItemType == ftWorkspace || now.ItemType == ftGroup ? now.IconIndex == shown_.IconIndex
                                                                                    : samePath);
    bool changed = !samePath || !sameIcon || now.Caption != shown_.Caption || now.ItemType != shown_.Type ||
                   now.Params != shown_.Params || now.GroupIndex != shown_.GroupIndex;
    favorite_ = std::move(favorite);
    // Forgets both answers of DialogFriendly. The bits in friendly_ may stay, as they are read
    // only once their known bit is set again.
    friendlyKnown_ = 0;
    if (!sameIcon)
    {
        itemIcon_.reset();
        itemIconSleep_.reset();
    }
    if (!samePath)
    {
        // Reads favorite_, so it must follow the assignment above. The emptied free space text
        // makes UpdateState below read the new disk instead of showing the old one's figure.
        isDisk_ = IsFixedDisk();
        freeSize_.clear();
        rightTextWidth_ = 0;
        lastFreeSize_ = 0;
    }
    pinnable_ = favorite_->ItemType == ftMenu || IsRecentType(favorite_->ItemType);
    if (favorite_->Caption != Caption())
        SetCaption(favorite_->Caption);
    // The parts shown follow the kind and whether the path is a folder now.
    const RECT main = rectMain_, pin = rectPin_;
    // UpdateState overwrites the rectangles and flags in place, so the old ones are copied first
    // to tell whether the layout changed.
    const TItemButtons parts{allowTabCurrent_, allowVerticalCurrent_, allowHorizontalCurrent_, allowWorkspaceCurrent_,
                             allowPinCurrent_};
    UpdateState();
    changed = changed || !EqualRect(&main, &rectMain_) || !EqualRect(&pin, &rectPin_) ||
              parts.Tab != allowTabCurrent_ || parts.Vertical != allowVerticalCurrent_ ||
              parts.Horizontal != allowHorizontalCurrent_ || parts.Workspace != allowWorkspaceCurrent_ ||
              parts.Pin != allowPinCurrent_;
    // Only now may shown_ be replaced: the comparisons above needed the old values.
    NoteShown();
    if (changed)
        Invalidate();
    return changed;
}

void TFolderItem::UpdateState(bool allowTab, bool allowVertical, bool allowHorizontal, bool allowWorkspace)
{
    const TFavoriteType type = favorite_->ItemType;
    // Other rows ignore the call and keep their flags. For folder rows the flags are only wishes:
    // a button also needs its setting and a place in the layout.
    if (!favorite_->IsFolder(false) || !(type == ftFavorite || IsRecentType(type)))
        return;
    allowTab_ = allowTab;
    allowVertical_ = allowVertical;
    allowHorizontal_ = allowHorizontal;
    allowWorkspace_ = allowWorkspace;
    UpdateState();
}

bool TFolderItem::ReadFreeSpace()
{
    // A sleeping disk is not woken for its free space: the entry shows what it knew.
    uint64_t total = 0, free = 0;
    if (!ReadDiskSpace(favorite_->Path, total, free))
        return false;
    wchar_t text[64] = {};
    if (!StrFormatByteSizeW(static_cast<LONGLONG>(free), text, ARRAYSIZE(text)))
        return false;
    freeSize_ = text;
    // Judged on the byte counts, as the text is already rounded.
    isLowSize_ = FolderItemIsLowSpace(free, total);
    rightTextWidth_ = MeasureWith(Font(), freeSize_);
    return true;
}

void TFolderItem::UpdateState()
{
    const TFavoriteType type = favorite_->ItemType;
    const bool isFolder = favorite_->IsFolder(false);
    TItemLayoutInput input;
    input.Client = {0, 0, Width(), Height()};
    input.Height = Height();
    input.IsFloatMenu = isFloatMenu_;
    input.KeepRightEdge = FolderListHost().MenuServesOtherPrograms() || (favorite_->GroupIndex != 0 && type != ftGroup);
    // Rows of other kinds skip this block and keep the defaults of TItemLayoutInput. That includes
    // ftMenu, although pinnable_ is set for it.
    if (type == ftFavorite || IsRecentType(type))
    {
        input.Kind = isFolder ? TItemLayoutKind::FolderWithButtons : TItemLayoutKind::PinOnly;
        // Read only while the text is empty, so that a resize does not measure the disk each time;
        // GetCaptionWidth is what refreshes it.
        if (isFolder && isDisk_ && freeSize_.empty())
            ReadFreeSpace();
        input.Wanted.Tab = allowTab_ && FolderSettings.NewTab;
        input.Wanted.Vertical = allowVertical_ && FolderSettings.VertSplit;
        input.Wanted.Horizontal = allowHorizontal_ && FolderSettings.HorzSplit;
        input.Wanted.Workspace = allowWorkspace_ && FolderSettings.Workspace;
        input.Wanted.Pin = pinnable_ && FolderSettings.Pin;
    }
    const TItemLayout layout = FolderItemLayout(input);
    wholeRect_ = layout.Whole;
    rectMain_ = layout.Main;
    rectTab_ = layout.Tab;
    rectVertical_ = layout.Vertical;
    rectHorizontal_ = layout.Horizontal;
    rectWorkspace_ = layout.Workspace;
    rectPin_ = layout.Pin;
    // What the layout really placed is kept, not what was wanted: painting, mouse and focus moves
    // must agree on the buttons that exist.
    allowTabCurrent_ = layout.Shown.Tab;
    allowVerticalCurrent_ = layout.Shown.Vertical;
    allowHorizontalCurrent_ = layout.Shown.Horizontal;
    allowWorkspaceCurrent_ = layout.Shown.Workspace;
    allowPinCurrent_ = layout.Shown.Pin;
}

int TFolderItem::GetCaptionWidth(int buttonsWidth)
{
    // Has to come before the comparison below, because a new free space text changes the width and
    // must make the kept one invalid.
    if (isDisk_)
        ReadFreeSpace();
    const Ui::TFont &font = Font();
    // A menu asks every row it lists at every showing: a row measures again only what changed.
    TMeasured &m = measured_;
    if (m.Valid && m.Buttons == buttonsWidth && m.TopDown == topDownPosition_ && m.FontHeight == font.Height() &&
        m.FontStyle == static_cast<int>(font.Style()) && m.Caption == favorite_->Caption && m.FreeSize == freeSize_ &&
        m.FontName == font.Name())
    {
        // The caption's own width belongs to the same measurement, so it is put back together with
        // the row's width.
        textWidth_ = m.TextWidth;
        return m.Width;
    }
    const int width =
        FolderItemWidth([&font](std::wstring_view text) { return MeasureWith(font, text); }, favorite_->Caption,
                        topDownPosition_, buttonsWidth, freeSize_, MenuRowHeight, isFloatMenu_, &textWidth_);
    m = {true,
         buttonsWidth,
         topDownPosition_,
         font.Height(),
         static_cast<int>(font.Style()),
         favorite_->Caption,
         freeSize_,
         font.Name(),
         width,
         textWidth_};
    return width;
}

bool TFolderItem::DialogFriendly(TWindowType windowType)
{
    // A group asks its members, which change without the group's row knowing: it asks each time.
    if (favorite_->ItemType == ftGroup)
        return favorite_->IsOpenSaveDialogFriendly(windowType);
    // The answer differs only for the installer's folder dialog; it holds until the row is rebound.
    const int kind = windowType == wtBrowseFolderInno ? 1 : 0;
    // Each kind of dialog has its own bit. After a first question for an ordinary dialog
    // friendlyKnown_ is 1; the installer's dialog tests bit 2, finds it clear and asks the
    // favourite once more, which makes it 3.
    if (!(friendlyKnown_ & (1 << kind)))
    {
        if (favorite_->IsOpenSaveDialogFriendly(windowType))
            friendly_ |= 1 << kind;
        else
            friendly_ &= ~(1 << kind);
        friendlyKnown_ |= 1 << kind;
    }
    return (friendly_ & (1 << kind)) != 0;
}

void TFolderItem::SetActive()
{
    // A row that is already hot keeps its marked part; only a row that becomes hot starts again at
    // the main part.
    if (isHot_)
        return;
    isHot_ = true;
    hotPart_ = fbMain;
    Invalidate();
}

void TFolderItem::SetInactive()
{
    if (!isHot_)
        return;
    isHot_ = false;
    Invalidate();
}

bool TFolderItem::AllowMoveFocus(TFolderButton &folderButton, bool right, bool allowRevert)
{
    TItemButtons shown;
    shown.Tab = allowTabCurrent_;
    shown.Vertical = allowVerticalCurrent_;
    shown.Horizontal = allowHorizontalCurrent_;
    shown.Workspace = allowWorkspaceCurrent_;
    shown.Pin = allowPinCurrent_;
    bool invalid = false;
    // folderButton is both the starting part and the result, so callers pass a copy of hotPart_
    // and take it over only when the move is allowed.
    const bool allowed = FolderItemMoveFocus(shown, folderButton, right, allowRevert, &invalid);
    if (invalid)
        XLog::Error(L"TFolderItem.AllowMoveFocus", L"FolderButton incorrect", std::to_wstring(folderButton));
    return allowed;
}

void TFolderItem::Left()
{
    TFolderButton part = hotPart_;
    if (AllowMoveFocus(part, false, true) && part != hotPart_)
    {
        hotPart_ = part;
        Invalidate();
    }
}

void TFolderItem::Right()
{
    TFolderButton part = hotPart_;
    if (AllowMoveFocus(part, true, true) && part != hotPart_)
    {
        hotPart_ = part;
        Invalidate();
    }
}

bool TFolderItem::IsRightestActive()
{
    // Tries a step to the right without allowing a revert and throws the new part away: when the
    // step is refused, the marked part is the last one.
    TFolderButton part = hotPart_;
    return !AllowMoveFocus(part, true, false);
}

void TFolderItem::MouseEnter()
{
    MouseEntered();
}

void TFolderItem::MouseLeave()
{
    MouseLeft();
}

void TFolderItem::ItemMouseMove(Ui::TShiftState, int x, int y)
{
    // While Activate runs, the chosen part stays marked, even if the list handles messages
    // meanwhile and mouse moves arrive.
    if (hotPartFixed_)
        return;
    TItemLayout layout;
    layout.Whole = wholeRect_;
    layout.Main = rectMain_;
    layout.Tab = rectTab_;
    layout.Vertical = rectVertical_;
    layout.Horizontal = rectHorizontal_;
    layout.Workspace = rectWorkspace_;
    layout.Pin = rectPin_;
    layout.Shown = {allowTabCurrent_, allowVerticalCurrent_, allowHorizontalCurrent_, allowWorkspaceCurrent_,
                    allowPinCurrent_};
    const TFolderButton part = FolderItemHotPartAt(layout, favorite_->IsFolder(false), {x, y}, hotPart_);
    if (part == hotPart_)
        return;
    hotPart_ = part;
    Invalidate();
}

void TFolderItem::Resize()
{
    Ui::TControl::Resize();
    // The rectangles depend on the width and height, so they are computed anew before the repaint.
    UpdateState();
    Invalidate();
}

void TFolderItem::PaintRow(Ui::TCanvas &canvas)
{
    // PaintItem uses list_ without testing it, so a row without a list ends here with a plain
    // background.
    if (!list_)
    {
        canvas.SetBrushClear(false);
        canvas.SetBrushColor(Ui::clWindow);
        canvas.FillRect({0, 0, Width(), Height()});
        return;
    }
    try
    {
        PaintItem(canvas);
    }
    catch (...)
    {
        // Taken before anything else, since building the message or writing the log may change the
        // thread's last error.
        const DWORD lastError = GetLastError();
        XLog::Error(L"TFolderItem.Paint", L"Common error: " + Rtl::ExceptionMessage(std::current_exception()), {},
                    lastError);
    }
}

void TFolderItem::PaintItem(Ui::TCanvas &canvas)
{
    const int h = Height();
    const RECT client{0, 0, Width(), h};
    canvas.SetFont(Font());
    canvas.SetBrushClear(false);
    canvas.SetBrushColor(Ui::clWindow);
    canvas.FillRect(client);

    const TFavoriteType type = favorite_->ItemType;
    const bool dragging = list_->IsFolderItemDragging();
    // A button marked before the drag began does not stay marked during it; a part held by
    // Activate is left alone.
    if (isHot_ && dragging && !hotPartFixed_)
        hotPart_ = fbMain;

    TItemPaintInput input;
    input.Layout.Client = client;
    input.Layout.Whole = wholeRect_;
    input.Layout.Main = rectMain_;
    input.Layout.Tab = rectTab_;
    input.Layout.Vertical = rectVertical_;
    input.Layout.Horizontal = rectHorizontal_;
    input.Layout.Workspace = rectWorkspace_;
    input.Layout.Pin = rectPin_;
    input.Layout.Shown = {allowTabCurrent_, allowVerticalCurrent_, allowHorizontalCurrent_, allowWorkspaceCurrent_,
                          allowPinCurrent_};
    input.IsHot = isHot_;
    input.HotPart = hotPart_;
    input.Dragging = dragging;
    input.IsCurrentPath = (type == ftFavorite || IsRecentType(type)) && favorite_->Path == list_->Path();
    input.IsGroup = type == ftGroup;
    input.PinnedMark = type == ftRecentPin || (type == ftMenu && pinnable_ && menuPinned_);
    input.OsMajor = PaintOsMajor();
    const TItemPaintPlan plan = FolderItemPaintPlan(input);

    // The pictures are as large as the small icons: centred in their squares.
    const int imageOffset = (h - PartImages().Height()) / 2;
    // Within a step the fill comes first and the picture last, because each covers what lies under
    // it. Icon and caption are drawn after all the steps.
    for (const TItemPaintStep &step : plan.Steps)
    {
        if (step.Filled)
        {
            canvas.SetBrushClear(false);
            canvas.SetBrushColor(static_cast<Ui::TColor>(step.Fill));
            canvas.FillRect(step.Rect);
        }
        if (step.Framed)
        {
            canvas.SetPenColor(static_cast<Ui::TColor>(step.Frame));
            canvas.FrameRect(step.Rect);
        }
        if (step.Picture >= fbTab && step.Picture <= fbPin && partImagesLoaded)
            PartImages().Draw(canvas.Handle(), step.Rect.left + imageOffset, step.Rect.top + imageOffset,
                              step.Picture - fbTab, true, Ui::clWindowText);
    }

    RECT textRect = plan.Text;
    if (HICON icon = ItemIcon())
    {
        // With a row 24 high and icons of 16, d is (24 - 16) / 2 = 4. The text then moves 24 to
        // the right past an icon, or 24 - 16 = 8 when there is none.
        const int d = (h - SmallIconSize) / 2;
        // ItemIcon returns a bare handle. The object holding it is looked up so that its own Draw
        // can be used; without one the canvas draws the handle.
        TFolderIcon *kept = itemIcon_ && itemIcon_->Handle() == icon             ? itemIcon_.get()
                            : itemIconSleep_ && itemIconSleep_->Handle() == icon ? itemIconSleep_.get()
                                                                                 : nullptr;
        if (kept)
            kept->Draw(canvas.Handle(), d, d, SmallIconSize);
        else
            canvas.DrawIcon(d, d, icon, SmallIconSize);
        textRect.left += h;
    }
    else
        textRect.left += h - SmallIconSize;

    const std::wstring caption = FolderItemCaptionPrefix(topDownPosition_) + favorite_->Caption;
    // The caption begins with a prefix that depends on topDownPosition_, so the mask is built with
    // the same position: mask[i] then speaks of caption[i].
    const std::wstring mask = FolderItemMask(searchMask_, topDownPosition_);
    const bool searching = !list_->SearchText().empty() && !searchMask_.empty();
    canvas.SetBrushClear(true);
    canvas.Font().SetColor(Ui::clWindowText);

    if (!searching)
    {
        if (isDisk_ && !isFloatMenu_ && Width() < NarrowDiskWidth)
        {
            const uint32_t now = Rtl::TickCount32();
            // The unsigned difference stays right when the 32-bit tick count wraps: from
            // 4294967000 to 1000 it is 1296, which is not yet due.
            if (now - lastFreeSize_ > DiskRemeasureMs || Width() != lastFreeSizeWidth_)
            {
                lastFreeSize_ = now;
                lastFreeSizeWidth_ = Width();
                lastCaptionWidth_ = GetCaptionWidth(0);
            }
            // A row 140 wide that needs 170 drops its free space so that the caption gets the
            // room. The test runs at every paint, not only after measuring, because UpdateState
            // fills an emptied text again.
            if (lastCaptionWidth_ > Width())
                freeSize_.clear();
        }
        const RECT fullText = textRect;
        const bool showFree = !freeSize_.empty() && !isHot_;
        // With the right edge at 200 and a free space text 40 wide, the caption ends at 200 - 40 -
        // 5 = 155. When the text area also ends at 200, the free space starts at 200 - 40 - 3 =
        // 157, which leaves a gap of 2.
        if (showFree)
            textRect.right = std::min(textRect.right, wholeRect_.right - rightTextWidth_ - 5);
        // A path keeps its ends in view; any other caption its start.
        const UINT ellipsis = caption.find(L'\\', 1) != std::wstring::npos ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS;
        canvas.TextRect(textRect, caption, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | ellipsis);
        if (showFree)
        {
            RECT freeRect = fullText;
            freeRect.left = fullText.right - rightTextWidth_ - 3;
            canvas.Font().SetColor(isLowSize_ ? static_cast<Ui::TColor>(FolderItemColors(input.OsMajor).LowSpace)
                                              : Ui::clWindowText);
            canvas.TextRect(freeRect, freeSize_, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        return;
    }

    RECT charRect = textRect;
    // Characters are drawn one by one because matched ones differ in style and colour; the loop
    // ends early once the right edge is reached.
    for (size_t i = 0; i < caption.size() && charRect.left < charRect.right;)
    {
        // A surrogate pair is one character on screen.
        const size_t length =
            IS_HIGH_SURROGATE(caption[i]) && i + 1 < caption.size() && IS_LOW_SURROGATE(caption[i + 1]) ? 2 : 1;
        const std::wstring_view ch(&caption[i], length);
        // Characters past the end of the mask count as unmatched. For a surrogate pair the mask of
        // its first half decides.
        if (i < mask.size() && mask[i] == L'1')
        {
            canvas.Font().SetStyle(Ui::fsBold);
            canvas.Font().SetColor(Ui::clHighlight);
        }
        else
        {
            canvas.Font().SetStyle(0);
            canvas.Font().SetColor(Ui::clWindowText);
        }
        canvas.TextRect(charRect, ch, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        // Measured after the style was set, since a bold character can be wider than a plain one.
        charRect.left += canvas.TextWidth(ch);
        i += length;
    }
}

// Looks first at the row's own icon, then for most kinds in the shared cache, and only then at the
// source. Null means that the row is drawn without an icon.
HICON TFolderItem::ItemIcon()
{
    if (itemIcon_)
        return itemIcon_->Handle();
    const TFavoriteType type = favorite_->ItemType;
    switch (type)
    {
    case ftWorkspace:
    case ftGroup: {
        const int n = favorite_->IconIndex;
        // A workspace numbered 0 or less has no icon. A group is not tested, because it loads the
        // same resource whatever its number; the number only enters its key.
        if (type == ftWorkspace && n <= 0)
            return nullptr;
        const std::wstring key = (type == ftWorkspace ? L"workspaceicon_" : L"groupicon_") + std::to_wstring(n);
        itemIcon_ = IconCache().Find(key);
        if (!itemIcon_)
        {
            itemIcon_ = ResourceIcon(type == ftWorkspace ? L"Icon_" + std::to_wstring(n) : L"GROUP");
            // Only a loaded icon is stored, so a failed load is tried again at the next paint.
            if (itemIcon_)
                IconCache().Add(key, itemIcon_);
        }
        return itemIcon_ ? itemIcon_->Handle() : nullptr;
    }
    case ftMenu: {
        // The command in Params picks the position in the menu's image list; any other command has
        // no icon.
        const int index = favorite_->Params == L"add" ? 11 : favorite_->Params == L"remove" ? 12 : -1;
        if (index < 0)
            return nullptr;
        Ui::TImageList &images = FolderMenuImages();
        if (index >= images.Count())
            return nullptr;
        itemIcon_ = std::make_shared<TFolderIcon>(images.GetIcon(index));
        return itemIcon_->Handle();
    }
    default:
        break;
    }

    const std::wstring &path = favorite_->Path;
    const std::wstring key = Rtl::LowerCase(path);
    // The cache is asked before the disk: an icon found earlier is shown even while the disk
    // sleeps.
    itemIcon_ = IconCache().Find(key);
    if (itemIcon_)
        return itemIcon_->Handle();
    // A sleeping disk or an absent drive is not asked for the icon of its item: the icon of its kind
    // stands in until the disk answers.
    if ((!path.empty() && DiskSleeps(path)) || (!IsExistingDrivePath(path) && !IsSpecialFolderName(path)))
    {
        if (!itemIconSleep_)
        {
            const int index = favorite_->IsFolder(false)
                                  ? FolderSystemImages().IconIndexOfName(L"folder", FILE_ATTRIBUTE_DIRECTORY)
                                  : FolderSystemImages().IconIndexOfName(
                                        L"file" + std::wstring(Rtl::ExtractFileExt(path)), FILE_ATTRIBUTE_NORMAL);
            if (HICON icon = SystemIcon(index))
                itemIconSleep_ = std::make_unique<TFolderIcon>(icon);
        }
        return itemIconSleep_ ? itemIconSleep_->Handle() : nullptr;
    }
    HICON icon = SystemIcon(IconIndexOf(path));
    if (!icon)
        return nullptr;
    itemIconSleep_.reset();
    itemIcon_ = std::make_shared<TFolderIcon>(icon);
    IconCache().Add(key, itemIcon_);
    return icon;
}

std::wstring TFolderItem::WorkspaceID() const
{
    // A workspace entry's favourite carries the workspace's ID as its path.
    return favorite_->ItemType == ftWorkspace ? favorite_->Path : std::wstring();
}

void TFolderItem::Activate(bool byMouse)
{
    Activate(hotPart_, byMouse);
}

void TFolderItem::Activate(TFolderButton part, bool byMouse)
{
    // The choice may rebuild the list and free this entry.
    const auto alive = AliveToken();
    // Remembered so that an activation started inside another one does not release the part the
    // outer one still holds.
    const bool wasFixed = hotPartFixed_;
    if (part != hotPart_)
    {
        hotPart_ = part;
        Invalidate();
    }
    hotPartFixed_ = true;
    if (list_)
        list_->RowActivated(*this, {favorite_, part, byMouse, menuPinned_});
    else
        XLog::Error(L"TFolderItem.Activate", L"No list", favorite_->Caption);
    // The token was taken before the call, so it can be asked even when the row is gone; members
    // may be touched only if it is still true.
    if (*alive)
        hotPartFixed_ = wasFixed;
}

namespace FolderItemTesting
{
void SetDiskSleep(std::function<bool(const std::wstring &path)> sleeping)
{
    diskSleepOverride = std::move(sleeping);
    // Space read from the previous source would otherwise be served until it is 2000 ms old.
    DiskSpaces().clear();
}
void SetDiskSpace(std::function<bool(const std::wstring &path, uint64_t &total, uint64_t &free)> reader)
{
    diskSpaceOverride = std::move(reader);
    DiskSpaces().clear();
}
void SetIconIndex(std::function<int(const std::wstring &path)> lookup)
{
    // Icons already found stay in the cache, so a new lookup shows for a known path only after
    // ClearIconCache and in rows that hold no icon yet.
    iconIndexOverride = std::move(lookup);
}
void SetOsMajor(DWORD major)
{
    osMajorOverride = major;
}
void LoadPartImagesFrom(HMODULE module)
{
    // Loads even when pictures are there already and replaces them; rows made later keep this set,
    // since the flag is then on.
    LoadPartImagesFromModule(module);
}
bool PartImagesLoaded()
{
    // Five is the number of names in LoadPartImagesFromModule; a part added there changes it.
    return partImagesLoaded && PartImages().Count() == 5;
}
size_t IconCacheCount()
{
    return IconCache().Count();
}
void ClearIconCache()
{
    // Rows hold their icons by shared pointers, so those already showing one keep it.
    IconCache().Clear();
}
} // namespace FolderItemTesting
