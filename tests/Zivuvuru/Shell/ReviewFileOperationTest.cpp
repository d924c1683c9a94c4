// The pane's copy, move and delete workers where they meet the main thread: the end of the program
// waits for them while their system dialogs talk to the windows of the main thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/DataObject.h"
#include "Zivuvuru/Shell/FileOperation.h"
#include "tests/Zivuvuru/PaneFixture.h"

using namespace ZivuvuruFileOps;

namespace
{

std::wstring Join(const std::wstring &folder, const std::wstring &name)
{
    return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

std::wstring NoBackslash(std::wstring path)
{
    while (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return path;
}

Shl::Pidl Parse(const std::wstring &path)
{
    Shl::Pidl pidl;
    SHParseDisplayName(path.c_str(), nullptr, pidl.Put(), 0, nullptr);
    return pidl;
}

// A "Shell IDList Array" block of names under the folder list parent.
std::vector<uint8_t> Block(PCIDLIST_ABSOLUTE parent, const std::wstring &folder, const std::vector<std::wstring> &names)
{
    std::vector<Shl::Pidl> full;
    std::vector<PCUIDLIST_RELATIVE> children;
    for (const std::wstring &name : names)
    {
        full.push_back(Parse(Join(folder, name)));
        children.push_back(ILFindLastID(full.back().Get()));
    }
    HGLOBAL h = Ui::BuildIdListArray(parent, children);
    std::vector<uint8_t> bytes(GlobalSize(h));
    memcpy(bytes.data(), GlobalLock(h), bytes.size());
    GlobalUnlock(h);
    GlobalFree(h);
    return bytes;
}

// Does what a system dialog of the engine does first: it sends to its owner window, on the main
// thread, and waits for the answer (here at most 3 seconds).
struct Asked
{
    std::atomic<int> runs{0};
    std::atomic<bool> ownerAnswered{false};
};
Asked *asked = nullptr;

class OwnerAskingEngine : public Shl::IFileOpEngine
{
  public:
    Shl::FileOpResult Run(const Shl::FileOpRequest &request, Shl::IFileOpProgress &progress) override
    {
        progress.Started();
        DWORD_PTR answer = 0;
        asked->ownerAnswered =
            request.owner && SendMessageTimeoutW(request.owner, WM_NULL, 0, 0, SMTO_NORMAL, 3000, &answer) != 0;
        progress.Finished(false, true);
        ++asked->runs;
        return {};
    }
};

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
            EXPECT_TRUE(TestSupport::WaitUntil(
                [&] { return pane->IsPopulated() && pane->shvShellView->ItemCount() == count; }, 10000));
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
    Asked record;
    asked = &record;
    FileOperationTesting::SetEngineFactory([] { return std::make_unique<OwnerAskingEngine>(); });
    TestSupport::WriteBytes(source.File(L"a.txt"), "x");
    TZivuvuruInstance *pane = Listed(target.Path(), 0);
    ASSERT_NE(pane, nullptr);
    Shl::Pidl folder = Parse(NoBackslash(source.Path()));
    std::vector<uint8_t> block = Block(folder.Get(), source.Path(), {L"a.txt"});
    ASSERT_TRUE(ZivuvuruFileOps::FileOperation(pane, pane->shvShellView, block.data(), block.size(), 0, otCopy));
    Rtl::BeginShutdown();
    WaitForFileOperations();
    Rtl::ResetShutdownForTests();
    EXPECT_EQ(record.runs, 1);
    EXPECT_TRUE(record.ownerAnswered);
}

} // namespace
