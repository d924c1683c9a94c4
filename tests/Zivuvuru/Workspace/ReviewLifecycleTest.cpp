// The workspace window's closing, log-off and folder-menu commands against the real workspace list,
// its files and the real splits: what the window does to the list, the files and the atoms it is
// handed.
#include "tests/Zivuvuru/WorkspaceStoreFixture.h"

#include <string>
#include <vector>

#include "Common/WorkspaceMessages.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Workspace/OpenFoldersBlock.h"

namespace
{

using namespace WorkspaceStoreTests;

// Gives each test a short delay before a closed window is freed, a counter of shutdown requests
// and a record of the atoms it made. An atom that a test gets from elsewhere has to be pushed onto
// atoms by hand, or TearDown will not delete it.
class ReviewLifecycle : public StoreFixture
{
  protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // With 60 ms the delayed free falls within a test. The two wait helpers are sized around
        // it: FreedSoon allows up to 3000 ms, and StillThere takes a window as kept after 300 ms,
        // five times the delay.
        TfrmWorkspace::FreeDelayMs = 60;
        TfrmWorkspace::ShutDownHook = [this] { ++shutDowns; };
        // MakeFolder adds its own backslash, so a closing one is cut here: "C:\T\" becomes "C:\T",
        // and MakeFolder(L"gone") then gives "C:\T\gone".
        folder = dir.Path();
        if (!folder.empty() && folder.back() == L'\\')
            folder.pop_back();
    }
    void TearDown() override
    {
        // GlobalDeleteAtom takes away one reference, so the loop runs until the name is gone.
        // Global atoms outlive the process that made them, and a leftover with the same text would
        // make AtomAlive true in a later test.
        for (ATOM atom : atoms)
            while (AtomAlive(atom))
                GlobalDeleteAtom(atom);
        OpenFoldersBlockTesting::Reset();
        TfrmWorkspace::FreeDelayMs = 15000;
        // The hook holds a pointer to this fixture, so it has to go before the fixture object
        // does.
        TfrmWorkspace::ShutDownHook = nullptr;
        StoreFixture::TearDown();
    }
    // A shown window in the list with one tab on path in the upper-left cell.
    TfrmWorkspace *Listed(const std::wstring &id, bool saveChanges, const std::wstring &path = L"C:\\A")
    {
        // A temporary workspace gets an empty name, a regular one a name made from its id: "001"
        // becomes "Name001".
        TfrmWorkspace *w = Window(IsTemporaryWorkspace(id) ? L"" : L"Name" + id, id);
        TfrmTabs *tabs = Cell(w, gpLeftTop, 0, {{L"A", path, true}}, 0);
        w->SetActiveTabs(tabs);
        w->SaveChanges = saveChanges;
        w->SetBounds(0, 0, 1000, 700);
        AddOrUpdateWorkspace(w, false, false, IsTemporaryWorkspace(id) ? 1 : 0);
        w->Show(-1);
        return w;
    }
    std::wstring MakeFolder(const std::wstring &name)
    {
        const std::wstring path = folder + L"\\" + name;
        CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }
    // Adds one reference per call. Two calls with the same text return the same atom holding two
    // references, which lets a test count how many the window gave back.
    ATOM Atom(const std::wstring &text)
    {
        ATOM atom = GlobalAddAtomW(text.c_str());
        atoms.push_back(atom);
        return atom;
    }
    static bool AtomAlive(ATOM atom)
    {
        // A string atom has at most 255 characters, so 300 is enough, and a result of 0 means that
        // no such atom exists.
        wchar_t text[300] = {};
        return GlobalGetAtomNameW(atom, text, 300) != 0;
    }
    static std::wstring AtomText(LRESULT atom)
    {
        wchar_t text[300] = {};
        // The returned length builds the string, so an atom that does not exist gives an empty
        // one.
        UINT n = GlobalGetAtomNameW(static_cast<ATOM>(atom), text, 300);
        return std::wstring(text, n);
    }
    static void Pump()
    {
        // The condition is never met, so the wait lasts its full 50 ms. The tests count on posted
        // messages being handled in that time.
        TestSupport::WaitUntil([] { return false; }, 50);
    }
    static bool FreedSoon(Ui::ComponentRef<TfrmWorkspace> &ref)
    {
        // Returns as soon as the reference has turned empty, so a passing check costs little more
        // than the delay itself.
        return TestSupport::WaitUntil([&] { return !ref; }, 3000);
    }
    static bool StillThere(Ui::ComponentRef<TfrmWorkspace> &ref)
    {
        // The expected result, true, costs the whole 300 ms, because only a free ends the wait
        // early.
        return !TestSupport::WaitUntil([&] { return !ref; }, 300);
    }

    std::wstring folder;
    // May hold the same atom twice. That does no harm, as TearDown finds it dead the second time
    // and goes on.
    std::vector<ATOM> atoms;
    int shutDowns = 0;
};

// Lists one window per row, ends it in the way the row says and then checks the list, the file and
// the window's lifetime. The rows share one list and one folder, so each needs an id of its own.
TEST_F(ReviewLifecycle, ClosingTellsTheListWhatBecomesOfTheWindow)
{
    enum Before
    {
        Nothing,
        Deleted,     // the deletion was confirmed first
        LastTabGone, // the last tab was closed
        Terminated,  // the program is ending
    };
    struct Case
    {
        const char *name;
        std::wstring id;
        bool saveChanges;
        Before before;
        // listed: the item can still be found by its id. keepsWindow: that item still points at
        // this window, looked at only where there is an item. file: the workspace file exists
        // afterwards. freed: the window goes after the delay instead of staying loaded.
        bool listed, keepsWindow, file, freed;
    } cases[] = {
        {"temporary", L"TMP11", false, Nothing, false, false, false, true},
        {"regular, saving changes", L"001", true, Nothing, true, true, true, false},
        {"regular", L"002", false, Nothing, true, false, false, true},
        {"deleted, saving changes", L"003", true, Deleted, false, false, false, true},
        {"deleted", L"004", false, Deleted, false, false, false, true},
        {"last tab of one saving changes", L"005", true, LastTabGone, true, false, true, true},
        {"last tab", L"006", false, LastTabGone, true, false, true, true},
        {"temporary at the end", L"TMP12", false, Terminated, true, true, false, false},
        {"regular at the end", L"007", false, Terminated, true, true, false, false},
    };
    for (const Case &c : cases)
    {
        TfrmWorkspace *w = Listed(c.id, c.saveChanges);
        Ui::ComponentRef<TfrmWorkspace> ref(w);
        // A deletion needs a file to delete, and closing the last tab has to leave an earlier save
        // alone. The other rows start without a file, so the one found for "001" was written by
        // Close itself.
        if (c.before == Deleted || c.before == LastTabGone)
            SaveWorkspace(w->WorkSpaceName(), c.id, w, true);
        switch (c.before)
        {
        case Deleted:
            // The item and the file go first and the window closes afterwards. Close must then not
            // remove the workspace again, which the log check further down would show as a "Not
            // found" line.
            RemoveWorkspace(w, false);
            w->Close();
            break;
        case LastTabGone:
            w->Tabs()->tbrTabs->CloseTab(w->Tabs()->tbrTabs->Tabs(0));
            break;
        case Terminated:
            // Set around this one Close only, since it changes what closing does: the item stays
            // listed and keeps its window, even for a temporary workspace.
            IsProgramTerminated = true;
            w->Close();
            IsProgramTerminated = false;
            break;
        default:
            w->Close();
            break;
        }
        EXPECT_FALSE(IsWindowVisible(w->Handle())) << c.name;
        // Looked up anew by id, because closing may have taken the item out of the list.
        TWorkspaceItem *item = FindWorkspaceItem(c.id);
        EXPECT_EQ(item != nullptr, c.listed) << c.name;
        if (item)
        {
            EXPECT_EQ(item->Workspace == w, c.keepsWindow) << c.name;
        }
        EXPECT_EQ(Exists(File(c.id)), c.file) << c.name;
        if (c.file)
        {
            // The file as last saved, with its tab: showing the item again brings it back.
            TWorkspaceSnapshot s;
            EXPECT_TRUE(ReadWorkspaceFile(File(c.id), s)) << c.name;
            EXPECT_EQ(s.Cells[0].Tabs.size(), 1u) << c.name;
        }
        EXPECT_FALSE(logCapture.Contains(L"RemoveWorkspace MESS: Not found PARAMS: " + c.id))
            << c.name << ": removed twice";
        if (c.freed)
            EXPECT_TRUE(FreedSoon(ref)) << c.name;
        else
            EXPECT_TRUE(StillThere(ref)) << c.name;
    }
    // TMP11 left the list when it closed, while TMP12 closed with the program ending and kept its
    // item, so one is counted.
    EXPECT_EQ(TemporaryWorkspaceCount, 1); // only the one still listed at the end
}

// Closing the last tab parts the item from its window but leaves the file. Showing the item
// therefore has to build another window and fill it from that file.
TEST_F(ReviewLifecycle, AWorkspaceWhoseLastTabClosedComesBackFromItsFile)
{
    TfrmWorkspace *w = Listed(L"001", true, L"C:\\Kept");
    SaveWorkspace(w->WorkSpaceName(), L"001", w, true);
    w->Tabs()->tbrTabs->CloseTab(w->Tabs()->tbrTabs->Tabs(0));
    TWorkspaceItem *item = FindWorkspaceItem(L"001");
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->Workspace, nullptr);

    ShowWorkspace(item, -1);

    ASSERT_NE(item->Workspace, nullptr);
    // The old pointer is only compared, not followed, as its window is already waiting to be
    // freed.
    EXPECT_NE(item->Workspace, w);
    EXPECT_TRUE(IsWindowVisible(item->Workspace->Handle()));
    ASSERT_NE(item->Workspace->Tabs(), nullptr);
    EXPECT_EQ(TfrmTabs::TabPath(item->Workspace->Tabs()->tbrTabs->Tabs(0)), L"C:\\Kept");
}

// Asks four windows whether the session may end: two that save changes, one that does not and one
// whose workspace was deleted. Only the first two may leave a file behind. The deleted one saves
// changes too, so a plain save on log-off would write its file again.
TEST_F(ReviewLifecycle, TheEndOfTheSessionSavesWhatIsKeptAndNeverBringsBackADeletedOne)
{
    TfrmWorkspace *saving = Listed(L"001", true);
    TfrmWorkspace *other = Listed(L"002", true);
    TfrmWorkspace *plain = Listed(L"003", false);
    TfrmWorkspace *deleted = Listed(L"004", true);
    SaveWorkspace(deleted->WorkSpaceName(), L"004", deleted, true);
    RemoveWorkspace(deleted, false);
    deleted->Close();
    ASSERT_FALSE(Exists(File(L"004")));

    // The deleted window still has a handle, because nothing waits between its Close and this loop
    // and so its delayed free has not run. An answer of 1 lets the session end.
    for (TfrmWorkspace *w : {saving, other, plain, deleted})
        EXPECT_EQ(SendMessageW(w->Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 1);

    EXPECT_TRUE(Exists(File(L"001")));
    EXPECT_TRUE(Exists(File(L"002")));
    EXPECT_FALSE(Exists(File(L"003")));
    EXPECT_FALSE(Exists(File(L"004")));
    // One request or more will do; the check does not ask for one per window.
    EXPECT_GE(shutDowns, 1);
    // The program's end closes and frees what the list holds; the deleted one stays gone.
    IsProgramTerminated = true;
    FreeAllWorkspaces();
    EXPECT_FALSE(Exists(File(L"004")));
    EXPECT_TRUE(Exists(File(L"001")));
}

// The exchange has two steps: a status request, answered with an atom that describes the tab set
// under the cursor, and then the command. The active tab set is deliberately another one, so a
// command that went by the active set could not be told from a right one unless the status text is
// checked too.
TEST_F(ReviewLifecycle, TheCommandAfterAStatusUnderTheCursorSplitsTheTabSetUnderTheCursor)
{
    TfrmWorkspace *w = Window(L"", L"TMP21");
    w->SetBounds(0, 0, 1000, 700);
    TfrmTabs *leftTop = Cell(w, gpLeftTop, 0, {{L"A", L"C:\\A", true}}, 0);
    TfrmTabs *rightTop = Cell(w, gpRightTop, 0, {{L"B", L"C:\\B", true}}, 0);
    // Three of the four cells are filled, which leaves the lower-left one as the single place a
    // split can go to.
    TfrmTabs *rightBottom = Cell(w, gpRightBottom, 0, {{L"C", L"C:\\C", true}}, 0);
    w->SetActiveTabs(leftTop);
    w->Show(-1);
    // Within the real screen, so that the cursor can go anywhere over the window.
    w->SetBounds(0, 0, 800, 600);
    w->UpdateVisibility();
    ASSERT_EQ(w->PanelsCount, 3);

    const POINT centre = rightBottom->ClientToScreen({rightBottom->Width() / 2, rightBottom->Height() / 2});
    ASSERT_TRUE(SetCursorPos(centre.x, centre.y));
    POINT cursor{};
    GetCursorPos(&cursor);
    // If the cursor could not be put there, the test stops here instead of failing later with a
    // status for some other cell.
    ASSERT_EQ(cursor.x, centre.x);
    ASSERT_EQ(cursor.y, centre.y);

    const LRESULT status = SendMessageW(w->Handle(), WM_WORKSPACE_GET_STATUS, WorkspaceGuardFirst, 7);
    ASSERT_NE(status, 0);
    // The reply is an atom that the receiver of the answer has to delete, so it is recorded for
    // TearDown.
    atoms.push_back(static_cast<ATOM>(status));
    EXPECT_EQ(AtomText(status), L"2 C:\\C"); // a vertical split only: the left column has a free cell
    EXPECT_EQ(w->ActiveTabs(), leftTop);

    const std::wstring target = MakeFolder(L"split");
    const ATOM atom = Atom(target);
    EXPECT_EQ(SendMessageW(w->Handle(), WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardAck | fbVertical, atom),
              static_cast<LRESULT>(WorkspaceGuardAck));
    // The acknowledgement comes back before the command has run. The command's atom disappearing
    // is the sign that it was dealt with, so the cells are looked at only after that.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !AtomAlive(atom); }));

    TfrmTabs *leftBottom = w->Grid[gpLeftBottom];
    ASSERT_NE(leftBottom, nullptr);
    ASSERT_EQ(leftBottom->GetCount(), 1);
    EXPECT_EQ(TfrmTabs::TabPath(leftBottom->tbrTabs->Tabs(0)), target);
    EXPECT_EQ(leftTop->GetCount(), 1);
    EXPECT_EQ(rightTop->GetCount(), 1);
    EXPECT_EQ(rightBottom->GetCount(), 1);
    // The three cells from the start plus the new lower-left one; the counts above show that no
    // existing cell took the folder as another tab.
    EXPECT_EQ(w->PanelsCount, 4);
}

// Once a command is acknowledged, the window owns one reference of the atom and must delete
// exactly that one, whether the command runs, is refused or loses its window. A reply of 0 leaves
// the atom with the sender.
TEST_F(ReviewLifecycle, AnAcknowledgedCommandsAtomIsDeletedOnceWhateverBecomesOfTheCommand)
{
    TfrmWorkspace *w = Listed(L"TMP31", false, folder);
    HWND handle = w->Handle();
    auto command = [&](ATOM atom) {
        return SendMessageW(handle, WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardAck | fbTab, atom);
    };

    // Its folder goes away before the command runs: refused then, but the sender let go of it.
    const std::wstring gone = MakeFolder(L"gone");
    const ATOM goneAtom = Atom(gone);
    ASSERT_EQ(command(goneAtom), static_cast<LRESULT>(WorkspaceGuardAck));
    // The folder goes between the acknowledgement and the Pump that runs the command, so it
    // existed when the command was accepted and is gone when it runs.
    RemoveDirectoryW(gone.c_str());
    Pump();
    EXPECT_FALSE(AtomAlive(goneAtom));
    EXPECT_EQ(w->Tabs()->GetCount(), 1);

    // Refused by a direct command (no acknowledgement before): the sender keeps it.
    const ATOM direct = Atom(folder + L"\\never");
    EXPECT_EQ(SendMessageW(handle, WM_WORKSPACE_EXECUTE_BUTTON, WorkspaceGuardAck | fbTab, direct), 0);
    EXPECT_TRUE(AtomAlive(direct));

    // Run: deleted once, a second reference of the same text stays.
    const std::wstring kept = MakeFolder(L"kept");
    const ATOM twice = Atom(kept);
    ASSERT_EQ(Atom(kept), twice);
    ASSERT_EQ(command(twice), static_cast<LRESULT>(WorkspaceGuardAck));
    Pump();
    EXPECT_TRUE(AtomAlive(twice));
    EXPECT_EQ(w->Tabs()->GetCount(), 2);
    // Two references were added and the command used one, so this single delete has to end the
    // atom. If the command had used none, the atom would still be alive in the next check.
    GlobalDeleteAtom(twice);
    EXPECT_FALSE(AtomAlive(twice));

    // The window goes before its posted command runs.
    const ATOM orphan = Atom(MakeFolder(L"orphan"));
    // No Pump stands between this command and FreeAllWorkspaces, so the command is still pending
    // when its window is freed.
    ASSERT_EQ(command(orphan), static_cast<LRESULT>(WorkspaceGuardAck));
    IsProgramTerminated = true;
    FreeAllWorkspaces();
    IsProgramTerminated = false;
    Pump();
    EXPECT_FALSE(AtomAlive(orphan));
}

TEST_F(ReviewLifecycle, TheWorkspaceButtonShowsTheListedWorkspace)
{
    TWorkspaceSnapshot s;
    s.Name = L"Stored";
    s.Cells[0].Tabs = {{L"D", L"C:\\D"}};
    ASSERT_TRUE(WriteWorkspaceFile(File(L"008"), s));
    // Makes the list read the folder again and find the file just written. It has to come before
    // Listed, whose item exists in the list alone and would be lost.
    WorkspaceListTesting::Reset();
    ASSERT_NE(FindWorkspaceItem(L"008"), nullptr);
    TfrmWorkspace *w = Listed(L"TMP41", false);

    // For this button the atom carries a workspace ID, not a folder path.
    const ATOM atom = Atom(L"008");
    ASSERT_EQ(SendMessageW(w->Handle(), WM_WORKSPACE_FOLDER_BUTTON, WorkspaceGuardAck | fbWorkspace, atom),
              static_cast<LRESULT>(WorkspaceGuardAck));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return !AtomAlive(atom); }));
    TWorkspaceItem *item = FindWorkspaceItem(L"008");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->Workspace, nullptr);
    EXPECT_TRUE(IsWindowVisible(item->Workspace->Handle()));
    EXPECT_EQ(item->Workspace->WorkSpaceName(), L"Stored");
}

TEST_F(ReviewLifecycle, TheRefreshRequestPutsTheShownFoldersIntoTheBlock)
{
    TfrmWorkspace *w = Listed(L"TMP51", false, L"C:\\Shown");
    TZivuvuruInstance *pane = w->Tabs()->CurrentZivuvuru();
    ASSERT_NE(pane, nullptr);
    pane->IsFolder = true;
    pane->LastActive = Rtl::TickCount32();
    // Emptied here, so that whatever is read from the block below was put there by the message.
    OpenFoldersBlockTesting::Reset();
    LastZivuvuruActivation = Rtl::TickCount32();

    EXPECT_EQ(SendMessageW(w->Handle(), WM_WORKSPACE_COLLECT_PATHS, WorkspaceGuardFirst, 0), 0);

    // Opened by its name and for reading only, the way another program would reach the block.
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, OpenFoldersMappingName);
    ASSERT_NE(mapping, nullptr);
    void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    const std::vector<TOpenFolder> folders =
        ReadOpenFolders({static_cast<const std::byte *>(view), sizeof(TOpenFoldersBlock)});
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].Path, L"C:\\Shown");
}

} // namespace
