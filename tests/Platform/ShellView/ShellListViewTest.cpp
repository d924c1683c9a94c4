/*
 * Drives the shell list view in a real form over a temporary folder with five known items and
 * checks its navigation, events, selection, verbs and colours against the hosted list window. A
 * test opens a folder by starting to browse and then polling until the view shows that path, since
 * a navigation may end later than the call that began it. Handlers set on the view record what
 * happens, and the list of errors collected by the base fixture shows whether something was
 * reported on the way. The last tests free the view from inside its own handlers and then go on
 * with a new one, so the fixture's view pointer can change or be null during a test.
 */
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Runtime/Exception.h"
#include "Platform/ShellView/ShellListView.h"
#include "Platform/Ui/DataObject.h"
#include "Platform/Ui/Form.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"

using namespace Ui;
using Shl::TShellListView;

namespace
{

// Works by length and not by a terminator, so an empty string simply passes through.
std::wstring Lower(std::wstring s)
{
    CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

// Makes two spellings of a folder comparable: "C:\Dir\" becomes "c:\dir", while "C:\" keeps its
// slash because nothing is cut at three characters or fewer.
std::wstring NoTrailingSlash(std::wstring s)
{
    while (s.size() > 3 && s.back() == L'\\')
        s.pop_back();
    return Lower(s);
}

std::wstring PathOf(PCIDLIST_ABSOLUTE idList)
{
    wchar_t buf[MAX_PATH];
    // An empty string stands both for a null list and for an item that has no path in the file
    // system.
    return idList && SHGetPathFromIDListW(idList, buf) ? std::wstring(buf) : std::wstring();
}

// The part after the last backslash in lower case, or the whole text if there is none:
// "C:\T\A.TXT" gives "a.txt".
std::wstring FileName(const std::wstring &path)
{
    size_t slash = path.find_last_of(L'\\');
    return Lower(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

// A form with the view filling it, over a folder of our own: a.txt, b.log, x.exe and two
// subfolders.
class ShellListViewTest : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        for (const wchar_t *name : {L"a.txt", L"b.log", L"x.exe"})
            TestSupport::WriteBytes(dir.File(name), "data");
        // Together with the three files these make the five items that the tests count on.
        CreateDirectoryW(dir.File(L"sub").c_str(), nullptr);
        CreateDirectoryW(dir.File(L"other").c_str(), nullptr);
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 640, 420);
        view = CreateControl<TShellListView>(form.get(), form.get());
        view->SetAlign(TAlign::alClient);
        // No folder is open yet; each test does that itself, after setting the handlers it wants
        // to see at work.
        form->Show();
    }
    void TearDown() override
    {
        // The form goes before the base fixture and takes a view that is still there with it.
        form.reset();
        UiTest::TearDown();
    }

    // The names listed, lower-cased, from the items themselves.
    std::vector<std::wstring> Names()
    {
        // The names come from the paths of the items and not from the displayed text, so an
        // extension the shell hides is still there. Sorting makes the result independent of the
        // view's order, with folders among the files.
        std::vector<std::wstring> names;
        for (int i = 0, n = view->ItemCount(); i < n; ++i)
            names.push_back(FileName(PathOf(view->ItemIdList(i).Get())));
        std::sort(names.begin(), names.end());
        return names;
    }
    // The name has to be given in lower case, as Names returns it.
    bool Lists(const std::wstring &name)
    {
        auto names = Names();
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    int RowOf(const std::wstring &name)
    {
        // Gives the row in the view's present order, so it is valid only until the next listing;
        // -1 if the name is not listed.
        for (int i = 0, n = view->ItemCount(); i < n; ++i)
            if (FileName(PathOf(view->ItemIdList(i).Get())) == name)
                return i;
        return -1;
    }
    bool Shows(const std::wstring &path)
    {
        // Polls, as the path may change only after the call that started the navigation; case and
        // a closing backslash make no difference.
        return TestSupport::WaitUntil([&] { return NoTrailingSlash(view->Path()) == NoTrailingSlash(path); });
    }
    bool Open(const std::wstring &path)
    {
        // If browsing cannot even start, the wait is skipped.
        return view->BrowseTo(path) && Shows(path);
    }
    static size_t CountPixels(const TestSupport::WindowPixels &pixels, COLORREF colour)
    {
        size_t n = 0;
        // Four bytes a pixel in the order blue, green, red; the fourth is ignored. The bound
        // admits only whole pixels and makes an empty capture count as 0.
        for (size_t i = 0; i + 3 < pixels.Bgra.size(); i += 4)
            if (pixels.Bgra[i] == GetBValue(colour) && pixels.Bgra[i + 1] == GetGValue(colour) &&
                pixels.Bgra[i + 2] == GetRValue(colour))
                ++n;
        return n;
    }

    TestSupport::TempDir dir;
    std::unique_ptr<TForm> form;
    TShellListView *view = nullptr;
};

} // namespace

TEST_F(ShellListViewTest, ShowsTheWindowsFolderInDetails)
{
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    ASSERT_TRUE(Open(windows));
    // The path can be right before any item is listed, so the items are waited for separately.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return view->ItemCount() > 0; }));
    EXPECT_TRUE(Lists(L"system32"));
    EXPECT_EQ(view->ViewMode(), static_cast<UINT>(FVM_DETAILS));

    // The hosted windows fill the control and follow its size.
    HWND list = view->ListViewHandle();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_TRUE(IsChild(view->Handle(), list));
    // Measures the first child of the control, the outermost hosted window, anew at each call.
    auto hostedSize = [&] {
        RECT r;
        GetWindowRect(GetWindow(view->Handle(), GW_CHILD), &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    };
    EXPECT_EQ(hostedSize().cx, view->ClientWidth());
    EXPECT_EQ(hostedSize().cy, view->ClientHeight());
    form->SetBounds(0, 0, 500, 300);
    // No messages are processed in between: the hosted window has to be resized within SetBounds
    // itself.
    EXPECT_EQ(hostedSize().cx, view->ClientWidth());
    EXPECT_EQ(hostedSize().cy, view->ClientHeight());
    EXPECT_TRUE(TestSupport::SaveScreenshot(form->Handle(), L"ShellListViewWindows"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShellListViewTest, NavigationRaisesItsEventsInOrderAFullRefreshTheMiddleTwoASmartOneItsOwn)
{
    std::vector<std::string> seen;
    view->OnBeforeRealRefresh = [&](TComponent *) { seen.push_back("BeforeRealRefresh"); };
    view->OnBeforeFullRefresh = [&](TComponent *) { seen.push_back("BeforeFullRefresh"); };
    view->OnPathChanged = [&](TComponent *) { seen.push_back("PathChanged"); };
    view->OnChanged = [&](TComponent *) { seen.push_back("Changed"); };
    // Raised before the listing: the admission sees what its handler set.
    view->OnRefresh = [&](TComponent *) { seen.push_back("Refresh"); };
    view->OnAdmit = [&](const Shl::TAdmitItem &) {
        // The admission is asked for each item, so a run of calls is recorded as one entry; a call
        // after another event would show up as a second one.
        if (seen.empty() || seen.back() != "Admit")
            seen.push_back("Admit");
        return true;
    };
    ASSERT_TRUE(Open(dir.Path()));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"BeforeRealRefresh", "BeforeFullRefresh", "Admit", "PathChanged", "Changed"}));

    // A full refresh stays in the folder, so the first and the last event of a navigation are
    // missing. A smart one raises neither of the other two events and has its own instead.
    const struct
    {
        Shl::TRefreshLevel Level;
        std::vector<std::string> Seen;
    } cases[] = {
        {Shl::TRefreshLevel::rfFull, {"BeforeFullRefresh", "Admit", "PathChanged"}},
        {Shl::TRefreshLevel::rfSmart, {"Refresh", "Admit"}},
    };
    for (const auto &c : cases)
    {
        seen.clear();
        view->Refresh(c.Level);
        // Compared right after the call, without a wait: a refresh raises its events before it
        // returns.
        EXPECT_EQ(seen, c.Seen) << static_cast<int>(c.Level);
    }
}

TEST_F(ShellListViewTest, AViewThatAnnouncesTheEndOfItsListingAnnouncesItWithEveryItemListed)
{
    int done = 0;
    // Starts at a value that no listing can give, so a handler that never ran cannot pass for an
    // empty folder.
    int countAtDone = -1;
    view->OnEnumerationDone = [&](TComponent *) {
        ++done;
        countAtDone = view->ItemCount();
    };
    ASSERT_TRUE(Open(dir.Path()));
    // Whether the end is announced depends on the shell the test runs on; both outcomes are valid
    // and each has its own checks below.
    const bool signalled = view->EnumerationSignalled();
    RecordProperty("EnumerationSignalled", signalled ? "yes" : "no");
    std::printf("the view %s the end of its listing\n", signalled ? "announces" : "does not announce");
    if (!signalled)
    {
        // Without the view's word the listing is never taken as complete on our side.
        TestSupport::WaitUntil([] { return false; }, 200);
        // The condition above is never true, so the full wait has passed before the handler is
        // found not to have run.
        EXPECT_EQ(done, 0);
        EXPECT_FALSE(view->EnumerationDone());
        return;
    }
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return done > 0; }));
    // The end must not come early: all five items have to be there when the handler runs.
    EXPECT_EQ(countAtDone, 5);
    EXPECT_TRUE(view->EnumerationDone());
    // A listing anew is not complete until the view says so again.
    for (auto level : {Shl::TRefreshLevel::rfFull, Shl::TRefreshLevel::rfSmart})
    {
        // The level's number is part of the name, so each pass adds one more file to the folder.
        TestSupport::WriteBytes(dir.File(L"new" + std::to_wstring(static_cast<int>(level)) + L".txt"), "x");
        done = 0;
        // Starts as true, so the check after the refresh also fails if no preparing event was
        // raised at all.
        bool doneBeforeListing = true;
        // One handler serves both levels: a full refresh raises OnBeforeFullRefresh and a smart
        // one OnRefresh, each before the listing begins.
        view->OnRefresh =
            view->OnBeforeFullRefresh = [&](TComponent *) { doneBeforeListing = view->EnumerationDone(); };
        view->Refresh(level);
        EXPECT_FALSE(doneBeforeListing);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return done > 0; }));
        // Five items and one new file give 6 after the full refresh; the file of the second pass
        // makes it 7.
        EXPECT_EQ(countAtDone, level == Shl::TRefreshLevel::rfFull ? 6 : 7);
    }
}

TEST_F(ShellListViewTest, AnAdmissionThatRejectsLogFilesHidesThemAlsoAfterARefresh)
{
    int asked = 0;
    view->OnAdmit = [&](const Shl::TAdmitItem &item) {
        ++asked;
        std::wstring path = Lower(item.Path());
        // The length is tested first because the size is unsigned: for a path shorter than four
        // characters the subtraction would wrap round and substr would throw. Such a path is
        // admitted.
        return path.size() < 4 || path.substr(path.size() - 4) != L".log";
    };
    ASSERT_TRUE(Open(dir.Path()));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a.txt", L"other", L"sub", L"x.exe"}));
    // A lower bound, so that the view may ask about an item more than once.
    EXPECT_GE(asked, 5);

    // A refresh lists anew through the admission: a log file made meanwhile stays hidden too.
    for (auto level : {Shl::TRefreshLevel::rfFull, Shl::TRefreshLevel::rfSmart})
    {
        TestSupport::WriteBytes(dir.File(L"c.log"), "x");
        TestSupport::WriteBytes(dir.File(L"d.txt"), "x");
        // Counts from zero again, so the calls of an earlier listing cannot satisfy the check
        // after this refresh.
        asked = 0;
        view->Refresh(level);
        EXPECT_GE(asked, 6);
        EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a.txt", L"d.txt", L"other", L"sub", L"x.exe"}));
        // Removed so that the second pass has to find it as a new file again; c.log stays on disk
        // and is still there for the last check.
        DeleteFileW(dir.File(L"d.txt").c_str());
    }

    // Without the admission everything is back.
    view->OnAdmit = nullptr;
    // Clearing the handler is followed by a new listing, which then runs without any admission and
    // brings the rejected files back.
    view->Refresh(Shl::TRefreshLevel::rfFull);
    EXPECT_TRUE(Lists(L"b.log"));
    EXPECT_TRUE(Lists(L"c.log"));
    EXPECT_TRUE(errors.empty());
}

// Wine's view never lists hidden items, so only the hiding and the new listing on a change can be
// seen here.
TEST_F(ShellListViewTest, HiddenItemsStayHiddenAndAChangeListsTheFolderAnew)
{
    TestSupport::WriteBytes(dir.File(L"h.txt"), "x");
    ASSERT_TRUE(SetFileAttributesW(dir.File(L"h.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_FALSE(view->ShowHidden());
    ASSERT_TRUE(Open(dir.Path()));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"a.txt", L"b.log", L"other", L"sub", L"x.exe"}));

    // Counting starts after the folder was opened, so only the listings caused by the setting are
    // seen.
    int listings = 0;
    view->OnBeforeFullRefresh = [&](TComponent *) { ++listings; };
    view->SetShowHidden(true);
    EXPECT_TRUE(view->ShowHidden());
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return listings == 1; }));
    // Of these two calls the first sets the value already in force and must do nothing; the second
    // is a real change and brings the count from 1 to 2.
    view->SetShowHidden(true);
    view->SetShowHidden(false);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return listings == 2; })) << "only a change lists anew";
    EXPECT_FALSE(Lists(L"h.txt"));
    EXPECT_TRUE(Lists(L"a.txt"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShellListViewTest, ThePreparationOfANavigationSeesItsTargetAndSetsHiddenItemsForIt)
{
    ASSERT_TRUE(Open(dir.Path()));
    std::wstring target = dir.File(L"sub");
    std::vector<std::wstring> shown, listing;
    int listings = 0;
    // Notes the folder still shown and the one about to be listed, then flips the setting from
    // inside the event. That must not start a listing of its own, or every listing would cause the
    // next.
    view->OnBeforeFullRefresh = [&](TComponent *) {
        ++listings;
        shown.push_back(NoTrailingSlash(view->Path()));
        listing.push_back(NoTrailingSlash(view->ListingPath()));
        view->SetShowHidden(!view->ShowHidden());
    };
    ASSERT_TRUE(Open(target));
    ASSERT_EQ(listings, 1) << "the listing being prepared takes the change, no second one";
    // At this moment the view still shows the old folder, and only ListingPath already names the
    // new one.
    EXPECT_EQ(shown[0], NoTrailingSlash(dir.Path()));
    EXPECT_EQ(listing[0], NoTrailingSlash(target));
    EXPECT_TRUE(view->ShowHidden());
    EXPECT_EQ(NoTrailingSlash(view->ListingPath()), NoTrailingSlash(target)) << "afterwards: the shown folder";

    view->Refresh(Shl::TRefreshLevel::rfFull);
    EXPECT_EQ(listings, 2);
    EXPECT_EQ(listing[1], NoTrailingSlash(target));
    // The setting was flipped once for each listing: to true by the navigation and back to false
    // by the refresh.
    EXPECT_FALSE(view->ShowHidden());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShellListViewTest, AFailingAdmissionIsReportedAndAdmitsTheItem)
{
    // One file makes the handler throw and another is rejected normally, which shows that the
    // exception is what lets b.log in and that the admission goes on working for the other items.
    view->OnAdmit = [&](const Shl::TAdmitItem &item) -> bool {
        if (FileName(item.Path()) == L"b.log")
            throw Rtl::Exception(L"admission failed");
        return FileName(item.Path()) != L"a.txt";
    };
    ASSERT_TRUE(Open(dir.Path()));
    EXPECT_TRUE(Lists(L"b.log"));
    EXPECT_FALSE(Lists(L"a.txt"));
    // The exception does not leave the listing: it arrives once among the collected errors.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], L"admission failed");
}

TEST_F(ShellListViewTest, TheRowColourCallbackPaintsTheRowsText)
{
    const COLORREF exeText = 0x683993;
    ASSERT_TRUE(Open(dir.Path()));
    int exeRow = RowOf(L"x.exe");
    // Guards the lookup: with -1 no row would match in the handler below.
    ASSERT_GE(exeRow, 0);
    // Without the callback nothing shows that colour.
    EXPECT_EQ(CountPixels(TestSupport::CaptureWindow(form->Handle()), exeText), 0u);

    std::vector<int> asked;
    // Returning false leaves a row with its usual colours; returning true makes the text colour
    // set here count. The background is left alone in both cases.
    view->OnRowColors = [&](int row, COLORREF &text, COLORREF &) {
        asked.push_back(row);
        if (row != exeRow)
            return false;
        text = exeText;
        return true;
    };
    // The list is already painted, so it is invalidated to have its rows drawn again through the
    // handler.
    InvalidateRect(view->ListViewHandle(), nullptr, TRUE);
    auto pixels = TestSupport::CaptureWindow(form->Handle());
    EXPECT_TRUE(TestSupport::SaveScreenshot(form->Handle(), L"ShellListViewRowColours"));
    EXPECT_GT(CountPixels(pixels, exeText), 0u);
    EXPECT_NE(std::find(asked.begin(), asked.end(), exeRow), asked.end());
    // A row that keeps its colours must have been asked about as well.
    EXPECT_NE(std::find(asked.begin(), asked.end(), RowOf(L"a.txt")), asked.end());
}

TEST_F(ShellListViewTest, UpBackAndForwardFollowOurOwnHistory)
{
    std::wstring root = dir.Path(), sub = dir.File(L"sub"), other = dir.File(L"other");
    // Before the first navigation there is no folder to go up from and no history.
    EXPECT_FALSE(view->GoUp());
    EXPECT_FALSE(view->IsMovePossible(-1));
    ASSERT_TRUE(Open(root));
    ASSERT_TRUE(Open(sub));
    // Going up is recorded as a new entry and not as a step back: the history is now root, sub,
    // root with the last one current, so nothing lies ahead.
    ASSERT_TRUE(view->GoUp());
    ASSERT_TRUE(Shows(root));
    EXPECT_FALSE(view->IsMovePossible(1));

    // root, sub, root: back twice, then forward.
    ASSERT_TRUE(view->MoveInHistory(-1));
    ASSERT_TRUE(Shows(sub));
    ASSERT_TRUE(view->MoveInHistory(-1));
    ASSERT_TRUE(Shows(root));
    EXPECT_FALSE(view->IsMovePossible(-1));
    EXPECT_FALSE(view->MoveInHistory(-1));
    // At the first of three entries a step of 2 is still possible; one step forward then leads to
    // sub, with one entry ahead.
    EXPECT_TRUE(view->IsMovePossible(2));
    ASSERT_TRUE(view->MoveInHistory(1));
    ASSERT_TRUE(Shows(sub));
    EXPECT_TRUE(view->IsMovePossible(1));

    // A new folder from the middle leaves the entries ahead behind.
    ASSERT_TRUE(Open(other));
    // The history is now root, sub, other: the second root was dropped when a new folder was
    // opened from sub, and so one step back leads to sub.
    EXPECT_FALSE(view->IsMovePossible(1));
    ASSERT_TRUE(view->MoveInHistory(-1));
    ASSERT_TRUE(Shows(sub));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShellListViewTest, ASwallowedBackspaceDoesNotGoUp)
{
    // Posted through the loop (the shell's accelerators come after the hook) and sent straight to
    // the list.
    for (bool viaLoop : {true, false})
    {
        SCOPED_TRACE(viaLoop ? "posted" : "sent");
        ASSERT_TRUE(Open(dir.File(L"sub")));
        // Asked for after the folder was opened, so that the keys go to the list which shows it.
        HWND list = view->ListViewHandle();
        ASSERT_NE(list, nullptr);
        view->SetFocus();
        // Focus given to the control has to arrive at the hosted list, where the keys are pressed.
        EXPECT_EQ(GetFocus(), list);
        int hooked = 0;
        bool swallow = true;
        view->OnKeyDown = [&](TComponent *, WORD &key, TShiftState) {
            if (key != VK_BACK)
                return;
            ++hooked;
            // Setting the key to 0 is how a handler swallows it; other keys are passed on
            // untouched above.
            if (swallow)
                key = 0;
        };
        auto press = [&] {
            if (viaLoop)
                PressKey(list, VK_BACK);
            else
            {
                // A sent message goes straight to the window procedure and never through the
                // message loop, so a hook in the loop alone would miss it. The last values are the
                // ordinary key data: a repeat count of 1 and, for the release, the two top bits
                // set.
                SendMessageW(list, WM_KEYDOWN, VK_BACK, 1);
                SendMessageW(list, WM_KEYUP, VK_BACK, 0xC0000001);
                Application().ProcessMessages();
            }
        };
        press();
        // Once exactly: a posted key passes both the loop and the list but may be reported only
        // one time.
        EXPECT_EQ(hooked, 1);
        EXPECT_EQ(NoTrailingSlash(view->Path()), NoTrailingSlash(dir.File(L"sub")));

        // Let through, the view goes up by itself, and our history has the step.
        swallow = false;
        press();
        EXPECT_EQ(hooked, 2);
        ASSERT_TRUE(Shows(dir.Path()));
        EXPECT_TRUE(view->IsMovePossible(-1));
        // The handler refers to variables of this pass of the loop, so it must not stay on the
        // view once they are gone.
        view->OnKeyDown = nullptr;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShellListViewTest, SelectionAndViewModeGoThroughTheFolderView)
{
    ASSERT_TRUE(Open(dir.Path()));
    EXPECT_EQ(view->ItemCount(), 5);
    EXPECT_EQ(view->SelectedCount(), 0);
    // With nothing selected the index is -1, not 0, which would be the first row.
    EXPECT_EQ(view->SelectedIndex(), -1);
    int changes = 0;
    view->OnSelectionChanged = [&](TComponent *) { ++changes; };

    int row = RowOf(L"a.txt");
    ASSERT_GE(row, 0);
    // Deselecting the others is what makes the exact count of one below certain.
    ASSERT_TRUE(view->SelectItem(row, SVSI_SELECT | SVSI_DESELECTOTHERS | SVSI_FOCUSED));
    // A single selection may be reported in more than one step, so the number of calls is left
    // open.
    EXPECT_GE(changes, 1);
    EXPECT_EQ(view->SelectedCount(), 1);
    EXPECT_EQ(view->SelectedRows(), std::vector<int>{row});
    EXPECT_EQ(view->SelectedIndex(), row);
    auto selected = view->SelectedIdLists();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(Lower(PathOf(selected[0].Get())), Lower(dir.File(L"a.txt")));
    // An index behind the last row gives an empty list and no error: there are only five rows.
    EXPECT_FALSE(view->ItemIdList(99));

    view->SetViewMode(FVM_LIST);
    EXPECT_EQ(view->ViewMode(), static_cast<UINT>(FVM_LIST));
    // The mode is checked on the real list window as well as through the view.
    EXPECT_EQ(GetWindowLongW(view->ListViewHandle(), GWL_STYLE) & LVS_TYPEMASK, LVS_LIST);
    // The next folder keeps the mode.
    ASSERT_TRUE(Open(dir.File(L"sub")));
    EXPECT_EQ(view->ViewMode(), static_cast<UINT>(FVM_LIST));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShellListViewTest, RowsAddedAndColumnClicksReachTheirEvents)
{
    ASSERT_TRUE(Open(dir.Path()));
    std::vector<int> inserted, clicked;
    view->OnInsertItem = [&](TComponent *, int row) { inserted.push_back(row); };
    view->OnColumnClick = [&](TComponent *, int column) { clicked.push_back(column); };

    // A refresh lists into the same view: each row comes through the insert notification.
    view->Refresh(Shl::TRefreshLevel::rfFull);
    // Each row is reported exactly once, with none left out.
    EXPECT_EQ(static_cast<int>(inserted.size()), view->ItemCount());

    // A click on the header of the second column.
    HWND header = reinterpret_cast<HWND>(SendMessageW(view->ListViewHandle(), LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    RECT r{};
    // Columns count from 0, so 1 is the second one; its rectangle is in the header's own
    // coordinates, as the mouse messages below need it.
    ASSERT_TRUE(SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Press and release are sent, not posted, so the click has been handled when the second call
    // returns and no wait is needed.
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(clicked, std::vector<int>{1});
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShellListViewTest, VerbsRunOnTheSelectionAndOnTheFolder)
{
    ASSERT_TRUE(Open(dir.Path()));
    // With nothing selected there is nothing to run the verb on, and the call says so.
    EXPECT_FALSE(view->InvokeCommandOnSelected(L"copy"));
    ASSERT_TRUE(view->SelectItem(RowOf(L"a.txt"), SVSI_SELECT | SVSI_DESELECTOTHERS));
    ASSERT_TRUE(view->InvokeCommandOnSelected(L"copy"));
    // The copied file is on the clipboard.
    std::vector<std::wstring> copied;
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The block belongs to the clipboard: it is locked for reading and unlocked but not freed. The
    // names are taken out of it before the clipboard is closed.
    if (HANDLE block = GetClipboardData(CF_HDROP))
    {
        if (const void *p = GlobalLock(block))
        {
            Ui::ParseFileList(p, GlobalSize(block), copied);
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    EXPECT_EQ(copied, std::vector<std::wstring>{dir.File(L"a.txt")});

    // The folder's own menu makes a new folder in it.
    ASSERT_TRUE(Open(dir.File(L"sub")));
    // The subfolder starts out empty, so a count of one can only be the new folder. It is waited
    // for because the view learns of it through a change in the folder.
    ASSERT_TRUE(view->InvokeCommandOnFolder(L"NewFolder"));
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return view->ItemCount() == 1; }));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShellListViewTest, TheBackgroundColourHoldsForEveryNewView)
{
    const COLORREF back = RGB(0x20, 0x70, 0x30);
    ASSERT_TRUE(Open(dir.Path()));
    // Shows that the colour is not there by chance, so that the counts below mean something.
    EXPECT_EQ(CountPixels(TestSupport::CaptureWindow(view->ListViewHandle()), back), 0u);
    view->SetBackgroundColor(back);
    // Most of the list's empty area.
    auto pixels = TestSupport::CaptureWindow(view->ListViewHandle());
    // Four bytes a pixel, so this is half the pixels: a capture of 400 by 300 has 480000 bytes,
    // 120000 pixels, and needs more than 60000 of them in the colour.
    EXPECT_GT(CountPixels(pixels, back), pixels.Bgra.size() / 4 / 2);

    // The colour is not set again: the view has to carry it over to the next folder by itself.
    ASSERT_TRUE(Open(dir.File(L"sub")));
    pixels = TestSupport::CaptureWindow(view->ListViewHandle());
    EXPECT_GT(CountPixels(pixels, back), pixels.Bgra.size() / 4 / 2);
    EXPECT_TRUE(TestSupport::SaveScreenshot(form->Handle(), L"ShellListViewBackground"));

    view->SetBackgroundColor(CLR_DEFAULT);
    EXPECT_EQ(CountPixels(TestSupport::CaptureWindow(view->ListViewHandle()), back), 0u);
}

TEST_F(ShellListViewTest, AViewFreedByItsNavigationEventsIsLeftAlone)
{
    // The events of a navigation the shell completes run inside the browser's own call: a handler
    // that frees the view frees the browser there too.
    for (int i = 0; i < 2; ++i)
    {
        view->OnPathChanged = [&](TComponent *) {
            // The pointer is moved to a local and the member cleared before the delete. Deleting
            // the view also destroys the handler that is running, so nothing it captured may be
            // touched afterwards.
            TShellListView *freed = view;
            view = nullptr;
            delete freed;
        };
        bool changed = false;
        view->OnChanged = [&](TComponent *) { changed = true; };
        view->BrowseTo(i == 0 ? dir.Path() : dir.File(L"sub"));
        // The navigation may end within BrowseTo or only later, in the message loop; the wait
        // covers both.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return view == nullptr; }));
        Ui::Application().ProcessMessages();
        // This event normally follows OnPathChanged, so it would show that the navigation went on
        // with the freed view.
        EXPECT_FALSE(changed);
        // Puts a new view in the old one's place, for the second pass and for the check after the
        // loop that the form can still host one.
        view = CreateControl<TShellListView>(form.get(), form.get());
        view->SetAlign(TAlign::alClient);
    }
    ASSERT_TRUE(Open(dir.Path()));
    EXPECT_TRUE(errors.empty());
}

namespace
{

// A view whose memory is spoilt, and kept, once it is freed: a use after the free reads pointers
// that lead nowhere and fails at once instead of by chance.
class SpoiltWhenFreed : public TShellListView
{
  public:
    using TShellListView::TShellListView;
    // Runs after the destructors, so the fill also covers what they left behind. The memory is not
    // given back, and so no later allocation can cover up the damage. A delete through a pointer
    // to the base class gets here only by way of a virtual destructor.
    static void operator delete(void *p, std::size_t size)
    {
        memset(p, 0xDB, size);
    }
};

} // namespace

TEST_F(ShellListViewTest, AViewFreedByAnyOfItsHandlersOrDuringARefreshIsLeftAlone)
{
    // Can be called repeatedly: a handler that is raised again after the view is gone finds a null
    // pointer and does nothing. The member is read and cleared before the delete, since the
    // handler holding this function goes with the view.
    auto free = [this] {
        TShellListView *freed = view;
        if (!freed)
            return;
        view = nullptr;
        delete freed;
    };
    // The row is looked up when the selection is made, in the view of that moment; a selection
    // raises both OnSelectionChanged and OnChanged, so two cases use this.
    auto selectRow = [this] { view->SelectItem(RowOf(L"a.txt"), SVSI_SELECT | SVSI_DESELECTOTHERS | SVSI_FOCUSED); };
    auto refresh = [this] { view->Refresh(Shl::TRefreshLevel::rfFull); };
    // Each case arms one handler to free the view, then makes the view raise it.
    struct Case
    {
        const char *Handler;
        // Both functions read the view pointer only when they are called, so one table serves a
        // new view for each case.
        std::function<void()> Arm;
        std::function<void()> Raise;
    };
    const Case cases[] = {
        {"OnSelectionChanged", [&] { view->OnSelectionChanged = [free](TComponent *) { free(); }; }, selectRow},
        {"OnChanged", [&] { view->OnChanged = [free](TComponent *) { free(); }; }, selectRow},
        {"OnInsertItem", [&] { view->OnInsertItem = [free](TComponent *, int) { free(); }; }, refresh},
        {"OnBeforeFullRefresh", [&] { view->OnBeforeFullRefresh = [free](TComponent *) { free(); }; }, refresh},
        {"OnPathChanged", [&] { view->OnPathChanged = [free](TComponent *) { free(); }; }, refresh},
        {"OnRefresh", [&] { view->OnRefresh = [free](TComponent *) { free(); }; },
         [this] { view->Refresh(Shl::TRefreshLevel::rfSmart); }},
        {"OnAdmit",
         [&] {
             view->OnAdmit = [free](const Shl::TAdmitItem &) {
                 // Admission is asked in the middle of a listing, so the value returned next goes
                 // back to a view that no longer exists.
                 free();
                 return true;
             };
         },
         refresh},
        {"OnRowColors",
         [&] {
             view->OnRowColors = [free](int, COLORREF &, COLORREF &) {
                 free();
                 return false;
             };
         },
         [this] {
             HWND list = view->ListViewHandle();
             InvalidateRect(list, nullptr, TRUE);
             // Paints at once instead of leaving it to the message loop, so the handler runs
             // inside this call.
             UpdateWindow(list);
         }},
        {"OnColumnClick", [&] { view->OnColumnClick = [free](TComponent *, int) { free(); }; },
         [this] {
             HWND header = reinterpret_cast<HWND>(SendMessageW(view->ListViewHandle(), LVM_GETHEADER, 0, 0));
             RECT r{};
             SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
             LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
             SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
             SendMessageW(header, WM_LBUTTONUP, 0, at);
         }},
        // On a folder row: should the view open it after all, it only goes there.
        {"OnListDblClick", [&] { view->OnListDblClick = [free](TComponent *) { free(); }; },
         [this] {
             HWND list = view->ListViewHandle();
             RECT r{};
             // The message reads here which part of the row is wanted, before it overwrites the
             // structure with the rectangle.
             r.left = LVIR_LABEL;
             SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(RowOf(L"sub")), reinterpret_cast<LPARAM>(&r));
             LPARAM at = MAKELPARAM(r.left + 2, (r.top + r.bottom) / 2);
             // The sequence Windows itself delivers for a double click: press, release,
             // double-click message in place of the second press, release.
             SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
             SendMessageW(list, WM_LBUTTONUP, 0, at);
             SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
             SendMessageW(list, WM_LBUTTONUP, 0, at);
         }},
        {"OnKeyDown", [&] { view->OnKeyDown = [free](TComponent *, WORD &, TShiftState) { free(); }; },
         [this] {
             // The key is handled by the window that has the focus, so the list is given it first.
             view->SetFocus();
             PressKey(view->ListViewHandle(), VK_DOWN);
         }},
    };
    // The view made by the fixture makes room for those of the cases, which are of the class that
    // spoils its memory.
    delete view;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.Handler);
        view = CreateControl<SpoiltWhenFreed>(form.get(), form.get());
        view->SetAlign(TAlign::alClient);
        ASSERT_TRUE(Open(dir.Path()));
        // All rows have to be there before the handler is armed, so that the event comes from the
        // step under test and not from the end of the opening.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return view->ItemCount() == 5; }));
        // Kept now, because the view can no longer be asked for it once it has been freed.
        HWND list = view->ListViewHandle();
        c.Arm();
        c.Raise();
        Ui::Application().ProcessMessages();
        EXPECT_EQ(view, nullptr);
        // The view's windows outlived the call only until the loop ran.
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return !IsWindow(list); }));
        // Reached when the handler was never raised: the case has failed by then, and its view is
        // removed so that the next one starts alone in the form. The selection handler is cleared
        // first, so the removal cannot raise it.
        if (view)
        {
            view->OnSelectionChanged = nullptr;
            free();
        }
    }
    // An ordinary view in the same form must still work after all the cases, and none of them may
    // have left an error behind.
    view = CreateControl<TShellListView>(form.get(), form.get());
    view->SetAlign(TAlign::alClient);
    ASSERT_TRUE(Open(dir.Path()));
    EXPECT_TRUE(errors.empty());
}
