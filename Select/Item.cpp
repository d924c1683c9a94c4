/*
 * Paints one picker row, keeps its hover and match state, and turns a click into the "Add to
 * Favorites" flow. The container makes the rows and its search sets TextMask, in which '1' marks a
 * matched character; SetProgram replaces the program in place and renews that mask. PaintRow
 * combines the mask with the text from SelectRowText, so both must count characters from the same
 * start. Icons are not held by the row: it keeps an index into the shared picker images.
 */
#include "Select/Item.h"

#include <commctrl.h>

#include <string_view>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/ShellLaunch.h"
#include "Common/Utils.h"
#include "Common/XString.h"
#include "Folder/Model/Collection.h"
#include "Folder/Ui/Container.h"
#include "Folder/Ui/Favorites.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Form.h"

namespace
{

// While empty, MouseClick asks SelectFileOrFolder instead.
std::function<std::wstring(HWND owner)> selectFileHook;

// Climbs from the row to the nearest form. Null when no form is above it or that form has no
// window yet.
HWND PickerWindow(Ui::TControl *row)
{
    for (Ui::TControl *c = row; c; c = c->Parent())
        if (dynamic_cast<Ui::TForm *>(c))
            return c->HandleAllocated() ? c->Handle() : nullptr;
    return nullptr;
}

} // namespace

std::wstring SelectRowText(const TProgramItem &item, bool withSearchBox)
{
    return withSearchBox && !item.Section.empty() ? item.Section + L": " + item.Caption : item.Caption;
}

bool SelectRowCharGrey(const TProgramItem &item, bool withSearchBox, size_t i)
{
    // The 2 stands for the ": " after the section. With "Desktop" the label is 7 + 2 = 9 long, so
    // characters 0 to 8 are grey; with a FileNameIndex of 4, so are those from 13 on.
    const size_t label = withSearchBox && !item.Section.empty() ? item.Section.size() + 2 : 0;
    if (i < label)
        return true;
    return i - label >= static_cast<size_t>(item.FileNameIndex);
}

TSelectMenuItem::TSelectMenuItem(Ui::TComponent *owner, const TProgramItem &programItem, bool withSearchBox)
    : Ui::TListRow(owner), WithSearchBox(withSearchBox), ProgramItem(programItem)
{
    SetColor(Ui::clWindow);
    SetHeight(MenuRowHeight);
    SetCaption(ProgramItem.Caption);
    OnMouseEnter = [this](Ui::TComponent *) { MouseEntered(); };
    OnMouseLeave = [this](Ui::TComponent *) { MouseLeft(); };
    OnClick = [this](Ui::TComponent *) { MouseClick(); };
    if (auto *list = dynamic_cast<Ui::TControl *>(owner))
        SetParent(list);
}

void TSelectMenuItem::SetActive()
{
    // Returning early when nothing changes spares a repaint.
    if (IsHot)
        return;
    IsHot = true;
    Invalidate();
}

void TSelectMenuItem::SetInactive()
{
    if (!IsHot)
        return;
    IsHot = false;
    Invalidate();
}

void TSelectMenuItem::UpdateState()
{
    const uint64_t now = Rtl::TickCount64();
    // Lets one refresh through per half second: after one at 1000 ms a call at 1400 is dropped and
    // one at 1500 passes. Zero means none was made yet.
    if (LastStateUpdated != 0 && now - LastStateUpdated < 500)
        return;
    LastStateUpdated = now;
    NeedEnabledUpdate = true;
}

void TSelectMenuItem::Resize()
{
    Ui::TControl::Resize();
    UpdateState();
    Invalidate();
}

void TSelectMenuItem::MouseClick()
{
    HWND owner = PickerWindow(this);
    // Read before a file dialog can open, so the flow gets the place of the click and not where
    // the mouse was when the dialog closed.
    POINT at{};
    GetCursorPos(&at);
    // The row may go while the editor's loop runs (a new opening frees the picker): work from copies.
    const TProgramItem item = ProgramItem;
    std::wstring path;
    std::wstring caption, params;
    if (item.ItemType == ptBrowse)
    {
        path = selectFileHook ? selectFileHook(owner) : SelectFileOrFolder(L"", false, owner);
        if (path.empty())
            return;
    }
    else
    {
        path = item.Path;
        caption = item.CaptionClean;
        params = item.Params;
    }
    // For "Browse..." the caption and parameters are still empty here. The containers are updated
    // only when the flow answers true.
    if (FavoriteCommands::ShowAddToFavorites(CleanPath(path), at, -1, 0, caption, params, owner))
        UpdateContainers(nullptr, ctMain);
}

void TSelectMenuItem::SetProgram(const TProgramItem &item, const std::wstring &searchText)
{
    // Compares every field, so a new image index alone is enough to repaint, while an unchanged
    // program costs nothing.
    if (item == ProgramItem)
        return;
    ProgramItem = item;
    SetCaption(ProgramItem.Caption);
    // An empty mask means there are no marked letters to renew.
    if (!TextMask.empty())
    {
        std::wstring mask;
        int score = 0;
        // A row that no longer matches stays where it is, its letters plain, until the next search.
        if (searchText.empty() || !FuzzyMatch(ProgramItem.Search, searchText, mask, score))
            mask.clear();
        TextMask = mask;
    }
    Invalidate();
}

void TSelectMenuItem::PaintRow(Ui::TCanvas &canvas)
{
    if (NeedEnabledUpdate)
    {
        NeedEnabledUpdate = false;
        WholeRect = {0, 0, Width(), Height()};
        RectMain = WholeRect;
    }
    const RECT whole{0, 0, Width(), Height()};
    canvas.SetFont(Font());
    canvas.SetBrushClear(false);
    canvas.SetBrushColor(Ui::clWindow);
    canvas.FillRect(whole);
    Ui::TColor background = Ui::clWindow;
    if (IsHot)
    {
        // From Windows 10 on the fill and the outline share one colour; before that the outline
        // has its own.
        const bool modern = Rtl::OsVersion().major >= 10;
        background = modern ? 0xF6C890 : 0xFFDFBF;
        canvas.SetBrushColor(background);
        canvas.SetPenColor(modern ? 0xF6C890 : 0xECB57F);
        canvas.Rectangle(whole);
    }

    RECT textRect = whole;
    // Leaves a square at the left for the icon: in a row 22 high the text starts at 22.
    textRect.left += textRect.bottom - textRect.top;
    canvas.SetBrushClear(true);
    const std::wstring text = SelectRowText(ProgramItem, WithSearchBox);
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    // The mask counts from the section label, which the text has only with the search box; without
    // it the mask would mark the wrong letters.
    if (WithSearchBox && !TextMask.empty())
    {
        RECT charRect = textRect;
        for (size_t i = 0; i < text.size() && charRect.left < charRect.right; ++i)
        {
            const std::wstring_view ch(&text[i], 1);
            if (i < TextMask.size() && TextMask[i] == L'1')
            {
                canvas.Font().SetStyle(Ui::fsBold);
                canvas.Font().SetColor(Ui::clHighlight);
            }
            else
            {
                canvas.Font().SetStyle(0);
                canvas.Font().SetColor(SelectRowCharGrey(ProgramItem, WithSearchBox, i) ? Ui::clGrayText
                                                                                        : Ui::clWindowText);
            }
            canvas.TextRect(charRect, ch, format);
            // Measured while the character's own style is still set, since a bold letter may be
            // wider than a plain one.
            charRect.left += canvas.TextWidth(ch);
        }
    }
    else
    {
        canvas.Font().SetStyle(0);
        canvas.Font().SetColor(Ui::clWindowText);
        canvas.TextRect(textRect, text, format);
    }

    // An index the image list does not hold is skipped, and the row shows its text alone.
    if (ProgramItem.ItemType != ptBrowse && ProgramItem.ImageIndex >= 0)
        if (TPickerImages *images = GetPickerImages(); images && ProgramItem.ImageIndex < images->Count())
        {
            // Centres the icon in the square: height 22 and icon 16 give (22 - 16) / 2 = 3, used
            // both across and down. The background passed on must be the colour filled above, as
            // the icon is blended over it.
            const int d = (Height() - GetSystemMetrics(SM_CXSMICON)) / 2;
            images->Draw(canvas.Handle(), ProgramItem.ImageIndex, d, d, Ui::ColorToRGB(background));
        }
}

namespace SelectRowTesting
{
void SetSelectFile(std::function<std::wstring(HWND owner)> select)
{
    selectFileHook = std::move(select);
}
} // namespace SelectRowTesting
