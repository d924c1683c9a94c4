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
        FolderSettings = {};
        program = LoadLibraryExW(TestFolderProgram::ProgramPath().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(program, nullptr);
        FolderHintsTesting::SetPictureModule(program);
        FolderHintsTesting::SetSaveHook([this] {
            ++saves;
            savedFlag = FolderSettings.HintFavorite;
            shownAtSave = FolderHintsTesting::ShownForm() != nullptr;
        });
    }
    void TearDown() override
    {
        FolderHintsTesting::SetSaveHook(nullptr);
        FolderHintsTesting::SetModalHook(nullptr);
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
        bool fired = false, shown = false;
        Ui::CallDelayed(10, [&] {
            fired = true;
            TfrmFolderHints *form = FolderHintsTesting::ShownForm();
            if (!form)
                return;
            shown = true;
            steps(*form);
            if (form->Modal())
                form->Close();
        });
        FolderHints::HintShow(over, kind);
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return fired; }, 5000));
        return shown;
    }

    TestSupport::LogCapture logCapture;
    HMODULE program = nullptr;
    int saves = 0;
    bool savedFlag = false;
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
        RECT client{};
        GetClientRect(form.Handle(), &client);
        EXPECT_EQ(client.right, 411);
        EXPECT_EQ(client.bottom, 286);
        LONG style = GetWindowLongW(form.Handle(), GWL_STYLE);
        // A dialog frame without its system menu: no close box, so the button is the only way out.
        EXPECT_TRUE(style & WS_CAPTION);
        EXPECT_FALSE(style & WS_SYSMENU);
        EXPECT_EQ(form.btnOK->Caption(), L"5");
        EXPECT_FALSE(form.btnOK->Enabled());
        EXPECT_TRUE(form.Timer1->Enabled());
        EXPECT_EQ(form.Timer1->Interval(), 1000u);
        EXPECT_TRUE(TestSupport::SaveScreenshot(form.Handle(), L"TfrmFolderHints_5"));
        for (const wchar_t *caption : {L"4", L"3", L"2", L"1"})
        {
            form.Timer1Timer();
            EXPECT_EQ(form.btnOK->Caption(), caption);
            EXPECT_FALSE(form.btnOK->Enabled()) << "closable only after the countdown";
        }
        form.Timer1Timer();
        EXPECT_EQ(form.btnOK->Caption(), L"Got it");
        EXPECT_TRUE(form.btnOK->Enabled());
        EXPECT_FALSE(form.Timer1->Enabled());
        form.Timer1Timer();
        EXPECT_EQ(form.btnOK->Caption(), L"Got it") << "a late tick changes nothing";
        EXPECT_TRUE(TestSupport::SaveScreenshot(form.Handle(), L"TfrmFolderHints_GotIt"));
        form.ScaleForDpi(144);
        EXPECT_TRUE(TestSupport::SaveScreenshot(form.Handle(), L"TfrmFolderHints_GotIt_144"));
        form.btnOK->Click();
        EXPECT_NE(form.ModalResult(), Ui::mrNone) << "the click ends the modal loop";
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(FolderHintsTesting::ShownForm(), nullptr) << "freed after it closed";
}

TEST_F(FolderHintsTest, AShownHintShowsNoMoreAndAnUnknownKindShowsNothing)
{
    FolderSettings.HintFavorite = true;
    EXPECT_FALSE(Show(nullptr, FolderHints::hkFavorite, [](TfrmFolderHints &) {}));
    EXPECT_EQ(saves, 0) << "nothing changed, nothing saved";

    FolderSettings.HintFavorite = false;
    EXPECT_FALSE(FolderHints::DisableHint(1));
    EXPECT_FALSE(Show(nullptr, 7, [](TfrmFolderHints &) {}));
    EXPECT_FALSE(FolderSettings.HintFavorite) << "an unknown kind leaves the flag alone";
    EXPECT_TRUE(logCapture.Contains(L"Unknown type"));

    EXPECT_TRUE(Show(nullptr, FolderHints::hkFavorite, [](TfrmFolderHints &) {}));
    EXPECT_FALSE(Show(nullptr, FolderHints::hkFavorite, [](TfrmFolderHints &) {})) << "a second call shows nothing";
    EXPECT_EQ(saves, 1);
}

TEST_F(FolderHintsTest, AHintOverAFormStandsInItsMiddle)
{
    Ui::TForm owner(nullptr);
    owner.SetBounds(100, 80, 901, 701);
    owner.Show();
    EXPECT_TRUE(Show(&owner, FolderHints::hkFavorite, [&](TfrmFolderHints &form) {
        RECT r{};
        GetWindowRect(form.Handle(), &r);
        EXPECT_EQ(r.left, 100 + (901 - (r.right - r.left)) / 2);
        EXPECT_EQ(r.top, 80 + (701 - (r.bottom - r.top)) / 2);
        EXPECT_EQ(GetWindow(form.Handle(), GW_OWNER), owner.Handle());
    }));
}
