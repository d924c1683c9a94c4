/*
 * Checks how the preview host finds, loads, places and unloads a preview handler, using a fake
 * handler in place of a real one. The fixture registers the fake for a test file type and creates
 * the window that hosts it; a factory object in each loading test supplies the handler and writes
 * its calls to a shared log. The tests then compare that log with the expected sequence, so the
 * order of calls matters as much as the result. The lookup through the registry is tested by
 * itself, without a handler being loaded.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Shell/PreviewHost.h"
#include "tests/Support/FakePreviewHandler.h"
#include "tests/Support/TempDir.h"

using Shl::TPreviewHost;
using TestSupport::FakePreviewLog;

namespace
{

using Calls = std::vector<std::string>;

// A plain window to host the handlers, and a file of the fake handler's test type.
class PreviewHostTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        keys.RegisterFakeHandler(L".qzpreviewtest");
        file = dir.File(L"a.qzpreviewtest");
        TestSupport::WriteBytes(file, "preview me");
        parent = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                 nullptr);
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs without a
        // host window.
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(parent);
    }

    TestSupport::TempDir dir;
    TestSupport::ClassesTestKeys keys;
    // Shared by the fixture and the fake handlers. It outlives the factory and the host, which are
    // locals of the tests, so calls made while they are destroyed can still be read.
    FakePreviewLog log;
    std::wstring file;
    HWND parent = nullptr;
    // The corner is not at zero and the size is 200 by 100, so mixing up right with width or
    // bottom with height would change the rectangle the handler gets.
    const RECT rect{5, 6, 205, 106};
};

} // namespace

TEST_F(PreviewHostTest, FindsTheHandlerWhereTheShellLooksForIt)
{
    const std::wstring shellex = std::wstring(L"shellex\\") + TestSupport::PreviewHandlerKeyName;
    // Three routes to the same handler: on the extension itself (registered in SetUp), through the
    // program name that is the extension's default value, and through its PerceivedType under
    // SystemFileAssociations.
    keys.Set(L".qzpreviewprog", L"", nullptr, L"QzPreviewTest.Prog");
    keys.Set(L"QzPreviewTest.Prog", shellex, nullptr, TestSupport::FakePreviewClsidText);
    keys.Set(L".qzpreviewperc", L"", L"PerceivedType", L"qzpreviewkind");
    keys.Set(L"SystemFileAssociations\\qzpreviewkind", shellex, nullptr, TestSupport::FakePreviewClsidText);
    // A registered value that is no class id must count as no handler.
    keys.Set(L".qzpreviewbad", shellex, nullptr, L"not a class");
    // The extension is matched without regard to case and taken from the last part of the path
    // only: a dot in a folder's name, as in "C:\x.qzpreviewtest\a", finds nothing, nor does a name
    // without a dot.
    struct Case
    {
        const wchar_t *Path;
        bool Found;
    } cases[] = {
        {L"C:\\x\\a.qzpreviewtest", true}, {L"C:\\x\\A.QZPREVIEWTEST", true},  {L"C:\\x\\a.qzpreviewprog", true},
        {L"C:\\x\\a.qzpreviewperc", true}, {L"C:\\x\\a.qzpreviewbad", false},  {L"C:\\x\\a.qzpreviewnone", false},
        {L"C:\\x\\qzpreviewtest", false},  {L"C:\\x.qzpreviewtest\\a", false}, {L"", false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.Path)));
        CLSID clsid{};
        ASSERT_EQ(Shl::FindPreviewHandler(c.Path, clsid), c.Found);
        if (c.Found)
        {
            EXPECT_TRUE(IsEqualCLSID(clsid, TestSupport::FakePreviewClsid));
        }
    }
}

TEST_F(PreviewHostTest, ShowInitialisesWithTheFileThenPlacesAndPreviews)
{
    TestSupport::FakePreviewFactory factory(log);
    TPreviewHost host;

    ASSERT_TRUE(host.Show(parent, rect, file));

    EXPECT_TRUE(host.Loaded());
    EXPECT_EQ(host.LastResult(), S_OK);
    EXPECT_TRUE(IsEqualCLSID(log.Clsid, TestSupport::FakePreviewClsid));
    // The number before the colon tells which handler made the call, counted from 1. The file must
    // come first and the window and rectangle before DoPreview, because the handler needs them to
    // draw.
    EXPECT_EQ(log.Calls, (Calls{"1:Initialize", "1:SetWindow", "1:SetRect", "1:DoPreview"}));
    EXPECT_EQ(log.Path, file);
    EXPECT_EQ(log.Parent, parent);
    EXPECT_TRUE(EqualRect(&log.Rect, &rect));
    ASSERT_NE(log.Window, nullptr);
    EXPECT_EQ(GetParent(log.Window), parent);

    const RECT moved{0, 0, 300, 200};
    host.SetRect(moved);
    // A new rectangle goes straight to the loaded handler; the file is not loaded again.
    EXPECT_EQ(log.Calls.back(), "1:SetRect");
    EXPECT_TRUE(EqualRect(&log.Rect, &moved));
}

TEST_F(PreviewHostTest, AHandlerWithoutFileInitialisationReadsAStreamOfAFileOthersHoldOpen)
{
    // The fake now offers no initialisation by path, so the host has to fall back to a stream.
    log.WithFile = false;
    TestSupport::FakePreviewFactory factory(log);
    // The open write handle means that a reader must itself share writing, or its open fails with
    // a sharing violation.
    HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    TPreviewHost host;

    EXPECT_TRUE(host.Show(parent, rect, file));

    // Closed only after Show, so the stream was opened while the writer still held the file.
    CloseHandle(writer);
    EXPECT_EQ(log.Calls, (Calls{"1:InitializeStream", "1:SetWindow", "1:SetRect", "1:DoPreview"}));
    EXPECT_EQ(log.StreamBytes, "preview me");
}

TEST_F(PreviewHostTest, AFailingPreviewIsUnloadedAndReported)
{
    log.DoPreviewResult = E_ACCESSDENIED;
    TestSupport::FakePreviewFactory factory(log);
    TPreviewHost host;

    EXPECT_FALSE(host.Show(parent, rect, file));

    EXPECT_FALSE(host.Loaded());
    // The handler's own error must survive the unload that follows it.
    EXPECT_EQ(host.LastResult(), E_ACCESSDENIED);
    EXPECT_EQ(log.Calls, (Calls{"1:Initialize", "1:SetWindow", "1:SetRect", "1:DoPreview", "1:Unload"}));
    // Unload alone is not enough: the host must also let go of its references, or the handler
    // would stay alive.
    EXPECT_EQ(log.Alive, 0);
}

TEST_F(PreviewHostTest, ASecondFileUnloadsTheFirstAndTheEndUnloadsTheLast)
{
    TestSupport::FakePreviewFactory factory(log);
    const std::wstring second = dir.File(L"b.qzpreviewtest");
    TestSupport::WriteBytes(second, "second");
    {
        // The inner scope ends the host before the last two checks, which look at what its
        // destructor did.
        TPreviewHost host;
        ASSERT_TRUE(host.Show(parent, rect, file));
        ASSERT_TRUE(host.Show(parent, rect, second));

        // The first handler is unloaded before the second is initialised, so the two never share
        // the window.
        EXPECT_EQ(log.Calls, (Calls{"1:Initialize", "1:SetWindow", "1:SetRect", "1:DoPreview", "1:Unload",
                                    "2:Initialize", "2:SetWindow", "2:SetRect", "2:DoPreview"}));
        EXPECT_EQ(log.Path, second);
        EXPECT_EQ(log.Alive, 1);
    }
    EXPECT_EQ(log.Calls.back(), "2:Unload");
    EXPECT_EQ(log.Alive, 0);
}

TEST_F(PreviewHostTest, AFileWithoutAHandlerShowsNothing)
{
    const std::wstring other = dir.File(L"a.qzpreviewnone");
    const std::wstring text = dir.File(L"a.txt");
    TestSupport::WriteBytes(other, "x");
    TestSupport::WriteBytes(text, "plain text");
    {
        TestSupport::FakePreviewFactory factory(log);
        TPreviewHost host;
        ASSERT_TRUE(host.Show(parent, rect, file));

        // The old preview must go even though nothing replaces it; otherwise the window would show
        // a file that is no longer chosen.
        EXPECT_FALSE(host.Show(parent, rect, other));

        EXPECT_FALSE(host.Loaded());
        EXPECT_TRUE(FAILED(host.LastResult()));
        // Still the one handler from the first file: none was made for the type without a
        // registration.
        EXPECT_EQ(log.Created, 1);
        EXPECT_EQ(log.Calls.back(), "1:Unload");
    }
    // Some systems register no handler of their own, not even for text; where one does, its own
    // handler is no business of this test.
    CLSID system;
    if (Shl::FindPreviewHandler(text, system))
        GTEST_SKIP() << "this system previews text files itself";
    TPreviewHost host;
    EXPECT_FALSE(host.Show(parent, rect, text));
    EXPECT_FALSE(host.Loaded());
    // No child window may be left in the host when nothing is shown.
    EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
}
