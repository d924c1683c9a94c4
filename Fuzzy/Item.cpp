/*
 * Drives one palette row: works out its parts and enabled state, paints it, and turns mouse, drag
 * and number-key input into running the command, editing its shortcut or toggling its pin. The
 * state is computed lazily: a refresh only marks it stale, and painting, hit testing and clicking
 * compute it when the mark is set or the width has changed. HotPart then decides which of the
 * three things a click does. The rows share the pin picture and the cache of text widths. A
 * command or dialog may free the row, so the code holds what it needs in locals or checks an alive
 * token afterwards.
 */
#include "Fuzzy/Item.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string_view>

#include "Common/Logger.h"
#include "Common/Utils.h"
#include "Fuzzy/Container.h"
#include "Fuzzy/ItemRules.h"
#include "Fuzzy/Menu.h"
#include "Fuzzy/PaletteHost.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/ImageList.h"
#include "Platform/Ui/Pictures.h"

using namespace FuzzyRow;

namespace
{

// Serves for both measuring and drawing, so the shortcut part is as wide as the text shown in it.
constexpr wchar_t SetShortcutText[] = L"Set shortcut";
constexpr int PinIconSize = 16;

// Tells PaintHotPart that a picture was loaded; the drawing itself uses the list in PinImages.
HICON pinIcon = nullptr;
bool pinIconLoaded = false;
int rowPaints = 0;

// Gives null for a missing list or one of another kind, so callers test the result.
TFuzzyContainer *AsContainer(Ui::TRowList *list)
{
    return dynamic_cast<TFuzzyContainer *>(list);
}

// The width of a shortcut's text in the rows' font. Every showing computes every shown row's parts
// again, and the few shortcut texts of the rows keep their widths: each is measured once.
int ShortcutTextWidth(const Ui::TFont &font, const std::wstring &text)
{
    // The font handle is part of the key, so the same text in another font is measured separately.
    static std::map<std::pair<HFONT, std::wstring>, int> widths;
    std::pair<HFONT, std::wstring> key{font.Handle(), text};
    if (auto it = widths.find(key); it != widths.end())
        return it->second;
    HDC dc = CreateCompatibleDC(nullptr);
    // The failure is not cached, so the next call measures again.
    if (!dc)
        return 0;
    int width = 0;
    {
        // The inner scope ends the canvas before the device context it draws on is deleted.
        Ui::TCanvas canvas(dc);
        canvas.SetFont(font);
        width = canvas.TextWidth(text);
    }
    DeleteDC(dc);
    widths.emplace(std::move(key), width);
    return width;
}

// The resolution whose pictures fit the rows: the rows are as high as the system's small icons allow.
int RowImageDpi()
{
    // Small icons of 16 pixels give 96, and 24 pixels give 96 * 24 / 16 = 144.
    return MulDiv(96, SmallIconSize, 16);
}

// The pin as a one-picture list, so that it is drawn in the text colour at the rows' size.
Ui::TImageList &PinImages()
{
    static Ui::TImageList list(nullptr, PinIconSize, PinIconSize);
    return list;
}

void LoadPinIconFromModule(HMODULE module)
{
    // The program's set-up runs before COM is started; the decoder starts it for itself. The pin
    // keeps its pixels when the module it came from is given back.
    const HMODULE previous = Ui::PictureModule();
    if (module != previous)
        Ui::SetPictureModule(module);
    Ui::TImageList &list = PinImages();
    list.Clear();
    list.SetDpi(RowImageDpi());
    list.AddNamed(L"IconPin");
    // Restored before the result is checked, so the failure return also leaves the previous module
    // in place.
    if (module != previous)
        Ui::SetPictureModule(previous);
    if (!list.Picture(0))
    {
        XLog::Error(L"LoadPinIcon", L"IconPin not found");
        return;
    }
    // A repeated load replaces the handle, so the earlier one is destroyed first.
    if (pinIcon)
        DestroyIcon(pinIcon);
    pinIcon = list.GetIcon(0);
}

} // namespace

// Pinning is offered only with a search box: AllowPin takes the same flag. An owner that is a
// control also becomes the parent, through which HandleDragDrop later finds the other rows.
TFuzzyMenuItem::TFuzzyMenuItem(Ui::TComponent *owner, const TFuzzyItem &fuzzyItem, bool withSearchBox)
    : Ui::TListRow(owner), WithSearchBox(withSearchBox), AllowPin(withSearchBox), FuzzyItem(fuzzyItem)
{
    SetColor(Ui::clWindow);
    SetHeight(MenuRowHeight);
    OnMouseEnter = [this](Ui::TComponent *) { HandleMouseEnter(); };
    OnMouseLeave = [this](Ui::TComponent *) { HandleMouseLeave(); };
    OnMouseMove = [this](Ui::TComponent *, Ui::TShiftState, int x, int y) { SetHotPartAt({x, y}); };
    OnMouseDown = [this](Ui::TComponent *, Ui::TMouseButton button, Ui::TShiftState, int x, int y) {
        HandleMouseDown(button, x, y);
    };
    OnEndDrag = [this](Ui::TComponent *, Ui::TComponent *, int, int) { HandleEndDrag(); };
    OnDragOver = [this](Ui::TComponent *, Ui::TComponent *, int x, int y, Ui::TDragState, bool &accept) {
        HandleDragOver(x, y, accept);
    };
    OnDragDrop = [this](Ui::TComponent *, Ui::TComponent *source, int, int) { HandleDragDrop(source); };
    OnClick = [this](Ui::TComponent *) { MouseClick(); };
    if (auto *list = dynamic_cast<Ui::TControl *>(owner))
        SetParent(list);
}

TFuzzyMenuItem::~TFuzzyMenuItem() = default;

// Empty for an entry without an action; ComputeState and EditHotkey then leave shortcuts alone.
std::wstring TFuzzyMenuItem::ActionName() const
{
    return FuzzyItem.Action ? FuzzyItem.Action->Name() : std::wstring();
}

// A newly active row starts at its main part. A row already hot returns early and keeps the part
// that the keyboard or mouse chose.
void TFuzzyMenuItem::SetActive()
{
    if (IsHot)
        return;
    IsHot = true;
    HotPart = fbMain;
    Invalidate();
}

void TFuzzyMenuItem::SetInactive()
{
    if (!IsHot)
        return;
    IsHot = false;
    Invalidate();
}

// The walk works on a copy, so a row with neither a shortcut part nor a pin comes back to the main
// part and is not repainted.
void TFuzzyMenuItem::StepPart(bool right)
{
    TFolderButton part = HotPart;
    if (AllowMoveFocus(part, right) && part != HotPart)
    {
        HotPart = part;
        Invalidate();
    }
}

bool TFuzzyMenuItem::AllowMoveFocus(TFolderButton &folderButton, bool right)
{
    folderButton = FuzzyNextPart(folderButton, right, FuzzyItem.AllowEdit, AllowPin);
    return true;
}

void TFuzzyMenuItem::TryToClick()
{
    // A row not painted since it was made or resized has no state yet; the number keys may reach it first.
    if (NeedEnabledUpdate || Width() != LastWidth)
        ComputeState();
    if (!ActionEnabled)
    {
        Ui::ErrorBeep();
        return;
    }
    // Whichever part was hot, this click must run the command, not edit the shortcut or toggle the
    // pin.
    HotPart = fbMain;
    MouseClick();
}

void TFuzzyMenuItem::UpdateState()
{
    const uint64_t now = Rtl::TickCount64();
    if (!FuzzyStateRefreshDue(now, LastStateUpdated, Width(), LastWidth))
        return;
    LastStateUpdated = now;
    // Taking over the width here satisfies the width test made before ComputeState, so the flag
    // below is what forces the next computation.
    LastWidth = Width();
    NeedEnabledUpdate = true;
}

// The shortcut is looked up first because the width of its text sizes the shortcut part. The
// enabled state comes last and depends on the pane's mode, the basic-actions flag and the action
// itself.
void TFuzzyMenuItem::ComputeState()
{
    NeedEnabledUpdate = false;
    WholeRect = {0, 0, Width(), Height()};
    LastWidth = Width();
    const std::wstring name = ActionName();
    Hotkey = name.empty() ? 0 : PaletteHost().HotkeyOfAction(name);
    HotkeyText = Ui::ShortCutToText(Hotkey);

    const int textWidth =
        FuzzyItem.AllowEdit ? ShortcutTextWidth(Font(), HotkeyText.empty() ? SetShortcutText : HotkeyText) : 0;
    TFuzzyRowParts parts = FuzzyRowParts(WholeRect, AllowPin, FuzzyItem.AllowEdit, textWidth);
    RectMain = parts.Main;
    RectPin = parts.Pin;
    if (FuzzyItem.AllowEdit)
        RectHotkey = parts.Hotkey;

    TFuzzyContainer *container = AsContainer(List());
    // Without a container or a pane the row is judged as in a list; without a container basic
    // actions are allowed too.
    const TPalettePaneMode mode =
        container && container->Zivuvuru ? PaletteHost().PaneMode(container->Zivuvuru) : TPalettePaneMode::List;
    const bool allowBasic = container ? container->AllowBasicActions : true;
    Ui::TAction *action = FuzzyItem.Action;
    // A row without an action stays disabled. The callback runs only when the pane's rules leave
    // the decision to the action, and it updates the action before reading its two flags.
    ActionEnabled = action && FuzzyRowEnabled(mode, FuzzyItem.FuzzyType, name, allowBasic, [action] {
                        action->Update();
                        return action->Enabled() && action->Visible();
                    });
}

void TFuzzyMenuItem::Resize()
{
    Ui::TControl::Resize();
    UpdateState();
    Invalidate();
}

// Only a hot row gets a frame and fill, with the part that is HotPart in the stronger colour. A
// pinned row that is not hot still comes here for its pin, which is then drawn without a frame.
void TFuzzyMenuItem::PaintHotPart(Ui::TCanvas &canvas, const RECT &r, TFolderButton part)
{
    if (IsHot)
    {
        const bool modern = Rtl::OsVersion().major >= 10;
        Ui::TColor border = modern ? 0xF6C890 : 0xECB57F;
        Ui::TColor fill = part == HotPart ? (modern ? 0xF6C890 : 0xFFDFBF) : (modern ? 0xFFF3E5 : 0xFFEFDE);
        canvas.SetBrushClear(false);
        canvas.SetBrushColor(fill);
        canvas.SetPenColor(border);
        canvas.Rectangle(r);
    }
    if (part == fbPin && pinIcon)
    {
        const Ui::TImageList &pin = PinImages();
        // Centres the picture: a row 22 high and a picture 16 high would give a margin of 3.
        const int d = (MenuRowHeight - pin.Height()) / 2;
        pin.Draw(canvas.Handle(), r.left + d, r.top + d, 0, true, Ui::clWindowText);
    }
}

void TFuzzyMenuItem::PaintRow(Ui::TCanvas &canvas)
{
    ++rowPaints;
    if (NeedEnabledUpdate || Width() != LastWidth)
        ComputeState();

    canvas.SetFont(Font());
    canvas.SetBrushClear(false);
    canvas.SetBrushColor(Ui::clWindow);
    canvas.FillRect(WholeRect);

    const bool pinned = AllowPin && FuzzyItem.PinnedIndex > 0;
    if (IsHot)
    {
        // The shortcut part gets no frame of its own; when hot, it shows by its underlined text
        // further down.
        PaintHotPart(canvas, RectMain, fbMain);
        if (AllowPin)
            PaintHotPart(canvas, RectPin, fbPin);
    }
    else if (pinned)
        PaintHotPart(canvas, RectPin, fbPin);

    // Text may use the full width only when no pin is drawn at the right.
    RECT textRect = IsHot || pinned ? RectMain : WholeRect;
    // Keeps a square as wide as the row is high free for the command's icon.
    textRect.left += textRect.bottom - textRect.top;
    canvas.SetBrushClear(true);

    const TFuzzyRowText rowText = FuzzyRowText(FuzzyItem, IndexReverse, TextMask, WithSearchBox);
    const UINT charFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    // Each character is drawn from where the one before it ended. Characters drawn alike go in one
    // call (a row has a few such runs, not one call per letter); a run that would pass the right
    // edge goes a character at a time, so the text is cut where it was cut letter by letter.
    const std::wstring &text = rowText.Text;
    // Kind 2 is a matched letter, 1 normal text and 0 grey; a match wins over grey. With "1:
    // Copy", a grey length of 3, an enabled action and no match, "1: " and "Copy" are two runs.
    auto drawnAlike = [&](size_t i) {
        return FuzzyRowCharMatched(rowText, i, WithSearchBox) ? 2 : ActionEnabled && i >= rowText.GreyLength ? 1 : 0;
    };
    RECT charRect = textRect;
    size_t i = 0;
    while (i < text.size() && charRect.left < charRect.right)
    {
        const int kind = drawnAlike(i);
        size_t end = i + 1;
        while (end < text.size() && drawnAlike(end) == kind)
            ++end;
        // The style must be set before the run is measured, since bold letters have other widths.
        canvas.Font().SetStyle(kind == 2 ? Ui::TFontStyles(Ui::fsBold) : Ui::TFontStyles(0));
        canvas.Font().SetColor(kind == 2 ? Ui::clHighlight : kind == 1 ? Ui::clWindowText : Ui::clGrayText);
        const std::wstring_view run(text.data() + i, end - i);
        const int width = canvas.TextWidth(run);
        if (charRect.left + width <= charRect.right)
        {
            canvas.TextRect(charRect, run, charFormat);
            charRect.left += width;
            i = end;
            continue;
        }
        for (; i < end && charRect.left < charRect.right; ++i)
        {
            const std::wstring_view ch(text.data() + i, 1);
            canvas.TextRect(charRect, ch, charFormat);
            charRect.left += canvas.TextWidth(ch);
        }
    }

    const bool editingHot = IsHot && HotPart == fbHotkey;
    // An existing shortcut is always shown; the placeholder appears only while the shortcut part
    // of an editable row is hot.
    const std::wstring shortcutText =
        !HotkeyText.empty() ? HotkeyText : (editingHot && FuzzyItem.AllowEdit ? SetShortcutText : L"");
    if (!shortcutText.empty())
    {
        RECT r = textRect;
        r.right -= 5;
        if (editingHot)
        {
            canvas.Font().SetStyle(Ui::fsUnderline);
            canvas.Font().SetColor(Ui::clHighlight);
        }
        else
        {
            canvas.Font().SetStyle(0);
            canvas.Font().SetColor(ActionEnabled ? Ui::clWindowText : Ui::clGrayText);
        }
        canvas.TextRect(r, shortcutText, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    }

    if (FuzzyItem.Action && FuzzyItem.Action->ImageIndex() >= 0)
    {
        // The entry's own image list goes before the host's default.
        Ui::TImageList *images = FuzzyItem.ImageList ? FuzzyItem.ImageList : PaletteHost().DefaultImages();
        if (images)
        {
            // The list for the rows' resolution is chosen before its height is used for centring.
            images = images->ForDpi(RowImageDpi());
            const int d = (MenuRowHeight - images->Height()) / 2;
            images->Draw(canvas.Handle(), d, d, FuzzyItem.Action->ImageIndex(), ActionEnabled, Ui::clWindowText);
        }
    }
}

// Stale rectangles would give the wrong part, so they are computed first. A move within the same
// part ends early, without a repaint or a cursor change.
void TFuzzyMenuItem::SetHotPartAt(POINT p)
{
    if (NeedEnabledUpdate || Width() != LastWidth)
        ComputeState();
    TFuzzyRowParts parts{WholeRect, RectMain, RectHotkey, RectPin};
    TFolderButton part = FuzzyHotPartAt(parts, AllowPin, FuzzyItem.AllowEdit, p);
    if (part == HotPart)
        return;
    HotPart = part;
    Invalidate();
    HCURSOR cursor = LoadCursorW(nullptr, part == fbHotkey ? IDC_HAND : IDC_ARROW);
    SetCursor(cursor);
    ::SetCursor(cursor);
}

void TFuzzyMenuItem::HandleMouseEnter()
{
    MouseEntered();
}

void TFuzzyMenuItem::HandleMouseLeave()
{
    MouseLeft();
}

void TFuzzyMenuItem::HandleMouseDown(Ui::TMouseButton button, int, int)
{
    // Cleared on every press, because HandleEndDrag reads it to tell a drag from a click.
    IsDraging = false;
    if (button != Ui::TMouseButton::mbLeft || FuzzyItem.PinnedIndex <= 0)
        return;
    // Reordering follows the pinned order, which a search hides.
    TFuzzyContainer *container = AsContainer(List());
    if (container && !container->SearchText.empty())
        return;
    // HandleEndDrag measures the pointer's travel from this point.
    GetCursorPos(&MouseDownPoint);
    BeginDrag(false, 10);
    // The release of a press that never became a drag is clicked by the end of the drag; the
    // control's own click would run the command a second time.
    mousePressed_ = false;
}

void TFuzzyMenuItem::HandleDragOver(int x, int y, bool &accept)
{
    if (TFuzzyContainer *container = AsContainer(List()))
        container->IsFolderItemDragging = true;
    MouseEntered();
    SetHotPartAt({x, y});
    IsDraging = true;
    // Only a pinned row has a place in the pinned order, so only such a row takes a drop.
    accept = FuzzyItem.PinnedIndex > 0;
}

void TFuzzyMenuItem::HandleDragDrop(Ui::TComponent *source)
{
    auto *dragged = dynamic_cast<TFuzzyMenuItem *>(source);
    if (!dragged)
    {
        auto *control = dynamic_cast<Ui::TControl *>(source);
        XLog::Error(L"TFuzzyMenuItem.ItemDragDrop", L"Unknown source", control ? control->ClassName() : L"nil");
        return;
    }
    // One move can shift the places of other pinned rows, so every row reads its index again
    // before the list is sorted.
    CommandPinnedMove(dragged->ActionName(), ActionName());
    // Every row of the palette is a child of the container.
    if (Ui::TControl *parent = Parent())
        for (size_t i = 0; i < parent->ControlCount(); ++i)
            if (auto *row = dynamic_cast<TFuzzyMenuItem *>(parent->Controls(i)))
                row->FuzzyItem.PinnedIndex = CommandPinnedIndex(row->ActionName());
    // The text may be the same as in the last search, so the search is forced; otherwise the new
    // order would not show.
    if (TFuzzyContainer *container = AsContainer(List()))
        container->Search(L"", true);
}

void TFuzzyMenuItem::HandleEndDrag()
{
    if (TFuzzyContainer *container = AsContainer(List()))
        container->IsFolderItemDragging = false;
    if (IsDraging)
        return;
    POINT p{};
    GetCursorPos(&p);
    // A travel of 4 pixels in either direction still counts as a click, 5 does not.
    if (std::abs(p.x - MouseDownPoint.x) > 4 || std::abs(p.y - MouseDownPoint.y) > 4)
        return;
    pendingClick_.Start(0, [this] {
        IsMouseClick = true;
        // The token is taken before the click and read after it, as the command may have freed the
        // row and its members by then.
        auto alive = AliveToken();
        MouseClick();
        if (*alive)
            IsMouseClick = false;
    });
}

void TFuzzyMenuItem::MouseClick()
{
    if (NeedEnabledUpdate || Width() != LastWidth)
        ComputeState();
    if (FuzzyItem.AllowEdit && HotPart == fbHotkey)
    {
        EditHotkey();
        return;
    }
    Ui::TAction *action = FuzzyItem.Action;
    // Tested before the enabled state, so a command that cannot run now can still be pinned or
    // unpinned.
    if (HotPart == fbPin && action)
    {
        TogglePin();
        return;
    }
    // ActionEnabled may date from an earlier paint, so the action is asked again just before it
    // runs.
    if (action && ActionEnabled && action->Enabled() && action->Visible())
    {
        if (frmFuzzyMenu)
            frmFuzzyMenu->ClosePalette();
        // Uses the local pointer, so nothing is read from the row once the palette has closed.
        action->Execute();
        return;
    }
    Ui::ErrorBeep();
}

// The name and the palette's workspace are read before the palette closes. A cancelled dialog or
// an entry without an action name changes nothing.
void TFuzzyMenuItem::EditHotkey()
{
    const std::wstring name = ActionName();
    TfrmFuzzyMenu *palette = frmFuzzyMenu;
    Ui::TForm *workspace = palette ? palette->Workspace : nullptr;
    if (palette)
        palette->ClosePalette();
    Ui::TShortCut shortCut = Hotkey;
    auto alive = AliveToken();
    IPaletteHost &host = PaletteHost();
    if (!host.EditShortcut(palette, workspace, shortCut) || name.empty())
        return;
    // The row may be gone after the dialog; only its display depends on it, while the change below
    // goes on with the local name.
    if (*alive)
    {
        Hotkey = shortCut;
        HotkeyText = Ui::ShortCutToText(shortCut);
    }
    // A shortcut held by another command is taken from it first, so two commands do not share it.
    // Zero clears the shortcut and has no holder to look for; a command that already holds the
    // shortcut is not cleared.
    if (shortCut != 0)
    {
        const std::wstring holder = host.ActionOfHotkey(shortCut);
        if (!holder.empty() && holder != name)
            host.ChangeHotkey(holder, 0, false);
    }
    host.ChangeHotkey(name, shortCut, true);
}

void TFuzzyMenuItem::TogglePin()
{
    const std::wstring name = ActionName();
    // An index above zero means pinned; zero marks the row as unpinned.
    if (FuzzyItem.PinnedIndex > 0)
    {
        CommandPinnedRemove(name);
        FuzzyItem.PinnedIndex = 0;
    }
    else
        FuzzyItem.PinnedIndex = CommandPinnedAdd(name);
    Invalidate();
}

// The result is three characters long or empty; FuzzyRowText relies on that when it shifts the
// mask.
std::wstring FuzzyRowPrefix(int indexReverse)
{
    if (indexReverse >= 1 && indexReverse <= 9)
        return std::to_wstring(indexReverse) + L": ";
    return indexReverse == 10 ? L"0: " : L"";
}

void LoadPinIcon()
{
    if (pinIconLoaded)
        return;
    // Set before the attempt, so a failed load is not tried again.
    pinIconLoaded = true;
    LoadPinIconFromModule(GetModuleHandleW(nullptr));
}

namespace FuzzyItemTesting
{
int RowPaints()
{
    return rowPaints;
}

void LoadPinIconFrom(HMODULE module)
{
    // Marks the picture as loaded, so a later LoadPinIcon does not replace it.
    pinIconLoaded = true;
    LoadPinIconFromModule(module);
}
HICON PinIcon()
{
    return pinIcon;
}
} // namespace FuzzyItemTesting
