// What the tab, the pane and the workspace's title name while a network path is probed: the path
// asked for, named as the unavailable-path page names it, and still so once the page shows.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "Common/Globals.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Program/ExPopupList.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Pane/PathProbe.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/FakeReachability.h"
#include "tests/Support/PaneSandbox.h"
#include "tests/Support/TempDir.h"

namespace
{

class ProbeCaption : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        sandbox.Enter();
        share.reachable = false;
        share.blockMs = 10000;
        SetPathReachability(&share);
        workspace = Ui::Own<TfrmWorkspace>(&owner);
        workspace->SetBounds(0, 0, 900, 600);
        workspace->Show(-1);
        tabs = workspace->Tabs();
    }
    void TearDown() override
    {
        // The worker still asking must be done with the fake before it goes.
        EXPECT_TRUE(share.ReleaseAndWait());
        TestSupport::WaitUntil([] { return false; }, 100);
        Ui::Application().SetActiveForm(nullptr);
        Ui::FreeAndNil(workspace);
        sandbox.Leave();
        SetPathReachability(nullptr);
        UiTest::TearDown();
    }

    TestSupport::PaneSandbox sandbox;
    // Finds nothing, and only once released: the share keeps silent as long as the test looks.
    TestSupport::FakeReachability share;
    Ui::TComponent owner{nullptr};
    TfrmWorkspace *workspace = nullptr;
    TfrmTabs *tabs = nullptr;
};

TEST_F(ProbeCaption, TheTabAndThePaneNameTheProbedPathBeforeAndAfterThePage)
{
    struct Case
    {
        const wchar_t *Path;
        const wchar_t *Tab;
    };
    // The tab set names a network tab by its path; the pane keeps that name while it probes and on
    // the page, never the name of the folder a pooled pane still lists.
    const Case cases[] = {
        {L"\\\\nohost\\share", L"\\\\nohost\\share"},
        {L"\\\\nohost\\share\\deep\\Reports", L"\\\\nohost\\share\\deep\\Reports"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.Path));
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return share.returned == int(share.Asked().size()); }));
        share.Hold();
        const int asked = int(share.Asked().size());
        TTabZivuvuruBrige *brige = tabs->AddZivuvuru(L"", c.Path, true, false, 0, false);
        tabs->SetActiveTab(tabs->GetCount() - 1);
        TZivuvuruInstance *pane = brige->ZivuvuruInstance;
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return int(share.Asked().size()) == asked + 1; }));
        ASSERT_TRUE(pane->IsLoading);

        // Probing: the folder the pane still lists names nothing.
        EXPECT_EQ(brige->Tab->Caption(), c.Tab);
        EXPECT_EQ(pane->Caption(), c.Path);
        EXPECT_EQ(workspace->Caption().rfind(std::wstring(c.Tab) + L" - ", 0), 0u) << Rtl::ToUtf8(workspace->Caption());

        // The page came: the same names.
        share.Release();
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return pane->ViewMode == emNonConnected; }));
        EXPECT_EQ(brige->Tab->Caption(), c.Tab);
        EXPECT_EQ(pane->Caption(), c.Path);
        EXPECT_EQ(workspace->Caption().rfind(std::wstring(c.Tab) + L" - ", 0), 0u) << Rtl::ToUtf8(workspace->Caption());
    }
}

} // namespace
