// The pane's commands where their parts meet, on real panes of a shown workspace: a filter's
// shortcut through the list, an Edit run whose pane goes mid-run, the sort text on its way to the
// view, and the enabled state of every command for the usual selections.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shobjidl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Fuzzy/Collection.h"
#include "Fuzzy/Menu.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Panel.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/View/ShellViewState.h"
#include "Zivuvuru/View/JamExtensions.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Pane/PaneLaunch.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/PaneFixture.h"

namespace
{

// A launcher whose item launches run a step of the test's own; nothing is started.
class TStepLauncher final : public IPaneLauncher
{
  public:
    TStepLauncher()
    {
        // The launcher in use is a process-wide pointer, so this object must live as long as panes
        // may launch through it. The destructor takes the pointer back.
        SetPaneLauncher(this);
    }
    ~TStepLauncher() override
    {
        SetPaneLauncher(nullptr);
    }
    void ShellExecutePlus(const std::wstring &, bool, const std::wstring &, const std::wstring &, const std::wstring &,
                          int) override
    {
    }
    bool InvokeOnSelected(TJamSystemShellView &, const std::wstring &) override
    {
        return false;
    }
    bool InvokeOnFolder(TJamSystemShellView &, const std::wstring &) override
    {
        return false;
    }
    bool ShellExecuteItem(SHELLEXECUTEINFOW &) override
    {
        // Counted before the step runs, so the step can tell from ItemLaunches which launch it is
        // in: the first one sees 1.
        ++ItemLaunches;
        if (OnItem)
            OnItem();
        // Reports success, so an item that was not really started gives the caller no launch error
        // to handle.
        return true;
    }
    HRESULT EmptyRecycleBin() override
    {
        return S_OK;
    }
    HRESULT Burn(HWND) override
    {
        return S_OK;
    }
    void NetworkDialog(bool, HWND) override
    {
    }

    int ItemLaunches = 0;
    // Runs inside the launch call, while the caller is still in the middle of its work. It may be
    // left empty.
    std::function<void()> OnItem;
};

// A view that cannot sort, as the shell view on this host: every call answers E_NOTIMPL, and the
// sort columns handed to it are kept.
class TNoSortViewState final : public IShellViewState
{
  public:
    // Holds a reference to the caller's vector, so the test can read and clear the columns after
    // the view has taken over this object.
    explicit TNoSortViewState(std::vector<SORTCOLUMN> &applied) : applied_(applied)
    {
    }
    std::wstring FolderPath() override
    {
        return L"no-sort";
    }
    bool IsRecycleBin() override
    {
        return false;
    }
    HRESULT GetViewMode(int &, int &) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetSortColumns(std::vector<SORTCOLUMN> &) override
    {
        return E_NOTIMPL;
    }
    HRESULT SetSortColumns(const std::vector<SORTCOLUMN> &columns) override
    {
        // Columns are appended and not replaced, so two sort calls of one column each leave two
        // entries and a repeated call shows in the size.
        applied_.insert(applied_.end(), columns.begin(), columns.end());
        return E_NOTIMPL;
    }
    HRESULT GetColumns(std::vector<PROPERTYKEY> &) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetColumnWidth(const PROPERTYKEY &, UINT &) override
    {
        return E_NOTIMPL;
    }
    HRESULT SetColumns(const std::vector<PROPERTYKEY> &) override
    {
        return E_NOTIMPL;
    }
    HRESULT SetColumnWidth(const PROPERTYKEY &, UINT) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetGroupBy(PROPERTYKEY &, bool &) override
    {
        return E_NOTIMPL;
    }
    HRESULT SetGroupBy(const PROPERTYKEY &, bool) override
    {
        return E_NOTIMPL;
    }

  private:
    std::vector<SORTCOLUMN> &applied_;
};

// Counts matches that do not overlap, as each search resumes behind the last match: "aa" is found
// twice in "aaaa". The part must not be empty, or the search would not advance.
size_t Occurrences(const std::wstring &text, const std::wstring &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class ReviewCommands : public PaneFixture
{
  protected:
    void SetUp() override
    {
        StartPaneTest();
        WorkspaceListTesting::Reset();
        PaletteTesting::Reset();
        // Filters are global. They are emptied before the workspace exists, so that its panes
        // start without those of an earlier test.
        GetFilters().clear();
        workspace = std::make_unique<TfrmWorkspace>(nullptr);
        workspace->SetBounds(0, 0, 900, 600);
        workspace->Show(-1);
        workspace->BringToForeground();
    }
    void TearDown() override
    {
        // The workspace goes first, so that panes it gives up while closing can still be caught
        // when the pool is cleared below.
        workspace.reset();
        WorkspaceListTesting::Reset();
        ClearZivuvuruPool();
        GetFilters().clear();
        Ui::SetErrorBeepHook(nullptr);
        PaletteTesting::Reset();
        EndPaneTest();
    }
    // A new tab on path, selected and listed.
    TZivuvuruInstance *OpenTab(const std::wstring &path)
    {
        // Answers null when no tab could be made, which callers check with ASSERT_TRUE. A listing
        // that takes longer than ten seconds is recorded as a failure, but the pane is still
        // returned.
        TZivuvuruInstance *pane = AddTab(path);
        if (pane)
        {
            EXPECT_TRUE(TestSupport::WaitUntil([pane] { return pane->IsPopulated(); }, 10000));
        }
        return pane;
    }
    std::wstring Folder(const std::wstring &name)
    {
        const std::wstring path = root.File(name);
        // The result is not looked at; a folder that could not be made shows up later, when a tab
        // is opened on it.
        CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }
    // Closes the tab at index and frees its pane now rather than after the pool's wait.
    void CloseTab(int index)
    {
        TfrmTabs *tabs = workspace->Tabs();
        tabs->RemoveTab(tabs->tbrTabs->Tabs(index));
        // Removing a tab only schedules its pane to be freed. Asking for what is due at the
        // largest possible time takes the waiting panes at once, so pointers to the closed pane
        // are dangling when this returns.
        for (TZivuvuruInstance *due : ZivuvuruPoolTesting::Schedule().TakeDue(UINT64_MAX))
            Ui::FreeAndNil(due);
    }
    static void Select(TZivuvuruInstance *pane, const std::vector<std::wstring> &names)
    {
        // Starts from an empty selection, so the names given are the whole selection whatever an
        // earlier call left. An empty list of names therefore means nothing selected.
        pane->shvShellView->SelectNone();
        HWND list = pane->shvShellView->ListViewHandle();
        for (const std::wstring &name : names)
        {
            const int row = pane->shvShellView->IndexOf(name);
            // A failed ASSERT leaves this function but not the test that called it, which is why
            // the Edit test checks SelCount afterwards.
            ASSERT_GE(row, 0) << Rtl::ToUtf8(name);
            ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
        }
        // The states of the commands depend on attributes the pane derives from its selection.
        // They are brought up to date here instead of waiting for the pane to do it.
        pane->UpdateAttributesSelection();
    }
    std::string FirstError() const
    {
        return errors.empty() ? std::string() : Rtl::ToUtf8(errors.front());
    }

    TestSupport::TempDir root;
};

} // namespace

TEST_F(ReviewCommands, AStoredFilterShortcutChoosesTheFilterThroughTheListWhileThePaneHoldsTheShortcuts)
{
    // The filters are in place before the dynamic actions are generated, because Filter1 and
    // Filter2 are looked up by name among those actions below.
    GetFilters()[1] = TFilter{1, L"Video", L"*.avi", L""};
    GetFilters()[2] = TFilter{2, L"Audio", L"*.mp3", L""};
    TZivuvuruInstance *other = OpenTab(Folder(L"two"));
    TZivuvuruInstance *pane = OpenTab(Folder(L"one"));
    ASSERT_TRUE(pane && other);
    HWND list = pane->shvShellView->ListViewHandle();
    ASSERT_TRUE(list);

    // The maps hold the shortcut; the dynamic actions, made anew on every rebuild, hold none.
    auto store = [](TZivuvuruInstance *owner, const wchar_t *name, Ui::TShortCut shortCut) {
        // The action carries the shortcut just long enough for RegisterHotkeys to record it.
        // Setting it back to 0 afterwards means that the key can work through the registered map
        // alone and not through the action's own shortcut.
        Ui::TAction *action = owner->aclActionsDynamic->FindAction(name);
        ASSERT_NE(action, nullptr);
        action->SetShortCut(shortCut);
        RegisterHotkeys(owner->aclActionsDynamic, hlZivuvuru, true);
        action->SetShortCut(0);
    };
    pane->GenerateDynamicActions(true);
    // Registration belongs to one pane's list at a time. This makes sure the starting point is the
    // pane that will get the key, so the later takeover by the other pane is a real change.
    ASSERT_EQ(RegisteredDynamicList(hlZivuvuru), pane->aclActionsDynamic);
    store(pane, L"Filter1", VK_F9);
    ASSERT_EQ(GetHotkeyFromAction(L"Filter1"), static_cast<Ui::TShortCut>(VK_F9));

    PressKey(list, VK_F9);
    EXPECT_TRUE(TestSupport::WaitUntil([pane] { return pane->IndividualSettings.Filter == 1; }, 3000))
        << "the key did not choose Video";
    // Choosing a filter lists the folder again. The next key press waits for that, so that it does
    // not land in the middle of a listing.
    ASSERT_TRUE(TestSupport::WaitUntil([pane] { return pane->IsPopulated(); }, 10000));

    // Another pane's list takes the shortcuts over: the key means Audio, and the registry finds it
    // in the list of the pane the key was pressed in, never in the other one.
    other->GenerateDynamicActions(true);
    // F9 now stands for Filter2, registered from the other pane's list, yet it is pressed in the
    // first pane. The first pane must go from filter 1 to 2 while the other stays at 0.
    store(other, L"Filter2", VK_F9);
    PressKey(list, VK_F9);
    EXPECT_TRUE(TestSupport::WaitUntil([pane] { return pane->IndividualSettings.Filter == 2; }, 3000));
    ASSERT_TRUE(TestSupport::WaitUntil([pane] { return pane->IsPopulated(); }, 10000));
    EXPECT_EQ(other->IndividualSettings.Filter, 0);
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(ReviewCommands, AnEditRunStopsWhenItsPaneIsFreedDuringALaunch)
{
    const std::wstring folder = Folder(L"edit");
    for (const wchar_t *name : {L"a.txt", L"b.txt", L"c.txt"})
        TestSupport::WriteBytes(folder + L"\\" + name, "x");
    // This tab takes index 0 and the one under test index 1, the number CloseTab gets below. It
    // also leaves the workspace a tab when the other is closed.
    ASSERT_TRUE(OpenTab(Folder(L"stay")));
    TZivuvuruInstance *pane = OpenTab(folder);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(TestSupport::WaitUntil([pane] { return pane->shvShellView->ItemCount() == 3; }, 10000));
    Select(pane, {L"a.txt", L"b.txt", L"c.txt"});
    ASSERT_EQ(pane->shvShellView->SelCount(), 3);

    TStepLauncher launcher;
    // The token can still be read after the pane is gone, unlike the pane pointer, which must not
    // be used once the first launch has run.
    auto alive = pane->AliveToken();
    // The program the first launch waits for lets the loop run, and the pane's tab is closed there.
    launcher.OnItem = [&] {
        if (launcher.ItemLaunches == 1)
            CloseTab(1);
    };
    Ui::TAction *edit = pane->aclActions->FindAction(L"actFileEdit");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->Execute());
    // Execute may return before the first launch, so the test waits for the count to move before
    // it looks at the token.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return launcher.ItemLaunches >= 1; }, 3000));
    ASSERT_FALSE(*alive) << "the pane was not freed";
    // A condition that is never true makes this wait last its full second, time enough for a run
    // that wrongly goes on to reach b.txt and c.txt and raise the count above 1.
    TestSupport::WaitUntil([] { return false; }, 1000);
    EXPECT_EQ(launcher.ItemLaunches, 1) << "the run went on for a freed pane";
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(ReviewCommands, SortByNameReachesTheViewAscendingThenDescendingWithOneLogLinePerListing)
{
    const std::wstring folder = Folder(L"sort");
    TestSupport::WriteBytes(folder + L"\\a.txt", "x");
    TZivuvuruInstance *pane = OpenTab(folder);
    ASSERT_TRUE(pane);
    std::vector<SORTCOLUMN> applied;
    pane->shvShellView->SetViewState(std::make_unique<TNoSortViewState>(applied));
    Ui::TAction *sort = pane->aclActions->FindAction(L"actSortByName");
    ASSERT_NE(sort, nullptr);

    // Three rounds and not two: the third shows that the order turns back to ascending and does
    // not stay descending after the first change.
    const int expected[] = {SORT_ASCENDING, SORT_DESCENDING, SORT_ASCENDING};
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        applied.clear();
        // The log keeps growing over the rounds, so the lines of one round are the count after it
        // less the count before it.
        const size_t setBefore = Occurrences(logCapture.Text(), L"TJamSystemShellView.SetSortColumn");
        const size_t getBefore = Occurrences(logCapture.Text(), L"TJamSystemShellView.GetSortColumn");
        ASSERT_TRUE(sort->Execute());
        ASSERT_TRUE(TestSupport::WaitUntil([pane] { return pane->IsPopulated(); }, 10000));
        // Leaves time for a late second sort call or log line, which would break the exact counts
        // of one below.
        TestSupport::WaitUntil([] { return false; }, 200);
        ASSERT_EQ(applied.size(), 1u) << "one sort call per listing";
        EXPECT_EQ(applied[0].direction, expected[round]);
        // The listing logs the failed sort call once; the click's own read of the order once.
        const std::wstring log = logCapture.Text();
        EXPECT_EQ(Occurrences(log, L"TJamSystemShellView.SetSortColumn") - setBefore, 1u) << Rtl::ToUtf8(log);
        EXPECT_EQ(Occurrences(log, L"TJamSystemShellView.GetSortColumn") - getBefore, 1u) << Rtl::ToUtf8(log);
    }
    // The third click ended ascending, hence the direction 1. The order is kept in the pane's
    // settings although the view refused every sort call.
    EXPECT_EQ(pane->IndividualSettings.SortColumn, SortColumnToString(0, false) + L"DRCTN=1");
}

TEST_F(ReviewCommands, EveryCommandIsEnabledAsTheSelectionAndFocusSay)
{
    const std::wstring folder = Folder(L"table");
    TestSupport::WriteBytes(folder + L"\\a.txt", "x");
    CreateDirectoryW((folder + L"\\sub").c_str(), nullptr);
    TZivuvuruInstance *pane = OpenTab(folder);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(TestSupport::WaitUntil([pane] { return pane->shvShellView->ItemCount() == 2; }, 10000));

    struct Case
    {
        const char *what;
        std::vector<std::wstring> selected;
        bool boxFocused;
        // Enabled: copy family, delete family, edit, rename and open in tabs.
        bool copy, del, edit, rename, tabs;
    };
    // The last row repeats the expectations of the file row, so focus in the box must not change
    // any command. File and folder differ in Edit alone.
    const Case cases[] = {
        {"nothing selected", {}, false, false, false, false, false, false},
        {"a file", {L"a.txt"}, false, true, true, true, true, true},
        {"a folder", {L"sub"}, false, true, true, false, true, true},
        {"a file, the box focused", {L"a.txt"}, true, true, true, true, true, true},
    };
    // Enabled whatever is selected: the shown folder takes new items and has a path.
    const wchar_t *always[] = {L"actNewFolder",   L"actNewText",  L"actSelectAll",  L"actSelectInvert",
                               L"actSearchFiles", L"actDriveMap", L"actDriveUnmap", L"actFilePreview",
                               L"actRefresh",     L"actListView", L"actSortByName", L"actDetails"};
    // The rows share one pane, so each one has to replace the selection and take away its own box
    // before the next.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Select(pane, c.selected);
        Ui::TEdit *box = nullptr;
        if (c.boxFocused)
        {
            box = Ui::Own<Ui::TEdit>(pane);
            box->SetParent(pane->pnlTop);
            // The pane's quick search pointer is aimed at the test's own box, so the pane sees the
            // focus as being in its search field.
            pane->edtQuickSearch = box;
            box->SetFocus();
            ASSERT_TRUE(TestSupport::WaitUntil([&] { return box->Focused(); }, 2000));
        }
        auto enabled = [pane](const wchar_t *name) {
            Ui::TAction *a = pane->aclActions->FindAction(name);
            EXPECT_NE(a, nullptr) << Rtl::ToUtf8(name);
            // EXPECT_NE does not stop the run and ASSERT cannot be used in a lambda that returns a
            // value, so a missing action is reported above and answered as disabled here.
            if (!a)
                return false;
            // Enabled holds the result of the last update, which may belong to the previous row,
            // so the action is made to work out its state first.
            a->Update();
            return a->Enabled();
        };
        for (const wchar_t *name : {L"actCopy", L"actCopyPath", L"actCopyName"})
            EXPECT_EQ(enabled(name), c.copy) << Rtl::ToUtf8(name);
        for (const wchar_t *name : {L"actCut", L"actDelete", L"actDeletePerm"})
            EXPECT_EQ(enabled(name), c.del) << Rtl::ToUtf8(name);
        EXPECT_EQ(enabled(L"actFileEdit"), c.edit);
        EXPECT_EQ(enabled(L"actRename"), c.rename);
        EXPECT_EQ(enabled(L"actOpenSelectedInTabs"), c.tabs);
        // One tab and one panel: nowhere to copy or move to.
        EXPECT_FALSE(enabled(L"actCopyTo"));
        EXPECT_FALSE(enabled(L"actMoveTo"));
        for (const wchar_t *name : always)
            EXPECT_TRUE(enabled(name)) << Rtl::ToUtf8(name);
        if (box)
        {
            // Cleared before the box is freed, so the pane is not left pointing at a control that
            // no longer exists.
            pane->edtQuickSearch = nullptr;
            Ui::FreeAndNil(box);
        }
    }
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(errors.empty()) << FirstError();
}
