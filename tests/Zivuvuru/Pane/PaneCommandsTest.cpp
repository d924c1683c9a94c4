// The pane's fixed commands on a real pane over temporary folders: new items, the clipboard texts,
// Edit on many items, opening the selection in tabs, the permanent delete's guard and the command
// prompt. Launches are recorded by the fake launcher, questions answered and beeps counted by hooks.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include <shobjidl.h>
#include <functional>
#include <memory>

#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/SpeedButton.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Search/Search.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/PaneSandbox.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/FakeLauncher.h"
#include "Common/Globals.h"
#include "Fuzzy/Collection.h"
#include "Fuzzy/Menu.h"
#include "Zivuvuru/View/ShellViewState.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/View/JamExtensions.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Shell/PaneLaunch.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "tests/Support/LogCapture.h"
#include "tests/Zivuvuru/PaneFixture.h"
#include "tests/Zivuvuru/PaneTestAccess.h"
#include "tests/Zivuvuru/WorkspaceTestAccess.h"

namespace
{

// The ASSERT leaves only this helper: the failure is recorded but the calling test runs on.
// CreateDirectoryW also fails for a name already present or a parent that is absent, so callers
// make each folder once and from the top down.
void MakeFolder(const std::wstring &path)
{
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << Rtl::ToUtf8(path);
}

// Lets paths be compared whether or not they came with a closing backslash: "C:\x\" gives "C:\x".
// Paths of three characters or fewer stay as they are, because "C:\" without its slash would mean
// the current folder of that drive. An empty path passes through, since the size is tested before
// back().
std::wstring WithoutSlash(std::wstring path)
{
    if (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return path;
}

// INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit among them, so it must be ruled
// out first; otherwise a path that does not exist would count as a folder.
bool IsDirectory(const std::wstring &path)
{
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// This is not the negation of IsDirectory: for a path that does not exist both answer false, so a
// true here also proves that the file is there.
bool IsPlainFile(const std::wstring &path)
{
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Each test gets a shown workspace of its own, and the hooks turn what the user would hear or be
// asked into beeps and questions. A test usually opens a folder with Open, selects rows with
// Select, runs an action by name with Run and then looks at the disk, the clipboard, the tabs or
// the recorded launches.
class PaneCommands : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        sandbox.Enter();
        // Both hooks capture this, so they must be taken off again in TearDown before the fixture
        // is destroyed. They are set before the workspace is made, so that its creation is covered
        // as well.
        Ui::SetErrorBeepHook([this] { ++beeps; });
        // The answer is read when the question comes, not when the hook is set, so a test may
        // change it between two commands.
        Ui::SetAskUserHook([this](const std::wstring &text, UINT) {
            questions.push_back(text);
            return answer;
        });
        workspace = Ui::Own<TfrmWorkspace>(&owner);
        tabs = workspace->Tabs();
        workspace->SetBounds(0, 0, 900, 600);
        workspace->Show(-1);
        workspace->BringToForeground();
        // The result is left unread: if the desktop does not grant the foreground, the test goes
        // on after two seconds.
        TestSupport::WaitUntil([&] { return GetForegroundWindow() == workspace->Handle(); }, 2000);
    }
    void TearDown() override
    {
        // A condition that is never true makes this a plain wait of 100 ms, which lets work still
        // under way finish while the workspace exists.
        TestSupport::WaitUntil([] { return false; }, 100);
        Ui::Application().SetActiveForm(nullptr);
        // The workspace goes before the hooks do, so a question or beep raised while it closes
        // still ends in the fixture and not in a real message box that would hold up the run.
        Ui::FreeAndNil(workspace);
        Ui::SetAskUserHook(nullptr);
        Ui::SetErrorBeepHook(nullptr);
        sandbox.Leave();
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : Rtl::ToUtf8(errors.front()));
        UiTest::TearDown();
    }

    // A pane on folder, its listing of items rows done.
    TZivuvuruInstance *Open(const std::wstring &folder, int items)
    {
        TTabZivuvuruBrige *brige = tabs->AddZivuvuru(L"", folder, true, false, 0, false);
        // The new tab is taken to be the last one, and it is made active so that its pane is the
        // one shown.
        tabs->SetActiveTab(tabs->GetCount() - 1);
        TZivuvuruInstance *pane = brige ? brige->ZivuvuruInstance : nullptr;
        // Items must be the exact number of rows. A wrong count does not fail here: the wait runs
        // its full 20 seconds and the pane is returned all the same, so the caller's later checks
        // have to notice it. A pane that could not be made comes back as null.
        if (pane)
            TestSupport::WaitUntil(
                [&] { return PaneTestAccess::IsPopulated(pane) && pane->View()->ItemCount() == items; }, 20000);
        return pane;
    }
    // Adds to the selection and leaves rows already selected as they are; callers that need
    // exactly these names call SelectNone first. The first name not in the list ends the helper,
    // so the names after it stay unselected.
    static void Select(TZivuvuruInstance *pane, const std::vector<std::wstring> &names)
    {
        HWND list = pane->View()->ListViewHandle();
        for (const std::wstring &name : names)
        {
            const int row = pane->View()->IndexOf(name);
            ASSERT_GE(row, 0) << Rtl::ToUtf8(name);
            // The mask holds only LVIS_SELECTED, so the focused row and the other state bits are
            // not touched.
            ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
        }
    }
    // False means either that the pane has no action of that name or that Execute refused, so
    // tests that must tell a typing mistake from a refusal cannot do it by this result alone.
    static bool Run(TZivuvuruInstance *pane, const wchar_t *name)
    {
        Ui::TAction *a = pane->aclActions->FindAction(name);
        return a && a->Execute();
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "item|" picks "item|edit" but not a call that merely holds "item|" further in. The order of
    // the calls is kept.
    static std::vector<std::wstring> CallsStarting(const TFakeLauncher &launcher, const std::wstring &prefix)
    {
        std::vector<std::wstring> out;
        for (const std::wstring &c : launcher.Calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }

    TestSupport::PaneSandbox sandbox;
    Ui::TComponent owner{nullptr};
    TfrmWorkspace *workspace = nullptr;
    TfrmTabs *tabs = nullptr;
    int beeps = 0;
    std::vector<std::wstring> questions;
    // Yes by default, so that a command which asks goes on; a test that wants the refusal sets
    // IDNO before running it.
    int answer = IDYES;
};

} // namespace

// Files and folders share one set of names within a folder, so both must count as taken. With "New
// Folder" and "New Folder (2)" present the command must reach (3); with only a file called "New
// Folder" it must give (2) and leave the file alone.
TEST_F(PaneCommands, NewFolderTakesTheFirstNameNoFileOrFolderHoldsAndOpensItsRename)
{
    struct Case
    {
        std::vector<std::wstring> folders;
        std::vector<std::wstring> files;
        std::wstring expected;
    };
    const Case cases[] = {
        {{L"New Folder", L"New Folder (2)"}, {}, L"New Folder (3)"},
        {{}, {L"New Folder"}, L"New Folder (2)"},
    };
    // Each case in a folder of its own, kept until its pane has gone with the workspace.
    TestSupport::TempDir dirs[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case &c = cases[i];
        TestSupport::TempDir &dir = dirs[i];
        for (const std::wstring &f : c.folders)
            MakeFolder(dir.File(f));
        for (const std::wstring &f : c.files)
            TestSupport::WriteBytes(dir.File(f), "x");
        // The expected row count follows from the case itself: two for the first, one for the
        // second.
        TZivuvuruInstance *pane = Open(dir.Path(), static_cast<int>(c.folders.size() + c.files.size()));
        ASSERT_TRUE(pane);
        ASSERT_TRUE(Run(pane, L"actNewFolder")) << Rtl::ToUtf8(c.expected);
        EXPECT_TRUE(IsDirectory(dir.File(c.expected))) << Rtl::ToUtf8(c.expected);
        // The rename box opens only after the new item has shown up in the view, so it is waited
        // for and not looked at straight after the command.
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return pane->View()->IsEditMode(); }, 5000))
            << "no rename of " << Rtl::ToUtf8(c.expected);
        // The file that held the name must still have its byte: it was neither replaced nor
        // emptied.
        for (const std::wstring &f : c.files)
            EXPECT_EQ(TestSupport::ReadBytes(dir.File(f)), "x");
        // Escape goes to whatever window has the focus, here the rename box, so that no open
        // rename is carried into the next case or the teardown.
        SendMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
    }
}

// Runs twice, once with a file and once with a folder holding the plain name. Both times the
// document must become "New Text Document (2).txt", empty, with the holder of the first name
// unchanged.
TEST_F(PaneCommands, NewTextDocumentMovesOnPastAFileOrFolderOfTheNameAndTruncatesNothing)
{
    TestSupport::TempDir dirs[2];
    for (bool asFolder : {false, true})
    {
        // The bool serves as the index: false is 0 and true is 1, so each round has a folder of
        // its own that lasts until the test ends.
        TestSupport::TempDir &dir = dirs[asFolder];
        const std::wstring taken = dir.File(L"New Text Document.txt");
        if (asFolder)
            MakeFolder(taken);
        else
            TestSupport::WriteBytes(taken, "keep me");
        TZivuvuruInstance *pane = Open(dir.Path(), 1);
        ASSERT_TRUE(pane);
        ASSERT_TRUE(Run(pane, L"actNewText"));
        EXPECT_TRUE(IsPlainFile(dir.File(L"New Text Document (2).txt"))) << "folder: " << asFolder;
        EXPECT_EQ(TestSupport::ReadBytes(dir.File(L"New Text Document (2).txt")), "");
        if (asFolder)
            EXPECT_TRUE(IsDirectory(taken));
        else
            EXPECT_EQ(TestSupport::ReadBytes(taken), "keep me");
        // Moving on to the next free name is the normal course, not an error, so nothing may beep.
        EXPECT_EQ(beeps, 0);
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return pane->View()->IsEditMode(); }, 5000));
        if (!asFolder)
        {
            EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"PaneCommands_NewTextDocumentRename"));
        }
        SendMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
    }
}

// The texts are compared whole, which fixes the separator as well: a line break between two
// entries and none after the last, with the full path for one command and the bare name for the
// other.
TEST_F(PaneCommands, CopyPathAndCopyNamePutOneExactLinePerSelectedFile)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.txt"), "a");
    TestSupport::WriteBytes(dir.File(L"b.txt"), "b");
    TZivuvuruInstance *pane = Open(dir.Path(), 2);
    ASSERT_TRUE(pane);
    Select(pane, {L"a.txt", L"b.txt"});
    // Brings the pane's own record of the selection up to date at once, so the commands do not
    // depend on when the pane would take notice of the new rows.
    PaneTestAccess::UpdateAttributesSelection(pane);

    ASSERT_TRUE(Run(pane, L"actCopyPath"));
    EXPECT_EQ(Ui::ClipboardText(), dir.File(L"a.txt") + L"\r\n" + dir.File(L"b.txt"));
    ASSERT_TRUE(Run(pane, L"actCopyName"));
    EXPECT_EQ(Ui::ClipboardText(), L"a.txt\r\nb.txt");
    EXPECT_EQ(beeps, 0);
}

// The clipboard can be open for one window at a time. A second thread keeps it open throughout the
// command, so the copy cannot succeed; it has to give up in under two seconds and beep exactly
// once.
TEST_F(PaneCommands, CopyPathBeepsWithinABoundWhileAnotherWindowHoldsTheClipboard)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.txt"), "a");
    TZivuvuruInstance *pane = Open(dir.Path(), 1);
    ASSERT_TRUE(pane);
    Select(pane, {L"a.txt"});
    PaneTestAccess::UpdateAttributesSelection(pane);

    // Both events are manual-reset and start unset: held tells this thread that the attempt to
    // open is over, release tells the holder to let go.
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> opened{false};
    std::thread holder([&] {
        // A message-only window is enough to own the clipboard, and it must be made in the
        // holder's thread, which also has to destroy it.
        HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        opened = OpenClipboard(window) != FALSE;
        // Set whether or not the clipboard was opened, so the main thread does not wait in vain;
        // the flag, written before it, says which of the two happened.
        SetEvent(held);
        // The limit ends the thread by itself if the release never comes, and it is far longer
        // than the two seconds allowed to the command.
        WaitForSingleObject(release, 10000);
        if (opened)
            CloseClipboard();
        DestroyWindow(window);
    });
    WaitForSingleObject(held, 5000);
    ASSERT_TRUE(opened);

    const ULONGLONG start = GetTickCount64();
    // The result is left out on purpose of the checks: what counts is the beep and the time taken.
    Run(pane, L"actCopyPath");
    const ULONGLONG took = GetTickCount64() - start;
    // The holder is released and joined before the checks, so the clipboard is free again whatever
    // they say. The handles are closed only after the join, because the thread waits on one of
    // them.
    SetEvent(release);
    holder.join();
    CloseHandle(held);
    CloseHandle(release);
    EXPECT_EQ(beeps, 1);
    EXPECT_LT(took, 2000u);
}

// Two runs of the same command: a thousand items must ask first and, on No, launch nothing; three
// items must run without a question, with the launches spread over later turns of the message
// loop.
TEST_F(PaneCommands, EditOnManyFilesAsksFirstAndLaunchesFromTheLoopOneAtATime)
{
    TestSupport::TempDir dir;
    for (int i = 0; i < 1000; ++i)
        TestSupport::WriteBytes(dir.File(L"f" + std::to_wstring(i) + L".txt"), "");
    TZivuvuruInstance *pane = Open(dir.Path(), 1000);
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->View()->ItemCount(), 1000);
    // From here on launches go to the recorder. It stands before the first command, so no editor
    // is really started.
    TFakeLauncher launcher;
    launcher.InvokeResult = false; // no "edit" verb, as on this host

    ASSERT_TRUE(Run(pane, L"actSelectAll"));
    ASSERT_EQ(pane->View()->SelCount(), 1000);
    answer = IDNO;
    ASSERT_TRUE(Run(pane, L"actFileEdit"));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], L"Are you sure you want to proceed with 1000 items?");
    // Launches come later from the loop, so an empty list right after the command would prove
    // nothing; 400 ms gives a wrongly started run time to show.
    TestSupport::WaitUntil([] { return false; }, 400);
    EXPECT_TRUE(CallsStarting(launcher, L"item|").empty());

    // The refused run left all 1000 rows selected, and Select only adds, so the selection is
    // emptied before the three names are chosen.
    pane->View()->SelectNone();
    Select(pane, {L"f1.txt", L"f2.txt", L"f3.txt"});
    questions.clear();
    const ULONGLONG start = GetTickCount64();
    ASSERT_TRUE(Run(pane, L"actFileEdit"));
    // Execute must come back quickly and before all three launches are made; the remaining ones
    // may appear only while the wait below lets the loop run.
    EXPECT_LT(GetTickCount64() - start, 250u) << "the launches held the loop";
    EXPECT_LT(CallsStarting(launcher, L"item|").size(), 3u);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return CallsStarting(launcher, L"item|").size() == 3; }, 3000));
    // Checks the content as well as the number: three calls, each with the verb "edit".
    EXPECT_EQ(CallsStarting(launcher, L"item|"), std::vector<std::wstring>(3, L"item|edit"));
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(beeps, 0);
}

// Nine folders open without a question and ten ask first. Of a text file and a zip file only the
// zip gets a tab, and a text file alone opens nothing, which is answered with a beep.
TEST_F(PaneCommands, OpenInTabsAsksFromTenItemsOpensFoldersAndZipFilesAndSkipsOtherFiles)
{
    TestSupport::TempDir dir;
    std::vector<std::wstring> folders;
    for (int i = 0; i < 10; ++i)
    {
        folders.push_back(L"d" + std::to_wstring(i));
        MakeFolder(dir.File(folders.back()));
    }
    TestSupport::WriteBytes(dir.File(L"a.txt"), "a");
    TestSupport::WriteBytes(dir.File(L"b.zip"), "PK");
    TZivuvuruInstance *pane = Open(dir.Path(), 12);
    ASSERT_TRUE(pane);

    struct Case
    {
        std::vector<std::wstring> selected;
        bool asks;
        int opened;
    };
    // The second case takes d0 to d9 while the first has already opened d0 to d8, and it still
    // expects ten more tabs: a folder that has a tab is opened again, not looked up.
    const Case cases[] = {
        {std::vector<std::wstring>(folders.begin(), folders.begin() + 9), false, 9},
        {folders, true, 10},
        {{L"a.txt", L"b.zip"}, false, 1},
    };
    for (const Case &c : cases)
    {
        questions.clear();
        pane->View()->SelectNone();
        Select(pane, c.selected);
        // Counted anew for each case, because the tabs of the earlier cases stay open.
        const int before = tabs->GetCount();
        ASSERT_TRUE(Run(pane, L"actOpenSelectedInTabs"));
        EXPECT_EQ(questions.size(), c.asks ? 1u : 0u) << c.selected.size() << " items";
        EXPECT_EQ(tabs->GetCount() - before, c.opened) << c.selected.size() << " items";
    }
    // The count of one does not say which file was opened; looking both paths up shows that it was
    // the zip and not the text file.
    EXPECT_NE(tabs->FindZivuvuru(dir.File(L"b.zip"), false), nullptr);
    EXPECT_EQ(tabs->FindZivuvuru(dir.File(L"a.txt"), false), nullptr);
    EXPECT_EQ(beeps, 0);

    pane->View()->SelectNone();
    Select(pane, {L"a.txt"});
    const int before = tabs->GetCount();
    Run(pane, L"actOpenSelectedInTabs");
    EXPECT_EQ(tabs->GetCount(), before);
    EXPECT_EQ(beeps, 1) << "nothing opened";
}

// With the focus in a text box, the delete key belongs to the text. The command must then leave
// the selected file alone, start nothing and make no sound.
TEST_F(PaneCommands, PermanentDeleteDoesNothingWhileTheQuickSearchBoxHasTheFocus)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.txt"), "a");
    TZivuvuruInstance *pane = Open(dir.Path(), 1);
    ASSERT_TRUE(pane);
    TFakeLauncher launcher;
    Select(pane, {L"a.txt"});
    PaneTestAccess::UpdateAttributesSelection(pane);
    // The box as the quick search opens it: a text box of the pane's top panel.
    auto *box = Ui::Own<Ui::TEdit>(pane);
    box->SetParent(PaneTestAccess::Controls(pane).pnlTop);
    PaneTestAccess::Quick(pane).edtQuickSearch = box;
    box->SetFocus();
    // The guard depends on the focus, so the test is worth something only once the box really has
    // it; without this check a slow focus change would put the file at stake.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return box->Focused(); }, 2000));

    Run(pane, L"actDeletePerm");
    // Gives a delete that was started in the background time to show itself before the file is
    // looked for.
    TestSupport::WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(IsPlainFile(dir.File(L"a.txt")));
    EXPECT_TRUE(launcher.Calls.empty());
    EXPECT_EQ(beeps, 0);
    // The box was put there by the test and not by the quick search, so the pane's pointer to it
    // is cleared before the teardown frees things.
    PaneTestAccess::Quick(pane).edtQuickSearch = nullptr;
}

// A folder name may contain a text that cmd would replace by a variable's value. The plain prompt
// gets the folder as its working directory, where no expansion takes place; the elevated one gets
// it inside a pushd command, where the percent signs need care.
TEST_F(PaneCommands, CommandPromptGetsThePathOfAFolderWithPercentSignsUnexpanded)
{
    TestSupport::TempDir dir;
    const std::wstring folder = dir.File(L"a%PATH%b");
    MakeFolder(folder);
    TZivuvuruInstance *pane = Open(folder, 0);
    ASSERT_TRUE(pane);
    // Makes sure first that the pane itself took the name literally; otherwise the launches below
    // would be compared with the wrong folder.
    ASSERT_EQ(pane->Path(), folder);
    TFakeLauncher launcher;

    ASSERT_TRUE(Run(pane, L"actOpenCommand"));
    ASSERT_TRUE(Run(pane, L"actOpenCommandAdmin"));
    // Each percent sign stands between a closing and a reopening quote, so a%PATH%b becomes
    // a"%"PATH"%"b. What lies between the two signs is then "PATH" with its quotes, which names no
    // variable, and cmd leaves it as it stands.
    const std::wstring escaped = WithoutSlash(dir.Path()) + L"\\a\"%\"PATH\"%\"b";
    // The whole list is compared, so the order of the two calls and the absence of any third are
    // checked too.
    EXPECT_EQ(launcher.Calls, (std::vector<std::wstring>{
                                  L"execute|cmd.exe|||" + folder + L"||1",
                                  L"execute|cmd.exe|admin|/s /k pushd \"" + escaped + L"\"|||1",
                              }));
}

// Comparing the whole list of captions pins the order and the separators, which show as "-".
// Adding, moving or renaming an entry therefore means changing this list as well.
TEST_F(PaneCommands, TheMoreMenuListsThePaletteFirstAndTheCommandsInGroups)
{
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = Open(dir.Path(), 0);
    ASSERT_TRUE(pane);
    std::vector<std::wstring> captions;
    Ui::TMenuItem *items = PaneTestAccess::Controls(pane).pmnMore->Items();
    for (size_t i = 0; i < items->Count(); ++i)
        captions.push_back(items->Items(i)->Caption());
    EXPECT_EQ(captions,
              (std::vector<std::wstring>{L"Command Palette...", L"-", L"New Folder", L"New Text Document", L"-",
                                         L"Select All", L"Invert Selection", L"-", L"Search Files...", L"-",
                                         L"Open command prompt...", L"Open command prompt as administrator...", L"-",
                                         L"Map network drive...", L"Disconnect network drive..."}));
    // An ASSERT, because the next lines read the entry at index 1. That entry has to exist but
    // stay hidden.
    ASSERT_EQ(PaneTestAccess::Controls(pane).pmnDelete->Items()->Count(), 2u);
    EXPECT_EQ(PaneTestAccess::Controls(pane).pmnDelete->Items()->Items(1)->Caption(), L"Delete after restart");
    EXPECT_FALSE(PaneTestAccess::Controls(pane).pmnDelete->Items()->Items(1)->Visible());
}

TEST_F(PaneCommands, ToolbarHintsCarryTheirShortcutsAndTheNavigationMenuHidesTheButtonItCameFrom)
{
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = Open(dir.Path(), 0);
    ASSERT_TRUE(pane);
    // The shortcuts as the first pane registers them (other tests may have taken them off the map).
    RegisterHotkeys(pane->aclActions, hlZivuvuru, false);

    Ui::TPopupMenu *menu = PaneTestAccess::Controls(pane).pmnNavigation;
    for (Ui::TSpeedButton *from : {PaneTestAccess::Controls(pane).btnUp, PaneTestAccess::Controls(pane).btnBack,
                                   PaneTestAccess::Controls(pane).btnForward})
    {
        // The handler decides by the button the menu belongs to, so this must be set before
        // OnPopup. Calling the handler directly prepares the items without showing the menu, which
        // would wait for the user.
        menu->SetPopupComponent(from);
        menu->OnPopup(menu);
        for (size_t i = 0; i < menu->Items()->Count(); ++i)
        {
            Ui::TMenuItem *item = menu->Items()->Items(i);
            // True only where the item's action is that of the button: from btnUp the Up entry
            // must be hidden while Back, Forward and all other entries stay visible. Going through
            // the three buttons in turn also shows that an entry hidden for one comes back for the
            // next.
            const bool own = (item->Action() == PaneTestAccess::Controls(pane).actUp &&
                              from == PaneTestAccess::Controls(pane).btnUp) ||
                             (item->Action() == PaneTestAccess::Controls(pane).actBack &&
                              from == PaneTestAccess::Controls(pane).btnBack) ||
                             (item->Action() == PaneTestAccess::Controls(pane).actForward &&
                              from == PaneTestAccess::Controls(pane).btnForward);
            EXPECT_EQ(item->Visible(), !own) << Rtl::ToUtf8(item->Caption()) << " from " << Rtl::ToUtf8(from->Name());
        }
    }
    EXPECT_EQ(PaneTestAccess::Controls(pane).btnRefresh->Hint(), L"Refresh (F5)");
    EXPECT_EQ(PaneTestAccess::Controls(pane).btnCopy->Hint(), L"Copy the selected items to the Clipboard (Ctrl+C)");
    EXPECT_EQ(PaneTestAccess::Controls(pane).btnUp->Hint(), L"Up (BkSp)");
}

TEST_F(PaneCommands, SearchFilesWithoutAQuickSearchOpensTheSearchForTheFolderWithNoQuery)
{
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = Open(dir.Path(), 0);
    ASSERT_TRUE(pane);
    // The record of requests is shared by the process, so it is emptied first for the count of one
    // to hold, and again at the end for the tests that follow.
    SearchFilesTesting::Reset();
    SearchFilesTesting::SetWindowsSuppressed(true);
    const bool ran = Run(pane, L"actSearchFiles");
    // Lifted before the first check, since a failing ASSERT leaves the test at once and would
    // otherwise keep search windows suppressed for later tests.
    SearchFilesTesting::SetWindowsSuppressed(false);
    ASSERT_TRUE(ran);
    ASSERT_EQ(SearchFilesTesting::Requests().size(), 1u);
    const SearchFilesTesting::TRequest &r = SearchFilesTesting::Requests()[0];
    EXPECT_EQ(r.Form, workspace);
    // The pane's folder reaches the search without its closing backslash.
    EXPECT_EQ(r.Folder, WithoutSlash(dir.Path()));
    EXPECT_EQ(r.WindowId, workspace->WindowID());
    EXPECT_EQ(r.Query, L"");
    SearchFilesTesting::Reset();
}

// The pane's commands where their parts meet, on real panes of a shown workspace: a filter's
// shortcut through the list, an Edit run whose pane goes mid-run, the sort text on its way to the
// view, and the enabled state of every command for the usual selections.
namespace
{

// A launcher whose item launches run a step of the test's own; nothing is started.
class TStepLauncher final : public IPaneLauncher
{
  public:
    // Registers itself for its lifetime. The destructor sets the launcher to null and does not
    // bring back an earlier one, so two of these must not overlap.
    TStepLauncher()
    {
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
    // Refusing the verb here makes the Edit command fall back on ShellExecuteItem, which is where
    // the test's step runs.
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
        // Counted before the step runs, so the step sees the number of its own launch: 1 during
        // the first. An empty OnItem is allowed and only counts.
        ++ItemLaunches;
        if (OnItem)
            OnItem();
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
    std::function<void()> OnItem;
};

// A view that cannot sort, as the shell view on this host: every call answers E_NOTIMPL, and the
// sort columns handed to it are kept.
class TNoSortViewState final : public IShellViewState
{
  public:
    // Keeps a reference, not a copy: the test reads the calls from its own vector, which must
    // therefore outlive every use of this state.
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
        // Appends, so that a second call for the same listing shows as a larger size; the test
        // empties the vector before each round. The failure is returned only after the columns are
        // kept.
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

// Counts matches that do not overlap, as the search goes on behind each match: "aa" is found twice
// in "aaaa". The part must not be empty, since the search would then find it at the same place
// without end.
size_t Occurrences(const std::wstring &text, const std::wstring &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Like the fixture above but built on PaneCommandFixture, which is shared with other tests. It
// adds closing a tab with its pane freed at once, and a Select that replaces the selection.
class ReviewCommands : public PaneCommandFixture
{
  protected:
    void SetUp() override
    {
        StartCommandTest();
        // The filters belong to the process and not to the workspace, so they are emptied at both
        // ends; no test sees another's.
        GetFilters().clear();
        workspace = std::make_unique<TfrmWorkspace>(nullptr);
        workspace->SetBounds(0, 0, 900, 600);
        workspace->Show(-1);
        workspace->BringToForeground();
    }
    void TearDown() override
    {
        EndCommandTest();
        GetFilters().clear();
    }
    // Closes the tab at index and frees its pane now rather than after the pool's wait.
    void CloseTab(int index)
    {
        TfrmTabs *tabs = workspace->Tabs();
        tabs->RemoveTab(tabs->tbrTabs->Tabs(index));
        // A closed tab's pane is handed to the idle pool. Taking what is due at the largest
        // possible time makes every wait count as over, so all panes in the pool are freed here,
        // not only the one just closed.
        for (TZivuvuruInstance *due : ZivuvuruPoolTesting::Schedule().TakeDue(UINT64_MAX))
            Ui::FreeAndNil(due);
    }
    // Clears first, so the names given are the whole selection and an empty list means nothing
    // selected. The pane's record of the selection is refreshed last, which does not happen if a
    // name is missing and the ASSERT leaves early.
    static void Select(TZivuvuruInstance *pane, const std::vector<std::wstring> &names)
    {
        pane->View()->SelectNone();
        HWND list = pane->View()->ListViewHandle();
        for (const std::wstring &name : names)
        {
            const int row = pane->View()->IndexOf(name);
            ASSERT_GE(row, 0) << Rtl::ToUtf8(name);
            ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
        }
        PaneTestAccess::UpdateAttributesSelection(pane);
    }
};

} // namespace

TEST_F(ReviewCommands, AStoredFilterShortcutChoosesTheFilterThroughTheListWhileThePaneHoldsTheShortcuts)
{
    // The map key and the filter's own number agree, and the same number ends the action's name:
    // filter 1 is chosen by "Filter1".
    GetFilters()[1] = TFilter{1, L"Video", L"*.avi", L""};
    GetFilters()[2] = TFilter{2, L"Audio", L"*.mp3", L""};
    TZivuvuruInstance *other = OpenTab(Folder(L"two"));
    TZivuvuruInstance *pane = OpenTab(Folder(L"one"));
    ASSERT_TRUE(pane && other);
    HWND list = pane->View()->ListViewHandle();
    ASSERT_TRUE(list);

    // The maps hold the shortcut; the dynamic actions, made anew on every rebuild, hold none.
    auto store = [](TZivuvuruInstance *owner, const wchar_t *name, Ui::TShortCut shortCut) {
        // The action carries the shortcut only while the list is registered and loses it right
        // after. A key press can then work only through the registered map, which is the path
        // under test.
        Ui::TAction *action = owner->aclActionsDynamic->FindAction(name);
        ASSERT_NE(action, nullptr);
        action->SetShortCut(shortCut);
        RegisterHotkeys(owner->aclActionsDynamic, hlZivuvuru, true);
        action->SetShortCut(0);
    };
    // Rebuilding makes this pane's dynamic list the registered one, which the next line confirms.
    // The shortcut has to be stored after that, as a rebuild makes new actions.
    pane->GenerateDynamicActions(true);
    ASSERT_EQ(RegisteredDynamicList(hlZivuvuru), pane->aclActionsDynamic);
    store(pane, L"Filter1", VK_F9);
    ASSERT_EQ(GetHotkeyFromAction(L"Filter1"), static_cast<Ui::TShortCut>(VK_F9));

    PressKey(list, VK_F9);
    EXPECT_TRUE(TestSupport::WaitUntil([pane] { return PaneTestAccess::IndividualSettings(pane).Filter == 1; }, 3000))
        << "the key did not choose Video";
    // Choosing a filter lists the folder again; the second key press must not fall into that
    // listing.
    ASSERT_TRUE(TestSupport::WaitUntil([pane] { return PaneTestAccess::IsPopulated(pane); }, 10000));

    // Another pane's list takes the shortcuts over: the key means Audio, and the registry finds it
    // in the list of the pane the key was pressed in, never in the other one.
    other->GenerateDynamicActions(true);
    store(other, L"Filter2", VK_F9);
    PressKey(list, VK_F9);
    EXPECT_TRUE(TestSupport::WaitUntil([pane] { return PaneTestAccess::IndividualSettings(pane).Filter == 2; }, 3000));
    ASSERT_TRUE(TestSupport::WaitUntil([pane] { return PaneTestAccess::IsPopulated(pane); }, 10000));
    // Its list supplied the meaning of the key, but the filter of the other pane must stay at 0:
    // the choice belongs to the pane where the key was pressed.
    EXPECT_EQ(PaneTestAccess::IndividualSettings(other).Filter, 0);
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(ReviewCommands, AnEditRunStopsWhenItsPaneIsFreedDuringALaunch)
{
    const std::wstring folder = Folder(L"edit");
    for (const wchar_t *name : {L"a.txt", L"b.txt", L"c.txt"})
        TestSupport::WriteBytes(folder + L"\\" + name, "x");
    // Takes index 0, so the pane under test is at index 1, and the workspace still has a tab once
    // that one is closed.
    ASSERT_TRUE(OpenTab(Folder(L"stay")));
    TZivuvuruInstance *pane = OpenTab(folder);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(TestSupport::WaitUntil([pane] { return pane->View()->ItemCount() == 3; }, 10000));
    Select(pane, {L"a.txt", L"b.txt", L"c.txt"});
    ASSERT_EQ(pane->View()->SelCount(), 3);

    TStepLauncher launcher;
    // The token is fetched while the pane lives and can be read after it is gone, which the pane
    // itself cannot.
    auto alive = pane->AliveToken();
    // The program the first launch waits for lets the loop run, and the pane's tab is closed there.
    launcher.OnItem = [&] {
        // Only the first launch closes the tab. If the run wrongly went on, later launches would
        // merely raise the count, and the check for 1 would catch them.
        if (launcher.ItemLaunches == 1)
            CloseTab(1);
    };
    Ui::TAction *edit = pane->aclActions->FindAction(L"actFileEdit");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->Execute());
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return launcher.ItemLaunches >= 1; }, 3000));
    // Without this the test could pass for the wrong reason: the count means something only if the
    // pane was really freed during the launch.
    ASSERT_FALSE(*alive) << "the pane was not freed";
    // Gives launches for the two remaining files time to come, if anything were still to start
    // them.
    TestSupport::WaitUntil([] { return false; }, 1000);
    EXPECT_EQ(launcher.ItemLaunches, 1) << "the run went on for a freed pane";
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(ReviewCommands, SortByNameReachesTheViewAscendingThenDescendingAndSaysTheMissingSortOnce)
{
    const std::wstring folder = Folder(L"sort");
    TestSupport::WriteBytes(folder + L"\\a.txt", "x");
    TZivuvuruInstance *pane = OpenTab(folder);
    ASSERT_TRUE(pane);
    std::vector<SORTCOLUMN> applied;
    pane->View()->SetViewState(std::make_unique<TNoSortViewState>(applied));
    Ui::TAction *sort = pane->aclActions->FindAction(L"actSortByName");
    ASSERT_NE(sort, nullptr);

    // Each run of the command turns the direction round, so the third must be ascending again; two
    // rounds alone would not show that it turns back.
    const int expected[] = {SORT_ASCENDING, SORT_DESCENDING, SORT_ASCENDING};
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        applied.clear();
        ASSERT_TRUE(sort->Execute());
        ASSERT_TRUE(TestSupport::WaitUntil([pane] { return PaneTestAccess::IsPopulated(pane); }, 10000));
        // The listing is already done; the extra time would let a second sort call arrive, which
        // the size of 1 then rules out.
        TestSupport::WaitUntil([] { return false; }, 200);
        ASSERT_EQ(applied.size(), 1u) << "one sort call per listing";
        EXPECT_EQ(applied[0].direction, expected[round]);
    }
    // A view that cannot sort is said once in the process, not for every listing or click, and is
    // no error.
    const std::wstring log = logCapture.Text();
    EXPECT_EQ(Occurrences(log, L"TJamSystemShellView.SetSortColumn: SetSortColumns not available"), 1u)
        << Rtl::ToUtf8(log);
    EXPECT_EQ(Occurrences(log, L"TJamSystemShellView.GetSortColumn: GetSortColumns not available"), 1u)
        << Rtl::ToUtf8(log);
    EXPECT_EQ(Occurrences(log, L"SortColumns fail"), 0u) << Rtl::ToUtf8(log);
    // After three rounds the stored text names column 0 and direction 1, the value of
    // SORT_ASCENDING. The direction is remembered even though the view refused each sort.
    EXPECT_EQ(PaneTestAccess::IndividualSettings(pane).SortColumn, SortColumnToString(0, false) + L"DRCTN=1");
}

TEST_F(ReviewCommands, EveryCommandIsEnabledAsTheSelectionAndFocusSay)
{
    const std::wstring folder = Folder(L"table");
    TestSupport::WriteBytes(folder + L"\\a.txt", "x");
    CreateDirectoryW((folder + L"\\sub").c_str(), nullptr);
    TZivuvuruInstance *pane = OpenTab(folder);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(TestSupport::WaitUntil([pane] { return pane->View()->ItemCount() == 2; }, 10000));

    struct Case
    {
        const char *what;
        std::vector<std::wstring> selected;
        bool boxFocused;
        // Enabled: copy family, delete family, edit, rename and open in tabs.
        bool copy, del, edit, rename, tabs;
    };
    // A folder differs from a file only in that it cannot be edited. The last row keeps the delete
    // commands enabled with the box focused: that guard works when the command runs, as the
    // permanent delete's test shows, not by disabling the action.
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
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Select(pane, c.selected);
        Ui::TEdit *box = nullptr;
        if (c.boxFocused)
        {
            box = Ui::Own<Ui::TEdit>(pane);
            box->SetParent(PaneTestAccess::Controls(pane).pnlTop);
            PaneTestAccess::Quick(pane).edtQuickSearch = box;
            box->SetFocus();
            ASSERT_TRUE(TestSupport::WaitUntil([&] { return box->Focused(); }, 2000));
        }
        // Update works the state out afresh; without it Enabled could still tell of the previous
        // case. A missing action is reported with EXPECT and a plain false, because ASSERT cannot
        // be used in a function that returns a value.
        auto enabled = [pane](const wchar_t *name) {
            Ui::TAction *a = pane->aclActions->FindAction(name);
            EXPECT_NE(a, nullptr) << Rtl::ToUtf8(name);
            if (!a)
                return false;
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
            // The pane's pointer is cleared before the box is freed, so the pane is at no time
            // left with a box that no longer exists, and the next case starts without one.
            PaneTestAccess::Quick(pane).edtQuickSearch = nullptr;
            Ui::FreeAndNil(box);
        }
    }
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(errors.empty()) << FirstError();
}

// Every pane's command comes from one table: each pane's action keeps its own state and runs on its
// own pane only, and a freed pane leaves the table to the others.
TEST_F(ReviewCommands, APanesCommandKeepsItsOwnStateAndRunsOnItsOwnPaneOnly)
{
    const std::wstring folderA = Folder(L"a"), folderB = Folder(L"b");
    for (const std::wstring &folder : {folderA, folderB})
        for (const wchar_t *name : {L"1.txt", L"2.txt"})
            TestSupport::WriteBytes(folder + L"\\" + name, "x");
    TZivuvuruInstance *a = OpenTab(folderA);
    TZivuvuruInstance *b = OpenTab(folderB);
    ASSERT_TRUE(a && b);
    for (TZivuvuruInstance *pane : {a, b})
        ASSERT_TRUE(TestSupport::WaitUntil([pane] { return pane->View()->ItemCount() == 2; }, 10000));
    // Both panes start with nothing selected, so the counts of 2 and 0 below can come only from
    // the commands run here.
    Select(a, {});
    Select(b, {});
    auto action = [](TZivuvuruInstance *pane, const wchar_t *name) {
        Ui::TAction *found = pane->aclActions->FindAction(name);
        EXPECT_NE(found, nullptr) << Rtl::ToUtf8(name);
        return found;
    };
    // Two actions but one row: the state is held per pane, while the description behind it is
    // shared.
    ASSERT_NE(action(a, L"actSelectAll"), action(b, L"actSelectAll"));
    ASSERT_EQ(action(a, L"actSelectAll")->Row(), action(b, L"actSelectAll")->Row());

    // Run in B: B's list is selected, A's is not; each pane's Rename follows its own selection.
    ASSERT_TRUE(action(b, L"actSelectAll")->Execute());
    EXPECT_EQ(b->View()->SelCount(), 2);
    EXPECT_EQ(a->View()->SelCount(), 0);
    for (TZivuvuruInstance *pane : {a, b})
        action(pane, L"actRename")->Update();
    EXPECT_TRUE(action(b, L"actRename")->Enabled());
    EXPECT_FALSE(action(a, L"actRename")->Enabled());
    // A handler run by a caller that does not look at the state (the shortcuts' way) acts on B only.
    Ui::TAction *invert = action(b, L"actSelectInvert");
    // Goes past Execute straight to the handler. B has both files selected, so inverting gives 0;
    // A has none, so an invert that strayed there would give 2.
    invert->OnExecute(invert);
    EXPECT_EQ(b->View()->SelCount(), 0);
    EXPECT_EQ(a->View()->SelCount(), 0);

    // A copy of the text taken before A's is changed, to compare with afterwards.
    const std::wstring hintOfB = action(b, L"actCopy")->Hint();
    action(a, L"actDetails")->SetChecked(true);
    action(a, L"actCopy")->SetHint(L"A's own hint");
    EXPECT_FALSE(action(b, L"actDetails")->Checked());
    EXPECT_EQ(action(b, L"actCopy")->Hint(), hintOfB);

    // A goes; B's commands and a new pane's still run from the same rows.
    const Ui::TActionRow *row = action(b, L"actSelectAll")->Row();
    auto aliveA = a->AliveToken();
    // A was opened first, so it is at index 0; B moves down to take its place.
    CloseTab(0);
    ASSERT_FALSE(*aliveA) << "the pane was not freed";
    ASSERT_EQ(workspace->Tabs()->GetCount(), 1);
    EXPECT_TRUE(action(b, L"actSelectAll")->Execute());
    EXPECT_EQ(b->View()->SelCount(), 2);
    // Opened on the freed pane's folder, to show that a pane made after another has gone gets the
    // same row, caption and working commands.
    TZivuvuruInstance *c = OpenTab(folderA);
    ASSERT_TRUE(c);
    ASSERT_TRUE(TestSupport::WaitUntil([c] { return c->View()->ItemCount() == 2; }, 10000));
    EXPECT_EQ(action(c, L"actSelectAll")->Row(), row);
    EXPECT_EQ(action(c, L"actSelectAll")->Caption(), L"Select All");
    // Only the beginning is compared, since the hint may go on with the shortcut in brackets. It
    // also shows that the text set on A did not reach the shared row.
    EXPECT_EQ(action(c, L"actCopy")->Hint().rfind(L"Copy the selected items to the Clipboard", 0), 0u);
    Select(c, {});
    ASSERT_TRUE(action(c, L"actSelectAll")->Execute());
    EXPECT_EQ(c->View()->SelCount(), 2);
    action(c, L"actRename")->Update();
    EXPECT_TRUE(action(c, L"actRename")->Enabled());
    EXPECT_TRUE(errors.empty()) << FirstError();
}
