/*
 * Checks that a hint of each kind is shown for real once, marks its flag, and is not due again
 * after the settings are reloaded. The fixture moves the configuration to a temporary folder,
 * loads the program file for its pictures and removes the hook that otherwise dismisses hints.
 * Show and Showing run a test's steps while the hint's modal loop is active and report whether a
 * hint appeared. Reload stands in for a restart by clearing the settings in memory and reading
 * them from the folder again.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Image.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Hints/Hints.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "tests/Common/HintFormTestSupport.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/ProgramFixture.h"

namespace
{

// Indexed by hint kind, so the order must match the kinds from hkWorkspace to hkFilter.
bool *Flags[] = {&HintWorkspace, &HintSplit, &HintFind, &HintFavorite, &HintFilter};

// Outside a test's own steps a hint is dismissed at once, as in the program's tests; each test here
// shows it for real.
void DismissHint(TfrmHints &)
{
}
// Initialising this constant installs the hook before any test runs; the comma expression only
// serves to make the call yield a value.
const bool hintsDismissed = (HintsTesting::SetModalHook(DismissHint), true);

// The hint flags start unset, are saved into a folder of the test's own, and the pictures come from
// the built program file.
class Hints : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        logCapture.Start();
        savedFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = configDir.Path();
        ZivuvuruCommonTesting::ResetSettings();
        // Mapped as data, the program gives up its resources without its code being run.
        program = LoadLibraryExW(TestProgram::ProgramPath().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(program, nullptr);
        HintsTesting::SetPictureModule(program);
        // Comes last, so a failed load above leaves the dismissing hook in place.
        HintsTesting::SetModalHook(nullptr);
    }
    void TearDown() override
    {
        HintsTesting::SetModalHook(DismissHint);
        // The picture module is withdrawn before the library behind it is freed.
        HintsTesting::SetPictureModule(nullptr);
        // TearDown also runs after a fatal failure in SetUp, when program may still be null.
        if (program)
            FreeLibrary(program);
        UiTest::TearDown();
        ZivuvuruCommonTesting::ResetSettings();
        ZivuvuruConfigurationFolder = savedFolder;
        logCapture.Stop();
    }

    // HintShow with steps run inside the hint's modal loop; a hint still open afterwards is closed.
    // False when no hint showed.
    bool Show(Ui::TForm *over, int kind, const std::function<void(TfrmHints &)> &steps)
    {
        return Showing([&] { ZivuvuruHints::HintShow(over, kind); }, steps);
    }
    // Runs show, and steps inside a hint's modal loop when one shows.
    static bool Showing(const std::function<void()> &show, const std::function<void(TfrmHints &)> &steps)
    {
        return HintFormTest::Showing<TfrmHints>([] { return HintsTesting::ShownForm(); }, show, steps);
    }

    // The settings as the next start reads them.
    static void Reload()
    {
        // Without the reset, values left in memory could pass for values read from the file.
        ZivuvuruCommonTesting::ResetSettings();
        LoadSettings();
    }

    TestSupport::LogCapture logCapture;
    TestSupport::TempDir configDir;
    std::wstring savedFolder;
    HMODULE program = nullptr;
};

std::vector<bool> VisiblePictures(TfrmHints &form)
{
    std::vector<bool> visible;
    // Same order as Flags, so position n belongs to kind n.
    for (Ui::TImage *image : {form.imgWorkspace, form.imgSplit, form.imgFind, form.imgFavorite, form.imgFilter})
        visible.push_back(image->Visible());
    return visible;
}

TEST_F(Hints, EachKindShowsItsPictureAndTheButtonClosesOnlyAfterTheCountdown)
{
    for (int kind = hkWorkspace; kind <= hkFilter; ++kind)
    {
        bool ran = Show(nullptr, kind, [&](TfrmHints &form) {
            std::vector<bool> expected(5, false);
            // For kind 1 the expected list is false, true, false, false, false: one picture
            // visible and the other four hidden.
            expected[kind] = true;
            EXPECT_EQ(VisiblePictures(form), expected) << kind;
            EXPECT_NE(form.imgWorkspace->Icon(), nullptr) << "the pictures come from the program's resources";
            HintFormTest::ExpectFreshHint(form);
            EXPECT_TRUE(TestSupport::SaveScreenshot(form.Handle(), L"HintForm_" + std::to_wstring(kind)));
            // Leaves only the steps, not the test. The countdown is followed for one kind, so the
            // loop does not wait through it five times.
            if (kind != hkSplit)
                return;
            HintFormTest::ExpectCountdownToGotIt(form, L"HintForm_GotIt");
        });
        EXPECT_TRUE(ran) << kind;
        EXPECT_TRUE(*Flags[kind]) << kind;
        EXPECT_EQ(HintsTesting::ShownForm(), nullptr) << "freed after it closed";
    }
}

TEST_F(Hints, AHintOverAFormStandsInItsMiddle)
{
    Ui::TForm owner(nullptr);
    owner.SetBounds(100, 80, 900, 700);
    owner.Show();
    EXPECT_TRUE(Show(&owner, hkFind, [&](TfrmHints &form) {
        RECT r{};
        GetWindowRect(form.Handle(), &r);
        // The hint's size is read from the window, not assumed: a hint 300 wide would have its
        // left edge at 100 + (900 - 300) / 2 = 400.
        EXPECT_EQ(r.left, 100 + (900 - (r.right - r.left)) / 2);
        EXPECT_EQ(r.top, 80 + (700 - (r.bottom - r.top)) / 2);
        EXPECT_EQ(GetWindow(form.Handle(), GW_OWNER), owner.Handle());
    }));
}

TEST_F(Hints, AKindIsDueOnceAlsoAcrossARestartAndThenShowsNothing)
{
    // DisableHint answers whether the kind was still due and marks it in the same call, so the
    // second call gives false.
    EXPECT_TRUE(ZivuvuruHints::DisableHint(hkFind));
    EXPECT_FALSE(ZivuvuruHints::DisableHint(hkFind));
    Reload();
    EXPECT_FALSE(ZivuvuruHints::DisableHint(hkFind));
    EXPECT_FALSE(Show(nullptr, hkFind, [](TfrmHints &) {}));
    // The other kinds are still due.
    EXPECT_FALSE(HintFilter);
    EXPECT_TRUE(Show(nullptr, hkFilter, [](TfrmHints &) {}));
    Reload();
    EXPECT_FALSE(Show(nullptr, hkFilter, [](TfrmHints &) {}));

    // 7 lies outside the known kinds: it is reported as not due and logged, and showing -1
    // likewise opens nothing.
    EXPECT_FALSE(ZivuvuruHints::DisableHint(7));
    EXPECT_TRUE(logCapture.Contains(L"Unknown type"));
    EXPECT_FALSE(Show(nullptr, -1, [](TfrmHints &) {}));
}

TEST_F(Hints, AllKindsAreMarkedAtOnceAndSavedOnlyWhenOneWasDue)
{
    // One flag is set beforehand, so the call has to cope with a mix of marked and due kinds.
    HintSplit = true;
    ZivuvuruHints::DisableAllHints();
    Reload();
    for (bool *flag : Flags)
        EXPECT_TRUE(*flag);
    for (int kind = hkWorkspace; kind <= hkFilter; ++kind)
        EXPECT_FALSE(ZivuvuruHints::DisableHint(kind)) << kind;

    // With the file deleted and all flags set, a needless save would show itself by creating the
    // file again.
    ASSERT_TRUE(DeleteFileW(configDir.File(L"settings.ini").c_str()));
    ZivuvuruHints::DisableAllHints();
    EXPECT_EQ(GetFileAttributesW(configDir.File(L"settings.ini").c_str()), INVALID_FILE_ATTRIBUTES)
        << "nothing changed, nothing saved";
}

TEST_F(Hints, TheFirstWorkspaceWindowMarksEveryHintAndTheServicesShowNoMore)
{
    // The window is created and freed at once; the flags must stay set after it is gone.
    std::make_unique<TfrmWorkspace>(nullptr).reset();
    for (bool *flag : Flags)
        EXPECT_TRUE(*flag);
    EXPECT_FALSE(Showing([] { RealWorkspaceServices().HintShow(hkWorkspace); }, [](TfrmHints &) {}));
    EXPECT_FALSE(RealWorkspaceServices().DisableHint(hkSplit));
}

TEST_F(Hints, TheWorkspaceServicesShowTheHintOnce)
{
    EXPECT_TRUE(Showing([] { RealWorkspaceServices().HintShow(hkFavorite); }, [](TfrmHints &) {}));
    EXPECT_TRUE(HintFavorite);
    EXPECT_FALSE(RealWorkspaceServices().DisableHint(hkFavorite));
    // Showing one kind through the services leaves another kind due.
    EXPECT_TRUE(RealWorkspaceServices().DisableHint(hkFind));
}

} // namespace
