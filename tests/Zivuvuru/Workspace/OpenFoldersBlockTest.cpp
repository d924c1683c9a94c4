// The open-folders block as another process sees it: the test reads it through a view of its own,
// opened by name, while the workspace windows of the test hold bare panes on made-up folders.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>
#include <functional>

#include "Common/WorkspaceMessages.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Ui/Panel.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Workspace/OpenFoldersBlock.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/PaneSandbox.h"
#include "tests/Zivuvuru/BarePane.h"
#include "tests/Zivuvuru/OpenWindowsFixture.h"
#include "Common/Globals.h"
#include "Zivuvuru/Tabs/ScreenMonitors.h"
#include "tests/Support/FakeScreen.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

TZivuvuruInstance *BarePane(std::wstring &caption, std::wstring &path, TTabZivuvuruBrige *brige, bool, bool)
{
    TZivuvuruInstance *pane = PaneTesting::MakeBarePane(caption, path, brige);
    PaneTestAccess::SetIsFolder(pane, true);
    return pane;
}

// The block read by name, as a folder menu of another process reads it.
struct BlockReader
{
    BlockReader()
    {
        mapping.Reset(OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, OpenFoldersMappingName));
        if (mapping)
            view = static_cast<std::byte *>(MapViewOfFile(mapping.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
    }
    ~BlockReader()
    {
        if (view)
            UnmapViewOfFile(view);
    }
    std::span<std::byte> Bytes() const
    {
        return {view, sizeof(TOpenFoldersBlock)};
    }
    std::vector<TOpenFolder> Folders() const
    {
        if (!view)
            return {};
        return ReadOpenFolders(Bytes());
    }
    std::wstring TextAt(size_t offset) const
    {
        return reinterpret_cast<const wchar_t *>(view + offset);
    }
    uint32_t U32At(size_t offset) const
    {
        uint32_t value;
        std::memcpy(&value, view + offset, sizeof(value));
        return value;
    }
    Rtl::UniqueHandle mapping;
    std::byte *view = nullptr;
};

struct Folder
{
    std::wstring Path;
    uint64_t LastActive;
    std::wstring Caption = L"";
};

class OpenFoldersBlock : public OpenWindowsTesting::OpenWindowsTest
{
  protected:
    void SetUp() override
    {
        OpenWindowsTest::SetUp();
        PaneTesting::UseBareTabs(BarePane);
        Rtl::SetTickSource([this] { return now; });
        LastZivuvuruActivation = 0;
    }

    // A listed, shown workspace window with a tab for each folder, in the upper-left cell.
    TfrmWorkspace *Window(const std::vector<Folder> &folders, const std::wstring &id = L"")
    {
        TfrmWorkspace *w = CreateWorkspaceForm(L"Work", id.empty() ? L"TMP" + std::to_wstring(++made) : id);
        windows.emplace_back(w);
        TfrmTabs *tabs = CreateTabsForm(gpLeftTop, w);
        for (const Folder &f : folders)
            tabs->AddZivuvuru(f.Caption, f.Path, true, false, -1, false);
        w->AddToGrid(gpLeftTop, tabs, 0, false);
        tabs->EndUpdate();
        auto item = std::make_unique<TWorkspaceItem>();
        item->ID = w->WorkspaceID();
        item->Name = L"Work";
        item->Workspace = w;
        GetWorkspaces()->push_back(std::move(item));
        w->Show(-1);
        // Selecting a tab and activating the window stamp the selected pane; the stamps wanted come after.
        for (size_t i = 0; i < folders.size(); ++i)
            PaneTestAccess::SetLastActive(tabs->Brige(static_cast<int>(i))->ZivuvuruInstance, folders[i].LastActive);
        return w;
    }
    static std::vector<std::wstring> Paths(const std::vector<TOpenFolder> &folders)
    {
        std::vector<std::wstring> paths;
        for (const TOpenFolder &f : folders)
            paths.push_back(f.Path);
        return paths;
    }

    uint64_t now = 1000000;
    int made = 0;
};

TEST_F(OpenFoldersBlock, RecordsGoNewestFirstAtTheirFixedOffsets)
{
    Window({{L"C:\\A", 100, L"Alpha"}, {L"C:\\B", 300, L"Beta"}});
    Window({{L"C:\\C", 200, L"Gamma"}});

    CollectActivePaths();

    BlockReader reader;
    ASSERT_NE(reader.view, nullptr) << "the block exists under its name";
    std::vector<TOpenFolder> folders = reader.Folders();
    EXPECT_EQ(Paths(folders), (std::vector<std::wstring>{L"C:\\B", L"C:\\C", L"C:\\A"}));
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0].Caption, L"Beta");
    EXPECT_EQ(reader.TextAt(934), L"C:\\C") << "record 1's path";
    EXPECT_EQ(reader.TextAt(4 + 728), L"Gamma") << "record 1's caption";
    EXPECT_EQ(reader.U32At(4 + 728 + 724), 200u) << "record 1's activation";
}

TEST_F(OpenFoldersBlock, AFolderShownTwiceIsListedOnceFromTheMoreRecentPane)
{
    TfrmWorkspace *older = Window({{L"C:\\Data", 100, L"Old"}});
    TfrmWorkspace *newer = Window({{L"c:\\data", 200, L"New"}, {L"C:\\Other", 150}});

    CollectActivePaths();

    std::vector<TOpenFolder> folders = BlockReader().Folders();
    ASSERT_EQ(Paths(folders), (std::vector<std::wstring>{L"c:\\data", L"C:\\Other"}));
    // The caption as the tab shows it, which may name the parent folder too.
    EXPECT_EQ(folders[0].Caption, newer->Tabs()->Brige(0)->Tab->Caption());
    EXPECT_NE(folders[0].Caption, older->Tabs()->Brige(0)->Tab->Caption());
}

TEST_F(OpenFoldersBlock, OnlyDriveAndNetworkFoldersOutsideArchivesAreListed)
{
    struct Case
    {
        std::wstring path;
        bool listed;
    } cases[] = {
        {L"D:\\a.zip\\sub", false}, {L"D:\\a.zip", false}, {L"D:\\B.ZIP", false},        {L"shell:Downloads", false},
        {L"::{20D04FE0}", false},   {L"Data", false},      {L"\\\\server\\share", true}, {L"C:", true},
        {L"C:\\Data", true},        {L"D:\\zipped", true}, {L"D:\\a.zipper", true},
    };
    std::vector<Folder> folders;
    std::vector<std::wstring> expected;
    uint64_t stamp = 1000;
    for (const Case &c : cases)
    {
        folders.push_back({c.path, stamp});
        if (c.listed)
            expected.insert(expected.begin(), c.path);
        ++stamp;
    }
    TfrmWorkspace *w = Window(folders);
    // A pane that shows no file-system folder is left out whatever its path.
    w->Tabs()->AddZivuvuru(L"", L"C:\\NotAFolder", true, false, -1, false);
    PaneTestAccess::SetIsFolder(w->Tabs()->Brige(w->Tabs()->GetCount() - 1)->ZivuvuruInstance, false);
    PaneTestAccess::SetLastActive(w->Tabs()->Brige(w->Tabs()->GetCount() - 1)->ZivuvuruInstance, 5000);
    // A lazy tab has no pane yet, and a hidden window's panes are not open to the user.
    w->Tabs()->AddZivuvuru(L"", L"C:\\Lazy", false, false, -1, false);
    Window({{L"C:\\Hidden", 6000}})->Hide();

    CollectActivePaths();

    EXPECT_EQ(Paths(BlockReader().Folders()), expected);
}

TEST_F(OpenFoldersBlock, TwelveFoldersGiveTheTenNewestAndAPathTooLongForItsFieldIsLeftOut)
{
    std::vector<Folder> folders;
    for (int i = 1; i <= 12; ++i)
        folders.push_back({L"C:\\F" + std::to_wstring(i), static_cast<uint64_t>(i * 10)});
    folders.push_back({L"C:\\" + std::wstring(297, L'x'), 1000});
    Window(folders);

    CollectActivePaths();

    std::vector<std::wstring> expected;
    for (int i = 12; i >= 3; --i)
        expected.push_back(L"C:\\F" + std::to_wstring(i));
    EXPECT_EQ(Paths(BlockReader().Folders()), expected);
}

TEST_F(OpenFoldersBlock, TheBlockIsRecomputedAfterAnActivationOrFiveMinutesAlsoAcrossTheWrap)
{
    // The last recomputation falls just before the 32-bit tick count wraps.
    const uint64_t start = 0xFFFFFFFFull - 1000;
    now = start;
    TfrmWorkspace *w = Window({{L"C:\\A", 10}});
    LastZivuvuruActivation = start - 5;
    CollectActivePaths();
    ASSERT_EQ(BlockReader().Folders().size(), 1u) << "the first call always runs";

    struct Step
    {
        uint64_t activation; // 0: none since the last step
        uint64_t at;
        bool recomputed;
    } steps[] = {
        {0, start + 2000, false},                    // past the wrap, nothing happened
        {start + 1500, start + 2000, true},          // an activation after the wrap is newer
        {0, start + 2000 + 299999, false},           // within five minutes of the last run
        {0, start + 2000 + 300000, true},            // five minutes passed
        {start + 302000 - 1, start + 302500, false}, // an activation before the last run
    };
    size_t count = 1;
    for (const Step &step : steps)
    {
        w->Tabs()->AddZivuvuru(L"", L"C:\\N" + std::to_wstring(w->Tabs()->GetCount()), true, false, -1, false);
        PaneTestAccess::SetLastActive(w->Tabs()->Brige(w->Tabs()->GetCount() - 1)->ZivuvuruInstance, 10);
        LastZivuvuruActivation = step.activation ? step.activation : LastZivuvuruActivation;
        now = step.at;
        CollectActivePaths();
        const size_t listed = BlockReader().Folders().size();
        if (step.recomputed)
            count = w->Tabs()->GetCount();
        EXPECT_EQ(listed, count) << step.at - start;
    }
}

TEST_F(OpenFoldersBlock, AMappingThatExistedBeforeIsLoggedAndUsedAndTheBlockGoesWithItsLastHolder)
{
    Rtl::UniqueHandle earlier(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                 sizeof(TOpenFoldersBlock), OpenFoldersMappingName));
    ASSERT_TRUE(earlier);
    Window({{L"C:\\A", 10}});

    CollectActivePaths();

    EXPECT_TRUE(log.Contains(L"the mapping existed before"));
    EXPECT_EQ(Paths(BlockReader().Folders()), (std::vector<std::wstring>{L"C:\\A"}));

    earlier.Reset();
    OpenFoldersBlockTesting::Reset();
    EXPECT_EQ(BlockReader().view, nullptr) << "unmapped and closed, the block is gone";
}

TEST_F(OpenFoldersBlock, AMappingMadeElsewhereTooSmallForTheBlockIsLeftAsItIs)
{
    Rtl::UniqueHandle earlier(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, OpenFoldersMappingName));
    ASSERT_TRUE(earlier);
    std::vector<Folder> folders;
    for (int i = 1; i <= 10; ++i)
        folders.push_back({L"C:\\" + std::wstring(250, wchar_t(L'a' + i)), static_cast<uint64_t>(i)});
    Window(folders);

    CollectActivePaths();

    EXPECT_TRUE(log.Contains(L"too small"));
    auto *view = static_cast<const int32_t *>(MapViewOfFile(earlier.Get(), FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(*view, 0) << "nothing is written into a block of another layout";
    UnmapViewOfFile(view);
}

TEST_F(OpenFoldersBlock, TheReaderClampsACountOutOfRange)
{
    std::vector<Folder> folders;
    for (int i = 1; i <= 10; ++i)
        folders.push_back({L"C:\\F" + std::to_wstring(i), static_cast<uint64_t>(i)});
    Window(folders);
    CollectActivePaths();
    BlockReader reader;
    struct Case
    {
        int32_t count;
        size_t read;
    } cases[] = {{-1, 0}, {0x7FFFFFFF, 10}, {11, 10}, {3, 3}};
    for (const Case &c : cases)
    {
        std::memcpy(reader.view, &c.count, sizeof(c.count));
        EXPECT_EQ(reader.Folders().size(), c.read) << c.count;
    }
}

} // namespace

// The open routines and the open-folders block with the real window closing and freeing: a tick
// count past the 32-bit range, so that a stamp cut to 32 bits shows, and a shutdown that frees every
// window while the program is ending.
namespace
{

TZivuvuruInstance *FolderPane(std::wstring &caption, std::wstring &path, TTabZivuvuruBrige *brige, bool, bool)
{
    TZivuvuruInstance *pane = PaneTesting::MakeBarePane(caption.empty() ? path : caption, path, brige);
    PaneTestAccess::SetIsFolder(pane, true);
    return pane;
}

// The folders of the block, read by name as a folder menu of another process reads it.
std::vector<std::wstring> BlockPaths()
{
    Rtl::UniqueHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, OpenFoldersMappingName));
    if (!mapping)
        return {};
    auto *view = static_cast<std::byte *>(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    if (!view)
        return {};
    std::vector<std::wstring> paths;
    for (const TOpenFolder &folder : ReadOpenFolders({view, sizeof(TOpenFoldersBlock)}))
        paths.push_back(folder.Path);
    UnmapViewOfFile(view);
    return paths;
}

class ReviewOpen : public OpenWindowsTesting::OpenWindowsTest
{
  protected:
    void SetUp() override
    {
        OpenWindowsTest::SetUp();
        // A spare left behind by an earlier test would bring panes of another kind.
        Ui::FreeAndNil(PregeneratedTempWorkspace);
        SetScreenMonitors(&screen);
        DefaultWidth = 600;
        DefaultHeight = 400;
        PaneTesting::UseBareTabs(FolderPane);
        Rtl::SetTickSource([this] { return now; });
        LastZivuvuruActivation = 0;
    }

    // A shown temporary window as the open routines make it, with a tab for each folder.
    TfrmWorkspace *Shown(const std::vector<std::wstring> &paths)
    {
        TfrmWorkspace *w = CreateNewTempWorkspace(paths.front(), -1, false);
        windows.emplace_back(w);
        for (size_t i = 1; i < paths.size(); ++i)
            w->Tabs()->AddZivuvuru(L"", paths[i], true, false, -1, false);
        w->Tabs()->SetActiveTab(0);
        w->Show(-1);
        return w;
    }

    TestSupport::FakeScreen screen{{{0, 0, 1000, 800}, {0, 0, 1000, 760}}};
    // Some fifty days after the system started: the tick count no longer fits 32 bits.
    uint64_t now = 0x100000000ull + 5000000;
};

TEST_F(ReviewOpen, AClosedTabOrWindowMakesTheNextBlockRequestRecomputeLongAfterStart)
{
    struct Case
    {
        const char *closing;
        std::function<void(TfrmWorkspace *)> close;
        std::vector<std::wstring> listed;
    } cases[] = {
        {"the tabs right of the selected one", [](TfrmWorkspace *w) { w->Tabs()->CloseTabsToRight(); }, {L"C:\\A"}},
        {"the window", [](TfrmWorkspace *w) { w->Close(); }, {}},
    };
    for (const Case &c : cases)
    {
        TfrmWorkspace *w = Shown({L"C:\\A", L"C:\\B"});
        CollectActivePaths();
        ASSERT_EQ(BlockPaths().size(), 2u) << c.closing;

        now += 1000;
        c.close(w);
        now += 1000;
        CollectActivePaths();

        EXPECT_EQ(BlockPaths(), c.listed) << c.closing;
        w->Hide();
    }
}

TEST_F(ReviewOpen, FreeingEveryWindowAtTheEndLeavesNoCurrentWorkspaceBehind)
{
    Shown({L"C:\\A"});
    TfrmWorkspace *current = Shown({L"C:\\B"});
    ASSERT_EQ(CurrentWorkspace, current);

    IsProgramTerminated = true;
    FreeAllWorkspaces();

    EXPECT_EQ(CurrentWorkspace, nullptr) << "the freed window must not stay the target of the next opening";
}

} // namespace
