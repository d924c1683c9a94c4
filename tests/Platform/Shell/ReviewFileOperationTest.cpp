/*
 * Runs both file operation engines on real files for the cases where little or nothing should
 * change, and for an overwrite that leaves the file looking the same. Each request is built from
 * paths on the test thread and carried out on a joined worker thread, with a recorder collecting
 * the reports for the checks that follow. A last test calls the older shell engine directly with a
 * destination that has no path and expects a refusal before any start is reported.
 */
#include <gtest/gtest.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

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

// A missing item or path turns into "?", which matches no expected path and so fails the
// comparison visibly.
std::wstring PathOf(IShellItem *item)
{
    PWSTR name = nullptr;
    if (!item || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)))
        return L"?";
    std::wstring path = name;
    CoTaskMemFree(name);
    return path;
}

// Keeps the order of start and finish and the paths of created and deleted items; the destination
// folder, the new name and the abortKnown flag are ignored here.
class Recorder : public Shl::IFileOpProgress
{
  public:
    void Started() override
    {
        events.push_back(L"started");
    }
    void ItemCreated(IShellItem *, IShellItem *newItem, const std::wstring &) override
    {
        created.push_back(PathOf(newItem));
    }
    void ItemDeleted(IShellItem *item) override
    {
        deleted.push_back(PathOf(item));
    }
    void Finished(bool aborted, bool) override
    {
        events.push_back(aborted ? L"finished aborted" : L"finished");
    }

    std::vector<std::wstring> events;
    std::vector<std::wstring> created, deleted;
};

// One row per engine; the factory is called anew for each run, so no engine state carries over
// from one run to the next.
struct EngineCase
{
    const char *name;
    std::unique_ptr<Shl::IFileOpEngine> (*make)();
};

const EngineCase Engines[] = {
    {"FileOpEngine", &Shl::NewFileOpEngine},
    {"ShellCallEngine", &Shl::NewShellCallEngine},
};

class ReviewFileOperationTest : public testing::TestWithParam<EngineCase>
{
  protected:
    TestSupport::TempDir a, b;
    // Not cleared by Run, so a test with several runs replaces it before the one it wants to
    // check.
    Recorder progress;

    static std::wstring Folder(const TestSupport::TempDir &dir)
    {
        // Path() ends in a separator, which is dropped to give the plain folder path.
        return dir.Path().substr(0, dir.Path().size() - 1);
    }

    // On a worker in a single-threaded apartment, as the program runs it.
    Shl::FileOpResult Run(Shl::FileOpKind kind, const std::vector<std::wstring> &paths, const std::wstring &destination,
                          bool sameFolder = false)
    {
        // The parsed items stay in scope until the worker has been joined, so the id lists taken
        // from them have a living owner throughout the run.
        std::vector<Shl::ShellItem> items;
        for (const std::wstring &path : paths)
            items.push_back(Shl::ShellItem::Parse(path));
        const Shl::ShellItem target = Shl::ShellItem::Parse(destination);
        Shl::FileOpRequest request;
        request.kind = kind;
        for (const Shl::ShellItem &item : items)
            request.items.push_back(item.IdList());
        request.destination = target.IdList();
        request.sameFolder = sameFolder;
        Shl::FileOpResult result;
        std::thread worker([&] {
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            // The engine is released at the end of this statement, while the worker's apartment is
            // still open.
            result = GetParam().make()->Run(request, progress);
            CoUninitialize();
        });
        worker.join();
        return result;
    }
};

} // namespace

TEST_P(ReviewFileOperationTest, MoveIntoItsOwnFolderRenamesNothing)
{
    TestSupport::WriteBytes(a.File(L"a.txt"), "A");

    // The destination is the file's own folder and the flag says so. Were the copy rule applied
    // here, the file would end up as "a - Copy.txt".
    Shl::FileOpResult result = Run(Shl::FileOpKind::Move, {a.File(L"a.txt")}, Folder(a), true);

    EXPECT_EQ(result.failure, L"");
    // The whole folder is compared, so a renamed file, a second file or lost content would each
    // fail.
    EXPECT_EQ(TestSupport::FolderFiles(a.Path()), (std::map<std::wstring, std::string>{{L"a.txt", "A"}}));
    EXPECT_TRUE(progress.created.empty());
}

// The system refuses (Windows with its own message); nothing may recurse into the copy.
TEST_P(ReviewFileOperationTest, FolderCopiedIntoItselfOrItsSubfolderCreatesNothing)
{
    CreateDirectoryW(a.File(L"x").c_str(), nullptr);
    // The second destination lies one level deeper, which a check for an identical path alone
    // would not catch.
    CreateDirectoryW(a.File(L"x\\sub").c_str(), nullptr);
    TestSupport::WriteBytes(a.File(L"x\\f.txt"), "F");
    for (const wchar_t *destination : {L"x", L"x\\sub"})
    {
        SCOPED_TRACE(Rtl::ToUtf8(destination));
        progress = Recorder();
        // The returned result is left unchecked on purpose: what counts is that no copy is
        // reported or found.
        Run(Shl::FileOpKind::Copy, {a.File(L"x")}, a.File(destination));
        EXPECT_TRUE(progress.created.empty());
        EXPECT_FALSE(TestSupport::FileExists(a.File(L"x\\x")));
        EXPECT_FALSE(TestSupport::FileExists(a.File(L"x\\sub\\x")));
    }
}

// Copying a file again onto its earlier copy: the same size, and the copy keeps the source's write time.
TEST_P(ReviewFileOperationTest, OverwriteWithAnEqualCopyIsReported)
{
    TestSupport::WriteBytes(a.File(L"n.txt"), "same");
    Run(Shl::FileOpKind::Copy, {a.File(L"n.txt")}, Folder(b));
    // Makes sure the earlier copy is there; without it the second run would meet no collision and
    // ask nothing.
    ASSERT_EQ(progress.created.size(), 1u);

    // The first run already reported the same path, so a leftover entry would spoil the comparison
    // at the end.
    progress = Recorder();
    TestSupport::DialogAnswerer answer(L"Confirm file overwrite", L"&Yes");
    Shl::FileOpResult result = Run(Shl::FileOpKind::Copy, {a.File(L"n.txt")}, Folder(b));
    // Equal content does not spare the user the question: it is asked exactly once.
    EXPECT_EQ(answer.Count(), 1);
    EXPECT_EQ(result.failure, L"");
    EXPECT_EQ(progress.created, std::vector<std::wstring>{b.File(L"n.txt")});
}

// The generator puts the engine's name into the test's name, so a failure shows which engine it
// came from.
INSTANTIATE_TEST_SUITE_P(Engines, ReviewFileOperationTest, testing::ValuesIn(Engines),
                         [](const testing::TestParamInfo<EngineCase> &info) { return std::string(info.param.name); });

// A destination outside the file system (Computer) cannot take the older call's copy: that is what the
// log must name, and nothing starts.
TEST(ReviewShellCallEngine, DestinationWithoutAFileSystemPathIsNamedAsSuch)
{
    TestSupport::TempDir a;
    TestSupport::WriteBytes(a.File(L"a.txt"), "A");
    const Shl::ShellItem source = Shl::ShellItem::Parse(a.File(L"a.txt"));
    const Shl::ShellItem computer = Shl::ShellItem::FromCsidl(CSIDL_DRIVES);
    ASSERT_TRUE(source.Valid() && computer.Valid());
    Shl::FileOpRequest request;
    request.items.push_back(source.IdList());
    // The item itself is valid, as asserted above; it just stands for a virtual folder with no
    // path behind it.
    request.destination = computer.IdList();
    Recorder progress;
    Shl::FileOpResult result;
    std::thread worker([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        result = Shl::NewShellCallEngine()->Run(request, progress);
        CoUninitialize();
    });
    // result and progress are written by the worker, so they are read only after it has ended.
    worker.join();

    EXPECT_EQ(result.failure, L"SHGetPathFromIDList failed");
    EXPECT_TRUE(FAILED(result.hr));
    // The check on the destination comes before Started, so the recorder must not have seen a
    // finish either.
    EXPECT_TRUE(progress.events.empty());
}
