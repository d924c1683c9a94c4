/*
 * Drives pop-up menus through the system's own modal menu loop and checks what items, hints,
 * pictures and command ids come out of it. A test posts its input to the popup list's window
 * before the menu shows. The loop then reads that input, and a callback on the list looks at each
 * message once the list has handled it. What must be seen on screen is therefore gathered inside
 * the loop, and asserted mostly after Popup has returned. The fixture installs a fresh list for
 * each test and drops it afterwards, while one test skips the loop and sends menu messages
 * straight to a form.
 */
#include "Platform/Ui/PopupMenu.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/ImageList.h"
#include "Platform/Ui/Pictures.h"
#include "Platform/Ui/Wic.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"

using namespace Ui;

namespace
{

// Its value, 0x8047, lies above 0x100, so PostInput has to test for it before it sorts the other
// values by range, or it would go out as a character.
constexpr UINT WM_TEST_STEP = WM_APP + 71;

// A popup list that lets the test act inside the menu loop: each message goes to the items
// first, then to the test.
class TTestPopupList : public TPopupList
{
  public:
    // May be empty. Tests set it before Track, because Track does not return until the menu has
    // closed.
    std::function<void(const Rtl::WindowMessage &msg)> OnMessage;
    // Counts menu loops, not menus: a submenu opens inside the loop of its parent, so a whole
    // session adds one.
    int MenuLoops = 0;
    bool InMenuLoop = false;

  protected:
    // The loop state is updated first, then the base class acts, then the test looks, so OnMessage
    // sees both the current state and the result of the handling.
    void WndProc(Rtl::WindowMessage &msg) override
    {
        if (msg.Msg == WM_ENTERMENULOOP)
        {
            ++MenuLoops;
            InMenuLoop = true;
        }
        else if (msg.Msg == WM_EXITMENULOOP)
            InMenuLoop = false;
        // The base must run before the callback: on WM_INITMENUPOPUP it lets the item fill its
        // submenu, and a test reading the texts earlier would still find the placeholder.
        TPopupList::WndProc(msg);
        if (OnMessage)
            OnMessage(msg);
    }
};

// Reads the texts by position, so submenus and items without a command id are covered too. Texts
// come back raw, with the ampersand of the mnemonic and the tab before a shortcut.
std::vector<std::wstring> MenuTexts(HMENU menu)
{
    std::vector<std::wstring> texts;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
    {
        // Room for 127 characters and the terminator; a longer text is cut. The zero fill makes an
        // item without text come back as an empty string.
        wchar_t text[128] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        texts.push_back(text);
    }
    return texts;
}

// The keyboard and step messages the menu loop will read once the menu shows.
void PostInput(HWND wnd, std::initializer_list<UINT> input)
{
    // Each value is one of three kinds: the step message, a virtual key below 0x100, or a
    // character shifted up by 0x100. For example, 0x164 is posted as WM_CHAR with 0x64, the letter
    // d. The messages are posted, not sent, so they wait in the queue until the menu loop takes
    // them in this order.
    for (UINT i : input)
        if (i == WM_TEST_STEP)
            PostMessageW(wnd, WM_TEST_STEP, 0, 0);
        else if (i < 0x100)
        {
            PostMessageW(wnd, WM_KEYDOWN, i, 1);
            // The two top bits mark a key that was down and is now released, as the system sets
            // them for a real key-up; the low bit is a repeat count of one.
            PostMessageW(wnd, WM_KEYUP, i, 0xC0000001);
        }
        else
            PostMessageW(wnd, WM_CHAR, i - 0x100, 1);
}

// Runs from the message dispatch of the menu loop itself, on the thread that owns the menu, which
// is the thread whose menu EndMenu closes.
void CALLBACK EndMenuNow(HWND, UINT, UINT_PTR, DWORD)
{
    EndMenu();
}

// Keeps characters apart from virtual keys, whose codes overlap: 0x64 is the letter d as a
// character but VK_NUMPAD4 as a key.
constexpr UINT Char(wchar_t c)
{
    return 0x100 + c;
}

class PopupMenuTest : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        auto owned = std::make_unique<TTestPopupList>();
        // The plain pointer is taken before ownership moves to SetPopupList. It is valid only
        // until TearDown replaces the list.
        list = owned.get();
        SetPopupList(std::move(owned));
    }
    void TearDown() override
    {
        SetPopupList(nullptr);
        // The handler goes before the hint is cleared, because it may refer to locals of the test
        // body, which no longer exist here.
        Application().OnHint = nullptr;
        Application().SetHint(L"");
        UiTest::TearDown();
    }
    // Shows the menu with the input waiting; a menu that does not end by it is closed after 5 s.
    void Track(TPopupMenu &menu, std::initializer_list<UINT> input)
    {
        // Posting has to come first: Popup blocks until the menu ends, so nothing after it could
        // feed the loop.
        PostInput(list->Window(), input);
        // A timer without a window ignores the id passed in, so the returned one must be kept for
        // KillTimer.
        UINT_PTR guard = SetTimer(nullptr, 0, 5000, EndMenuNow);
        menu.Popup(100, 100);
        KillTimer(nullptr, guard);
    }
    TTestPopupList *list = nullptr;
};

} // namespace

// Walks into a submenu twice and records fills, closings, texts and hints. A hint may have two
// parts split by a bar, and the application's hint takes the part after it: "Open|Opens the file"
// shows as "Opens the file", while "Recent files", without a bar, shows whole.
TEST_F(PopupMenuTest, SubmenuIsFilledWhenItOpensAndHintsFollowTheSelection)
{
    TPopupMenu menu(nullptr);
    TMenuItem *open = menu.Items()->NewItem(L"&Open");
    open->SetHint(L"Open|Opens the file");
    TMenuItem *recent = menu.Items()->NewItem(L"&Recent");
    recent->SetHint(L"Recent files");
    // A placeholder makes the item a submenu until it is filled.
    recent->NewItem(L"(none)");
    int fills = 0, closes = 0;
    std::wstring chosen;
    // For an item with a submenu, OnClick runs as the submenu opens. Clear comes first, so the
    // second opening shows three files again and not six.
    recent->OnClick = [&](TComponent *) {
        ++fills;
        recent->Clear();
        // The name is captured by value because the handler runs long after this iteration ends;
        // the chosen text is shared by reference.
        for (std::wstring name : {L"a.txt", L"b.txt", L"c.txt"})
            recent->NewItem(name, [&chosen, name](TComponent *) { chosen = name; })->SetHint(L"|Path of " + name);
    };
    recent->OnSubMenuClose = [&](TComponent *) { ++closes; };
    std::vector<std::wstring> hints;
    Application().OnHint = [&](TComponent *) { hints.push_back(Application().Hint()); };
    std::vector<std::vector<std::wstring>> opened;
    // The handle arrives in WParam. As the list has already handled the message, the texts read
    // here are those the user would see.
    list->OnMessage = [&](const Rtl::WindowMessage &msg) {
        if (msg.Msg == WM_INITMENUPOPUP)
            opened.push_back(MenuTexts(reinterpret_cast<HMENU>(msg.WParam)));
    };

    // Down to Recent, open it, back out, open it again, down to the second file, run it.
    Track(menu, {VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_RIGHT, VK_DOWN, VK_RETURN});

    EXPECT_EQ(list->MenuLoops, 1);
    EXPECT_FALSE(list->InMenuLoop);
    EXPECT_EQ(fills, 2) << "each opening fills the submenu";
    EXPECT_EQ(closes, 2) << "closed by the key, and again with the whole menu";
    using Texts = std::vector<std::wstring>;
    // Three openings: the top menu once and Recent twice.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], (Texts{L"&Open", L"&Recent"}));
    EXPECT_EQ(opened[1], (Texts{L"a.txt", L"b.txt", L"c.txt"})) << "the placeholder is gone";
    EXPECT_EQ(opened[2], opened[1]) << "filled again, not twice";
    EXPECT_EQ(chosen, L"b.txt");
    // Whether stepping back out names Recent again is the system's choice; the rest is fixed.
    ASSERT_GE(hints.size(), 5u);
    // Down, Down and Right select Open, Recent and the first file, in that order. Only the first
    // three and last two hints are compared, since the number between them may vary.
    EXPECT_EQ(Texts(hints.begin(), hints.begin() + 3), (Texts{L"Opens the file", L"Recent files", L"Path of a.txt"}));
    EXPECT_EQ(Texts(hints.end() - 2, hints.end()), (Texts{L"Path of b.txt", L""})) << "cleared when the menu closed";
    EXPECT_EQ(Application().Hint(), L"");
    EXPECT_TRUE(errors.empty());
}

// Follows one owner-drawn item from building to painting, then checks that its mnemonic runs it.
// Recording the selected flag of each paint gives the order of states, so the first and last
// entries tell the story without counting repaints.
TEST_F(PopupMenuTest, OwnerDrawnItemIsMeasuredDrawnAndRunByItsMnemonic)
{
    TPopupMenu menu(nullptr);
    TMenuItem *plain = menu.Items()->NewItem(L"Plain");
    TMenuItem *drawn = menu.Items()->NewItem(L"&Drawn");
    int measured = 0, clicks = 0;
    std::vector<bool> paints;
    RECT paintedRect{};
    drawn->OnMeasureItem = [&](TComponent *sender, TCanvas &canvas, int &width, int &height) {
        EXPECT_EQ(sender, drawn);
        EXPECT_GT(width, canvas.TextWidth(L"Drawn")) << "the default size comes in";
        EXPECT_GT(height, 0);
        ++measured;
        // Both values come in as defaults and go out as the wanted size. The height is later
        // expected to be exactly 40, but the width only at least 220, as the system may make the
        // row wider.
        width = 220;
        height = 40;
    };
    drawn->OnDrawItem = [&](TComponent *, TCanvas &canvas, const RECT &rect, bool selected) {
        paints.push_back(selected);
        paintedRect = rect;
        canvas.SetBrushColor(selected ? 0x00C08040 : 0x00F0E0D0);
        canvas.FillRect(rect);
        canvas.SetPenColor(clRed);
        canvas.FrameRect(rect);
        // With a clear brush the text leaves the filled ground behind it untouched.
        canvas.SetBrushClear(true);
        canvas.TextRect(rect, selected ? L"Drawn by its owner (selected)" : L"Drawn by its owner",
                        DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    };
    drawn->OnClick = [&](TComponent *) { ++clicks; };

    // Builds the native menu without showing it, to inspect the item types. The caller owns the
    // handle and destroys it below; Track does not need it.
    HMENU built = menu.BuildMenu();
    MENUITEMINFOW mi{};
    // GetMenuItemInfoW rejects the structure unless its size is set.
    mi.cbSize = sizeof(mi);
    mi.fMask = MIIM_FTYPE;
    GetMenuItemInfoW(built, 0, TRUE, &mi);
    // An item without drawing handlers stays an ordinary system-drawn one, even beside an
    // owner-drawn neighbour.
    EXPECT_FALSE(mi.fType & MFT_OWNERDRAW);
    GetMenuItemInfoW(built, 1, TRUE, &mi);
    EXPECT_TRUE(mi.fType & MFT_OWNERDRAW);
    DestroyMenu(built);

    bool shot = false;
    list->OnMessage = [&](const Rtl::WindowMessage &msg) {
        if (msg.Msg != WM_TEST_STEP)
            return;
        // The class name #32768 is the system's own for menu windows, which gives the test the
        // window without help from the popup list.
        HWND popup = FindWindowW(L"#32768", nullptr);
        // A failed assertion in here leaves only this callback, so the loop goes on and the test
        // body checks the result again through the flag.
        ASSERT_NE(popup, nullptr);
        shot = TestSupport::SaveScreenshot(popup, L"PopupMenuOwnerDrawn");
    };
    // Select the drawn item, take its picture, close the menu.
    Track(menu, {VK_DOWN, VK_DOWN, WM_TEST_STEP, VK_ESCAPE});
    EXPECT_GE(measured, 1);
    ASSERT_FALSE(paints.empty());
    EXPECT_FALSE(paints.front()) << "drawn plain when the menu shows";
    EXPECT_TRUE(paints.back()) << "drawn selected under the keys";
    EXPECT_EQ(paintedRect.bottom - paintedRect.top, 40);
    EXPECT_GE(paintedRect.right - paintedRect.left, 220);
    EXPECT_TRUE(shot);
    // Escape closes the menu without running the selected item, so the count starts from zero for
    // the mnemonic below.
    EXPECT_EQ(clicks, 0);

    // The system cannot read an owner-drawn item's mnemonic: the owner matches it.
    Track(menu, {Char(L'd')});
    EXPECT_EQ(clicks, 1);
    (void)plain;
    EXPECT_TRUE(errors.empty());
}

// The items' pictures are drawn by us over the menu's ground, enabled and greyed: an 8-pixel dot in a
// clear 16-pixel square, never the square filled.
TEST_F(PopupMenuTest, ItemPicturesKeepTheMenusGroundAroundTheGlyph)
{
    // Four bytes a pixel, blue, green, red and alpha, all zero and so fully clear. The loops set
    // only the alpha of an 8 by 8 block, making 64 opaque black pixels; the first is byte (4 * 16
    // + 4) * 4 + 3 = 275.
    std::vector<BYTE> pixels(16 * 16 * 4, 0);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            pixels[(static_cast<size_t>(y) * 16 + x) * 4 + 3] = 255;
    std::string dot;
    ASSERT_TRUE(EncodePngBgra32(16, 16, pixels, dot));
    // The reader hands out a view into the local string, so that string must outlive each use. The
    // inner block destroys the menu and the images before the reader is removed.
    PicturesTesting::SetReader(
        [&](const std::wstring &name) { return name == L"dot" ? std::string_view(dot) : std::string_view(); });
    {
        TPopupMenu menu(nullptr);
        TImageList images(nullptr);
        images.AddNamed(L"dot");
        menu.SetImages(&images);
        menu.Items()->NewItem(L"Enabled")->SetImageIndex(0);
        TMenuItem *greyed = menu.Items()->NewItem(L"Greyed");
        greyed->SetImageIndex(0);
        greyed->SetEnabled(false);
        menu.Items()->NewItem(L"Plain");

        const COLORREF groundColor = GetSysColor(COLOR_MENU);
        // The mean of the three channels serves as brightness, so the test follows whatever menu
        // colour the system uses.
        const int ground = (GetRValue(groundColor) + GetGValue(groundColor) + GetBValue(groundColor)) / 3;
        std::vector<int> ink;
        list->OnMessage = [&](const Rtl::WindowMessage &msg) {
            if (msg.Msg != WM_TEST_STEP)
                return;
            HWND popup = FindWindowW(L"#32768", nullptr);
            ASSERT_NE(popup, nullptr);
            TestSupport::SaveScreenshot(popup, L"PopupMenuPictures");
            TestSupport::WindowPixels shot = TestSupport::CaptureWindow(popup);
            // Asks the menu window for the menu it shows, as the handle is needed for the item
            // rectangles.
            auto built = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
            RECT wr{};
            GetWindowRect(popup, &wr);
            // The dark pixels in the left 32 columns of each item, where its picture shows.
            for (UINT i = 0; i < 3; ++i)
            {
                RECT r{};
                ASSERT_TRUE(GetMenuItemRect(nullptr, built, i, &r));
                // Item rectangles come in screen coordinates; taking off the window's corner turns
                // them into positions in the captured picture.
                OffsetRect(&r, -wr.left, -wr.top);
                int dark = 0;
                for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, shot.Height); ++y)
                    for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.left + 32, shot.Width); ++x)
                    {
                        const uint8_t *b = &shot.Bgra[(static_cast<size_t>(y) * shot.Width + x) * 4];
                        // Dark means more than 60 levels below the ground: on a ground of 240, a
                        // mean below 180. The comparison adds 0 or 1.
                        dark += (b[0] + b[1] + b[2]) / 3 < ground - 60;
                    }
                ink.push_back(dark);
            }
        };
        Track(menu, {WM_TEST_STEP, VK_ESCAPE});
        // Three entries prove that the step ran once and no assertion inside it cut the loop
        // short.
        ASSERT_EQ(ink.size(), 3u);
        // The dot has 64 pixels and a filled square would have 256. The bounds of 48 and 128 allow
        // for softened edges yet still tell the two apart.
        EXPECT_GE(ink[0], 48) << "the enabled item's dot";
        EXPECT_LT(ink[0], 128) << "the enabled item's square is not filled";
        EXPECT_GE(ink[1], 48) << "the greyed item's dot";
        EXPECT_LT(ink[1], 128) << "the greyed item's square is not filled";
        // This also needs the captions to begin beyond the 32 columns counted, or their letters
        // would add to the dots.
        EXPECT_EQ(ink[2], 0) << "no picture";
    }
    PicturesTesting::SetReader(nullptr);
}

// A picture beside some items takes room the shortcuts' column must leave too: a long caption
// without a picture keeps a gap of ground between its text and its shortcut.
TEST_F(PopupMenuTest, ShortcutsStayClearOfLongCaptionsBesidePictures)
{
    // The same picture as above: a black 8-pixel dot in a clear 16-pixel square.
    std::vector<BYTE> pixels(16 * 16 * 4, 0);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            pixels[(static_cast<size_t>(y) * 16 + x) * 4 + 3] = 255;
    std::string dot;
    ASSERT_TRUE(EncodePngBgra32(16, 16, pixels, dot));
    PicturesTesting::SetReader(
        [&](const std::wstring &name) { return name == L"dot" ? std::string_view(dot) : std::string_view(); });
    {
        TPopupMenu menu(nullptr);
        TImageList images(nullptr);
        images.AddNamed(L"dot");
        menu.SetImages(&images);
        TMenuItem *split = menu.Items()->NewItem(L"Vertical split");
        split->SetImageIndex(0);
        split->SetShortCut(TextToShortCut(L"Ctrl+D"));
        TMenuItem *open = menu.Items()->NewItem(L"Open address from the Clipboard");
        open->SetShortCut(TextToShortCut(L"Shift+Ctrl+V"));

        // The two texts' widths in the menu's font place the caption's end and the shortcut's start
        // from the row's first and last ink.
        NONCLIENTMETRICSW metrics{};
        // The call needs the structure's size to know which layout it is to fill.
        metrics.cbSize = sizeof(metrics);
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
        HFONT font = CreateFontIndirectW(&metrics.lfMenuFont);
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE caption{}, shortcut{};
        // The numbers 31 and 12 are the lengths of the two texts and must change with them.
        GetTextExtentPoint32W(dc, L"Open address from the Clipboard", 31, &caption);
        GetTextExtentPoint32W(dc, L"Shift+Ctrl+V", 12, &shortcut);
        // The font has to be out of the device context before it can be deleted.
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        DeleteObject(font);

        const COLORREF groundColor = GetSysColor(COLOR_MENU);
        const int ground = (GetRValue(groundColor) + GetGValue(groundColor) + GetBValue(groundColor)) / 3;
        // Minus one means that no ink was found, which the assertion after Track catches.
        int firstInk = -1, lastInk = -1;
        list->OnMessage = [&](const Rtl::WindowMessage &msg) {
            if (msg.Msg != WM_TEST_STEP)
                return;
            HWND popup = FindWindowW(L"#32768", nullptr);
            ASSERT_NE(popup, nullptr);
            TestSupport::SaveScreenshot(popup, L"PopupMenuShortcuts");
            TestSupport::WindowPixels shot = TestSupport::CaptureWindow(popup);
            auto built = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
            RECT wr{}, r{};
            GetWindowRect(popup, &wr);
            // Row 1 is the long caption without a picture, so its first ink belongs to the text.
            ASSERT_TRUE(GetMenuItemRect(nullptr, built, 1, &r));
            OffsetRect(&r, -wr.left, -wr.top);
            // Columns form the outer loop, so ink is met from left to right: the first hit fixes
            // firstInk, and each later one moves lastInk. The break leaves only the column, since
            // one dark pixel is enough for it.
            for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, shot.Width); ++x)
                for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, shot.Height); ++y)
                {
                    const uint8_t *b = &shot.Bgra[(static_cast<size_t>(y) * shot.Width + x) * 4];
                    if ((b[0] + b[1] + b[2]) / 3 < ground - 60)
                    {
                        firstInk = firstInk < 0 ? x : firstInk;
                        lastInk = x;
                        break;
                    }
                }
        };
        Track(menu, {WM_TEST_STEP, VK_ESCAPE});
        ASSERT_GE(firstInk, 0);
        // Only the row's outer edges are measured, and the text widths give the inner ones. With
        // first ink at 30 and a caption of 180, the caption ends at 210; with last ink at 299 and
        // a shortcut of 70, the shortcut starts at 230, leaving 20 clear.
        const int captionEnd = firstInk + caption.cx;
        const int shortcutStart = lastInk + 1 - shortcut.cx;
        EXPECT_GE(shortcutStart, captionEnd + 3) << "the shortcut runs into the caption";
    }
    PicturesTesting::SetReader(nullptr);
}

// Sends the right-click message itself instead of moving the mouse, and expects only the item at
// the given position to hear of it.
TEST_F(PopupMenuTest, RightClickReachesTheItemUnderIt)
{
    TPopupMenu menu(nullptr);
    TMenuItem *first = menu.Items()->NewItem(L"First");
    TMenuItem *second = menu.Items()->NewItem(L"Second");
    std::vector<TComponent *> rightClicked;
    first->OnRightClick = [&](TComponent *s) { rightClicked.push_back(s); };
    second->OnRightClick = [&](TComponent *s) { rightClicked.push_back(s); };
    list->OnMessage = [&](const Rtl::WindowMessage &msg) {
        // WM_MENURBUTTONUP carries the item's position and the menu's handle, here position 1, the
        // second item. Sending it while the menu opens provides a live handle; the nested message
        // passes through this callback again but matches nothing.
        if (msg.Msg == WM_INITMENUPOPUP)
            SendMessageW(list->Window(), WM_MENURBUTTONUP, 1, static_cast<LPARAM>(msg.WParam));
    };
    Track(menu, {VK_ESCAPE});
    EXPECT_EQ(rightClicked, std::vector<TComponent *>{second});
}

// Sends the form the messages a menu would cause, without running a loop. It shows that the form
// answers for the menu it owns and ignores other handles.
TEST_F(PopupMenuTest, FormOwningOurMenuRoutesItsMessagesAndLeavesOthersAlone)
{
    TForm form(nullptr);
    TPopupMenu menu(&form);
    TMenuItem *sub = menu.Items()->NewItem(L"Sub");
    sub->NewItem(L"(none)");
    int fills = 0;
    sub->OnClick = [&](TComponent *) {
        ++fills;
        sub->Clear();
        sub->NewItem(L"One")->SetHint(L"First|The first one");
        sub->NewItem(L"Two");
    };
    HMENU built = menu.BuildMenu();
    HMENU subMenu = GetSubMenu(built, 0);
    ASSERT_NE(subMenu, nullptr);
    SendMessageW(form.Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(subMenu), 0);
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(MenuTexts(subMenu), (std::vector<std::wstring>{L"One", L"Two"}));
    // The low word is the command id and the high word the flags. Without MF_POPUP among them, the
    // low word is read as an id and not as a submenu's position.
    SendMessageW(form.Handle(), WM_MENUSELECT, MAKEWPARAM(sub->Items(0)->Command(), MF_STRING),
                 reinterpret_cast<LPARAM>(subMenu));
    EXPECT_EQ(Application().Hint(), L"The first one");

    // Somebody else's menu, even one with our ids in it, is not ours to answer.
    HMENU foreign = CreatePopupMenu();
    // Reusing the id of a real item shows that the id alone must not decide; the menu handle has
    // to match as well.
    AppendMenuW(foreign, MF_STRING, sub->Items(1)->Command(), L"Foreign");
    SendMessageW(form.Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(foreign), 0);
    SendMessageW(form.Handle(), WM_MENUSELECT, MAKEWPARAM(sub->Items(1)->Command(), MF_STRING),
                 reinterpret_cast<LPARAM>(foreign));
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(Application().Hint(), L"The first one");
    DestroyMenu(foreign);
    // Destroying the top menu destroys its submenu with it, so the submenu's handle sent below is
    // a stale one.
    DestroyMenu(built);
    // Once the builder destroyed it, the menu is no longer taken for ours.
    SendMessageW(form.Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(subMenu), 0);
    EXPECT_EQ(fills, 1);
}

// Many windows each make their menus up front; only the items of menus that are shown take one of
// the 61,439 command ids, so more items than ids can live at once and a shown menu still runs.
TEST_F(PopupMenuTest, ItemsNeverShownTakeNoCommandId)
{
    // In groups, as windows hold them: a flat list of 60,000 items takes long to free.
    TPopupMenu unshown(nullptr);
    // 62 groups of 1,000 items make 62,062 items with the group items themselves, more than the
    // ids there are.
    for (int group = 0; group < 62; ++group)
    {
        TMenuItem *parent = unshown.Items()->NewItem(L"Group " + std::to_wstring(group));
        for (int i = 0; i < 1000; ++i)
            parent->NewItem(L"Item " + std::to_wstring(i));
    }

    TPopupMenu shown(nullptr);
    std::vector<TMenuItem *> ran;
    for (int i = 0; i < 3; ++i)
        shown.Items()->NewItem(L"Shown " + std::to_wstring(i),
                               [&ran](TComponent *s) { ran.push_back(static_cast<TMenuItem *>(s)); });
    // Home selects the first item and Down the second, so exactly the item at index 1 runs.
    Track(shown, {VK_HOME, VK_DOWN, VK_RETURN});
    ASSERT_EQ(ran, (std::vector<TMenuItem *>{shown.Items()->Items(1)}));
    // The id still leads back to its item after the menu has closed, and 0 stands for no item.
    EXPECT_EQ(TMenuItem::FromCommand(ran[0]->Command()), ran[0]);
    EXPECT_EQ(TMenuItem::FromCommand(0), nullptr);
}

TEST_F(PopupMenuTest, CommandIdsStayUniqueWhileItemsComeAndGo)
{
    TPopupMenu menu(nullptr);
    TMenuItem *root = menu.Items();
    // The first 300 items and every 500th stay; the others are freed at once. 70,000 items pass
    // through more ids than a menu command can carry.
    std::vector<TMenuItem *> kept;
    // Items 0 to 299 stay, and so do 139 later ones, 500 to 69,500. With the 200 added afterwards,
    // 639 remain.
    for (int i = 0; i < 70000; ++i)
    {
        TMenuItem *item = root->NewItem(L"Item " + std::to_wstring(i));
        if (i < 300 || i % 500 == 0)
            kept.push_back(item);
        else
            delete item;
    }
    for (int i = 0; i < 200; ++i)
        kept.push_back(root->NewItem(L"Late " + std::to_wstring(i)));
    // Deleting an item must also take it out of its parent, or the count would still include the
    // freed ones.
    ASSERT_EQ(root->Count(), kept.size());

    // Starting with the root's own id makes a clash between the root and an item fail too.
    std::set<UINT> ids{root->Command()};
    for (TMenuItem *item : kept)
    {
        EXPECT_GE(item->Command(), 1u);
        // 0xEFFF is 61,439, the highest id an item may get.
        EXPECT_LE(item->Command(), 0xEFFFu);
        EXPECT_TRUE(ids.insert(item->Command()).second) << "id " << item->Command() << " given twice";
        EXPECT_EQ(root->FindByCommand(item->Command()), item);
    }
    // Another menu's item is not found in this one.
    TPopupMenu other(nullptr);
    TMenuItem *foreign = other.Items()->NewItem(L"Other");
    EXPECT_EQ(root->FindByCommand(foreign->Command()), nullptr);
    EXPECT_EQ(other.Items()->FindByCommand(foreign->Command()), foreign);

    // The menu runs the item chosen, the first made and the last alike.
    std::vector<TMenuItem *> ran;
    for (TMenuItem *item : kept)
        item->OnClick = [&ran](TComponent *s) { ran.push_back(static_cast<TMenuItem *>(s)); };
    // End selects the last item and Home the first, which are the newest and the oldest of those
    // kept.
    Track(menu, {VK_END, VK_RETURN});
    Track(menu, {VK_HOME, VK_RETURN});
    EXPECT_EQ(ran, (std::vector<TMenuItem *>{kept.back(), kept.front()}));
}

// Runs the same checks for two ways of first using a menu whose items are made on demand: opening
// it and pressing a shortcut. Each case gets a new menu, so the builder has to run once in each.
TEST_F(PopupMenuTest, ItemsMadeOnFirstUseServeThePopupAndTheShortcutsAlike)
{
    struct Case
    {
        const char *what;
        std::function<void(TPopupMenu &)> firstUse;
        // How many menus open in the case: a shortcut runs its item without showing any.
        size_t openings;
    };
    int runs = 0;
    const Case cases[] = {
        {"opened",
         [this](TPopupMenu &menu) {
             Track(menu, {VK_DOWN, VK_RETURN});
         },
         1},
        {"its shortcut pressed", [](TPopupMenu &menu) { EXPECT_TRUE(menu.IsShortCut('N', ssCtrl)); }, 0},
    };
    for (const Case &c : cases)
    {
        TPopupMenu menu(nullptr);
        int builds = 0;
        std::vector<std::vector<std::wstring>> opened;
        list->OnMessage = [&](const Rtl::WindowMessage &msg) {
            if (msg.Msg == WM_INITMENUPOPUP)
                opened.push_back(MenuTexts(reinterpret_cast<HMENU>(msg.WParam)));
        };
        // Set but not yet run: the builder is called at the menu's first use and adds the items
        // through Items() itself.
        menu.SetItemsBuilder([&] {
            ++builds;
            TMenuItem *item = menu.Items()->NewItem(L"&New", [&runs](TComponent *) { ++runs; });
            item->SetShortCut(scCtrl | 'N');
        });
        // The popup's own handler reads the items it is about to show.
        size_t seenByOnPopup = 0;
        menu.OnPopup = [&](TComponent *) { seenByOnPopup = menu.Items()->Count(); };
        // Checked before the test touches Items(), because not even the root item may exist yet.
        EXPECT_FALSE(menu.ItemsBuilt()) << c.what;
        EXPECT_EQ(builds, 0) << c.what;
        EXPECT_EQ(menu.ComponentCount(), 0u) << c.what << ": not even the root item before the first use";
        // The run count is shared by both cases, so each compares against its own starting value.
        const int before = runs;
        c.firstUse(menu);
        EXPECT_EQ(runs, before + 1) << c.what;
        EXPECT_EQ(builds, 1) << c.what;
        EXPECT_TRUE(menu.ItemsBuilt()) << c.what;
        // A second use finds the same items: nothing is added twice.
        EXPECT_EQ(menu.Items()->Count(), 1u) << c.what;
        EXPECT_EQ(builds, 1) << c.what;
        ASSERT_EQ(opened.size(), c.openings) << c.what;
        if (c.openings)
        {
            // The tab parts the caption from the shortcut, which the system then shows in a column
            // of its own.
            EXPECT_EQ(opened[0], std::vector<std::wstring>{L"&New\tCtrl+N"}) << c.what;
            EXPECT_EQ(seenByOnPopup, 1u) << c.what;
        }
    }
    EXPECT_TRUE(errors.empty());
}
