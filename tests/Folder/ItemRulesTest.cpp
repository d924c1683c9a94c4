#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Folder/Ui/ItemRules.h"

namespace
{

constexpr int H = 22;

TItemButtons AllButtons()
{
    return {true, true, true, true, true};
}

TItemLayout LeftPaneRow(int width, bool isFloatMenu = false)
{
    TItemLayoutInput input;
    input.Client = {0, 0, width, H};
    input.Height = H;
    input.Kind = TItemLayoutKind::FolderWithButtons;
    input.Wanted = AllButtons();
    input.IsFloatMenu = isFloatMenu;
    return FolderItemLayout(input);
}

std::wstring ShownText(const TItemButtons &b)
{
    std::wstring s;
    s += b.Tab ? L'T' : L'-';
    s += b.Vertical ? L'V' : L'-';
    s += b.Horizontal ? L'H' : L'-';
    s += b.Workspace ? L'W' : L'-';
    s += b.Pin ? L'P' : L'-';
    return s;
}

// A left-pane row narrowing past each button's room: horizontal goes first, then vertical, tab and
// pin; the workspace button stays. A floating menu keeps them all however narrow.
TEST(FolderItemRules, ANarrowingLeftPaneRowLosesItsButtonsInOrder)
{
    struct Case
    {
        int Width;
        const wchar_t *LeftPane;
    } cases[] = {
        {300, L"TVHWP"}, {187, L"TVHWP"}, {186, L"TV-WP"}, {165, L"TV-WP"}, {164, L"T--WP"},
        {143, L"T--WP"}, {142, L"---WP"}, {121, L"---WP"}, {120, L"---W-"}, {40, L"---W-"},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(ShownText(LeftPaneRow(c.Width).Shown), c.LeftPane) << c.Width;
        EXPECT_EQ(ShownText(LeftPaneRow(c.Width, true).Shown), L"TVHWP") << c.Width;
    }
}

// With every button shown they stand left to right as tab, vertical, horizontal, workspace, pin,
// squares as wide as the row is high, one pixel apart, the pin ending the row; the main part ends one
// pixel before the first.
TEST(FolderItemRules, ButtonsStandInTheirOrderAtTheRightEnd)
{
    const TItemLayout layout = LeftPaneRow(300);
    EXPECT_EQ(layout.Whole.left, 1);
    EXPECT_EQ(layout.Whole.right, 299);
    int edge = layout.Main.right;
    for (TFolderButton part : {fbTab, fbVertical, fbHorizontal, fbWorkspace, fbPin})
    {
        const RECT &r = layout.Part(part);
        EXPECT_EQ(r.left, edge + 1) << part;
        EXPECT_EQ(r.right - r.left, H) << part;
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.bottom, H);
        edge = r.right;
    }
    EXPECT_EQ(layout.Pin.right, layout.Whole.right);

    // Only the pin for a file; nothing for a workspace, group or command; a grouped favourite and
    // the folder-menu program keep the right edge.
    TItemLayoutInput file{{0, 0, 300, H}, H, TItemLayoutKind::PinOnly, AllButtons(), false, true};
    const TItemLayout fileLayout = FolderItemLayout(file);
    EXPECT_EQ(ShownText(fileLayout.Shown), L"----P");
    EXPECT_EQ(fileLayout.Pin.right, 300);
    file.Client.right = 70;
    EXPECT_EQ(ShownText(FolderItemLayout(file).Shown), L"-----") << "no room beside a caption";
    TItemLayoutInput group{{0, 0, 300, H}, H, TItemLayoutKind::NoButtons, AllButtons(), false, false};
    const TItemLayout groupLayout = FolderItemLayout(group);
    EXPECT_FALSE(groupLayout.Shown.Any());
    EXPECT_EQ(groupLayout.Main.right, 299);
}

std::vector<TFolderButton> Walk(const TItemButtons &shown, bool right)
{
    std::vector<TFolderButton> seen;
    TFolderButton part = fbMain;
    for (int i = 0; i < 6 && FolderItemMoveFocus(shown, part, right, true); ++i)
        seen.push_back(part);
    return seen;
}

TEST(FolderItemRules, ArrowKeysWalkTheShownPartsInScreenOrder)
{
    EXPECT_EQ(Walk(AllButtons(), true),
              (std::vector<TFolderButton>{fbTab, fbVertical, fbHorizontal, fbWorkspace, fbPin, fbMain}));
    EXPECT_EQ(Walk(AllButtons(), false),
              (std::vector<TFolderButton>{fbPin, fbWorkspace, fbHorizontal, fbVertical, fbTab, fbMain}));
    TItemButtons narrow;
    narrow.Workspace = true;
    narrow.Pin = true;
    EXPECT_EQ(Walk(narrow, true), (std::vector<TFolderButton>{fbWorkspace, fbPin, fbMain, fbWorkspace, fbPin, fbMain}));

    // Without wrapping the ends stop the walk; without buttons nothing moves.
    TFolderButton part = fbPin;
    EXPECT_FALSE(FolderItemMoveFocus(AllButtons(), part, true, false));
    part = fbMain;
    EXPECT_FALSE(FolderItemMoveFocus(AllButtons(), part, false, false));
    part = fbWorkspace;
    EXPECT_TRUE(FolderItemMoveFocus(narrow, part, false, false));
    EXPECT_EQ(part, fbMain) << "hidden parts are stepped over";
    part = fbMain;
    EXPECT_FALSE(FolderItemMoveFocus(TItemButtons{}, part, true, true));
    EXPECT_EQ(part, fbMain);
    part = fbHorizontal;
    EXPECT_TRUE(FolderItemMoveFocus(narrow, part, true, false));
    EXPECT_EQ(part, fbWorkspace);
}

TEST(FolderItemRules, TheFirstTenRowsAreNumberedAndTheMaskSkipsTheNumber)
{
    struct Case
    {
        int IndexVisible;
        const wchar_t *Prefix;
        const wchar_t *Mask; // of "0110"
    } cases[] = {
        {-1, L"", L"0110"},      {0, L"1: ", L"0000110"}, {8, L"9: ", L"0000110"},
        {9, L"0: ", L"0000110"}, {10, L"", L"0110"},      {25, L"", L"0110"},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(FolderItemCaptionPrefix(c.IndexVisible), c.Prefix) << c.IndexVisible;
        EXPECT_EQ(FolderItemMask(L"0110", c.IndexVisible), c.Mask) << c.IndexVisible;
    }
    EXPECT_EQ(FolderItemMask(L"", 0), L"") << "no search, no mask";
}

// A point belongs to a part from one pixel left of its left edge up to its right edge (exclusive).
TEST(FolderItemRules, HitTestAtThePartsEdges)
{
    const TItemLayout layout = LeftPaneRow(300); // main 1..184, tab 185..207, ... pin 277..299
    ASSERT_EQ(layout.Tab.left, 185);
    struct Case
    {
        int X, Y;
        TFolderButton Folder;
        TFolderButton File;
    } cases[] = {
        {0, 5, fbMain, fbMain},          {183, 5, fbMain, fbMain},     {184, 5, fbTab, fbMain},
        {206, 5, fbTab, fbMain},         {207, 5, fbVertical, fbMain}, {253, 21, fbWorkspace, fbMain},
        {276, 0, fbPin, fbPin},          {298, 5, fbPin, fbPin},       {299, 5, fbHorizontal, fbMain},
        {200, 22, fbHorizontal, fbMain},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(FolderItemHotPartAt(layout, true, {c.X, c.Y}, fbHorizontal), c.Folder) << c.X << "," << c.Y;
        EXPECT_EQ(FolderItemHotPartAt(layout, false, {c.X, c.Y}, fbHorizontal), c.File) << c.X << "," << c.Y;
    }
}

TEST(FolderItemRules, WidthMakesRoomForNumberButtonsAndFreeSpace)
{
    auto measure = [](std::wstring_view text) { return static_cast<int>(text.size()) * 7; };
    struct Case
    {
        const wchar_t *Caption;
        int IndexVisible;
        int Buttons;
        const wchar_t *FreeSize;
        bool Float;
        int Width;
        int TextWidth;
    } cases[] = {
        {L"Docs", -1, 0, L"", false, 50 + 35, 50},                          // at least 50 for the text
        {L"Documents and more", 3, 0, L"", false, 21 * 7 + 35, 21 * 7},     // "9: " stands for every number
        {L"Documents and more", 10, 46, L"", false, 18 * 7 + 46 + 35, 126}, // no number past the tenth
        {L"Documents and more", 10, 0, L"", true, 18 * 7 + 35, 126},
        {L"A rather long caption of a folder", -1, 0, L"", true, 200, 33 * 7},
        {L"C:", -1, 0, L"12,5 GB", false, (2 + 2 + 7) * 7 + 35, 50},
        {L"C:", -1, 100, L"12,5 GB", false, 50 + 100 + 35, 50},
    };
    for (const Case &c : cases)
    {
        int textWidth = 0;
        EXPECT_EQ(FolderItemWidth(measure, c.Caption, c.IndexVisible, c.Buttons, c.FreeSize, H, c.Float, &textWidth),
                  c.Width)
            << c.Caption << " " << c.IndexVisible;
        EXPECT_EQ(textWidth, c.TextWidth) << c.Caption;
    }
}

TEST(FolderItemRules, LowSpaceBelowNineAndAHalfPercent)
{
    EXPECT_TRUE(FolderItemIsLowSpace(94, 1000));
    EXPECT_FALSE(FolderItemIsLowSpace(95, 1000));
    EXPECT_FALSE(FolderItemIsLowSpace(500, 1000));
    EXPECT_TRUE(FolderItemIsLowSpace(0, 1ull << 40));
    EXPECT_FALSE(FolderItemIsLowSpace(0, 0)) << "a disk that tells no size is not full";
}

// The fills and frames of each state, for Windows 10 and later and before.
TEST(FolderItemRules, PaintPlanPerState)
{
    const TItemLayout layout = LeftPaneRow(300);
    auto plan = [&](auto change, DWORD os) {
        TItemPaintInput input;
        input.Layout = layout;
        input.OsMajor = os;
        change(input);
        return FolderItemPaintPlan(input);
    };

    // Hot on its main part: six parts framed, the main one in the hot fill.
    for (DWORD os : {10u, 6u})
    {
        const TItemColors colors = FolderItemColors(os);
        const TItemPaintPlan hot = plan([](TItemPaintInput &i) { i.IsHot = true; }, os);
        ASSERT_EQ(hot.Steps.size(), 6u);
        EXPECT_EQ(hot.Steps[0].Fill, colors.HotFill);
        EXPECT_EQ(hot.Steps[0].Picture, fbInvalid);
        for (size_t i = 1; i < hot.Steps.size(); ++i)
        {
            EXPECT_EQ(hot.Steps[i].Fill, colors.PartFill);
            EXPECT_EQ(hot.Steps[i].Frame, colors.Frame);
            EXPECT_EQ(hot.Steps[i].Picture, static_cast<TFolderButton>(fbTab + i - 1));
        }
        EXPECT_EQ(hot.Text.right, layout.Main.right);

        const TItemPaintPlan tabHot = plan(
            [](TItemPaintInput &i) {
                i.IsHot = true;
                i.HotPart = fbTab;
            },
            os);
        EXPECT_EQ(tabHot.Steps[0].Fill, colors.PartFill);
        EXPECT_EQ(tabHot.Steps[1].Fill, colors.HotFill);
    }
    EXPECT_EQ(FolderItemColors(10).HotFill, 0xF6C890u);
    EXPECT_EQ(FolderItemColors(6).HotFill, 0xFFDFBFu);
    EXPECT_EQ(FolderItemColors(6).Frame, 0xECB57Fu);
    EXPECT_EQ(FolderItemColors(6).PartFill, 0xFFEFDEu);

    // A drag over a hot entry: one part, the whole row.
    const TItemPaintPlan dragged = plan(
        [](TItemPaintInput &i) {
            i.IsHot = true;
            i.Dragging = true;
        },
        10);
    ASSERT_EQ(dragged.Steps.size(), 1u);
    EXPECT_EQ(dragged.Steps[0].Rect.right, layout.Whole.right);
    EXPECT_EQ(dragged.Text.right, layout.Whole.right);

    // Not hot: the target's folder is framed only, a group filled; a plain row draws nothing.
    const TItemPaintPlan current = plan([](TItemPaintInput &i) { i.IsCurrentPath = true; }, 10);
    ASSERT_EQ(current.Steps.size(), 1u);
    EXPECT_FALSE(current.Steps[0].Filled);
    EXPECT_EQ(current.Steps[0].Frame, 0xFFE8CCu);
    EXPECT_EQ(plan([](TItemPaintInput &i) { i.IsCurrentPath = true; }, 6).Steps[0].Frame, 0xECB57Fu);
    const TItemPaintPlan group = plan([](TItemPaintInput &i) { i.IsGroup = true; }, 10);
    ASSERT_EQ(group.Steps.size(), 1u);
    EXPECT_TRUE(group.Steps[0].Filled);
    EXPECT_EQ(group.Steps[0].Fill, 0xFFF8F2u);
    EXPECT_EQ(group.Steps[0].Rect.left, 0) << "the whole client area";
    EXPECT_TRUE(plan([](TItemPaintInput &) {}, 10).Steps.empty());

    // A pinned recent folder shows its mark at the right end, and its caption stops before it.
    const TItemPaintPlan pinned = plan([](TItemPaintInput &i) { i.PinnedMark = true; }, 10);
    ASSERT_EQ(pinned.Steps.size(), 1u);
    EXPECT_EQ(pinned.Steps[0].Picture, fbPin);
    EXPECT_FALSE(pinned.Steps[0].Filled || pinned.Steps[0].Framed);
    EXPECT_EQ(pinned.Steps[0].Rect.right, layout.Whole.right);
    EXPECT_EQ(pinned.Text.right, layout.Whole.right - H - 1);
}

HICON SmallTestIcon()
{
    BYTE andMask[32 * 4] = {};
    BYTE xorMask[32 * 4] = {};
    return CreateIcon(GetModuleHandleW(nullptr), 16, 16, 1, 1, andMask, xorMask);
}

// The least recently used icon goes when the cache is full; an entry that holds an evicted icon
// keeps a live handle.
TEST(FolderItemRules, IconCacheEvictsTheLeastRecentlyUsedAndHoldersKeepTheirs)
{
    TFolderIconCache cache(3);
    TFolderIconPtr a = std::make_shared<TFolderIcon>(SmallTestIcon());
    cache.Add(L"a", a);
    cache.Add(L"b", std::make_shared<TFolderIcon>(SmallTestIcon()));
    cache.Add(L"c", std::make_shared<TFolderIcon>(SmallTestIcon()));
    ASSERT_EQ(cache.Find(L"a"), a);
    cache.Add(L"d", std::make_shared<TFolderIcon>(SmallTestIcon()));
    EXPECT_EQ(cache.Count(), 3u);
    EXPECT_EQ(cache.Find(L"b"), nullptr) << "b was used least recently";
    EXPECT_NE(cache.Find(L"c"), nullptr);
    cache.Add(L"e", std::make_shared<TFolderIcon>(SmallTestIcon()));
    EXPECT_EQ(cache.Find(L"a"), nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(a->Handle(), &info)) << "the holder's icon outlives its eviction";
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    TFolderIconCache full;
    for (int i = 0; i <= 256; ++i)
        full.Add(std::to_wstring(i), std::make_shared<TFolderIcon>(SmallTestIcon()));
    EXPECT_EQ(full.Count(), 256u);
    EXPECT_EQ(full.Find(L"0"), nullptr);
    EXPECT_NE(full.Find(L"256"), nullptr);
}

// An icon of 16 x 16 with a soft edge: opaque in the middle, half transparent around it, clear at
// the border.
HICON AlphaTestIcon()
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 16;
    info.bmiHeader.biHeight = -16;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto *pixels = static_cast<DWORD *>(bits);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const int ring = std::min(std::min(x, 15 - x), std::min(y, 15 - y));
            const DWORD alpha = ring == 0 ? 0 : ring < 3 ? 0x80 : 0xFF;
            // Premultiplied, as icons with alpha are stored: orange at full opacity.
            pixels[y * 16 + x] =
                (alpha << 24) | ((0xF0 * alpha / 255) << 16) | ((0x90 * alpha / 255) << 8) | (0x20 * alpha / 255);
        }
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
    ICONINFO icon{TRUE, 0, 0, mask, color};
    HICON result = CreateIconIndirect(&icon);
    DeleteObject(color);
    DeleteObject(mask);
    return result;
}

// A mask icon without alpha: a blue square with a transparent cross through it.
HICON MaskTestIcon()
{
    BYTE andMask[16 * 2] = {};
    BYTE xorMask[16 * 16 * 4] = {};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool clear = x == y || x == 15 - y;
            if (clear)
                andMask[y * 2 + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
            else
                xorMask[(y * 16 + x) * 4] = 0xC0; // blue
        }
    return CreateIcon(GetModuleHandleW(nullptr), 16, 16, 1, 32, andMask, xorMask);
}

// What an icon drawn onto a coloured 20 x 20 picture at (2, 2) leaves there.
std::vector<DWORD> DrawnOver(COLORREF background, const std::function<void(HDC)> &draw)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 20;
    info.bmiHeader.biHeight = -20;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    HBRUSH brush = CreateSolidBrush(background);
    const RECT all{0, 0, 20, 20};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    draw(dc);
    GdiFlush();
    std::vector<DWORD> pixels(static_cast<DWORD *>(bits), static_cast<DWORD *>(bits) + 400);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
    for (DWORD &p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// An entry's icon is drawn from a picture kept of it: the picture shows what the icon itself draws,
// soft edges, transparent holes and all, at its first paint and at every paint after.
TEST(FolderItemRules, AKeptIconDrawsAsTheIconDraws)
{
    HICON shell = nullptr;
    ExtractIconExW(L"shell32.dll", 3, nullptr, &shell, 1);
    struct Case
    {
        const char *Name;
        HICON Icon;
    } cases[] = {{"alpha", AlphaTestIcon()}, {"mask", MaskTestIcon()}, {"shell folder", shell}};
    for (const Case &c : cases)
    {
        ASSERT_NE(c.Icon, nullptr) << c.Name;
        HICON copy = CopyIcon(c.Icon);
        TFolderIcon kept(copy);
        for (COLORREF background : {RGB(0x33, 0x66, 0xCC), RGB(0xFF, 0xFF, 0xFF), RGB(0, 0, 0)})
        {
            const std::vector<DWORD> expected =
                DrawnOver(background, [&](HDC dc) { DrawIconEx(dc, 2, 2, c.Icon, 16, 16, 0, nullptr, DI_NORMAL); });
            for (int paint = 0; paint < 2; ++paint)
            {
                const std::vector<DWORD> drawn = DrawnOver(background, [&](HDC dc) { kept.Draw(dc, 2, 2, 16); });
                int worst = 0;
                for (size_t i = 0; i < expected.size(); ++i)
                    for (int shift : {0, 8, 16})
                        worst = std::max(worst, std::abs(static_cast<int>((expected[i] >> shift) & 0xFF) -
                                                         static_cast<int>((drawn[i] >> shift) & 0xFF)));
                EXPECT_LE(worst, 2) << c.Name << ", paint " << paint << ", background " << std::hex << background;
            }
            EXPECT_NE(expected, DrawnOver(background, [](HDC) {})) << c.Name << ": the icon shows";
        }
        DestroyIcon(c.Icon);
    }
}

} // namespace
