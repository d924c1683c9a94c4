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
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/PaneSandbox.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/FakeLauncher.h"

namespace
{

void MakeFolder(const std::wstring &path)
{
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << Rtl::ToUtf8(path);
}

std::wstring WithoutSlash(std::wstring path)
{
    if (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return path;
}

bool IsDirectory(const std::wstring &path)
{
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsPlainFile(const std::wstring &path)
{
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

class PaneCommands : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        sandbox.Enter();
        Ui::SetErrorBeepHook([this] { ++beeps; });
        Ui::SetAskUserHook([this](const std::wstring &text, UINT) {
            questions.push_back(text);
            return answer;
        });
        workspace = Ui::Own<TfrmWorkspace>(&owner);
        tabs = workspace->Tabs();
        workspace->SetBounds(0, 0, 900, 600);
        workspace->Show(-1);
        workspace->BringToForeground();
        TestSupport::WaitUntil([&] { return GetForegroundWindow() == workspace->Handle(); }, 2000);
    }
    void TearDown() override
    {
        TestSupport::WaitUntil([] { return false; }, 100);
        Ui::Application().SetActiveForm(nullptr);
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
        tabs->SetActiveTab(tabs->GetCount() - 1);
        TZivuvuruInstance *pane = brige ? brige->ZivuvuruInstance : nullptr;
        if (pane)
            TestSupport::WaitUntil([&] { return pane->IsPopulated() && pane->shvShellView->ItemCount() == items; },
                                   20000);
        return pane;
    }
    static void Select(TZivuvuruInstance *pane, const std::vector<std::wstring> &names)
    {
        HWND list = pane->shvShellView->ListViewHandle();
        for (const std::wstring &name : names)
        {
            const int row = pane->shvShellView->IndexOf(name);
            ASSERT_GE(row, 0) << Rtl::ToUtf8(name);
            ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
        }
    }
    static bool Run(TZivuvuruInstance *pane, const wchar_t *name)
    {
        Ui::TAction *a = pane->aclActions->FindAction(name);
        return a && a->Execute();
    }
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
    int answer = IDYES;
};

} // namespace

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
        TZivuvuruInstance *pane = Open(dir.Path(), static_cast<int>(c.folders.size() + c.files.size()));
        ASSERT_TRUE(pane);
        ASSERT_TRUE(Run(pane, L"actNewFolder")) << Rtl::ToUtf8(c.expected);
        EXPECT_TRUE(IsDirectory(dir.File(c.expected))) << Rtl::ToUtf8(c.expected);
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return pane->shvShellView->IsEditMode(); }, 5000))
            << "no rename of " << Rtl::ToUtf8(c.expected);
        for (const std::wstring &f : c.files)
            EXPECT_EQ(TestSupport::ReadBytes(dir.File(f)), "x");
        SendMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
    }
}

TEST_F(PaneCommands, NewTextDocumentMovesOnPastAFileOrFolderOfTheNameAndTruncatesNothing)
{
    TestSupport::TempDir dirs[2];
    for (bool asFolder : {false, true})
    {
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
        EXPECT_EQ(beeps, 0);
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return pane->shvShellView->IsEditMode(); }, 5000));
        if (!asFolder)
            EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"PaneCommands_NewTextDocumentRename"));
        SendMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
    }
}

TEST_F(PaneCommands, CopyPathAndCopyNamePutOneExactLinePerSelectedFile)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.txt"), "a");
    TestSupport::WriteBytes(dir.File(L"b.txt"), "b");
    TZivuvuruInstance *pane = Open(dir.Path(), 2);
    ASSERT_TRUE(pane);
    Select(pane, {L"a.txt", L"b.txt"});
    pane->UpdateAttributesSelection();

    ASSERT_TRUE(Run(pane, L"actCopyPath"));
    EXPECT_EQ(Ui::ClipboardText(), dir.File(L"a.txt") + L"\r\n" + dir.File(L"b.txt"));
    ASSERT_TRUE(Run(pane, L"actCopyName"));
    EXPECT_EQ(Ui::ClipboardText(), L"a.txt\r\nb.txt");
    EXPECT_EQ(beeps, 0);
}

TEST_F(PaneCommands, CopyPathBeepsWithinABoundWhileAnotherWindowHoldsTheClipboard)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.txt"), "a");
    TZivuvuruInstance *pane = Open(dir.Path(), 1);
    ASSERT_TRUE(pane);
    Select(pane, {L"a.txt"});
    pane->UpdateAttributesSelection();

    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> opened{false};
    std::thread holder([&] {
        HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        opened = OpenClipboard(window) != FALSE;
        SetEvent(held);
        WaitForSingleObject(release, 10000);
        if (opened)
            CloseClipboard();
        DestroyWindow(window);
    });
    WaitForSingleObject(held, 5000);
    ASSERT_TRUE(opened);

    const ULONGLONG start = GetTickCount64();
    Run(pane, L"actCopyPath");
    const ULONGLONG took = GetTickCount64() - start;
    SetEvent(release);
    holder.join();
    CloseHandle(held);
    CloseHandle(release);
    EXPECT_EQ(beeps, 1);
    EXPECT_LT(took, 2000u);
}

TEST_F(PaneCommands, EditOnManyFilesAsksFirstAndLaunchesFromTheLoopOneAtATime)
{
    TestSupport::TempDir dir;
    for (int i = 0; i < 1000; ++i)
        TestSupport::WriteBytes(dir.File(L"f" + std::to_wstring(i) + L".txt"), "");
    TZivuvuruInstance *pane = Open(dir.Path(), 1000);
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->shvShellView->ItemCount(), 1000);
    TFakeLauncher launcher;
    launcher.InvokeResult = false; // no "edit" verb, as on this host

    ASSERT_TRUE(Run(pane, L"actSelectAll"));
    ASSERT_EQ(pane->shvShellView->SelCount(), 1000);
    answer = IDNO;
    ASSERT_TRUE(Run(pane, L"actFileEdit"));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], L"Are you sure you want to proceed with 1000 items?");
    TestSupport::WaitUntil([] { return false; }, 400);
    EXPECT_TRUE(CallsStarting(launcher, L"item|").empty());

    pane->shvShellView->SelectNone();
    Select(pane, {L"f1.txt", L"f2.txt", L"f3.txt"});
    questions.clear();
    const ULONGLONG start = GetTickCount64();
    ASSERT_TRUE(Run(pane, L"actFileEdit"));
    EXPECT_LT(GetTickCount64() - start, 250u) << "the launches held the loop";
    EXPECT_LT(CallsStarting(launcher, L"item|").size(), 3u);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return CallsStarting(launcher, L"item|").size() == 3; }, 3000));
    EXPECT_EQ(CallsStarting(launcher, L"item|"), std::vector<std::wstring>(3, L"item|edit"));
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(beeps, 0);
}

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
    const Case cases[] = {
        {std::vector<std::wstring>(folders.begin(), folders.begin() + 9), false, 9},
        {folders, true, 10},
        {{L"a.txt", L"b.zip"}, false, 1},
    };
    for (const Case &c : cases)
    {
        questions.clear();
        pane->shvShellView->SelectNone();
        Select(pane, c.selected);
        const int before = tabs->GetCount();
        ASSERT_TRUE(Run(pane, L"actOpenSelectedInTabs"));
        EXPECT_EQ(questions.size(), c.asks ? 1u : 0u) << c.selected.size() << " items";
        EXPECT_EQ(tabs->GetCount() - before, c.opened) << c.selected.size() << " items";
    }
    EXPECT_NE(tabs->FindZivuvuru(dir.File(L"b.zip"), false), nullptr);
    EXPECT_EQ(tabs->FindZivuvuru(dir.File(L"a.txt"), false), nullptr);
    EXPECT_EQ(beeps, 0);

    pane->shvShellView->SelectNone();
    Select(pane, {L"a.txt"});
    const int before = tabs->GetCount();
    Run(pane, L"actOpenSelectedInTabs");
    EXPECT_EQ(tabs->GetCount(), before);
    EXPECT_EQ(beeps, 1) << "nothing opened";
}

TEST_F(PaneCommands, PermanentDeleteDoesNothingWhileTheQuickSearchBoxHasTheFocus)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.txt"), "a");
    TZivuvuruInstance *pane = Open(dir.Path(), 1);
    ASSERT_TRUE(pane);
    TFakeLauncher launcher;
    Select(pane, {L"a.txt"});
    pane->UpdateAttributesSelection();
    // The box as the quick search opens it: a text box of the pane's top panel.
    auto *box = Ui::Own<Ui::TEdit>(pane);
    box->SetParent(pane->pnlTop);
    pane->edtQuickSearch = box;
    box->SetFocus();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return box->Focused(); }, 2000));

    Run(pane, L"actDeletePerm");
    TestSupport::WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(IsPlainFile(dir.File(L"a.txt")));
    EXPECT_TRUE(launcher.Calls.empty());
    EXPECT_EQ(beeps, 0);
    pane->edtQuickSearch = nullptr;
}

TEST_F(PaneCommands, CommandPromptGetsThePathOfAFolderWithPercentSignsUnexpanded)
{
    TestSupport::TempDir dir;
    const std::wstring folder = dir.File(L"a%PATH%b");
    MakeFolder(folder);
    TZivuvuruInstance *pane = Open(folder, 0);
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->Path(), folder);
    TFakeLauncher launcher;

    ASSERT_TRUE(Run(pane, L"actOpenCommand"));
    ASSERT_TRUE(Run(pane, L"actOpenCommandAdmin"));
    const std::wstring escaped = WithoutSlash(dir.Path()) + L"\\a\"%\"PATH\"%\"b";
    EXPECT_EQ(launcher.Calls, (std::vector<std::wstring>{
                                  L"execute|cmd.exe|||" + folder + L"||1",
                                  L"execute|cmd.exe|admin|/s /k pushd \"" + escaped + L"\"|||1",
                              }));
}

TEST_F(PaneCommands, TheMoreMenuListsThePaletteFirstAndTheCommandsInGroups)
{
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = Open(dir.Path(), 0);
    ASSERT_TRUE(pane);
    std::vector<std::wstring> captions;
    Ui::TMenuItem *items = pane->pmnMore->Items();
    for (size_t i = 0; i < items->Count(); ++i)
        captions.push_back(items->Items(i)->Caption());
    EXPECT_EQ(captions,
              (std::vector<std::wstring>{L"Command Palette...", L"-", L"New Folder", L"New Text Document", L"-",
                                         L"Select All", L"Invert Selection", L"-", L"Search Files...", L"-",
                                         L"Open command prompt...", L"Open command prompt as administrator...", L"-",
                                         L"Map network drive...", L"Disconnect network drive..."}));
    ASSERT_EQ(pane->pmnDelete->Items()->Count(), 2u);
    EXPECT_EQ(pane->pmnDelete->Items()->Items(1)->Caption(), L"Delete after restart");
    EXPECT_FALSE(pane->pmnDelete->Items()->Items(1)->Visible());
}

TEST_F(PaneCommands, ToolbarHintsCarryTheirShortcutsAndTheNavigationMenuHidesTheButtonItCameFrom)
{
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = Open(dir.Path(), 0);
    ASSERT_TRUE(pane);
    // The shortcuts as the first pane registers them (other tests may have taken them off the map).
    RegisterHotkeys(pane->aclActions, hlZivuvuru, false);

    Ui::TPopupMenu *menu = pane->pmnNavigation;
    for (Ui::TSpeedButton *from : {pane->btnUp, pane->btnBack, pane->btnForward})
    {
        menu->SetPopupComponent(from);
        menu->OnPopup(menu);
        for (size_t i = 0; i < menu->Items()->Count(); ++i)
        {
            Ui::TMenuItem *item = menu->Items()->Items(i);
            const bool own = (item->Action() == pane->actUp && from == pane->btnUp) ||
                             (item->Action() == pane->actBack && from == pane->btnBack) ||
                             (item->Action() == pane->actForward && from == pane->btnForward);
            EXPECT_EQ(item->Visible(), !own) << Rtl::ToUtf8(item->Caption()) << " from " << Rtl::ToUtf8(from->Name());
        }
    }
    EXPECT_EQ(pane->btnRefresh->Hint(), L"Refresh (F5)");
    EXPECT_EQ(pane->btnCopy->Hint(), L"Copy the selected items to the Clipboard (Ctrl+C)");
    EXPECT_EQ(pane->btnUp->Hint(), L"Up (BkSp)");
}

TEST_F(PaneCommands, SearchFilesWithoutAQuickSearchOpensTheSearchForTheFolderWithNoQuery)
{
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = Open(dir.Path(), 0);
    ASSERT_TRUE(pane);
    SearchFilesTesting::Reset();
    SearchFilesTesting::SetWindowsSuppressed(true);
    const bool ran = Run(pane, L"actSearchFiles");
    SearchFilesTesting::SetWindowsSuppressed(false);
    ASSERT_TRUE(ran);
    ASSERT_EQ(SearchFilesTesting::Requests().size(), 1u);
    const SearchFilesTesting::TRequest &r = SearchFilesTesting::Requests()[0];
    EXPECT_EQ(r.Form, workspace);
    EXPECT_EQ(r.Folder, WithoutSlash(dir.Path()));
    EXPECT_EQ(r.WindowId, workspace->WindowID);
    EXPECT_EQ(r.Query, L"");
    SearchFilesTesting::Reset();
}
