/*
 * Takes a single pane, hosted in a plain form without a workspace, through navigations that do not
 * end in an ordinary listing, and checks which path its view settings are read from and stored
 * under and whether it comes back to a settled state. The fixture redirects the global
 * configuration folder and resets the stored settings, so entries come from the test alone. A test
 * makes its pane with NewPane, moves it with SetPath and, where the listing matters, waits for it
 * before going on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Pane/PaneRules.h"
#include "Zivuvuru/Pane/PathProbe.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

namespace
{

class NavPane : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        savedFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = configDir.Path();
        IndividualSettingsTesting::Reset();
        logCapture.Start();
        host = std::make_unique<Ui::TForm>(nullptr);
        host->SetBounds(0, 0, 800, 500);
        panel = Ui::CreateControl<Ui::TPanel>(host.get(), host.get());
        panel->SetAlign(Ui::TAlign::alClient);
        host->Show();
    }
    void TearDown() override
    {
        // Emptied while the host still exists, so that no entry is left behind for a pane that
        // goes with the form.
        ZivuvuruPool.clear();
        host.reset();
        IndividualSettingsTesting::Reset();
        ZivuvuruConfigurationFolder = savedFolder;
        logCapture.Stop();
        UiTest::TearDown();
    }
    TZivuvuruInstance *NewPane()
    {
        // The panel owns the pane, so it is freed with the host in TearDown and tests must not
        // delete it.
        auto *pane = Ui::Own<TZivuvuruInstance>(panel, true, nullptr);
        pane->SetParent(panel);
        pane->SetAlign(Ui::TAlign::alClient);
        return pane;
    }

    TestSupport::TempDir configDir;
    TestSupport::LogCapture logCapture;
    std::wstring savedFolder;
    std::unique_ptr<Ui::TForm> host;
    Ui::TPanel *panel = nullptr;
};

} // namespace

namespace
{

const wchar_t kControlPanel[] = L"::{21EC2020-3AEA-1069-A2DD-08002B30309D}";

void StoreViewStyle(const std::wstring &path, int viewStyle)
{
    // Starts from the defaults and changes the view style alone, so the style read back later
    // tells which stored entry was used.
    TIndividualSettings settings;
    InitIndividualSettings(settings);
    settings.ViewStyle = viewStyle;
    AddOrUpdateIndividualSettings(path, settings, Shl::ShellItem::Parse(path));
}

} // namespace

TEST_F(NavPane, AVirtualFolderReachedByNavigationGetsItsOwnSettings)
{
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = NewPane();
    pane->SetPath(dir.Path());
    // My Computer goes by the empty path; the other virtual folders must not read its entry.
    StoreViewStyle(L"", 2);
    pane->SetPath(kControlPanel);
    // The pane may name the folder differently from the string it was sent to, so its own answer
    // serves as the key for the entry.
    std::wstring controlPanel = pane->GetPath();
    ASSERT_FALSE(controlPanel.empty());
    // Leaving a folder stores its current state. The pane therefore leaves first and the style 3
    // is written afterwards, or it would be overwritten.
    pane->SetPath(dir.Path());
    StoreViewStyle(controlPanel, 3);

    pane->SetPath(kControlPanel);
    EXPECT_EQ(pane->IndividualSettingsPath, controlPanel);
    // The two entries hold different styles on purpose: 3 is the folder's own, while 2 would mean
    // that the entry of the empty path was read.
    EXPECT_EQ(pane->IndividualSettings.ViewStyle, 3);
    EXPECT_EQ(pane->shvShellView->ViewMode(), static_cast<UINT>(FVM_LIST));
}

TEST_F(NavPane, ANavigationThatFailsAfterItsPreparationLeavesTheShownFolderListed)
{
    TestSupport::TempDir dir;
    CreateDirectoryW(dir.File(L"A").c_str(), nullptr);
    HANDLE file = CreateFileW(dir.File(L"A\\f.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    TZivuvuruInstance *pane = NewPane();
    pane->SetPath(dir.File(L"A"));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return pane->FIsPopulated; }));

    // The shell refuses to browse into a file, after the pane was told the listing was coming.
    pane->SetPath(dir.File(L"A\\f.txt"));
    // Makes sure the browse really failed; had it worked, the checks below would say nothing about
    // recovery.
    ASSERT_TRUE(FAILED(pane->shvShellView->LastBrowseResult()));
    // The preparation had already turned to the file's path, so the settings path has to be back
    // at the folder still shown.
    EXPECT_EQ(pane->IndividualSettingsPath, dir.File(L"A"));
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return pane->FIsPopulated; }, 2000));
    EXPECT_EQ(pane->GetPath(), dir.File(L"A"));
}

namespace
{

// A network that answers only when the test lets it.
class HeldReachability : public IPathReachability
{
  public:
    // A manual-reset event stays set once released, so the probe that is waiting and those that
    // come later all pass.
    HeldReachability() : release_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    ~HeldReachability() override
    {
        CloseHandle(release_);
    }
    bool IsReachable(const std::wstring &) override
    {
        // The wait ends after ten seconds even without a release, so a probe cannot hang for good.
        // The answer is unreachable in both cases.
        WaitForSingleObject(release_, 10000);
        return false;
    }
    void Release()
    {
        SetEvent(release_);
    }

  private:
    HANDLE release_;
};

} // namespace

TEST_F(NavPane, WhileAShareIsProbedTheShownFoldersStateIsStoredAsItsOwn)
{
    HeldReachability network;
    SetPathReachability(&network);
    // Declared after the network, so it is destroyed before it: waiting probes are let go and the
    // global pointer is cleared while the event handle is still open. This also happens when an
    // ASSERT ends the test early.
    struct Restore
    {
        HeldReachability &Network;
        ~Restore()
        {
            Network.Release();
            SetPathReachability(nullptr);
        }
    } restore{network};
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = NewPane();
    pane->SetPath(dir.Path());
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return pane->FIsPopulated; }));
    std::wstring shownPath = pane->GetPath();
    pane->SetPath(L"\\\\nohost\\share");
    // The pane already answers with the share's path while its view still shows the old folder.
    // The checks below depend on this gap.
    ASSERT_EQ(pane->GetPath(), L"\\\\nohost\\share");

    // The user changes the view of the folder still shown, and refreshes it: the change is the
    // folder's, and its listing keeps the folder's settings.
    pane->shvShellView->SetViewMode(FVM_DETAILS);
    std::optional<int> details = pane->shvShellView->CurrentViewStyle();
    ASSERT_TRUE(details);
    // If details were the default style, the share's entry would look the same whether or not the
    // folder's state had been stored there by mistake.
    ASSERT_NE(*details, DefaultViewStyle);
    pane->btnRefreshClick();
    EXPECT_EQ(pane->IndividualSettingsPath, shownPath);
    TIndividualSettings share, shown;
    GetIndividualSettings(L"\\\\nohost\\share", Shl::ShellItem(), share);
    GetIndividualSettings(shownPath, Shl::ShellItem(), shown);
    // The share has no entry of its own, so the default comes back. Details here would mean the
    // change was stored under the path being probed.
    EXPECT_EQ(share.ViewStyle, DefaultViewStyle);
    EXPECT_EQ(shown.ViewStyle, *details);

    // Leaving the folder stores its state under its own path too.
    pane->shvShellView->SetViewMode(FVM_SMALLICON);
    std::optional<int> smallIcons = pane->shvShellView->CurrentViewStyle();
    ASSERT_TRUE(smallIcons);
    pane->actUpExecute();
    GetIndividualSettings(shownPath, Shl::ShellItem(), shown);
    EXPECT_EQ(shown.ViewStyle, *smallIcons);
}

TEST_F(NavPane, AListingThatEndsOnTheUnavailablePathPageTakesTheLoadingLookAway)
{
    TestSupport::TempDir dir;
    TZivuvuruInstance *pane = NewPane();
    // An optical drive without its medium: the preparation shows the page, the view still lists.
    auto prepare = pane->shvShellView->OnBeforeFullRefresh;
    // Wraps the pane's own handler: its preparation runs first and the switch to the page comes
    // after, so the page is not undone by the preparation while the view goes on listing.
    pane->shvShellView->OnBeforeFullRefresh = [&](Ui::TComponent *sender) {
        prepare(sender);
        pane->IsNonConnectedPath = true;
        pane->SwitchToNonConnected(L"Q:\\");
    };
    pane->SetPath(dir.Path());
    ASSERT_EQ(pane->ViewMode, emNonConnected);
    // The listing runs long enough for the loading look to show.
    pane->ShowLoadingLook();
    ASSERT_TRUE(pane->IsLoading);
    // The timer stopping marks the end of the wait for the listing. The loading look has to be
    // gone by then, although the pane shows the page and not the list.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !pane->tmrPopulated->Enabled(); }, 6000));
    EXPECT_FALSE(pane->IsLoading);
}
