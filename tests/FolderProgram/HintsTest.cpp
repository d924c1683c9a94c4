// The hint after installation: once, saved before it shows, closable only after its countdown.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "Folder/Model/Settings.h"
#include "FolderProgram/Hints.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Image.h"
#include "Platform/Ui/Timer.h"
#include "tests/Common/HintFormTestSupport.h"
#include "tests/FolderProgram/FolderProgramFixture.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/Screenshot.h"

namespace
{

// The picture comes from the built program file; the save and the modal loop are watched.
class FolderHintsTest : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        logCapture.Start();
        // These settings are shared by all tests in the process, so a HintFavorite left true by an
        // earlier one would keep the hint from showing here.
        FolderSettings = {};
        // Mapped for its resources only: the program's entry point does not run in the test
        // process.
        program = LoadLibraryExW(TestFolderProgram::ProgramPath().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(program, nullptr);
        FolderHintsTesting::SetPictureModule(program);
        // The hook captures this fixture, so it must be cleared before the fixture is destroyed.
        FolderHintsTesting::SetSaveHook([this] {
            ++saves;
            savedFlag = FolderSettings.HintFavorite;
            shownAtSave = FolderHintsTesting::ShownForm() != nullptr;
        });
    }
    // Runs even when the assertion in SetUp failed, so each step must also work when the module or
    // the hooks were never set.
    void TearDown() override
    {
        FolderHintsTesting::SetSaveHook(nullptr);
        FolderHintsTesting::SetModalHook(nullptr);
        // The module is withdrawn before it is unloaded, so that no later picture lookup uses a
        // dead handle.
        FolderHintsTesting::SetPictureModule(nullptr);
        if (program)
            FreeLibrary(program);
        FolderSettings = {};
        logCapture.Stop();
        UiTest::TearDown();
    }
    // HintShow with steps run inside the hint's modal loop; false when no hint showed.
    bool Show(Ui::TForm *over, BYTE kind, const std::function<void(TfrmFolderHints &)> &steps)
    {
        return HintFormTest::Showing<TfrmFolderHints>([] { return FolderHintsTesting::ShownForm(); },
                                                      [&] { FolderHints::HintShow(over, kind); }, steps);
    }

    TestSupport::LogCapture logCapture;
    HMODULE program = nullptr;
    int saves = 0;
    bool savedFlag = false;
    // Starts true so that the test's EXPECT_FALSE also fails when the save hook never ran.
    bool shownAtSave = true;
};

} // namespace

TEST_F(FolderHintsTest, TheHintIsSavedAsShownFirstThenCountsDownToGotIt)
{
    bool ran = Show(nullptr, FolderHints::hkFavorite, [&](TfrmFolderHints &form) {
        EXPECT_EQ(saves, 1);
        EXPECT_TRUE(savedFlag) << "the flag is set when the settings are saved";
        EXPECT_FALSE(shownAtSave) << "saved before the window shows";
        EXPECT_TRUE(form.imgFavorite->Visible());
        EXPECT_NE(form.imgFavorite->Icon(), nullptr) << "the picture comes from the program's resources";
        HintFormTest::ExpectFreshHint(form);
        EXPECT_TRUE(TestSupport::SaveScreenshot(form.Handle(), L"TfrmFolderHints_5"));
        HintFormTest::ExpectCountdownToGotIt(form, L"TfrmFolderHints_GotIt");
    });
    // The expectations in the steps prove nothing unless the steps ran, which this checks.
    EXPECT_TRUE(ran);
    EXPECT_EQ(FolderHintsTesting::ShownForm(), nullptr) << "freed after it closed";
}

TEST_F(FolderHintsTest, AShownHintShowsNoMoreAndAnUnknownKindShowsNothing)
{
    FolderSettings.HintFavorite = true;
    EXPECT_FALSE(Show(nullptr, FolderHints::hkFavorite, [](TfrmFolderHints &) {}));
    EXPECT_EQ(saves, 0) << "nothing changed, nothing saved";

    // Cleared again so that only the unknown kind, and not the flag, can be the reason that
    // nothing shows.
    FolderSettings.HintFavorite = false;
    EXPECT_FALSE(FolderHints::DisableHint(1));
    EXPECT_FALSE(Show(nullptr, 7, [](TfrmFolderHints &) {}));
    EXPECT_FALSE(FolderSettings.HintFavorite) << "an unknown kind leaves the flag alone";
    EXPECT_TRUE(logCapture.Contains(L"Unknown type"));

    EXPECT_TRUE(Show(nullptr, FolderHints::hkFavorite, [](TfrmFolderHints &) {}));
    EXPECT_FALSE(Show(nullptr, FolderHints::hkFavorite, [](TfrmFolderHints &) {})) << "a second call shows nothing";
    // Counted from the start of the test: of all the calls above, only the one that showed the
    // hint has saved.
    EXPECT_EQ(saves, 1);
}

TEST_F(FolderHintsTest, AHintOverAFormStandsInItsMiddle)
{
    Ui::TForm owner(nullptr);
    // Odd sizes bring in the rounding when the hint's own size is even: a hint 400 wide would
    // stand at 100 + 501 / 2 = 350.
    owner.SetBounds(100, 80, 901, 701);
    owner.Show();
    // Measured inside the steps, because the form is gone once Show returns.
    EXPECT_TRUE(Show(&owner, FolderHints::hkFavorite, [&](TfrmFolderHints &form) {
        RECT r{};
        GetWindowRect(form.Handle(), &r);
        EXPECT_EQ(r.left, 100 + (901 - (r.right - r.left)) / 2);
        EXPECT_EQ(r.top, 80 + (701 - (r.bottom - r.top)) / 2);
        EXPECT_EQ(GetWindow(form.Handle(), GW_OWNER), owner.Handle());
    }));
}
