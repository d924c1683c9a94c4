#include "tests/Zivuvuru/WorkspaceStoreFixture.h"

#include "Common/Globals.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/Workspace/OpenRules.h"
#include "tests/Zivuvuru/PaneTestAccess.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Pane/PaneContainer.h"

namespace
{

using namespace WorkspaceStoreTests;

// The idle pass with an injected tick clock and date, no spare panes unless a test asks for them,
// and a spare workspace that is a plain hidden window.
class Preload : public IdlePassFixture
{
  protected:
    void SetUp() override
    {
        IdlePassFixture::SetUp();
        ZivuvuruPoolTesting::SetSpareWorkspaceMaker([this] {
            ++sparesBuilt;
            return CreateWorkspaceForm(L"", NewTemporaryID());
        });
    }
    void TearDown() override
    {
        IdlePassFixture::TearDown();
        ZivuvuruPoolTesting::SetSpareWorkspaceMaker(nullptr);
    }
    // A workspace file whose last opening lies days before today, with the given tabs in LeftTop.
    void Stored(const std::wstring &id, const std::wstring &name, double daysAgo, int tabs = 1)
    {
        TWorkspaceSnapshot s;
        s.Name = name;
        s.HasBounds = true;
        s.Left = 10;
        s.Top = 10;
        s.Width = 800;
        s.Height = 600;
        for (int i = 0; i < tabs; ++i)
            s.Cells[0].Tabs.push_back({L"T" + std::to_wstring(i), L"C:\\T" + std::to_wstring(i)});
        const TDateTime saved = today;
        today = saved - daysAgo;
        EXPECT_TRUE(WriteWorkspaceFile(File(id), s));
        today = saved;
    }
    size_t MissingPanes(TfrmWorkspace *w)
    {
        size_t missing = 0;
        for (TGridPosition p : {gpLeftTop, gpLeftBottom, gpRightTop, gpRightBottom})
            if (w->TabsAt(p))
                for (TTabZivuvuruBrige *b : w->TabsAt(p)->Briges())
                    missing += b->ZivuvuruInstance == nullptr;
        return missing;
    }

    int sparesBuilt = 0;
    Ui::TComponent owner{nullptr};
};

TEST_F(Preload, AClosedPaneIsFreedAfter5000msAndACancelledOneSurvives)
{
    Ui::ComponentRef<TZivuvuruInstance> closed = Ui::Own<TZivuvuruInstance>(&owner, false, nullptr);
    Ui::ComponentRef<TZivuvuruInstance> reopened = Ui::Own<TZivuvuruInstance>(&owner, false, nullptr);
    PreloadWorkspaces(); // the full pass of the start
    ScheduleZivuvuruFree(closed.Get());
    ScheduleZivuvuruFree(reopened.Get());
    EXPECT_TRUE(PaneTestAccess::IsRemoving(closed.Get()));
    CancelZivuvuruFree(reopened.Get()); // its tab came back

    tick += 5000;
    PreloadWorkspaces();
    EXPECT_TRUE(closed);
    tick += 1;
    PreloadWorkspaces();
    EXPECT_FALSE(closed);
    tick += 60000;
    PreloadWorkspaces();
    EXPECT_TRUE(reopened);
}

TEST_F(Preload, WorkspacesOpenedWithinEightDaysAreLoadedHidden)
{
    struct Case
    {
        const wchar_t *id;
        double daysAgo;
        bool loaded;
    } cases[] = {
        {L"001", 0.0, true}, {L"002", 7.0, true}, {L"003", 7.9, true}, {L"004", 8.0, false}, {L"005", 30.0, false},
    };
    for (const Case &c : cases)
        Stored(c.id, std::wstring(L"W") + c.id, c.daysAgo);
    PreloadPending = true;

    // One workspace per pass, so that a request waits no longer than one load; the clock stands
    // still, so only PreloadPending brings the next pass.
    auto loaded = [&] {
        int n = 0;
        for (const Case &c : cases)
            n += FindWorkspaceItem(c.id)->Workspace != nullptr;
        return n;
    };
    PreloadWorkspaces();
    EXPECT_EQ(loaded(), 1);
    for (int pass = 2; pass <= 20 && PreloadPending; ++pass)
    {
        const int before = loaded();
        PreloadWorkspaces();
        EXPECT_LE(loaded(), before + 1) << "pass " << pass;
    }
    EXPECT_FALSE(PreloadPending);

    for (const Case &c : cases)
    {
        TWorkspaceItem *item = FindWorkspaceItem(c.id);
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(item->Workspace != nullptr, c.loaded) << c.daysAgo << " days";
        if (item->Workspace)
        {
            EXPECT_FALSE(IsWindowVisible(item->Workspace->Handle())) << c.id;
        }
        EXPECT_EQ(logCapture.Contains(std::wstring(L"LoadWorkspace: W") + c.id), c.loaded) << c.id;
    }
}

TEST_F(Preload, EachFullPassMakesOneMissingPaneAndTheNextComesAtOnceUntilAllAreThere)
{
    Stored(L"001", L"Big", 1.0, 4);
    PreloadPending = true;
    PreloadWorkspaces(); // loads it hidden
    TfrmWorkspace *w = FindWorkspaceItem(L"001")->Workspace;
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->WorkspaceLoaded());
    size_t missing = MissingPanes(w);
    ASSERT_GE(missing, 3u); // the selected tab may have its pane already

    // The clock stands still: only PreloadPending brings the passes.
    const size_t made = panes.Paths.size();
    for (size_t pass = 1; missing > 0; ++pass)
    {
        PreloadWorkspaces();
        ASSERT_EQ(MissingPanes(w), missing - 1) << "pass " << pass;
        --missing;
        EXPECT_TRUE(PreloadPending);
        EXPECT_FALSE(w->WorkspaceLoaded());
    }
    // In tab order.
    EXPECT_EQ(panes.Paths.back(), L"C:\\T3");
    EXPECT_EQ(panes.Paths.size(), made + 3);

    PreloadWorkspaces();
    EXPECT_TRUE(w->WorkspaceLoaded());
    EXPECT_FALSE(PreloadPending);

    // Marked loaded, it is no longer searched: the next passes wait for their 15000 ms again.
    tick += 1;
    PreloadWorkspaces();
    EXPECT_EQ(panes.Paths.size(), made + 3);
}

TEST_F(Preload, WithoutPendingWorkFullPassesAre15000msApart)
{
    PreloadWorkspaces(); // the first full pass
    Stored(L"001", L"Fresh", 0.5);
    WorkspaceListTesting::Reset(); // as if listed now

    tick += 14999;
    PreloadWorkspaces();
    EXPECT_EQ(FindWorkspaceItem(L"001")->Workspace, nullptr);
    tick += 1;
    PreloadWorkspaces();
    EXPECT_NE(FindWorkspaceItem(L"001")->Workspace, nullptr);
}

TEST_F(Preload, TheSpareWorkspaceIsBuiltAtIdleAndRebuiltAfterItWasDropped)
{
    PreloadWorkspaces();
    ASSERT_NE(PregeneratedTempWorkspace, nullptr);
    Ui::ComponentRef<TfrmWorkspace> first = PregeneratedTempWorkspace;
    PreloadWorkspaces();
    EXPECT_EQ(sparesBuilt, 1);

    DropPregeneratedWorkspace(); // a left-pane option changed
    EXPECT_FALSE(first);
    EXPECT_EQ(PregeneratedTempWorkspace, nullptr);
    PreloadWorkspaces();
    EXPECT_NE(PregeneratedTempWorkspace, nullptr);
    EXPECT_EQ(sparesBuilt, 2);

    ClearZivuvuruPool(); // a toolbar option changed: the spare goes with the pool
    EXPECT_EQ(PregeneratedTempWorkspace, nullptr);
}

TEST_F(Preload, FreeAllWorkspacesFreesWindowsListSpareAndPool)
{
    makeSpares = true;
    Stored(L"001", L"One", 1.0, 2);
    Stored(L"002", L"Two", 2.0, 1);
    PreloadPending = true;
    for (int i = 0; i < 3; ++i)
        PreloadWorkspaces();
    ASSERT_EQ(ZivuvuruPool.size(), 3u);
    Ui::ComponentRef<TZivuvuruInstance> spare = ZivuvuruPool.front();
    Ui::ComponentRef<TfrmWorkspace> one = FindWorkspaceItem(L"001")->Workspace;
    Ui::ComponentRef<TfrmWorkspace> two = FindWorkspaceItem(L"002")->Workspace;
    Ui::ComponentRef<TfrmWorkspace> pregenerated = PregeneratedTempWorkspace;
    ASSERT_TRUE(one && two && pregenerated);
    one->Ui::TForm::Show();
    ScheduleZivuvuruFree(SparePane());

    EXPECT_NO_THROW(FreeAllWorkspaces());

    EXPECT_FALSE(one);
    EXPECT_FALSE(two);
    EXPECT_FALSE(pregenerated);
    EXPECT_FALSE(spare);
    EXPECT_EQ(PregeneratedTempWorkspace, nullptr);
    EXPECT_TRUE(ZivuvuruPool.empty());
    EXPECT_EQ(ZivuvuruPoolTesting::Schedule().Count(), 0u);
    ASSERT_NE(GetWorkspaces(), nullptr);
    EXPECT_TRUE(GetWorkspaces()->empty());
    // The files stay for the next start.
    EXPECT_TRUE(Exists(File(L"001")));
}

} // namespace
