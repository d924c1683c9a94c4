// The pane's copy, move and delete on worker threads: what the pane selects or focuses afterwards,
// what is logged, what reaches the recent list, and what happens when the pane goes away meanwhile.
// Most cases run a fake engine that does the file work itself and reports as told; a few run the
// real one.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Common/PeerMessages.h"
#include "Folder/Model/Pins.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/DataObject.h"
#include "Zivuvuru/Shell/FileOperation.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/View/FileOperationRules.h"
#include "tests/Support/MessageWindow.h"
#include "tests/Support/SystemDialog.h"
#include "tests/Zivuvuru/PaneFixture.h"

#include "tests/Support/Screenshot.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

using namespace ZivuvuruFileOps;

// The pane's delete command (Zivuvuru.cpp).
void PaneDeleteSelection(TZivuvuruInstance &pane, Ui::TShiftState shift);

namespace
{

// The shell resolves the path when asked, so the file or folder must already exist. The tests
// therefore write their files before they build any block from them.
Shl::Pidl Parse(const std::wstring &path)
{
    Shl::Pidl pidl;
    SHParseDisplayName(path.c_str(), nullptr, pidl.Put(), 0, nullptr);
    return pidl;
}

// folder may end with a backslash (temporary folders do).
std::wstring Join(const std::wstring &folder, const std::wstring &name)
{
    return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

// Returns what follows the last backslash: "C:\a\b.txt" gives "b.txt". A path without a backslash
// comes back whole, and one that ends with a backslash gives an empty string.
std::wstring FileNameOf(const std::wstring &path)
{
    const size_t at = path.find_last_of(L'\\');
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

// Names come back in lower case, so whatever a test compares with Selected or Focused, or passes
// to SelectNames, has to be written in lower case too. An item without a file system path gives an
// empty name.
std::wstring NameOf(PCIDLIST_ABSOLUTE pidl)
{
    wchar_t path[MAX_PATH] = {};
    SHGetPathFromIDListW(pidl, path);
    return Rtl::LowerCase(FileNameOf(path));
}

// A "Shell IDList Array" block of names under the folder list parent.
std::vector<uint8_t> Block(PCIDLIST_ABSOLUTE parent, const std::wstring &folder, const std::vector<std::wstring> &names)
{
    std::vector<Shl::Pidl> full;
    std::vector<PCUIDLIST_RELATIVE> children;
    for (const std::wstring &name : names)
    {
        full.push_back(Parse(Join(folder, name)));
        // ILFindLastID returns a pointer into the full list and copies nothing, so full has to
        // stay alive until the block has been built from children.
        children.push_back(ILFindLastID(full.back().Get()));
    }
    // The global memory belongs to this function from here on: its bytes are copied into the
    // vector and the handle is freed before returning.
    HGLOBAL h = Ui::BuildIdListArray(parent, children);
    std::vector<uint8_t> bytes(GlobalSize(h));
    memcpy(bytes.data(), GlobalLock(h), bytes.size());
    GlobalUnlock(h);
    GlobalFree(h);
    return bytes;
}

// A "Shell IDList Array" block of the named files of folder.
std::vector<uint8_t> Block(const std::wstring &folder, const std::vector<std::wstring> &names)
{
    Shl::Pidl parent = Parse(folder);
    return Block(parent.Get(), folder, names);
}

// What the fake engine is told and what it saw.
struct Script
{
    int report = -1; // items reported; -1: all
    bool aborted = false;
    HANDLE gate = nullptr; // waited for before any work by the run whose first item is gateName
    // Compared with the lower-cased name of the run's first item. Left empty, it makes every run
    // wait at the gate.
    std::wstring gateName;
    // The fields from here to destination are written by the run on its worker thread. They are
    // plain values, so a test reads them after WaitIdle.
    Shl::FileOpKind kind = Shl::FileOpKind::Copy;
    bool deleteForGood = false;
    bool sameFolder = false;
    std::wstring destination;
    // Raised at the very end of a run, after Finished, so a test that sees the count go up knows
    // that the file work and the reports of that run are over. Atomic because the main thread
    // polls it while workers run.
    std::atomic<int> runs{0};
};
// The factory creates engines without arguments, so they find their script through this pointer.
// It is set before the factory is installed and cleared once no operation is running.
Script *script = nullptr;

// The item can be created only while the path exists, which decides where Run may call this:
// before deleting a file, but after copying one.
Rtl::ComPtr<IShellItem> ItemOf(const std::wstring &path)
{
    Rtl::ComPtr<IShellItem> item;
    SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItem, item.PutVoid());
    return item;
}

// Copies and deletes files itself, like the engine would, and reports as the script says.
class FakeEngine : public Shl::IFileOpEngine
{
  public:
    // Runs on a worker thread. It waits at the gate if told to, notes the request in the script,
    // does the work for every item and reports as many items as the script allows. The files and
    // the reports can thus differ on purpose.
    Shl::FileOpResult Run(const Shl::FileOpRequest &request, Shl::IFileOpProgress &progress) override
    {
        Script &s = *script;
        wchar_t first[MAX_PATH] = {};
        if (!request.items.empty())
            SHGetPathFromIDListW(request.items[0], first);
        // The wait ends after 20 seconds even if the test never opens the gate, which is less than
        // the 30 seconds WaitIdle allows, so a failed test does not leave the worker stuck.
        if (s.gate && (s.gateName.empty() || Rtl::LowerCase(FileNameOf(first)) == s.gateName))
            WaitForSingleObject(s.gate, 20000);
        s.kind = request.kind;
        s.deleteForGood = request.deleteForGood;
        s.sameFolder = request.sameFolder;
        wchar_t folder[MAX_PATH] = {};
        // Without a destination the folder text stays empty, and so does the recorded destination.
        if (request.destination)
            SHGetPathFromIDListW(request.destination, folder);
        s.destination = folder;
        progress.Started();
        int n = 0;
        for (PCIDLIST_ABSOLUTE item : request.items)
        {
            wchar_t source[MAX_PATH] = {};
            SHGetPathFromIDListW(item, source);
            // With report at -1 every item is reported and n is not touched. With report at 2 and
            // three items, n is compared as 0, 1 and 2, so the first two are reported and the
            // third is not.
            const bool reported = s.report < 0 || n++ < s.report;
            if (request.kind == Shl::FileOpKind::Delete)
            {
                // The item has to be created before the file goes, since afterwards its path no
                // longer resolves and there would be nothing to report.
                Rtl::ComPtr<IShellItem> gone = ItemOf(source);
                DeleteFileW(source);
                if (reported)
                    progress.ItemDeleted(gone.Get());
                continue;
            }
            const std::wstring name = FileNameOf(source);
            const std::wstring target = std::wstring(folder) + L"\\" + name;
            // TRUE makes the copy fail when the target already exists, so an existing file keeps
            // its content. The item is reported either way.
            CopyFileW(source, target.c_str(), TRUE);
            if (reported)
                progress.ItemCreated(ItemOf(folder).Get(), ItemOf(target).Get(), name);
        }
        // Called for an aborted run as well; the abort is told twice, here and in the returned
        // result.
        progress.Finished(s.aborted, true);
        ++s.runs;
        Shl::FileOpResult result;
        result.aborted = s.aborted;
        return result;
    }
};

// Replaces the engine with the fake one and collects what goes to the recent list. Tests of the
// real engine take the fake out again in their first line.
class FileOps : public PaneFixture
{
  protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        script = &fake;
        FileOperationTesting::SetEngineFactory([] { return std::make_unique<FakeEngine>(); });
        // The hook captures this fixture and stores one entry per call, so the size of recent
        // counts calls and the size of an entry counts paths. TearDown must remove it before the
        // fixture dies.
        FolderTesting::SetAddPathsToRecentHook(
            [this](const std::vector<std::wstring> &paths, bool) { recent.push_back(paths); });
    }
    // Waiting comes first: a worker still running uses the script and may yet cause a call of the
    // hook, and both are taken away right after.
    void TearDown() override
    {
        WaitIdle();
        FolderTesting::SetAddPathsToRecentHook(nullptr);
        FileOperationTesting::SetEngineFactory(nullptr);
        script = nullptr;
        PaneFixture::TearDown();
    }

    // Returns nothing because the ASSERT macros need a void function. A timeout marks the test as
    // failed and leaves this function, but the calling test carries on.
    static void WaitIdle()
    {
        ASSERT_TRUE(TestSupport::WaitUntil([] { return RunningFileOperations() == 0; }, 30000));
    }
    static void MakeFiles(const std::wstring &folder, const std::vector<std::wstring> &names)
    {
        for (const std::wstring &name : names)
            TestSupport::WriteBytes(Join(folder, name), "x");
    }
    // Counting from 100 keeps three digits in each name, so alphabetical order is also numerical
    // order: 51 names run from f100.txt to f150.txt and can be compared directly with the sorted
    // result of Selected.
    static std::vector<std::wstring> Numbered(int n)
    {
        std::vector<std::wstring> names;
        for (int i = 0; i < n; ++i)
            names.push_back(L"f" + std::to_wstring(100 + i) + L".txt");
        return names;
    }
    // Opens a tab and waits up to 10 seconds until the listing is complete and has count rows. A
    // wrong count fails the test but still returns the pane. Null is returned when no tab was
    // made, so callers assert on it.
    TZivuvuruInstance *Listed(const std::wstring &path, int count)
    {
        TZivuvuruInstance *pane = AddTab(path);
        EXPECT_NE(pane, nullptr);
        if (pane)
        {
            EXPECT_TRUE(TestSupport::WaitUntil(
                [&] { return PaneTestAccess::IsPopulated(pane) && pane->View()->ItemCount() == count; }, 10000));
        }
        return pane;
    }
    // Sorted, so that a comparison does not depend on the order in which the view lists its
    // selection. Expected lists must be in sorted order as well.
    static std::vector<std::wstring> Selected(TZivuvuruInstance *pane)
    {
        std::vector<std::wstring> names;
        for (const Shl::Pidl &p : pane->View()->SelectedIdLists())
            names.push_back(NameOf(p.Get()));
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::wstring Focused(TZivuvuruInstance *pane)
    {
        // Starting at -1 searches from the first row on. The answer is -1 when no row has the
        // focus, which becomes an empty name.
        const int row = static_cast<int>(
            SendMessageW(pane->View()->ListViewHandle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
        return row < 0 ? L"" : NameOf(pane->View()->ItemIdList(row).Get());
    }
    // Drops the old selection, then selects the rows whose names match; the first name given also
    // gets the focus. A name that is not listed is passed over, and an empty list of names just
    // clears the selection.
    static void SelectNames(TZivuvuruInstance *pane, const std::vector<std::wstring> &names)
    {
        TJamSystemShellView *v = pane->View();
        v->SelectNone();
        for (int i = 0; i < v->ItemCount(); ++i)
            for (const std::wstring &name : names)
                if (NameOf(v->ItemIdList(i).Get()) == name)
                    v->SelectItem(i, SVSI_SELECT | (name == names.front() ? SVSI_FOCUSED : 0));
    }
    // Hands over the files as a memory block, the way a paste does, without needing a second pane
    // as the source. The block dies on return while the worker may still be running, so
    // FileOperation must be done with its bytes by then.
    bool Paste(TZivuvuruInstance *pane, const std::wstring &from, const std::vector<std::wstring> &names)
    {
        std::vector<uint8_t> block = Block(from, names);
        return ZivuvuruFileOps::FileOperation(pane, pane->View(), block.data(), block.size(), 0, otCopy);
    }

    Script fake;
    std::vector<std::vector<std::wstring>> recent;
    TestSupport::TempDir source;
    TestSupport::TempDir target;
};

// --- reading blocks

TEST(FileOpsBlock, TruncatedBlocksAndOffsetsPastTheEndAreRefused)
{
    TestSupport::TempDir dir;
    TestSupport::WriteBytes(dir.File(L"a.txt"), "x");
    std::vector<uint8_t> good = Block(dir.Path(), {L"a.txt"});
    Shl::Pidl parent;
    TIDArray ids;
    ASSERT_TRUE(ReadIDListArray(good.data(), good.size(), parent, ids));
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(NameOf(ids[0].Get()), L"a.txt");

    // Cut inside the last list, and inside the offset table.
    for (size_t size : {good.size() - 3, size_t(6)})
    {
        TIDArray none;
        Shl::Pidl noParent;
        EXPECT_FALSE(ReadIDListArray(good.data(), size, noParent, none)) << size;
        EXPECT_TRUE(none.empty());
        EXPECT_FALSE(noParent);
    }
    // The item's offset points past the block.
    std::vector<uint8_t> bad = good;
    // The block starts with the item count, then the offset of the parent, then one offset per
    // item, each a UINT. The first item's offset is therefore the third UINT, at byte 8. The size
    // 6 used above ends inside the parent's offset.
    UINT pastEnd = static_cast<UINT>(bad.size() + 16);
    memcpy(bad.data() + 2 * sizeof(UINT), &pastEnd, sizeof(UINT));
    // Here ids still holds the item from the good read, so this also shows that a refused block
    // empties what the caller passed in.
    EXPECT_FALSE(ReadIDListArray(bad.data(), bad.size(), parent, ids));
    EXPECT_TRUE(ids.empty());
}

// --- the fake engine: what the pane does at the end

TEST_F(FileOps, CopiesOfOneToFiftyItemsAreSelectedAndAFewReachTheRecentList)
{
    // Four copies are still selected and all four paths still reach the hook, while 51 lead to
    // neither. The limit of three paths applies behind the hook and is tested in FileOpsRecent.
    const struct
    {
        int count;
        bool selected;
        size_t recentPaths;
    } cases[] = {{1, true, 1}, {3, true, 3}, {4, true, 4}, {51, false, 0}};
    for (const auto &c : cases)
    {
        // New folders and a new pane for every round, so that no rows or selection of the round
        // before are counted.
        TestSupport::TempDir from, to;
        const std::vector<std::wstring> names = Numbered(c.count);
        MakeFiles(from.Path(), names);
        TZivuvuruInstance *pane = Listed(to.Path(), 0);
        ASSERT_NE(pane, nullptr);
        recent.clear();
        ASSERT_TRUE(Paste(pane, from.Path(), names)) << c.count;
        WaitIdle();
        // A selection that should come can be polled for. One that should not come needs a fixed
        // wait instead, long enough for a late one to show up.
        if (c.selected)
            EXPECT_TRUE(TestSupport::WaitUntil([&] { return Selected(pane).size() == names.size(); }, 5000)) << c.count;
        else
            PaneTesting::Pump(1500);
        EXPECT_EQ(Selected(pane), c.selected ? names : std::vector<std::wstring>()) << c.count;
        // The recent list is told of the few first paths; it takes them only when there are 1 to 3.
        ASSERT_EQ(recent.size(), c.recentPaths ? 1u : 0u) << c.count;
        if (c.recentPaths)
        {
            EXPECT_EQ(recent[0].size(), c.recentPaths);
            EXPECT_EQ(Rtl::LowerCase(recent[0][0]), Rtl::LowerCase(to.File(names[0])));
        }
        EXPECT_FALSE(logCapture.Contains(L"Count incorrect"));
    }
}

TEST_F(FileOps, DeletingThreeWhenTwoVanishedLogsAndMovesNoFocus)
{
    MakeFiles(target.Path(), {L"a.txt", L"b.txt", L"c.txt", L"d.txt"});
    TZivuvuruInstance *pane = Listed(target.Path(), 4);
    ASSERT_NE(pane, nullptr);
    SelectNames(pane, {L"a.txt", L"b.txt", L"c.txt"});
    // The engine deletes all three files but reports two, so the pane finds 3 asked for against 2
    // reported. Both numbers must be in the log.
    fake.report = 2;
    PaneDeleteSelection(*pane, 0);
    WaitIdle();
    PaneTesting::Pump(500);
    EXPECT_TRUE(logCapture.Contains(L"Count incorrect 2"));
    EXPECT_TRUE(logCapture.Contains(L"3 vs 2"));
    EXPECT_TRUE(PaneTestAccess::Selection(pane).DelayedPidlItemsToSelect.empty());
    // d.txt is the row after the deleted ones and would take the focus after a delete whose counts
    // agree, as RealShiftDeleteFocusesTheNextRow shows.
    EXPECT_NE(Focused(pane), L"d.txt");
}

TEST_F(FileOps, AnAbortLogsNothingAndSelectsWhatArrived)
{
    MakeFiles(source.Path(), {L"a.txt", L"b.txt", L"c.txt"});
    TZivuvuruInstance *pane = Listed(target.Path(), 0);
    ASSERT_NE(pane, nullptr);
    // All three files are copied but just the first is reported, so "arrived" means reported here.
    // The counts differ, 3 against 1, as in the test before; the abort alone keeps the log quiet.
    fake.report = 1;
    fake.aborted = true;
    ASSERT_TRUE(Paste(pane, source.Path(), {L"a.txt", L"b.txt", L"c.txt"}));
    WaitIdle();
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return Selected(pane).size() == 1; }, 5000));
    EXPECT_EQ(Selected(pane), std::vector<std::wstring>{L"a.txt"});
    EXPECT_FALSE(logCapture.Contains(L"Count incorrect"));
}

TEST_F(FileOps, OfTwoOperationsIntoOnePaneOnlyTheSecondSelects)
{
    MakeFiles(source.Path(), {L"a.txt", L"b.txt"});
    TZivuvuruInstance *pane = Listed(target.Path(), 0);
    ASSERT_NE(pane, nullptr);
    // A manual-reset event that starts closed. It has to outlive the waiting worker, which
    // WaitIdle below sees to.
    Rtl::UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    fake.gate = gate.Get();
    // Naming the file holds back the first operation alone; the second begins with b.txt and
    // passes.
    fake.gateName = L"a.txt";
    ASSERT_TRUE(Paste(pane, source.Path(), {L"a.txt"}));
    // The first waits at its gate while the second runs and reports.
    ASSERT_TRUE(Paste(pane, source.Path(), {L"b.txt"}));
    // The first operation is still held, so this one finished run is the second. The two waits
    // take at most 10 seconds together, well within the 20 seconds the gate holds.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return fake.runs == 1; }, 5000));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return Selected(pane) == std::vector<std::wstring>{L"b.txt"}; }, 5000));
    SetEvent(gate.Get());
    WaitIdle();
    // Gives the late report of the first operation time to do harm: a.txt must arrive on disk
    // without taking the selection from b.txt.
    PaneTesting::Pump(1500);
    EXPECT_TRUE(TestSupport::FileExists(target.File(L"a.txt")));
    EXPECT_EQ(Selected(pane), std::vector<std::wstring>{L"b.txt"});
}

TEST_F(FileOps, ADestinationLeftOrFreedMeanwhileGetsTheFilesAndNoSelection)
{
    // Freeing the pane comes second because it takes the whole workspace along, and the other
    // round still needs that to open its tab.
    for (bool freePane : {false, true})
    {
        TestSupport::TempDir from, to, elsewhere;
        MakeFiles(from.Path(), {L"a.txt"});
        MakeFiles(elsewhere.Path(), {L"z.txt"});
        TZivuvuruInstance *pane = Listed(to.Path(), 0);
        ASSERT_NE(pane, nullptr);
        Rtl::UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        fake.gate = gate.Get();
        recent.clear();
        ASSERT_TRUE(Paste(pane, from.Path(), {L"a.txt"}));
        // The pane has to be gone or elsewhere before the gate opens, so that the report finds it
        // already changed.
        if (freePane)
            workspace.reset();
        else
        {
            // The destination was empty and this folder holds one file, so a count of 1 proves
            // that the new folder is the one listed.
            pane->SetPath(elsewhere.Path());
            ASSERT_TRUE(TestSupport::WaitUntil(
                [&] { return PaneTestAccess::IsPopulated(pane) && pane->View()->ItemCount() == 1; }, 10000));
        }
        SetEvent(gate.Get());
        fake.gate = nullptr;
        WaitIdle();
        PaneTesting::Pump(1000);
        EXPECT_TRUE(TestSupport::FileExists(to.File(L"a.txt"))) << freePane;
        EXPECT_FALSE(TestSupport::FileExists(elsewhere.File(L"a.txt"))) << freePane;
        // In the other round the pane was freed with its workspace, and the pointer may not be
        // used any more.
        if (!freePane)
        {
            EXPECT_TRUE(Selected(pane).empty());
        }
        // The path did arrive: the recent list hears of it either way.
        EXPECT_EQ(recent.size(), 1u) << freePane;
    }
    ShowWorkspace();
}

TEST_F(FileOps, ExactlyShiftDeletesForGoodOnBothPaths)
{
    // Shift together with Ctrl must not delete for good, so a test for the Shift bit alone would
    // fail the second case. Each case goes through the pane's command and through the view's own
    // delete, eight rounds in all.
    const struct
    {
        Ui::TShiftState shift;
        bool forGood;
    } cases[] = {{Ui::ssShift, true}, {Ui::ssShift | Ui::ssCtrl, false}, {Ui::ssCtrl, false}, {0, false}};
    for (const auto &c : cases)
        for (bool fromView : {false, true})
        {
            TestSupport::TempDir dir;
            MakeFiles(dir.Path(), {L"a.txt", L"b.txt"});
            TZivuvuruInstance *pane = Listed(dir.Path(), 2);
            ASSERT_NE(pane, nullptr);
            SelectNames(pane, {L"a.txt"});
            // The count keeps growing over the rounds, so each one compares with its own start.
            // Exactly one more run also shows that the delete was not started twice.
            const int runs = fake.runs;
            if (fromView)
                pane->View()->DeleteSelectedItems(c.shift);
            else
                PaneDeleteSelection(*pane, c.shift);
            WaitIdle();
            ASSERT_EQ(fake.runs, runs + 1);
            EXPECT_EQ(fake.kind, Shl::FileOpKind::Delete);
            EXPECT_EQ(fake.deleteForGood, c.forGood) << c.shift << " " << fromView;
        }
}

// --- the recent list

namespace
{
// A window procedure has no place for the test's data, so the received texts are gathered here.
// Each case clears the list first.
std::vector<std::wstring> posted;
LRESULT CALLBACK FolderProgramProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // The message number is 0 as long as it is not registered, and WM_NULL is 0 too. The first
    // check keeps such a message from being taken for ours.
    if (m != 0 && m == WM_ZIVUVURU_FOLDER && w == pcRecentDialogAdd)
    {
        std::wstring text;
        ReadAndDeleteAtom(l, text, L"test");
        posted.push_back(text);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}
} // namespace

TEST(FileOpsRecent, OneToThreePathsArePostedCleanAndMoreAreNot)
{
    RegisterZivuvuruMessage();
    // The process id keeps test programs running at the same time from opening each other's
    // mapping.
    const std::wstring mapping = L"QzFileOpsTestPeer" + std::to_wstring(GetCurrentProcessId());
    HWND window = TestSupport::CreateMessageWindow(L"QzFileOpsTestFolderProgram", &FolderProgramProc);
    // The test plays the folder program itself: four bytes of shared memory hold its window
    // handle. Window handles fit in 32 bits in 64-bit programs as well. The map handle must stay
    // open to the end, because the named mapping disappears with its last handle and view.
    Rtl::UniqueHandle map(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, mapping.c_str()));
    auto *view = static_cast<uint32_t *>(MapViewOfFile(map.Get(), FILE_MAP_WRITE, 0, 0, 4));
    ASSERT_NE(view, nullptr);
    *view = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    UnmapViewOfFile(view);
    SetPeerProgram(mapping, Rtl::ProgramFilePath());
    ASSERT_EQ(GetFolderZivuvuruHandle(), window);

    // Quotes and a trailing backslash are removed before posting, so "C:\a\" in quotes arrives as
    // C:\a. Each path is a message of its own, in the given order. Four paths or none post nothing
    // at all.
    const struct
    {
        std::vector<std::wstring> paths;
        std::vector<std::wstring> expected;
    } cases[] = {
        {{L"\"C:\\a\\\""}, {L"4294967295||C:\\a"}},
        {{L"C:\\a", L"C:\\b\\", L"C:\\c"}, {L"4294967295||C:\\a", L"4294967295||C:\\b", L"4294967295||C:\\c"}},
        {{L"C:\\a", L"C:\\b", L"C:\\c", L"C:\\d"}, {}},
        {{}, {}},
    };
    for (const auto &c : cases)
    {
        posted.clear();
        AddPathsToRecent(c.paths, true);
        PaneTesting::Pump(200);
        EXPECT_EQ(posted, c.expected) << c.paths.size();
    }
    // Puts the usual peer back and drops the handle found above, since the window it names is
    // destroyed next.
    SetPeerProgram(FolderMappingName, FolderProgramPath());
    ResetFolderZivuvuruHandle();
    DestroyWindow(window);
}

// --- the real engine

TEST_F(FileOps, RealCopyBetweenTwoPanesSelectsExactlyTheCopiesFirstFocused)
{
    FileOperationTesting::SetEngineFactory(nullptr);
    const std::vector<std::wstring> names = {L"a.txt", L"b.txt", L"c.txt"};
    MakeFiles(source.Path(), names);
    // One file that is not copied in the source and one that is already in the target show that
    // exactly the copies get selected, not everything.
    MakeFiles(source.Path(), {L"other.txt"});
    MakeFiles(target.Path(), {L"old.txt"});
    TZivuvuruInstance *from = Listed(source.Path(), 4);
    ASSERT_NE(from, nullptr);
    auto second = std::make_unique<TfrmWorkspace>(nullptr);
    second->Show(-1);
    TTabZivuvuruBrige *brige = second->Tabs()->AddZivuvuru(L"", target.Path(), true, false, 0, false);
    second->Tabs()->SetActiveTab(second->Tabs()->GetCount() - 1);
    TZivuvuruInstance *to = brige ? brige->ZivuvuruInstance : nullptr;
    ASSERT_NE(to, nullptr);
    ASSERT_TRUE(
        TestSupport::WaitUntil([&] { return PaneTestAccess::IsPopulated(to) && to->View()->ItemCount() == 1; }, 10000));
    SelectNames(from, names);
    // This form takes the files from the selection of the source view instead of from a block.
    ASSERT_TRUE(ZivuvuruFileOps::FileOperation(to, from->View(), to->View(), 0, otCopy));
    WaitIdle();
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return Selected(to) == names; }, 5000));
    // Repeats the condition waited for, so that a failure prints the names that were really
    // selected.
    EXPECT_EQ(Selected(to), names);
    EXPECT_EQ(Focused(to), L"a.txt");
    for (const std::wstring &name : names)
        EXPECT_EQ(TestSupport::ReadBytes(target.File(name)), "x");
    TestSupport::SaveScreenshot(second->Handle(), L"FileOpsCopyBetweenPanes");
    // The second window goes before the fixture takes down its own; WaitIdle has already seen the
    // copy end.
    second.reset();
}

TEST_F(FileOps, RealCopyIntoTheirOwnFolderNamesAndSelectsTheCopies)
{
    FileOperationTesting::SetEngineFactory(nullptr);
    MakeFiles(target.Path(), {L"a.txt", L"b.txt"});
    TZivuvuruInstance *pane = Listed(target.Path(), 2);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(Paste(pane, target.Path(), {L"a.txt", L"b.txt"}));
    WaitIdle();
    // In lower case because Selected returns names that way; the files themselves are checked
    // below with a capital C. The added words come from the shell and are those of an English
    // Windows.
    const std::vector<std::wstring> copies = {L"a - copy.txt", L"b - copy.txt"};
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return Selected(pane) == copies; }, 5000));
    EXPECT_EQ(Selected(pane), copies);
    EXPECT_TRUE(TestSupport::FileExists(target.File(L"a - Copy.txt")));
    EXPECT_TRUE(TestSupport::FileExists(target.File(L"b - Copy.txt")));
}

TEST_F(FileOps, RealShiftDeleteFocusesTheNextRow)
{
    FileOperationTesting::SetEngineFactory(nullptr);
    MakeFiles(target.Path(), {L"a.txt", L"b.txt", L"c.txt"});
    TZivuvuruInstance *pane = Listed(target.Path(), 3);
    ASSERT_NE(pane, nullptr);
    SelectNames(pane, {L"b.txt"});
    // Has to exist before the delete starts, since the confirmation comes up while the operation
    // runs. The title and the button are matched by their English text.
    TestSupport::DialogAnswerer answer(L"Confirm file deletion", L"&Yes");
    PaneDeleteSelection(*pane, Ui::ssShift);
    WaitIdle();
    EXPECT_TRUE(answer.Seen());
    EXPECT_FALSE(TestSupport::FileExists(target.File(L"b.txt")));
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return Focused(pane) == L"c.txt"; }, 5000));
    EXPECT_EQ(Focused(pane), L"c.txt");
    EXPECT_FALSE(logCapture.Contains(L"Count incorrect"));
}

TEST_F(FileOps, RealPastedRowsShowWhatTheFolderHoldsInTheirSortedPlace)
{
    FileOperationTesting::SetEngineFactory(nullptr);
    MakeFiles(target.Path(), {L"a.txt", L"c.txt"});
    TZivuvuruInstance *pane = Listed(target.Path(), 2);
    ASSERT_NE(pane, nullptr);
    TJamSystemShellView *view = pane->View();
    // Every row's text in every column, in row order: what the user reads.
    auto rows = [&] {
        std::vector<std::wstring> lines;
        HWND list = view->ListViewHandle();
        HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
        // A list without a header is read as a single column.
        const int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
        for (int row = 0, n = view->ItemCount(); row < n; ++row)
        {
            std::wstring line;
            for (int column = 0; column < columns; ++column)
            {
                wchar_t text[MAX_PATH] = {};
                LVITEMW item{};
                item.iSubItem = column;
                item.pszText = text;
                item.cchTextMax = MAX_PATH;
                SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
                line += text;
                // The separator is added for empty cells too, so a text that lands in the wrong
                // column makes the lines differ.
                line += L" | ";
            }
            lines.push_back(line);
        }
        return lines;
    };
    // Both rounds use the same pane. The copy turns a, c into a, b, c; the move then makes a, ab,
    // b, c. The new file belongs in row 1 each time, where appending it at the end would be
    // noticed.
    for (TJamOperationType operation : {otCopy, otMove})
    {
        SCOPED_TRACE(operation == otCopy ? "copy" : "move");
        const std::wstring name = operation == otCopy ? L"b.txt" : L"ab.txt";
        TestSupport::WriteBytes(source.File(name), std::string(3000, 'b'));
        std::vector<uint8_t> block = Block(source.Path(), {name});
        ASSERT_TRUE(ZivuvuruFileOps::FileOperation(pane, view, block.data(), block.size(), 0, operation));
        WaitIdle();
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return Selected(pane) == std::vector<std::wstring>{name}; }, 5000));
        const std::vector<std::wstring> pasted = rows();
        ASSERT_EQ(pasted.size(), operation == otCopy ? 3u : 4u);
        EXPECT_EQ(pasted[1].substr(0, name.size()), name) << Rtl::ToUtf8(pasted[1]);
        // What F5 shows.
        view->Refresh(Shl::TRefreshLevel::rfFull);
        // Rows pasted one by one must read the same as those of a full listing, in every column
        // and in the same order.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return rows().size() == pasted.size(); }, 5000));
        EXPECT_EQ(rows(), pasted);
        // Windows file times count from the year 1601, so that year in a row means its date was
        // never filled in.
        for (const std::wstring &line : pasted)
            EXPECT_EQ(line.find(L"1601"), std::wstring::npos) << Rtl::ToUtf8(line);
    }
    TestSupport::SaveScreenshot(workspace->Handle(), L"FileOpsPastedRows");
}

TEST_F(FileOps, ShutdownDuringACopyWaitsForItAndDeliversNoReport)
{
    FileOperationTesting::SetEngineFactory(nullptr);
    // 200 files of 1,048,576 bytes each make 200 MiB, enough work for the copy to be still running
    // when the shutdown starts.
    const std::string megabyte(1 << 20, 'q');
    std::vector<std::wstring> names;
    for (int i = 0; i < 200; ++i)
    {
        names.push_back(L"big" + std::to_wstring(100 + i) + L".bin");
        TestSupport::WriteBytes(source.File(names.back()), megabyte);
    }
    TZivuvuruInstance *pane = Listed(target.Path(), 0);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(Paste(pane, source.Path(), names));
    // If the copy had already ended, the rest of the test would prove nothing.
    ASSERT_EQ(RunningFileOperations(), 1);
    // The termination is announced first, then the pane goes, then the wait begins. The copy thus
    // ends with no pane left to report to.
    BeginProgramTermination();
    workspace.reset();
    WaitForFileOperations();
    EXPECT_EQ(RunningFileOperations(), 0);
    // Both flags hold for the whole process; left set, they would make the following tests run in
    // a program that is ending.
    Rtl::ResetShutdownForTests();
    IsProgramTerminated = false;
    // Full sizes show that the wait let the copy finish rather than cutting it off after some
    // files.
    for (const std::wstring &name : names)
        ASSERT_EQ(TestSupport::ReadBytes(target.File(name)).size(), megabyte.size()) << Rtl::ToUtf8(name);
    EXPECT_TRUE(recent.empty());
    ShowWorkspace();
}

} // namespace

// The pane's copy, move and delete workers where they meet the main thread: the end of the program
// waits for them while their system dialogs talk to the windows of the main thread.
using namespace ZivuvuruFileOps;

namespace
{

std::wstring NoBackslash(std::wstring path)
{
    while (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return path;
}

// Does what a system dialog of the engine does first: it sends to its owner window, on the main
// thread, and waits for the answer (here at most 3 seconds).
struct Asked
{
    // Written by the worker and read by the main thread, hence atomic.
    std::atomic<int> runs{0};
    std::atomic<bool> ownerAnswered{false};
};
Asked *asked = nullptr;

// Touches no files. Its run succeeds in reaching the owner only if the main thread handles sent
// messages while the worker is waiting.
class OwnerAskingEngine : public Shl::IFileOpEngine
{
  public:
    Shl::FileOpResult Run(const Shl::FileOpRequest &request, Shl::IFileOpProgress &progress) override
    {
        progress.Started();
        DWORD_PTR answer = 0;
        // A message sent to a window of another thread is answered only when that thread looks at
        // its messages. After 3 seconds the call gives up and returns 0, so the test fails instead
        // of hanging. A request without an owner counts as unanswered.
        asked->ownerAnswered =
            request.owner && SendMessageTimeoutW(request.owner, WM_NULL, 0, 0, SMTO_NORMAL, 3000, &answer) != 0;
        progress.Finished(false, true);
        ++asked->runs;
        return {};
    }
};

// Starts with neither the fake engine nor the recent hook; the test installs the engine it needs,
// and TearDown takes it out after the last worker has ended.
class ReviewFileOps : public PaneFixture
{
  protected:
    void TearDown() override
    {
        EXPECT_TRUE(TestSupport::WaitUntil([] { return RunningFileOperations() == 0; }, 30000));
        FileOperationTesting::SetEngineFactory(nullptr);
        asked = nullptr;
        PaneFixture::TearDown();
    }
    TZivuvuruInstance *Listed(const std::wstring &path, int count)
    {
        TZivuvuruInstance *pane = AddTab(path);
        EXPECT_NE(pane, nullptr);
        if (pane)
        {
            EXPECT_TRUE(TestSupport::WaitUntil(
                [&] { return PaneTestAccess::IsPopulated(pane) && pane->View()->ItemCount() == count; }, 10000));
        }
        return pane;
    }

    TestSupport::TempDir source;
    TestSupport::TempDir target;
};

// Waiting for the workers at the end answers what their system dialogs send to the windows of the
// main thread meanwhile; otherwise a worker in a dialog and the waiting main thread wait for each
// other.
TEST_F(ReviewFileOps, WaitingForTheWorkersAnswersTheirDialogsOnTheMainThread)
{
    // The engine writes into this local record through the global pointer, so the test must not
    // return before its worker is done.
    Asked record;
    asked = &record;
    FileOperationTesting::SetEngineFactory([] { return std::make_unique<OwnerAskingEngine>(); });
    TestSupport::WriteBytes(source.File(L"a.txt"), "x");
    TZivuvuruInstance *pane = Listed(target.Path(), 0);
    ASSERT_NE(pane, nullptr);
    // The folder is parsed without its trailing backslash, while Block joins the names to the path
    // as it is.
    Shl::Pidl folder = Parse(NoBackslash(source.Path()));
    std::vector<uint8_t> block = Block(folder.Get(), source.Path(), {L"a.txt"});
    ASSERT_TRUE(ZivuvuruFileOps::FileOperation(pane, pane->View(), block.data(), block.size(), 0, otCopy));
    // No messages are pumped between starting the copy and this point, so the worker's question
    // can be answered only from inside WaitForFileOperations.
    Rtl::BeginShutdown();
    WaitForFileOperations();
    Rtl::ResetShutdownForTests();
    EXPECT_EQ(record.runs, 1);
    EXPECT_TRUE(record.ownerAnswered);
}

} // namespace
