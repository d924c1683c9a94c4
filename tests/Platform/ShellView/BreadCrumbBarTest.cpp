/*
 * Tests the crumb bar from its pure geometry up to its work with a live list. Layout and hit
 * testing are checked on plain numbers without a window; the fixture then puts a bar and a list on
 * one form, joined by a shared link, and drives them with window messages. A click or menu choice
 * in the bar goes through the link to the list, and the bar shows the new folder once the list has
 * got there, so the tests pump messages until the path changes. The link is also tested alone,
 * with plain components as browser and listener.
 */
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ShellView/BreadCrumbBar.h"
#include "Platform/ShellView/ShellLink.h"
#include "Platform/ShellView/ShellListView.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/PopupMenu.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"

using namespace Ui;
using namespace Shl;

namespace
{

// Boxes in the layout tests all span the full bar height of 24, so the left and right edges are
// enough to describe one.
RECT R(int l, int r)
{
    return {l, 0, r, 24};
}

bool SameRect(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// One row of the layout table: the text widths and bar width go in, the first shown crumb and its
// boxes are expected back.
struct LayoutCase
{
    const char *Name;
    std::vector<int> Widths;
    int Width;
    int FirstVisible;
    // Caption and arrow of each shown crumb, from FirstVisible on.
    std::vector<std::pair<RECT, RECT>> Boxes;
};

} // namespace

// Padding 6, arrow 16, chevron 20: a crumb of text width w takes w + 12 + 16.
TEST(BreadCrumbLayout, LeavesOutCrumbsFromTheLeft)
{
    const TCrumbMetrics metrics{6, 16, 20};
    // For "one out" the crumbs take 58 + 68 + 78 = 204, more than 170. Without the first they take
    // 146, and with the chevron 166, which fits, so crumb 1 starts at 20. The last crumb is never
    // left out: in "last too wide" its caption shrinks to 20..134, and the arrow keeps its 16 up
    // to the edge at 150. With a width of 10 the chevron takes all the room, the caption is empty
    // and the arrow runs past the edge.
    const LayoutCase cases[] = {
        {"all fit", {30, 40}, 200, 0, {{R(0, 42), R(42, 58)}, {R(58, 110), R(110, 126)}}},
        {"fit exactly", {30, 40}, 126, 0, {{R(0, 42), R(42, 58)}, {R(58, 110), R(110, 126)}}},
        {"one out", {30, 40, 50}, 170, 1, {{R(20, 72), R(72, 88)}, {R(88, 150), R(150, 166)}}},
        {"two out", {30, 40, 50}, 120, 2, {{R(20, 82), R(82, 98)}}},
        {"last too wide", {30, 300}, 150, 1, {{R(20, 134), R(134, 150)}}},
        {"single too wide", {300}, 100, 0, {{R(0, 84), R(84, 100)}}},
        {"no room at all", {30, 40}, 10, 1, {{R(10, 10), R(10, 26)}}},
    };
    for (const LayoutCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TCrumbLayout layout = LayoutCrumbs(c.Widths, metrics, c.Width, 24);
        ASSERT_EQ(layout.Crumbs.size(), c.Widths.size());
        EXPECT_EQ(layout.FirstVisible, c.FirstVisible);
        // The chevron exists only when crumbs are left out, and it is cut to the bar: min(20, 10)
        // = 10 in the row without room.
        EXPECT_EQ(layout.Chevron.right, c.FirstVisible > 0 ? std::min(20, c.Width) : 0);
        for (int i = 0; i < static_cast<int>(c.Widths.size()); ++i)
        {
            const TCrumbBox &box = layout.Crumbs[static_cast<size_t>(i)];
            EXPECT_EQ(box.Visible, i >= c.FirstVisible) << i;
            if (i < c.FirstVisible)
                continue;
            // Boxes lists the shown crumbs alone, so the index is shifted: with FirstVisible 1,
            // crumb 2 is compared with Boxes[1].
            const auto &want = c.Boxes[static_cast<size_t>(i - c.FirstVisible)];
            EXPECT_TRUE(SameRect(box.Caption, want.first))
                << i << " caption " << box.Caption.left << ".." << box.Caption.right;
            EXPECT_TRUE(SameRect(box.Arrow, want.second))
                << i << " arrow " << box.Arrow.left << ".." << box.Arrow.right;
        }
    }
    // No crumbs at all is valid input and gives an empty layout.
    EXPECT_TRUE(LayoutCrumbs({}, metrics, 100, 24).Crumbs.empty());
}

TEST(BreadCrumbLayout, HitTestFindsZones)
{
    // Crumb 0 left out behind the chevron [0,20); crumb 1 [20,72) + [72,88); crumb 2 [88,150) + [150,166).
    TCrumbLayout layout = LayoutCrumbs({30, 40, 50}, {6, 16, 20}, 170, 24);
    // Zones include their left and top edges but not their right and bottom ones: x = 71 is still
    // the caption of crumb 1 and 72 its arrow, while y = 24 is already below the bar. A default
    // TCrumbHit stands for no hit; the chevron has index -1 but a part of its own.
    struct
    {
        POINT At;
        TCrumbHit Want;
    } cases[] = {
        {{0, 0}, {-1, TCrumbPart::cpChevron}},
        {{19, 23}, {-1, TCrumbPart::cpChevron}},
        {{20, 5}, {1, TCrumbPart::cpCaption}},
        {{71, 5}, {1, TCrumbPart::cpCaption}},
        {{72, 5}, {1, TCrumbPart::cpArrow}},
        {{88, 5}, {2, TCrumbPart::cpCaption}},
        {{165, 5}, {2, TCrumbPart::cpArrow}},
        {{166, 5}, {}},
        {{100, 24}, {}},
        {{-1, 5}, {}},
    };
    for (const auto &c : cases)
    {
        TCrumbHit hit = HitTestCrumbs(layout, c.At);
        EXPECT_EQ(hit.Index, c.Want.Index) << c.At.x << "," << c.At.y;
        EXPECT_EQ(hit.Part, c.Want.Part) << c.At.x << "," << c.At.y;
    }
    // Without left-out crumbs there is no chevron zone.
    TCrumbLayout fits = LayoutCrumbs({30}, {6, 16, 20}, 200, 24);
    EXPECT_EQ(HitTestCrumbs(fits, {5, 5}), (TCrumbHit{0, TCrumbPart::cpCaption}));
}

namespace
{

// Lowers the text in place in its own copy, so that paths and captions compare without regard to
// the case in which the shell reports them.
std::wstring Lower(std::wstring s)
{
    CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

// Makes two spellings of a folder comparable: "C:\Temp\" becomes "c:\temp". The length limit of 3
// keeps the slash of a drive root, because "C:" without it would mean the current folder of that
// drive.
std::wstring NoSlash(std::wstring s)
{
    while (s.size() > 3 && s.back() == L'\\')
        s.pop_back();
    return Lower(s);
}

// Keeps the menu's order, so callers check sorting as well as content. A separator shows up as
// "-".
std::vector<std::wstring> Captions(const TMenuItem *parent)
{
    std::vector<std::wstring> captions;
    for (size_t i = 0; i < parent->Count(); ++i)
        captions.push_back(Lower(parent->Items(i)->Caption()));
    return captions;
}

// The caption must be passed in lower case, since only the menu's side is lowered here. Gives the
// first match, or null when there is none.
TMenuItem *Find(const TMenuItem *parent, const std::wstring &caption)
{
    for (size_t i = 0; i < parent->Count(); ++i)
        if (Lower(parent->Items(i)->Caption()) == caption)
            return parent->Items(i);
    return nullptr;
}

// Packs client coordinates as mouse messages carry them, 16 bits for each.
LPARAM At(POINT p)
{
    return MAKELPARAM(p.x, p.y);
}

// For the arrow box 42..58 with height 24 this gives (50, 12), well away from the edges where
// zones meet.
POINT Centre(const RECT &r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The menus' message window, telling the test about each menu that opens.
class TWatchingPopupList : public TPopupList
{
  public:
    std::function<void(HMENU menu)> OnOpen;

  protected:
    void WndProc(Rtl::WindowMessage &msg) override
    {
        // The base class handles the message first, so OnOpen reads the menu after that handling
        // and not before it.
        TPopupList::WndProc(msg);
        if (msg.Msg == WM_INITMENUPOPUP && OnOpen)
            OnOpen(reinterpret_cast<HMENU>(msg.WParam));
    }
};

// Swaps in the watching list for the length of a test. SetPopupList takes ownership and List is
// just a borrowed pointer to it. The destructor takes the list out again even when a failed ASSERT
// leaves the test early.
struct PopupListScope
{
    TWatchingPopupList *List;
    PopupListScope()
    {
        auto owned = std::make_unique<TWatchingPopupList>();
        List = owned.get();
        SetPopupList(std::move(owned));
    }
    ~PopupListScope()
    {
        SetPopupList(nullptr);
    }
};

// Timer callback for a menu that fails to close. The menu's own message loop dispatches the timer,
// so this runs on the thread that owns the menu, as EndMenu requires.
void CALLBACK EndMenuNow(HWND, UINT, UINT_PTR, DWORD)
{
    EndMenu();
}

// Reads by position, because entries with submenus or separators need not have a usable command
// id. Texts longer than 127 characters are cut to fit the buffer.
std::vector<std::wstring> MenuTexts(HMENU menu)
{
    std::vector<std::wstring> texts;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
    {
        wchar_t text[128] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        texts.push_back(Lower(text));
    }
    return texts;
}

// A form with the bar over the list, both on one link, over a tree of our own:
// sub\deep, other and a file.
class BreadCrumbBarTest : public UiTest
{
  protected:
    // The tree is made before anything browses, and both controls are on the link before the form
    // is shown. The form is passed as owner of link, bar and view, so these plain pointers are
    // good only until TearDown frees it.
    void SetUp() override
    {
        UiTest::SetUp();
        CreateDirectoryW(dir.File(L"sub").c_str(), nullptr);
        CreateDirectoryW(dir.File(L"sub\\deep").c_str(), nullptr);
        CreateDirectoryW(dir.File(L"other").c_str(), nullptr);
        TestSupport::WriteBytes(dir.File(L"a.txt"), "data");
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 640, 360);
        link = Own<TShellLink>(form.get());
        bar = CreateControl<TBreadCrumbBar>(form.get(), form.get());
        bar->SetAlign(TAlign::alTop);
        view = CreateControl<TShellListView>(form.get(), form.get());
        view->SetAlign(TAlign::alClient);
        view->SetShellLink(link);
        bar->SetShellLink(link);
        form->Show();
    }
    void TearDown() override
    {
        form.reset();
        UiTest::TearDown();
    }
    // Browsing finishes through window messages, so they are pumped at each look. The list's path
    // decides, not the bar's. Gives false when the wait runs out.
    bool Shows(const std::wstring &path)
    {
        return TestSupport::WaitUntil([&] {
            Application().ProcessMessages();
            return NoSlash(view->Path()) == NoSlash(path);
        });
    }
    // A refused request fails at once, without waiting for a folder that will not come.
    bool Open(const std::wstring &path)
    {
        return view->BrowseTo(path) && Shows(path);
    }
    // Finds a crumb by path, because the number of levels above the temporary folder differs
    // between machines. Callers must rule out -1 before they use the result as an index.
    int IndexOf(const std::wstring &path)
    {
        for (int i = 0; i < bar->ItemCount(); ++i)
            if (NoSlash(bar->Items(i).Path) == NoSlash(path))
                return i;
        return -1;
    }

    TestSupport::TempDir dir;
    std::unique_ptr<TForm> form;
    TShellLink *link = nullptr;
    TBreadCrumbBar *bar = nullptr;
    TShellListView *view = nullptr;
};

} // namespace

TEST_F(BreadCrumbBarTest, ShowsACrumbPerLevelOfTheListedFolder)
{
    ASSERT_TRUE(Open(dir.File(L"sub")));
    EXPECT_EQ(NoSlash(bar->Path()), NoSlash(dir.File(L"sub")));
    ASSERT_GE(bar->ItemCount(), 3);
    EXPECT_EQ(Lower(bar->Items(bar->ItemCount() - 1).Caption), L"sub");
    // The temporary folder is the parent of "sub", so its crumb must stand directly before the
    // last one.
    EXPECT_EQ(IndexOf(dir.Path()), bar->ItemCount() - 2);
    // The first crumb is the desktop, the root of every folder.
    EXPECT_TRUE(ILIsEmpty(bar->Items(0).AbsoluteIdList.Get()));
    // Below a root folder the crumbs start there.
    int levels = bar->ItemCount();
    // With Computer as the root just the desktop crumb falls away: desktop, Computer, C: and so on
    // becomes Computer, C: and so on.
    Pidl computer;
    ASSERT_TRUE(SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, computer.Put())));
    bar->SetRootFolder(CSIDL_DRIVES);
    EXPECT_EQ(bar->ItemCount(), levels - 1);
    EXPECT_TRUE(ILIsEqual(bar->Items(0).AbsoluteIdList.Get(), computer.Get()));
    // The parent's caption hot under the pointer.
    POINT p = Centre(bar->Layout().Crumbs[static_cast<size_t>(IndexOf(dir.Path()))].Caption);
    SendMessageW(bar->Handle(), WM_MOUSEMOVE, 0, At(p));
    TestSupport::WindowPixels pixels = TestSupport::CaptureWindow(bar->Handle());
    size_t hotPixels = 0;
    // The pixels lie as blue, green, red and a fourth byte. An exact match counts the flat hot
    // background and skips the blended edges of the text.
    for (size_t i = 0; i + 3 < pixels.Bgra.size(); i += 4)
        if (pixels.Bgra[i] == 255 && pixels.Bgra[i + 1] == 243 && pixels.Bgra[i + 2] == 229)
            ++hotPixels;
    EXPECT_GT(hotPixels, 100u);
    EXPECT_TRUE(TestSupport::SaveScreenshot(form->Handle(), L"BreadCrumbBarOverList"));
    // The bar follows the list wherever it goes.
    ASSERT_TRUE(view->GoUp());
    ASSERT_TRUE(Shows(dir.Path()));
    EXPECT_EQ(NoSlash(bar->Path()), NoSlash(dir.Path()));
}

TEST_F(BreadCrumbBarTest, CrumbClickNavigatesTheList)
{
    ASSERT_TRUE(Open(dir.File(L"sub")));
    int parent = IndexOf(dir.Path());
    ASSERT_GE(parent, 0);
    POINT p = Centre(bar->Layout().Crumbs[static_cast<size_t>(parent)].Caption);
    HWND wnd = bar->Handle();
    SendMessageW(wnd, WM_MOUSEMOVE, 0, At(p));
    EXPECT_EQ(bar->CaptionState(parent), TBreadCrumbZoneState::zsHot);
    SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, At(p));
    EXPECT_EQ(bar->CaptionState(parent), TBreadCrumbZoneState::zsPressed);
    int clicked = -1;
    // Set after the press, so the index received must come from the release: that is when a click
    // is reported.
    bar->OnItemClick = [&](TComponent *, int index) { clicked = index; };
    SendMessageW(wnd, WM_LBUTTONUP, 0, At(p));
    EXPECT_EQ(clicked, parent);
    ASSERT_TRUE(Shows(dir.Path()));
    EXPECT_EQ(NoSlash(bar->Path()), NoSlash(dir.Path()));
    EXPECT_EQ(NoSlash(link->Path()), NoSlash(dir.Path()));
    // Back in the parent the list shows its folders.
    EXPECT_TRUE(TestSupport::WaitUntil([&] {
        Application().ProcessMessages();
        // The three are "sub", "other" and a.txt. The path can change before the entries are
        // filled in, hence a second wait.
        return view->ItemCount() == 3;
    }));
}

TEST_F(BreadCrumbBarTest, PressAndReleaseOnDifferentCrumbsOpensNothing)
{
    ASSERT_TRUE(Open(dir.File(L"sub")));
    int parent = IndexOf(dir.Path());
    // The crumb after the parent is "sub", so parent + 1 below is a valid index too.
    ASSERT_GE(parent, 1);
    const TCrumbLayout &layout = bar->Layout();
    HWND wnd = bar->Handle();
    int clicked = -1;
    bar->OnItemClick = [&](TComponent *, int index) { clicked = index; };
    SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, At(Centre(layout.Crumbs[static_cast<size_t>(parent)].Caption)));
    SendMessageW(wnd, WM_LBUTTONUP, 0, At(Centre(layout.Crumbs[static_cast<size_t>(parent + 1)].Caption)));
    // Navigation would come through messages; pumping them gives a wrong one the chance to show
    // up.
    Application().ProcessMessages();
    EXPECT_EQ(clicked, -1);
    EXPECT_EQ(NoSlash(view->Path()), NoSlash(dir.File(L"sub")));
}

TEST_F(BreadCrumbBarTest, ArrowMenuListsChildFoldersAndOpensThem)
{
    ASSERT_TRUE(Open(dir.File(L"sub")));
    int parent = IndexOf(dir.Path());
    ASSERT_GE(parent, 0);
    // Builds the menu without showing it, so entries can be inspected and clicked without a menu
    // loop.
    TPopupMenu *menu = bar->BuildMenu(parent);
    // The file a.txt must be missing and the folders in name order, although "sub" was created
    // first.
    EXPECT_EQ(Captions(menu->Items()), (std::vector<std::wstring>{L"other", L"sub"}));
    // "sub" has a folder: its submenu is filled when it opens, the folder itself first.
    TMenuItem *sub = Find(menu->Items(), L"sub");
    ASSERT_NE(sub, nullptr);
    // Something must be in the submenu before it is filled, or the entry would be a plain command
    // that never opens.
    ASSERT_GT(sub->Count(), 0u);
    sub->Click();
    EXPECT_EQ(Captions(sub), (std::vector<std::wstring>{L"sub", L"-", L"deep"}));
    EXPECT_TRUE(sub->Items(0)->Default());
    // The pointer is only tested for null afterwards and never followed, so the list need not
    // outlive the handler.
    PCIDLIST_ABSOLUTE picked = nullptr;
    bar->OnMenuItemClick = [&](TComponent *, PCIDLIST_ABSOLUTE idList) { picked = idList; };
    // A folder is opened from its plain entry, or from the first entry of its submenu (the shell
    // may report subfolders of an empty folder too).
    TMenuItem *deep = Find(sub, L"deep");
    ASSERT_NE(deep, nullptr);
    if (deep->Count() > 0)
    {
        // The first click fills the submenu; its first entry, the folder itself, then gets the
        // click that opens it.
        deep->Click();
        deep = deep->Items(0);
    }
    deep->Click();
    EXPECT_NE(picked, nullptr);
    EXPECT_TRUE(Shows(dir.File(L"sub\\deep")));
    EXPECT_EQ(Lower(bar->Items(bar->ItemCount() - 1).Caption), L"deep");
}

TEST_F(BreadCrumbBarTest, PressOnAnArrowShowsTheChildFolders)
{
    ASSERT_TRUE(Open(dir.File(L"sub")));
    int parent = IndexOf(dir.Path());
    ASSERT_GE(parent, 0);
    PopupListScope popups;
    std::vector<std::wstring> shown;
    TBreadCrumbZoneState whileOpen = TBreadCrumbZoneState::zsNormal;
    // The states while the menu is open can be caught only here, since the press below does not
    // return until the menu has closed. Only the first menu's texts are kept.
    popups.List->OnOpen = [&](HMENU menu) {
        if (shown.empty())
            shown = MenuTexts(menu);
        whileOpen = bar->ArrowState(parent);
    };
    // The menu loop reads the Esc that closes it; one that stays open is closed after 5 s.
    PostMessageW(popups.List->Window(), WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(popups.List->Window(), WM_KEYUP, VK_ESCAPE, 0xC0000001);
    UINT_PTR guard = SetTimer(nullptr, 0, 5000, EndMenuNow);
    POINT p = Centre(bar->Layout().Crumbs[static_cast<size_t>(parent)].Arrow);
    SendMessageW(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(p));
    KillTimer(nullptr, guard);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"other", L"sub"}));
    EXPECT_EQ(whileOpen, TBreadCrumbZoneState::zsPressed);
    // Closed, the arrow is only hot: the pointer is still over it.
    EXPECT_EQ(bar->ArrowState(parent), TBreadCrumbZoneState::zsHot);
    // Closing the menu without a choice must leave the list where it was.
    EXPECT_EQ(NoSlash(view->Path()), NoSlash(dir.File(L"sub")));
}

TEST_F(BreadCrumbBarTest, NarrowBarLeavesOutLeadingCrumbsBehindTheChevron)
{
    ASSERT_TRUE(Open(dir.File(L"sub\\deep")));
    // Alignment is switched off first, or the form would stretch the bar back to its full width.
    bar->SetAlign(TAlign::alNone);
    bar->SetBounds(0, 0, bar->Scale(130), bar->Height());
    Application().ProcessMessages();
    const TCrumbLayout &layout = bar->Layout();
    ASSERT_GT(layout.FirstVisible, 0);
    EXPECT_TRUE(layout.Crumbs.back().Visible);
    EXPECT_EQ(bar->HitTest(1, bar->Height() / 2).Part, TCrumbPart::cpChevron);
    // The chevron belongs to no crumb, so ItemAt gives -1 where HitTest still names the part.
    EXPECT_EQ(bar->ItemAt(1, bar->Height() / 2), -1);
    // The chevron's menu lists the crumbs left out, the nearest first.
    int hidden = layout.FirstVisible;
    TPopupMenu *menu = bar->BuildMenu(-1);
    ASSERT_EQ(menu->Items()->Count(), static_cast<size_t>(hidden));
    // With three crumbs hidden, the first entry is crumb 2 and the last is crumb 0.
    EXPECT_EQ(Lower(menu->Items()->Items(0)->Caption()), Lower(bar->Items(hidden - 1).Caption));
    EXPECT_TRUE(TestSupport::SaveScreenshot(form->Handle(), L"BreadCrumbBarNarrow"));
}

TEST_F(BreadCrumbBarTest, ClickOnEmptySpaceRaisesTheBackgroundEventAndAsksTheEditHook)
{
    ASSERT_TRUE(Open(dir.File(L"sub")));
    const TCrumbLayout &layout = bar->Layout();
    // A point 20 pixels right of the last arrow lies in no zone; the next check makes sure that it
    // is still on the bar.
    POINT empty{layout.Crumbs.back().Arrow.right + 20, bar->Height() / 2};
    ASSERT_LT(empty.x, bar->Width());
    int backgrounds = 0;
    bool allow = false;
    bar->OnBackgroundClick = [&](TComponent *) { ++backgrounds; };
    // The hook decides through its reference argument. The background event comes on both clicks,
    // whether or not editing is then allowed.
    bar->OnBeginEdit = [&](TComponent *, bool &a) { a = allow; };
    HWND wnd = bar->Handle();
    SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, At(empty));
    SendMessageW(wnd, WM_LBUTTONUP, 0, At(empty));
    EXPECT_EQ(backgrounds, 1);
    EXPECT_FALSE(bar->Editing());

    allow = true;
    SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, At(empty));
    SendMessageW(wnd, WM_LBUTTONUP, 0, At(empty));
    EXPECT_EQ(backgrounds, 2);
    ASSERT_TRUE(bar->Editing());
    // The box starts with the listed folder, ready to be changed.
    EXPECT_EQ(NoSlash(bar->EditBox()->Text()), NoSlash(dir.File(L"sub")));
    // A typed folder opens on Enter and the crumbs come back.
    bar->EditBox()->SetText(dir.File(L"other"));
    PressKey(bar->EditBox()->Handle(), VK_RETURN);
    EXPECT_FALSE(bar->Editing());
    EXPECT_TRUE(Shows(dir.File(L"other")));
    EXPECT_TRUE(errors.empty());
}

TEST(ShellLinkTest, BrowsesThroughTheBrowserAndTellsListeners)
{
    TComponent owner(nullptr);
    auto *link = Own<TShellLink>(&owner);
    auto *browser = Own<TComponent>(&owner);
    auto *listener = Own<TComponent>(&owner);
    Pidl a, b;
    // Two system folders that are present on every machine and differ from each other, so a change
    // from one to the other is real.
    ASSERT_TRUE(SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_WINDOWS, a.Put())));
    ASSERT_TRUE(SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_SYSTEM, b.Put())));
    int heard = 0;
    link->AddListener(listener, [&](PCIDLIST_ABSOLUTE) { ++heard; });
    // Without a browser the folder changes at once.
    EXPECT_TRUE(link->BrowseTo(a.Get()));
    EXPECT_TRUE(ILIsEqual(link->IdList(), a.Get()));
    EXPECT_EQ(heard, 1);
    // With one the request goes to it; the folder changes when it reports it.
    std::vector<PCIDLIST_ABSOLUTE> asked;
    link->SetBrowser(browser, [&](PCIDLIST_ABSOLUTE idList) {
        // The pointers are merely counted later. Returning true tells the link that the request
        // was taken, which is not yet a change of folder.
        asked.push_back(idList);
        return true;
    });
    EXPECT_TRUE(link->BrowseTo(b.Get()));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(ILIsEqual(link->IdList(), a.Get()));
    // Reported twice on purpose: the second report names the folder already set, so listeners hear
    // of it once and the count goes from 1 to 2.
    link->FolderChanged(b.Get());
    link->FolderChanged(b.Get());
    EXPECT_EQ(heard, 2);
    // Freed browsers and listeners are never called.
    delete browser;
    delete listener;
    EXPECT_TRUE(link->BrowseTo(a.Get()));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(heard, 2);
    EXPECT_TRUE(ILIsEqual(link->IdList(), a.Get()));
}

// A typed address the bar cannot open: with error messages on, the bar says why until the next click,
// which brings the box back for another try; without, it only beeps. The folder stays.
TEST_F(BreadCrumbBarTest, AnAddressThatCannotBeOpenedSaysWhyInTheBar)
{
    ASSERT_TRUE(Open(dir.File(L"sub")));
    const std::wstring missing = dir.File(L"gone");
    // The whole test rests on this name being absent, so it is checked before the bar is asked to
    // open it.
    ASSERT_EQ(GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
    struct Case
    {
        bool show;
        std::wstring expected;
    };
    const Case cases[] = {
        {true, L"Cannot find \"" + missing + L"\". Check the spelling and try again."},
        {false, L""},
    };
    bar->SetFramed(true);
    for (const Case &c : cases)
    {
        bar->SetShowErrorMessages(c.show);
        bar->BeginEdit();
        ASSERT_TRUE(bar->Editing());
        bar->EditBox()->SetText(missing);
        PressKey(bar->EditBox()->Handle(), VK_RETURN);
        EXPECT_FALSE(bar->Editing());
        EXPECT_EQ(bar->ErrorText(), c.expected);
        // Gives a browse started by mistake the chance to move the list before its path is
        // checked.
        Application().ProcessMessages();
        EXPECT_EQ(NoSlash(view->Path()), NoSlash(dir.File(L"sub")));
        if (c.show)
        {
            // The text shows in place of the crumbs, inside the frame.
            TestSupport::WindowPixels pixels = TestSupport::CaptureWindow(bar->Handle());
            size_t red = 0;
            // Red text is smoothed against its background, so a range of reddish pixels counts,
            // not one exact colour.
            for (size_t i = 0; i + 3 < pixels.Bgra.size(); i += 4)
                if (pixels.Bgra[i + 2] > 150 && pixels.Bgra[i + 1] < 110 && pixels.Bgra[i] < 110)
                    ++red;
            EXPECT_GT(red, 20u);
            EXPECT_TRUE(TestSupport::SaveScreenshot(form->Handle(), L"BreadCrumbBar_Error"));
            POINT p{bar->Width() - 10, bar->Height() / 2};
            SendMessageW(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(p));
            SendMessageW(bar->Handle(), WM_LBUTTONUP, 0, At(p));
            EXPECT_EQ(bar->ErrorText(), L"");
            EXPECT_TRUE(bar->Editing());
            // Closes the box without opening what it holds, so the next round begins from the
            // crumbs again.
            bar->EndEdit(false);
        }
    }
    // Missing folders and no access are the bar's to say; virtual, network and other folders the browser's.
    EXPECT_TRUE(SUCCEEDED(TBreadCrumbBar::FolderReachable(dir.File(L"other"))));
    // An existing file passes as well: the check fails for what is missing, not for what is no
    // folder.
    EXPECT_TRUE(SUCCEEDED(TBreadCrumbBar::FolderReachable(dir.File(L"a.txt"))));
    EXPECT_TRUE(SUCCEEDED(TBreadCrumbBar::FolderReachable(L"")));
    EXPECT_TRUE(SUCCEEDED(TBreadCrumbBar::FolderReachable(L"\\\\server\\share\\gone")));
    EXPECT_TRUE(FAILED(TBreadCrumbBar::FolderReachable(missing)));
    // A missing parent fails in the same way as a missing last part.
    EXPECT_TRUE(FAILED(TBreadCrumbBar::FolderReachable(dir.File(L"gone\\deeper"))));
    EXPECT_TRUE(errors.empty());
}
