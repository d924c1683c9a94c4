/*
 * Drives the shell file operation engines against real files in temporary folders and checks three
 * things: the result, what is left on disk and what was reported through the progress interface.
 * The parameterised tests run once per engine; a request is built on the test thread, run on a
 * worker thread that is joined, and only then compared with the recorder. Where the system asks a
 * question, a dialog answerer has to be in place before the run starts. Separate tests cover the
 * naming rule for copies and two refusals of the older shell call, one of them forced through a
 * hook.
 */
#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/FileOperation.h"
#include "Platform/Shell/ShellItem.h"
#include "tests/Support/SystemDialog.h"
#include "tests/Support/TempDir.h"

namespace
{

// Gives "?" for a null item or one without a file system path, so a bad report shows up as a
// mismatch in the comparison instead of stopping the test.
std::wstring PathOf(IShellItem *item)
{
    PWSTR name = nullptr;
    if (!item || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)))
        return L"?";
    std::wstring path = name;
    // The shell allocates the name with the COM task allocator and the caller owns it, so it is
    // freed here once the string holds its own copy.
    CoTaskMemFree(name);
    return path;
}

// What an engine reported, as paths.
class Recorder : public Shl::IFileOpProgress
{
  public:
    void Started() override
    {
        events.push_back(L"started");
    }
    // The three lists grow together: the same index in created, folders and names belongs to one
    // report.
    void ItemCreated(IShellItem *destinationFolder, IShellItem *newItem, const std::wstring &newName) override
    {
        created.push_back(PathOf(newItem));
        folders.push_back(PathOf(destinationFolder));
        names.push_back(newName);
    }
    void ItemDeleted(IShellItem *item) override
    {
        deleted.push_back(PathOf(item));
    }
    // The abort flag becomes part of the event text, so one comparison of events covers the order,
    // the number of calls and the outcome. Every run that finishes must also know whether it was
    // aborted.
    void Finished(bool aborted, bool abortKnown) override
    {
        events.push_back(aborted ? L"finished aborted" : L"finished");
        EXPECT_TRUE(abortKnown);
    }

    std::vector<std::wstring> events;
    std::vector<std::wstring> created, folders, names, deleted;
};

using EngineFactory = std::unique_ptr<Shl::IFileOpEngine> (*)();

// The name ends up in the test's name and in failure output; make is a plain function pointer, so
// each run can build an engine of its own.
struct EngineCase
{
    const char *name;
    EngineFactory make;
};

// Both engines the program can use; under Wine the first one falls back to the second.
const EngineCase Engines[] = {
    {"FileOpEngine", &Shl::NewFileOpEngine},
    {"ShellCallEngine", &Shl::NewShellCallEngine},
};

class FileOperationTest : public testing::TestWithParam<EngineCase>
{
  protected:
    // By convention a holds the sources and b is the destination. googletest builds a new fixture
    // for each test, so both start afresh.
    TestSupport::TempDir a, b;

    static std::wstring Folder(const TestSupport::TempDir &dir)
    {
        // Cuts the last character, the trailing separator, because the tests compare and parse the
        // folder's path without it.
        return dir.Path().substr(0, dir.Path().size() - 1);
    }

    static void SetUpTestSuite()
    {
        // COM is set up per thread. This covers the shell items parsed on the test thread; the
        // worker in Run makes its own apartment.
        CoInitialize(nullptr);
    }
    static void TearDownTestSuite()
    {
        CoUninitialize();
    }

    // Runs the request on a worker in a single-threaded apartment, as the program does (the system's
    // dialogs are modal on that thread).
    Shl::FileOpResult Run(Shl::FileOpKind kind, const std::vector<Shl::ShellItem> &items,
                          const Shl::ShellItem &destination, bool sameFolder = false, bool deleteForGood = false)
    {
        Shl::FileOpRequest request;
        request.kind = kind;
        for (const Shl::ShellItem &item : items)
            request.items.push_back(item.IdList());
        // An empty shell item is passed when there is no destination, as for a delete.
        request.destination = destination.IdList();
        request.sameFolder = sameFolder;
        request.deleteForGood = deleteForGood;
        Shl::FileOpResult result;
        std::thread worker([&] {
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            // The engine is a temporary that dies at the end of this statement, so it is gone
            // before CoUninitialize closes the apartment it worked in.
            result = GetParam().make()->Run(request, progress);
            CoUninitialize();
        });
        // The lambda refers to request, result and progress by reference, so the thread must end
        // before this returns. The join also makes the recorder's lists readable here without a
        // lock.
        worker.join();
        return result;
    }
    // Convenience form for paths. An empty destination becomes an empty shell item instead of
    // being parsed as a path.
    Shl::FileOpResult Run(Shl::FileOpKind kind, const std::vector<std::wstring> &paths, const std::wstring &destination,
                          bool sameFolder = false, bool deleteForGood = false)
    {
        std::vector<Shl::ShellItem> items;
        for (const std::wstring &path : paths)
            items.push_back(Shl::ShellItem::Parse(path));
        return Run(kind, items, destination.empty() ? Shl::ShellItem() : Shl::ShellItem::Parse(destination), sameFolder,
                   deleteForGood);
    }

    // Brings two lists into one form before they are compared: the order of reports and the case
    // of paths then make no difference. It works on its own copy, so the recorder keeps the
    // original order.
    std::vector<std::wstring> Sorted(std::vector<std::wstring> v)
    {
        for (std::wstring &s : v)
            s = Rtl::LowerCase(s);
        std::sort(v.begin(), v.end());
        return v;
    }

    // Collects across runs. A test that runs more than once must assign a new Recorder in between,
    // or earlier reports count towards the later check.
    Recorder progress;
};

// Builds the expected folder content, name to bytes, for comparison with FolderFiles. A name
// listed twice would keep the last bytes.
std::map<std::wstring, std::string> Files(std::initializer_list<std::pair<const wchar_t *, const char *>> list)
{
    std::map<std::wstring, std::string> files;
    for (const auto &[name, bytes] : list)
        files[name] = bytes;
    return files;
}

} // namespace

TEST_P(FileOperationTest, CopyReportsEveryFileCreatedInTheDestination)
{
    // Each file contains its own name, so a copy that ended up under the wrong name would show in
    // the content check.
    for (const wchar_t *name : {L"one.txt", L"two.txt", L"three.bin"})
        TestSupport::WriteBytes(a.File(name), Rtl::ToUtf8(name));

    Shl::FileOpResult result =
        Run(Shl::FileOpKind::Copy, {a.File(L"one.txt"), a.File(L"two.txt"), a.File(L"three.bin")}, Folder(b));

    EXPECT_EQ(result.failure, L"");
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(TestSupport::FolderFiles(b.Path()),
              Files({{L"one.txt", "one.txt"}, {L"two.txt", "two.txt"}, {L"three.bin", "three.bin"}}));
    EXPECT_EQ(Sorted(progress.created), Sorted({b.File(L"one.txt"), b.File(L"three.bin"), b.File(L"two.txt")}));
    // SameText is used because the shell may spell the folder's path in another case.
    for (const std::wstring &folder : progress.folders)
        EXPECT_TRUE(Rtl::SameText(folder, Folder(b))) << Rtl::ToUtf8(folder);
    EXPECT_EQ(progress.events, (std::vector<std::wstring>{L"started", L"finished"}));
    // A copy must leave the sources where they were.
    EXPECT_EQ(TestSupport::FolderFiles(a.Path()).size(), 3u);
}

TEST_P(FileOperationTest, CopiesIntoTheirOwnFolderGetFreeNames)
{
    TestSupport::WriteBytes(a.File(L"a.txt"), "A");
    TestSupport::WriteBytes(a.File(L"b.txt"), "B");

    // The last argument marks source and destination as the same folder; the engine is then
    // expected to pick free names without asking.
    Shl::FileOpResult first = Run(Shl::FileOpKind::Copy, {a.File(L"a.txt"), a.File(L"b.txt")}, Folder(a), true);
    EXPECT_EQ(first.failure, L"");
    EXPECT_EQ(Sorted(progress.created), Sorted({a.File(L"a - Copy.txt"), a.File(L"b - Copy.txt")}));
    EXPECT_EQ(Sorted(progress.names), Sorted({L"a - Copy.txt", L"b - Copy.txt"}));

    // Without a new recorder the first round's two reports would still be in created.
    progress = Recorder();
    Shl::FileOpResult second = Run(Shl::FileOpKind::Copy, {a.File(L"a.txt"), a.File(L"b.txt")}, Folder(a), true);
    EXPECT_EQ(second.failure, L"");
    // "a - Copy.txt" now exists from the first round, so the next free name is "a - Copy (2).txt".
    EXPECT_EQ(Sorted(progress.created), Sorted({a.File(L"a - Copy (2).txt"), a.File(L"b - Copy (2).txt")}));

    // The originals and the first copies must be untouched: two files and two rounds of copies
    // make six entries.
    EXPECT_EQ(TestSupport::FolderFiles(a.Path()), Files({{L"a.txt", "A"},
                                                         {L"b.txt", "B"},
                                                         {L"a - Copy.txt", "A"},
                                                         {L"b - Copy.txt", "B"},
                                                         {L"a - Copy (2).txt", "A"},
                                                         {L"b - Copy (2).txt", "B"}}));
}

TEST_P(FileOperationTest, AFolderCopiedIntoItsOwnFolderKeepsItsDotsAndContent)
{
    // A folder's dot starts no extension. Treated like a file, "v1.2" would become "v1 - Copy.2".
    CreateDirectoryW(a.File(L"v1.2").c_str(), nullptr);
    TestSupport::WriteBytes(a.File(L"v1.2\\inner.txt"), "inner");

    Shl::FileOpResult result = Run(Shl::FileOpKind::Copy, {a.File(L"v1.2")}, Folder(a), true);

    EXPECT_EQ(result.failure, L"");
    // One report for the folder itself; the file inside it is not reported separately.
    EXPECT_EQ(progress.created, std::vector<std::wstring>{a.File(L"v1.2 - Copy")});
    EXPECT_EQ(TestSupport::FolderFiles(a.File(L"v1.2 - Copy\\")), Files({{L"inner.txt", "inner"}}));
}

namespace
{
// One row of the collision test. With two files and Cancel, the first question ends the operation,
// so questions is 1 and both files keep "old". With one file and Yes, the file becomes "new text",
// is reported as created and the run finishes without an abort.
struct CollisionCase
{
    int files; // each collides with an older file of the same name
    const wchar_t *button;
    int questions; // dialogs answered
    bool overwrites;
    bool aborts;
};
} // namespace

TEST_P(FileOperationTest, CollisionAsksAndOnlyYesOverwrites)
{
    // One file is asked about with Yes and No; several also offer Cancel, which ends the operation.
    // Declining is the user's abort, not a failure.
    const CollisionCase cases[] = {
        {1, L"&No", 1, false, true}, {2, L"Cancel", 1, false, true}, {1, L"&Yes", 1, true, false}};
    for (const CollisionCase &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.button));
        // The cases share one fixture, so each starts with an empty recorder; the files are
        // written again below for the same reason.
        progress = Recorder();
        std::vector<std::wstring> sources, expectedCreated;
        for (int i = 0; i < c.files; ++i)
        {
            const std::wstring name = L"note" + std::to_wstring(i) + L".txt";
            TestSupport::WriteBytes(a.File(name), "new text");
            TestSupport::WriteBytes(b.File(name), "old");
            sources.push_back(a.File(name));
            // A file that was not overwritten must not be reported as created, so the expected
            // list stays empty for No and Cancel.
            if (c.overwrites)
                expectedCreated.push_back(b.File(name));
        }

        // Must exist before Run: the dialog is modal on the worker while this thread is blocked in
        // the join, so nothing here could answer it later.
        TestSupport::DialogAnswerer answer(L"Confirm file overwrite", c.button);
        Shl::FileOpResult result = Run(Shl::FileOpKind::Copy, sources, Folder(b));

        EXPECT_EQ(answer.Count(), c.questions);
        // A dialog left over without the wanted button would mean the system asked something other
        // than expected.
        EXPECT_EQ(answer.Unanswered(), 0);
        EXPECT_EQ(result.failure, L"");
        for (int i = 0; i < c.files; ++i)
            EXPECT_EQ(TestSupport::ReadBytes(b.File(L"note" + std::to_wstring(i) + L".txt")),
                      c.overwrites ? "new text" : "old");
        EXPECT_EQ(progress.created, expectedCreated);
        EXPECT_EQ(progress.events,
                  (std::vector<std::wstring>{L"started", c.aborts ? L"finished aborted" : L"finished"}));
    }
}

TEST_P(FileOperationTest, DeleteForGoodReportsTheDeletedItemOnlyWhenConfirmed)
{
    // No comes first and must leave the file; Yes then deletes it. All three files are written
    // again in each round.
    const std::pair<const wchar_t *, bool> cases[] = {{L"&No", false}, {L"&Yes", true}};
    for (const auto &[button, deletes] : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(button));
        progress = Recorder();
        for (const wchar_t *name : {L"a", L"b", L"c"})
            TestSupport::WriteBytes(a.File(name), "x");

        TestSupport::DialogAnswerer answer(L"Confirm file deletion", button);
        Shl::FileOpResult result = Run(Shl::FileOpKind::Delete, {a.File(L"b")}, L"", false, true);

        EXPECT_TRUE(answer.Seen());
        EXPECT_EQ(result.failure, L"");
        EXPECT_EQ(progress.deleted, deletes ? std::vector<std::wstring>{a.File(L"b")} : std::vector<std::wstring>{});
        EXPECT_EQ(TestSupport::FileExists(a.File(L"b")), !deletes);
        // The neighbours a and c guard against a delete that reaches further than the one item
        // asked for.
        EXPECT_TRUE(TestSupport::FileExists(a.File(L"a")));
        EXPECT_TRUE(TestSupport::FileExists(a.File(L"c")));
        // Only the number of events is checked, a start and a finish, so this test does not settle
        // whether No counts as an abort.
        EXPECT_EQ(progress.events.size(), 2u);
    }
}

TEST_P(FileOperationTest, AnItemWithoutAFileSystemPathFailsWithoutStarting)
{
    // Computer is a valid shell item but a virtual folder, so no path can be had from it.
    Shl::ShellItem computer = Shl::ShellItem::FromCsidl(CSIDL_DRIVES);
    ASSERT_TRUE(computer.Valid());
    Shl::FileOpResult result = Run(Shl::FileOpKind::Copy, {computer}, Shl::ShellItem::Parse(Folder(b)));

    EXPECT_NE(result.failure, L"");
    EXPECT_TRUE(FAILED(result.hr));
    // The refusal has to come before Started; a caller that saw a start would otherwise wait for
    // its finish.
    EXPECT_TRUE(progress.events.empty());
    EXPECT_TRUE(TestSupport::FolderFiles(b.Path()).empty());
}

// The copy names the older shell call gives; they must stay the pane's names.
TEST(OwnFolderCopyNameTest, FollowsTheCopyNamingRule)
{
    // The suffix goes before the last dot of a file name, so "archive.tar.gz" gives "archive.tar -
    // Copy.gz". For a folder, a name without a dot and a name whose only dot is its first
    // character, it goes at the end.
    struct Case
    {
        const wchar_t *name;
        bool isFolder;
        std::vector<std::wstring> taken;
        const wchar_t *expected;
    };
    const Case cases[] = {
        {L"a.txt", false, {}, L"a - Copy.txt"},
        {L"a.txt", false, {L"a - Copy.txt"}, L"a - Copy (2).txt"},
        {L"a.txt", false, {L"a - Copy.txt", L"a - Copy (2).txt"}, L"a - Copy (3).txt"},
        {L"archive.tar.gz", false, {}, L"archive.tar - Copy.gz"},
        {L"v1.2", true, {}, L"v1.2 - Copy"},
        {L".profile", false, {}, L".profile - Copy"},
        {L"README", false, {}, L"README - Copy"},
    };
    for (const Case &c : cases)
    {
        // The callback says whether a candidate is taken. With "a - Copy.txt" and "a - Copy
        // (2).txt" taken, both are turned down and "a - Copy (3).txt" comes back.
        const std::wstring name = Shl::OwnFolderCopyName(c.name, c.isFolder, [&](const std::wstring &candidate) {
            return std::find(c.taken.begin(), c.taken.end(), candidate) != c.taken.end();
        });
        EXPECT_EQ(name, c.expected) << Rtl::ToUtf8(c.name);
    }
}

// googletest expands this when the tests are registered, so the TEST_P cases further down are
// included too. The generated names may hold only letters, digits and underscores, which limits
// what EngineCase::name can be.
INSTANTIATE_TEST_SUITE_P(Engines, FileOperationTest, testing::ValuesIn(Engines),
                         [](const testing::TestParamInfo<EngineCase> &info) { return std::string(info.param.name); });

TEST_P(FileOperationTest, MoveIntoItsOwnFolderRenamesNothing)
{
    TestSupport::WriteBytes(a.File(L"a.txt"), "A");

    // The same flag that gives a copy a new name must not do so for a move: the file keeps its
    // name and nothing is reported as created.
    Shl::FileOpResult result = Run(Shl::FileOpKind::Move, {a.File(L"a.txt")}, Folder(a), true);

    EXPECT_EQ(result.failure, L"");
    EXPECT_EQ(TestSupport::FolderFiles(a.Path()), (std::map<std::wstring, std::string>{{L"a.txt", "A"}}));
    EXPECT_TRUE(progress.created.empty());
}

// The system refuses (Windows with its own message); nothing may recurse into the copy.
TEST_P(FileOperationTest, FolderCopiedIntoItselfOrItsSubfolderCreatesNothing)
{
    // Both folders must exist before Run, which parses the destination into a shell item.
    CreateDirectoryW(a.File(L"x").c_str(), nullptr);
    CreateDirectoryW(a.File(L"x\\sub").c_str(), nullptr);
    TestSupport::WriteBytes(a.File(L"x\\f.txt"), "F");
    for (const wchar_t *destination : {L"x", L"x\\sub"})
    {
        SCOPED_TRACE(Rtl::ToUtf8(destination));
        progress = Recorder();
        // The result is not looked at, since the wording of the refusal is up to the system; the
        // reports and the disk decide.
        Run(Shl::FileOpKind::Copy, {a.File(L"x")}, a.File(destination));
        EXPECT_TRUE(progress.created.empty());
        EXPECT_FALSE(TestSupport::FileExists(a.File(L"x\\x")));
        EXPECT_FALSE(TestSupport::FileExists(a.File(L"x\\sub\\x")));
    }
}

// Copying a file again onto its earlier copy: the same size, and the copy keeps the source's write time.
TEST_P(FileOperationTest, OverwriteWithAnEqualCopyIsReported)
{
    TestSupport::WriteBytes(a.File(L"n.txt"), "same");
    Run(Shl::FileOpKind::Copy, {a.File(L"n.txt")}, Folder(b));
    // Without this first copy there would be no collision, and the rest of the test would prove
    // nothing.
    ASSERT_EQ(progress.created.size(), 1u);

    progress = Recorder();
    TestSupport::DialogAnswerer answer(L"Confirm file overwrite", L"&Yes");
    Shl::FileOpResult result = Run(Shl::FileOpKind::Copy, {a.File(L"n.txt")}, Folder(b));
    EXPECT_EQ(answer.Count(), 1);
    EXPECT_EQ(result.failure, L"");
    // Size and write time are the same before and after, so an engine cannot tell from them that
    // the file was replaced; the report must come all the same.
    EXPECT_EQ(progress.created, std::vector<std::wstring>{b.File(L"n.txt")});
}

// A destination outside the file system (Computer) cannot take the older call's copy: that is what the
// log must name, and nothing starts.
TEST(ShellCallEngine, DestinationWithoutAFileSystemPathIsNamedAsSuch)
{
    TestSupport::TempDir a;
    TestSupport::WriteBytes(a.File(L"a.txt"), "A");
    const Shl::ShellItem source = Shl::ShellItem::Parse(a.File(L"a.txt"));
    const Shl::ShellItem computer = Shl::ShellItem::FromCsidl(CSIDL_DRIVES);
    ASSERT_TRUE(source.Valid() && computer.Valid());
    Shl::FileOpRequest request;
    request.items.push_back(source.IdList());
    request.destination = computer.IdList();
    Recorder progress;
    Shl::FileOpResult result;
    std::thread worker([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        result = Shl::NewShellCallEngine()->Run(request, progress);
        CoUninitialize();
    });
    worker.join();

    // The text names the call that failed, which shows that the destination's path was the
    // obstacle and not the source.
    EXPECT_EQ(result.failure, L"SHGetPathFromIDList failed");
    EXPECT_TRUE(FAILED(result.hr));
    EXPECT_TRUE(progress.events.empty());
}

// An item whose shell item cannot be made could be deleted but never reported as deleted, so the view
// would keep showing it: the delete is refused and touches nothing.
TEST(ShellCallEngine, ADeleteWhoseItemCannotBeMadeIsRefused)
{
    TestSupport::TempDir a;
    TestSupport::WriteBytes(a.File(L"a.txt"), "A");
    const Shl::ShellItem item = Shl::ShellItem::Parse(a.File(L"a.txt"));
    ASSERT_TRUE(item.Valid());
    Shl::FileOpRequest request;
    request.kind = Shl::FileOpKind::Delete;
    request.deleteForGood = true;
    request.items = {item.IdList()};
    // Counted on the worker and read after the join, so a plain int is enough.
    int asked = 0;
    // Stands in for the making of the shell item and fails it. The lambda holds a reference to the
    // local counter, so it must be taken out again before the test ends.
    Shl::FileOperationTesting::SetItemFromIdListHook([&](PCIDLIST_ABSOLUTE, IShellItem **made) {
        ++asked;
        *made = nullptr;
        return E_OUTOFMEMORY;
    });
    // Were the system asked, it would be told yes.
    TestSupport::DialogAnswerer answer(L"Confirm file deletion", L"&Yes");
    Recorder progress;
    Shl::FileOpResult result;
    std::thread worker([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        result = Shl::NewShellCallEngine()->Run(request, progress);
        CoUninitialize();
    });
    worker.join();
    Shl::FileOperationTesting::SetItemFromIdListHook(nullptr);

    // One item in the request, one attempt to make it: the failure is neither retried nor passed
    // over.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(result.failure, L"SHCreateItemFromIDList failed");
    // The hook's own error code must arrive unchanged in the result.
    EXPECT_EQ(result.hr, E_OUTOFMEMORY);
    EXPECT_TRUE(progress.events.empty());
    EXPECT_FALSE(answer.Seen());
    EXPECT_TRUE(TestSupport::FileExists(a.File(L"a.txt")));
}
