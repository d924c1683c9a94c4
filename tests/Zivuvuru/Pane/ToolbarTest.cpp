// The pane's toolbar on a real pane in a shown workspace: pinned commands on the tab set's strip,
// what clicking, unpinning and the special commands do, help captions and the order of the
// right-hand group. Settings live in a folder of the test's own; every launch reaches a fake.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>
#include <optional>

#include "Common/Globals.h"
#include "Common/PeerMessages.h"
#include "Common/SpecialFolders.h"
#include "Folder/Ui/ItemEditor.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/SpeedButton.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Pane/GlyphButton.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Shell/PaneLaunch.h"
#include "Zivuvuru/Search/Search.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/MessageWindow.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/FakeLauncher.h"
#include "tests/Zivuvuru/PaneFixture.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/Edit.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

using PaneTesting::Pump;

int ScreenLeft(Ui::TControl *control)
{
    return PaneTestAccess::ScreenRect(control).left;
}

// Gives the width of text in the control's font, measured on a screen DC. Expected button widths
// are built from it: caption + 30 for a pin with an icon, caption + 14 for the Recycle Bin button
// without one.
int CaptionWidth(Ui::TControl *control, const std::wstring &text)
{
    HDC dc = GetDC(nullptr);
    int width = 0;
    {
        Ui::TCanvas canvas(dc);
        canvas.SetFont(control->Font());
        width = canvas.TextWidth(text);
    }
    ReleaseDC(nullptr, dc);
    return width;
}

// Searches the menu's direct items only, not their submenus, and returns null when no name
// matches; the comparison minds case.
Ui::TMenuItem *ItemNamed(Ui::TPopupMenu *menu, const std::wstring &name)
{
    for (size_t i = 0; i < menu->Items()->Count(); ++i)
        if (menu->Items()->Items(i)->Name() == name)
            return menu->Items()->Items(i);
    return nullptr;
}

// A new selected tab of tabs on path, once listed.
TZivuvuruInstance *OpenListed(TfrmTabs *tabs, const std::wstring &path)
{
    // Both fixtures open their panes through here. The new tab is taken to be the last one, and a
    // missing pane is returned as null, which callers have to check: ASSERT cannot be used in a
    // function that returns a value, so the failure is only recorded.
    TTabZivuvuruBrige *brige = tabs->AddZivuvuru(L"", path, true, false, 0, false);
    tabs->SetActiveTab(tabs->GetCount() - 1);
    TZivuvuruInstance *pane = brige ? brige->ZivuvuruInstance : nullptr;
    EXPECT_NE(pane, nullptr);
    if (pane)
    {
        EXPECT_TRUE(TestSupport::WaitUntil([pane] { return PaneTestAccess::IsPopulated(pane); }, 10000));
    }
    Pump(100);
    return pane;
}

// Questions are answered from the field answer through a hook, and launches are read back as text
// lines from the launcher's Calls, so a test can click a button and then compare exactly what was
// asked and what would have been started.
class Toolbar : public PaneFixture
{
  protected:
    void SetUp() override
    {
        StartPaneTest();
        // The map is reached through a global function and may have been built by an earlier test.
        // If not, it is built first, so that the two paths saved below are those of a filled map
        // and can be put back as they were.
        SpecialFolderMap &map = GetSpecialFolderMap();
        if (!map.Built())
            map.Collect(false, false);
        savedRecycleBin = map.recycleBinPath;
        savedRecorder = map.recorderDrive;
        // The hook reads answer when a question is asked, so a test can switch from No to Yes
        // between two clicks. Texts pile up in questions, while only the flags of the latest
        // question are kept.
        Ui::SetAskUserHook([this](const std::wstring &text, UINT flags) {
            questions.push_back(text);
            questionFlags = flags;
            return answer;
        });
        ShowWorkspace();
    }
    void TearDown() override
    {
        workspace.reset();
        ClearZivuvuruPool();
        Ui::SetAskUserHook(nullptr);
        CommandEditorTesting::SetHook(nullptr);
        // Tests overwrite these two paths to make a temp folder pass for the Recycle Bin or the
        // recorder; left in place, they would carry over into later tests.
        GetSpecialFolderMap().recycleBinPath = savedRecycleBin;
        GetSpecialFolderMap().recorderDrive = savedRecorder;
        EndPaneTest();
    }

    // A file in the temp folder, pinned to it.
    // The temp folder as the pane names it.
    std::wstring Folder() const
    {
        std::wstring path = dir.Path();
        if (path.size() > 3 && path.back() == L'\\')
            path.pop_back();
        return path;
    }

    // Writes a one-byte file and pins it to the temp folder. The path comes back in lower case
    // because that is how the stored command spells it, so tests can compare it with the editor's
    // command and the launcher's lines.
    std::wstring Pin(const std::wstring &name, const std::wstring &caption, const std::wstring &params = L"",
                     bool asAdmin = false)
    {
        const std::wstring file = dir.File(name);
        TestSupport::WriteBytes(file, "x");
        EXPECT_TRUE(AddIndividualCommand(Folder(), caption, file, params, asAdmin));
        return Rtl::LowerCase(file);
    }

    TZivuvuruInstance *Open(const std::wstring &path)
    {
        return OpenListed(workspace->Tabs(), path);
    }

    // Reads the captions from the stored settings, independent of any open pane, so a test can
    // tell a change that was saved from one that only reached the buttons.
    std::vector<std::wstring> StoredCaptions()
    {
        TIndividualSettings settings;
        GetIndividualSettings(Folder(), Shl::ShellItem(), settings);
        std::vector<std::wstring> captions;
        for (const TIndividualCommand &c : settings.Commands)
            captions.push_back(c.Caption);
        return captions;
    }

    static std::vector<std::wstring> Captions(TZivuvuruInstance *pane)
    {
        std::vector<std::wstring> captions;
        for (Ui::TSpeedButton *b : pane->IndividualCommands)
            captions.push_back(b->Caption());
        return captions;
    }

    TestSupport::TempDir dir;
    std::wstring savedRecycleBin;
    std::wstring savedRecorder;
    TFakeLauncher launcher;
    std::vector<std::wstring> questions;
    UINT questionFlags = 0;
    int answer = IDYES;
};

} // namespace

TEST_F(Toolbar, ThreePinsStandOnTheTabStripTheFirstNearestTheRightEdge)
{
    Pin(L"one.txt", L"One");
    Pin(L"two.txt", L"Two");
    Pin(L"three.txt", L"Three");
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    // The list keeps the order of pinning, while on the strip the same buttons run from right to
    // left.
    ASSERT_EQ(Captions(pane), (std::vector<std::wstring>{L"One", L"Two", L"Three"}));

    TfrmTabs *tabs = workspace->Tabs();
    // Each button's Tag is its index in the list, 0 to 2 here, and its parent is the tab set's
    // strip although the pane keeps the list.
    for (size_t i = 0; i < 3; ++i)
    {
        Ui::TSpeedButton *b = pane->IndividualCommands[i];
        EXPECT_EQ(b->Parent(), tabs->pnlTop);
        EXPECT_EQ(b->Tag(), static_cast<intptr_t>(i));
        EXPECT_TRUE(IsWindowVisible(b->Handle()));
        EXPECT_EQ(b->PopupMenu(), PaneTestAccess::Controls(pane).pmnIndivSettings);
        EXPECT_GE(b->ImageIndex(), 0) << "the file's icon";
        // Text plus 30 with an icon; the Recycle Bin button, which has none, takes 14, so the icon
        // accounts for 16 pixels.
        EXPECT_EQ(b->Width(), CaptionWidth(b, b->Caption()) + 30);
    }
    const int one = ScreenLeft(pane->IndividualCommands[0]);
    const int two = ScreenLeft(pane->IndividualCommands[1]);
    const int three = ScreenLeft(pane->IndividualCommands[2]);
    EXPECT_GT(one, two);
    EXPECT_GT(two, three);
    RECT strip{};
    GetWindowRect(tabs->pnlTop->Handle(), &strip);
    // Three is the leftmost pin, so checking it covers the other two. With a strip from 40 to 940
    // the middle is 40 + 900 / 2 = 490.
    EXPECT_GT(three, strip.left + (strip.right - strip.left) / 2) << "the pins stand in the strip's right half";

    // The menu of a pin has both items and takes the stored shortcuts as it opens.
    ASSERT_NE(ItemNamed(PaneTestAccess::Controls(pane).pmnIndivSettings, L"mitEdit"), nullptr);
    ASSERT_NE(ItemNamed(PaneTestAccess::Controls(pane).pmnIndivSettings, L"mitRemove"), nullptr);
    EXPECT_EQ(ItemNamed(PaneTestAccess::Controls(pane).pmnIndivSettings, L"mitEdit")->Caption(), L"Edit...");
    EXPECT_EQ(ItemNamed(PaneTestAccess::Controls(pane).pmnIndivSettings, L"mitRemove")->Caption(),
              L"Unpin this file from folder");

    Pump(200);
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"Toolbar_PinnedCommands"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(Toolbar, HidingThePaneHidesItsPins)
{
    Pin(L"one.txt", L"One");
    Pin(L"two.txt", L"Two");
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->IndividualCommands.size(), 2u);
    // The pins are children of the strip, not of the pane, so hiding the pane's own window would
    // leave them in sight; the pane has to pass its visibility on to each.
    pane->SetVisible(false);
    for (Ui::TSpeedButton *b : pane->IndividualCommands)
        EXPECT_FALSE(b->Visible());
    pane->SetVisible(true);
    for (Ui::TSpeedButton *b : pane->IndividualCommands)
        EXPECT_TRUE(b->Visible());

    // The strip frees its controls when it goes; a pin freed that way leaves the pane's list, so
    // hiding the pane later touches nothing freed.
    Ui::TSpeedButton *first = pane->IndividualCommands[0];
    Ui::TSpeedButton *second = pane->IndividualCommands[1];
    // FreeAndNil clears only the local pointer. The pane has to drop its own entry, or the
    // SetVisible below would work on a freed button.
    Ui::FreeAndNil(first);
    ASSERT_EQ(pane->IndividualCommands, std::vector<Ui::TSpeedButton *>{second});
    pane->SetVisible(false);
    EXPECT_FALSE(second->Visible());
}

TEST_F(Toolbar, UnpinningTheFirstOfTwoThenTheOtherRemovesExactlyThose)
{
    Pin(L"one.txt", L"One");
    Pin(L"two.txt", L"Two");
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->IndividualCommands.size(), 2u);
    Ui::TMenuItem *unpin = ItemNamed(PaneTestAccess::Controls(pane).pmnIndivSettings, L"mitRemove");
    ASSERT_NE(unpin, nullptr);

    // With No the click must stop after the question: one question asked and both pins still
    // stored.
    answer = IDNO;
    PaneTestAccess::Controls(pane).pmnIndivSettings->SetPopupComponent(pane->IndividualCommands[0]);
    unpin->Click();
    ASSERT_EQ(questions, std::vector<std::wstring>{L"Are you sure you want to unpin it?"});
    EXPECT_EQ(questionFlags, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(StoredCaptions(), (std::vector<std::wstring>{L"One", L"Two"})) << "No keeps the pin";

    answer = IDYES;
    // The popup component names the pin the menu was opened on, so it is set before each click, as
    // no real menu opens here.
    PaneTestAccess::Controls(pane).pmnIndivSettings->SetPopupComponent(pane->IndividualCommands[0]);
    unpin->Click();
    EXPECT_EQ(StoredCaptions(), std::vector<std::wstring>{L"Two"});
    ASSERT_EQ(Captions(pane), std::vector<std::wstring>{L"Two"});
    // Two stood at index 1 and moves up to 0. Its Tag has to follow, or it would no longer match
    // the button's place in the list.
    EXPECT_EQ(pane->IndividualCommands[0]->Tag(), 0);

    PaneTestAccess::Controls(pane).pmnIndivSettings->SetPopupComponent(pane->IndividualCommands[0]);
    unpin->Click();
    EXPECT_TRUE(StoredCaptions().empty());
    EXPECT_TRUE(pane->IndividualCommands.empty());
    // The removals reached the file, not only the collection in memory.
    IndividualSettingsTesting::Reset();
    EXPECT_TRUE(StoredCaptions().empty());
}

TEST_F(Toolbar, EditingAPinChangesItsButtonAtOnce)
{
    const std::wstring file = Pin(L"tool.exe", L"Tool", L"-a");
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->IndividualCommands.size(), 1u);
    std::wstring title;
    // Plays the editor dialog: it checks what the pane hands over, changes caption and parameters,
    // and returns true to accept the edit.
    CommandEditorTesting::SetHook([&](TEditedCommand &command, const std::wstring &caption) {
        title = caption;
        EXPECT_EQ(command.Caption, L"Tool");
        EXPECT_EQ(command.Command, file);
        EXPECT_EQ(command.Parameters, L"-a");
        command.Caption = L"Renamed";
        command.Parameters = L"-b";
        return true;
    });
    PaneTestAccess::Controls(pane).pmnIndivSettings->SetPopupComponent(pane->IndividualCommands[0]);
    ItemNamed(PaneTestAccess::Controls(pane).pmnIndivSettings, L"mitEdit")->Click();
    EXPECT_EQ(title, L"Pin file to current folder");
    ASSERT_EQ(Captions(pane), std::vector<std::wstring>{L"Renamed"});
    pane->IndividualCommands[0]->Click();
    ASSERT_EQ(launcher.Calls.size(), 1u);
    // The fields are the call, the file, one that is empty here, the parameters, the folder, the
    // verb and the show command, 1 being SW_SHOWNORMAL. The new -b in place of the old -a shows
    // that the click uses the edited pin.
    EXPECT_EQ(launcher.Calls[0], L"execute|" + file + L"||-b|" + Rtl::ExtractFilePath(file) + L"||1");
}

TEST_F(Toolbar, AnAdministratorPinAsksOnlyForTheElevationPrompt)
{
    const std::wstring admin = Pin(L"admin.exe", L"Admin", L"/x", true);
    const std::wstring plain = Pin(L"plain.exe", L"Plain");
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->IndividualCommands.size(), 2u);
    pane->IndividualCommands[0]->Click();
    pane->IndividualCommands[1]->Click();
    const std::wstring folder = Rtl::ExtractFilePath(admin);
    // The lines differ where they should: the administrator pin carries /x and the verb runas, the
    // plain one leaves both fields empty. Both name the folder their files share.
    EXPECT_EQ(launcher.Calls, (std::vector<std::wstring>{L"execute|" + admin + L"||/x|" + folder + L"|runas|1",
                                                         L"execute|" + plain + L"|||" + folder + L"||1"}));
}

TEST_F(Toolbar, TheRecycleBinButtonHasNoIconNoMenuAndEmptiesTheBin)
{
    // Passes the temp folder off as the Recycle Bin. The path is set before Open, so that it is
    // known when the pane makes its buttons for the folder.
    GetSpecialFolderMap().recycleBinPath = Rtl::LowerCase(Folder());
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(Captions(pane), std::vector<std::wstring>{L"Empty Recycle Bin"});
    Ui::TSpeedButton *b = pane->IndividualCommands[0];
    // The special button belongs to no file, so it has no image list, no valid image index and no
    // menu to edit or unpin it; without the icon the width is the text plus 14.
    EXPECT_EQ(b->Images(), nullptr);
    EXPECT_LT(b->ImageIndex(), 0);
    EXPECT_EQ(b->PopupMenu(), nullptr);
    EXPECT_EQ(b->Width(), CaptionWidth(b, L"Empty Recycle Bin") + 14);
    b->Click();
    EXPECT_EQ(launcher.Calls, std::vector<std::wstring>{L"emptyrecyclebin"});
}

// A Recycle Bin the shell could not empty is logged and beeped at; the user's own "No" is neither.
TEST_F(Toolbar, TheRecycleBinButtonReportsAFailureToEmpty)
{
    GetSpecialFolderMap().recycleBinPath = Rtl::LowerCase(Folder());
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(Captions(pane), std::vector<std::wstring>{L"Empty Recycle Bin"});
    // Only a real failure counts as reported: S_OK and the code for the user's cancel stay silent,
    // while E_FAIL and access denied each give one beep and one log line.
    struct Case
    {
        const char *Name;
        HRESULT Result;
        bool Reported;
    } cases[] = {
        {"emptied", S_OK, false},
        {"failed", E_FAIL, true},
        {"access denied", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), true},
        {"cancelled by the user", HRESULT_FROM_WIN32(ERROR_CANCELLED), false},
    };
    // Counts the failure lines in the whole captured log; the search goes on one character past
    // each find, so no match is counted twice.
    auto logged = [&] {
        const std::wstring log = logCapture.Text();
        int count = 0;
        for (size_t at = log.find(L"SHEmptyRecycleBin fail"); at != std::wstring::npos;
             at = log.find(L"SHEmptyRecycleBin fail", at + 1))
            ++count;
        return count;
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Beeps and log grow through all cases, so only the difference made by this click counts:
        // by access denied the log already holds the line of the case before and must go from 1 to
        // 2.
        const int beepsBefore = beeps, loggedBefore = logged();
        launcher.EmptyResult = c.Result;
        pane->IndividualCommands[0]->Click();
        EXPECT_EQ(beeps - beepsBefore, c.Reported ? 1 : 0);
        EXPECT_EQ(logged() - loggedBefore, c.Reported ? 1 : 0) << Rtl::ToUtf8(logCapture.Text());
    }
}

TEST_F(Toolbar, FinishBurningBurnsAnExistingFolderAndBeepsOnAMissingOne)
{
    // A subfolder passes for the recorder's drive, because the test has to remove it later while
    // the temp folder must remain.
    const std::wstring drive = dir.File(L"drive");
    ASSERT_TRUE(CreateDirectoryW(drive.c_str(), nullptr));
    GetSpecialFolderMap().recorderDrive = Rtl::LowerCase(drive);
    TZivuvuruInstance *pane = Open(drive);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(Captions(pane), std::vector<std::wstring>{L"Finish Burning"});
    Ui::TSpeedButton *b = pane->IndividualCommands[0];

    // A burn that fails is written to the log and not beeped at; the beep is kept for the folder
    // that is missing.
    launcher.BurnResult = E_FAIL;
    b->Click();
    EXPECT_EQ(launcher.Calls, std::vector<std::wstring>{L"burn"});
    EXPECT_EQ(beeps, 0);
    const std::wstring log = logCapture.Text();
    EXPECT_NE(log.find(L"TZivuvuruInstance.btnCommandClick"), std::wstring::npos);
    EXPECT_NE(log.find(L"ICDBurn common error"), std::wstring::npos);

    // The folder goes while the pane still shows it.
    ASSERT_TRUE(RemoveDirectoryW(drive.c_str()));
    b->Click();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(launcher.Calls.size(), 1u) << "nothing burns without the folder";
}

TEST_F(Toolbar, HelpModeLabelsTheButtonsAndKeepsTheRightGroupInOrder)
{
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    // As the quick search leaves it: "Search in Subfolders" shown, the group put back in order.
    static_cast<TGlyphButton *>(PaneTestAccess::Controls(pane).btnFind)->SetShown(true);
    PaneTestAccess::UpdateButtonPosition(pane);
    // Compares left edges only and takes all six members as placed, which is why the find button
    // had to be shown first. The strict less-than also fails when two controls share one left
    // edge.
    auto expectOrder = [&](const char *mode) {
        Pump(50);
        const std::vector<Ui::TControl *> order{
            PaneTestAccess::Controls(pane).lblFileSize, PaneTestAccess::Controls(pane).btnRefresh,
            PaneTestAccess::Controls(pane).btnFind,     PaneTestAccess::Controls(pane).btnListView,
            PaneTestAccess::Controls(pane).btnFilter,   PaneTestAccess::Controls(pane).btnMore};
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_LT(ScreenLeft(order[i - 1]), ScreenLeft(order[i]))
                << mode << ": " << Rtl::ToUtf8(order[i - 1]->Name()) << " before " << Rtl::ToUtf8(order[i]->Name());
        RECT top{}, more{};
        GetWindowRect(PaneTestAccess::Controls(pane).pnlTop->Handle(), &top);
        more = PaneTestAccess::ScreenRect(PaneTestAccess::Controls(pane).btnMore);
        EXPECT_GE(more.right, top.right - 3) << mode << ": More stands at the right edge";
    };
    expectOrder("plain");

    pane->SetHelpMode(true);
    EXPECT_NE(PaneTestAccess::Controls(pane).btnListView->Caption().find(L"List View"), std::wstring::npos);
    EXPECT_NE(PaneTestAccess::Controls(pane).btnUp->Caption().find(L"Up"), std::wstring::npos);
    // In help mode the button is raised, carries the label and grows to the label's width plus 30;
    // the end of the test checks that all three go back, down to the square shape.
    EXPECT_FALSE(PaneTestAccess::Controls(pane).btnListView->Flat());
    EXPECT_EQ(PaneTestAccess::Controls(pane).btnListView->Width(),
              CaptionWidth(PaneTestAccess::Controls(pane).btnListView, L"List View") + 30);
    expectOrder("help");
    Pump(200);
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"Toolbar_HelpMode"));

    pane->SetHelpMode(false);
    EXPECT_EQ(PaneTestAccess::Controls(pane).btnListView->Caption().find(L"List View"), std::wstring::npos);
    EXPECT_TRUE(PaneTestAccess::Controls(pane).btnListView->Flat());
    EXPECT_EQ(PaneTestAccess::Controls(pane).btnListView->Width(),
              PaneTestAccess::Controls(pane).btnListView->Height());
    expectOrder("plain again");
}

// At the window's smallest size the toolbar has no room for every control: the status label gives
// way to the buttons, and comes back when the window grows; the tab strip keeps the active tab in
// sight.
TEST_F(Toolbar, AtTheSmallestWindowTheLabelGivesWayToTheButtonsAndTheStripShowsTheActiveTab)
{
    // Six long tab names crowd the strip once the window is 400 wide. The first five tabs are
    // added without being selected; the sixth is opened and listed, so it is the active one, index
    // 5 counted from 0.
    for (int i = 1; i <= 6; ++i)
    {
        // The name is joined directly to dir.Path(), which therefore has to end in a backslash;
        // Folder() would not do here.
        const std::wstring folder = dir.Path() + L"Folder number " + std::to_wstring(i);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        TestSupport::WriteBytes(folder + L"\\a.txt", "x");
        TestSupport::WriteBytes(folder + L"\\b.txt", "y");
        // Tabs not shown yet wait for their panes.
        if (i < 6)
            workspace->Tabs()->AddZivuvuru(L"", folder, false, false, 0, false);
        else
            ASSERT_NE(Open(folder), nullptr);
    }
    TfrmTabs *tabs = workspace->Tabs();
    ASSERT_EQ(tabs->ActiveTabIndex(), 5);
    TZivuvuruInstance *pane = tabs->CurrentZivuvuru();
    const TPaneControls &c = PaneTestAccess::Controls(pane);
    workspace->SetBounds(40, 40, 1000, 600);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return c.lblFileSize->Caption() == L"2 items"; }, 5000))
        << Rtl::ToUtf8(c.lblFileSize->Caption());
    Pump(100);
    ASSERT_TRUE(c.lblFileSize->Visible()) << "room enough in a roomy window";

    workspace->SetBounds(40, 40, 400, 300);
    Pump(200);
    // Makes sure the window really took the small width, without which the checks below would
    // prove nothing.
    ASSERT_EQ(workspace->Width(), 400);
    ASSERT_TRUE(workspace->LeftPane().Visible()) << "the left pane takes its part of the width";
    // The label may leave or stay: if it is still visible, it must not share any area with a
    // visible button. Edges that only touch make an empty intersection, which IntersectRect
    // reports as FALSE.
    if (c.lblFileSize->Visible())
    {
        const RECT label = PaneTestAccess::ScreenRect(c.lblFileSize);
        for (Ui::TControl *button :
             {c.btnUp, c.btnBack, c.btnForward, c.btnCopy, c.btnCut, c.btnPaste, c.btnDelete, c.btnRefresh})
        {
            if (!button->Visible())
                continue;
            const RECT b = PaneTestAccess::ScreenRect(button);
            RECT overlap{};
            EXPECT_FALSE(IntersectRect(&overlap, &label, &b)) << "the label covers " << Rtl::ToUtf8(button->Name());
        }
    }
    TJvTabBar *strip = tabs->tbrTabs;
    const RECT active = strip->SelectedTab()->DisplayRect();
    // Wider than the tab area, the tab shows from its left end.
    EXPECT_GE(active.left, 0) << "tab 6 in sight";
    // Either the whole tab fits or it starts at 0. In a bar 200 wide, a tab from 50 to 180 passes,
    // one from 0 to 260 passes as too wide, and one from 50 to 260 fails.
    EXPECT_TRUE(active.right <= strip->BarWidth() || active.left == 0) << "tab 6 in sight";
    Pump(200);
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"Toolbar_SmallestWindow"));

    workspace->SetBounds(40, 40, 1000, 600);
    Pump(200);
    EXPECT_TRUE(c.lblFileSize->Visible()) << "back with the room";
    EXPECT_LT(ScreenLeft(c.lblFileSize), ScreenLeft(c.btnRefresh)) << "at the left end of the right-hand group";
}

TEST_F(Toolbar, TheFilterAndFindButtonsActOnTheirTabSet)
{
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    // Clears requests left by earlier tests, so the count of 1 below belongs to this click alone.
    SearchFilesTesting::Reset();
    // With windows suppressed, the click is read back as a recorded request instead of a search
    // window. The switch goes back right after the click, so it covers nothing else.
    SearchFilesTesting::SetWindowsSuppressed(true);
    PaneTestAccess::btnFindClick(pane);
    SearchFilesTesting::SetWindowsSuppressed(false);
    ASSERT_EQ(SearchFilesTesting::Requests().size(), 1u);
    const SearchFilesTesting::TRequest &r = SearchFilesTesting::Requests()[0];
    // The request has to name the workspace the pane stands in, that workspace's window id and the
    // pane's folder.
    EXPECT_EQ(r.Form, workspace.get());
    EXPECT_EQ(Rtl::LowerCase(r.Folder), Rtl::LowerCase(Folder()));
    EXPECT_EQ(r.WindowId, workspace->WindowID());
}

// The elevation prompt verb goes straight to the system: nothing is handed to the folder-menu
// program, whose window here is a fake published under a mapping of the test's own.
namespace
{
// The window procedure is a plain function with no object behind it, so the last code that arrived
// is kept in a global. The test sets it to 0 before the launch, and 0 afterwards means that
// nothing came.
WPARAM folderCodes = 0;
LRESULT CALLBACK FolderProgramProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // If the message id were still 0, a plain WM_NULL would match it; the test against 0 rules
    // that out.
    if (m != 0 && m == WM_ZIVUVURU_FOLDER)
    {
        // A hand-over whose code is 0 is noted as 1000, since 0 is the mark for nothing received.
        folderCodes = w ? w : 1000;
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}
} // namespace

// The whole verb has to match and only case is ignored: RunAs counts, while runasuser, which
// merely starts the same way, does not.
TEST(PaneLaunchRunAs, TheRunAsVerbIsKnownInAnyCase)
{
    const struct
    {
        const wchar_t *verb;
        bool prompt;
    } cases[] = {{L"runas", true}, {L"RunAs", true}, {L"", false}, {L"open", false}, {L"runasuser", false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsElevationPromptVerb(c.verb), c.prompt) << Rtl::ToUtf8(c.verb);
}

// Publishes a fake folder program by putting its window handle into a small shared mapping, then
// launches with runas through the real launcher. The fake window must hear nothing.
TEST(PaneLaunchRunAs, TheRealLauncherNeverHandsARunAsToTheFolderProgram)
{
    RegisterZivuvuruMessage();
    // The process id keeps the name apart from that of another test run going on at the same time.
    const std::wstring mapping = L"QzToolbarTestPeer" + std::to_wstring(GetCurrentProcessId());
    HWND window = TestSupport::CreateMessageWindow(L"QzToolbarTestFolderProgram", &FolderProgramProc);
    // Four bytes hold the handle: window handles fit in 32 bits on 64-bit Windows too. The mapping
    // must stay open while the peer is looked up, since its name disappears with the last handle;
    // map closes it when the test returns.
    Rtl::UniqueHandle map(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, mapping.c_str()));
    auto *view = static_cast<uint32_t *>(MapViewOfFile(map.Get(), FILE_MAP_WRITE, 0, 0, 4));
    ASSERT_NE(view, nullptr);
    *view = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    UnmapViewOfFile(view);
    SetPeerProgram(mapping, Rtl::ProgramFilePath());
    // Proves that the fake is found through the mapping; without that, a code of 0 at the end
    // would say nothing.
    ASSERT_EQ(GetFolderZivuvuruHandle(), window);

    TestSupport::TempDir dir;
    folderCodes = 0;
    SetPaneLauncher(nullptr);
    // The file was never created, so the launch has nothing to start; what matters is only whether
    // a message goes to the window.
    PaneLauncher().ShellExecutePlus(dir.File(L"missing.exe"), false, L"/x", L"", L"runas", SW_SHOWNORMAL);
    // A hand-over is a post to that window: give it the time to arrive.
    Pump(300);
    EXPECT_EQ(folderCodes, 0u);

    // Puts back the real mapping name and program, so later tests in this process do not look for
    // the peer under the fake's name.
    SetPeerProgram(FolderMappingName, FolderProgramPath());
    DestroyWindow(window);
}

// Where the toolbar meets its neighbours: the quick-search box opening and closing around the
// right-hand group, help captions over a filter in force, pins across folder changes, tabs and a
// closed pane, the crumb bar's edit and menu commands through a real workspace, and the elevation
// prompt's cancel.
namespace
{

using PaneTesting::Pump;

RECT ScreenRect(Ui::TControl *control)
{
    return PaneTestAccess::ScreenRect(control);
}

std::wstring Lower(std::wstring path)
{
    if (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return Rtl::LowerCase(path);
}

// Runs its tests on a clock it can move and on folders laid out for navigation: plain to go away
// to, other for a second tab or address, and a.jpg for the Images filter.
class ReviewToolbar : public PaneFixture
{
  protected:
    void SetUp() override
    {
        StartPaneTest();
        // The box ignores a close in its first moments: tests step the clock past that.
        Rtl::SetTickSource([this]() -> uint64_t { return GetTickCount64() + offset; });
        CreateDirectoryW(dir.File(L"plain").c_str(), nullptr);
        CreateDirectoryW(dir.File(L"other").c_str(), nullptr);
        TestSupport::WriteBytes(dir.File(L"a.jpg"), "j");
        workspace = std::make_unique<TfrmWorkspace>(nullptr);
        workspace->SetBounds(40, 40, 900, 500);
        workspace->Show(-1);
    }
    void TearDown() override
    {
        // The workspace and the pool go before the tick source is cleared, so they see one clock
        // to the end. The source captures this fixture and must not outlive it.
        workspace.reset();
        ClearZivuvuruPool();
        Rtl::SetTickSource(nullptr);
        Ui::SetErrorBeepHook(nullptr);
        PaneLaunchTesting::SetElevationPromptHook(nullptr);
        EndPaneTest();
    }

    std::wstring Folder(const std::wstring &sub = L"") const
    {
        std::wstring path = sub.empty() ? dir.Path() : dir.File(sub);
        if (path.size() > 3 && path.back() == L'\\')
            path.pop_back();
        return path;
    }

    // The file lies in the temp folder whatever folder it is pinned to; the pin is stored under
    // the folder named, not under the one that holds the file.
    void Pin(const std::wstring &folder, const std::wstring &name, const std::wstring &caption)
    {
        const std::wstring file = dir.File(name);
        TestSupport::WriteBytes(file, "x");
        EXPECT_TRUE(AddIndividualCommand(folder, caption, file, L"", false));
    }

    TZivuvuruInstance *Open(const std::wstring &path, TfrmTabs *tabs = nullptr)
    {
        return OpenListed(tabs ? tabs : workspace->Tabs(), path);
    }

    // The new path and the populated flag have to hold together, since the flag may still be left
    // from the old listing. After ten seconds without both it returns false.
    bool GoTo(TZivuvuruInstance *pane, const std::wstring &path)
    {
        pane->SetPath(path);
        const bool done = TestSupport::WaitUntil(
            [&] { return PaneTestAccess::IsPopulated(pane) && Lower(PaneTestAccess::GetPath(pane)) == Lower(path); },
            10000);
        Pump(100);
        return done;
    }

    void LetGuardPass()
    {
        offset += 1000;
    }

    // The pinned buttons standing on a strip, and how many of them show.
    static std::pair<int, int> PinsOn(TfrmTabs *tabs)
    {
        // Pins of a background tab stay on the strip hidden, so the two counts can differ: {3, 1}
        // is three pins on the strip with one in view. The name's start tells a pin from the
        // strip's other children.
        int all = 0, shown = 0;
        for (size_t i = 0; i < tabs->pnlTop->ControlCount(); ++i)
        {
            Ui::TControl *c = tabs->pnlTop->Controls(i);
            if (c->Name().rfind(L"btnIndividualCommand", 0) != 0)
                continue;
            ++all;
            if (c->Visible())
                ++shown;
        }
        return {all, shown};
    }

    // The shown members of the right-hand group read from the left as the table says, without
    // overlapping, More at the right edge.
    static void ExpectRightGroupInOrder(TZivuvuruInstance *pane, const char *stage, bool findLeads = false)
    {
        Pump(50);
        std::vector<Ui::TControl *> table{
            PaneTestAccess::Controls(pane).lblFileSize, PaneTestAccess::Controls(pane).btnRefresh,
            PaneTestAccess::Controls(pane).btnFind,     PaneTestAccess::Controls(pane).btnListView,
            PaneTestAccess::Controls(pane).btnFilter,   PaneTestAccess::Controls(pane).btnMore};
        // The box, as it opens, puts the find button before the status label; help mode restores
        // the table's order.
        if (findLeads)
            table = {PaneTestAccess::Controls(pane).btnFind,    PaneTestAccess::Controls(pane).lblFileSize,
                     PaneTestAccess::Controls(pane).btnRefresh, PaneTestAccess::Controls(pane).btnListView,
                     PaneTestAccess::Controls(pane).btnFilter,  PaneTestAccess::Controls(pane).btnMore};
        std::vector<Ui::TControl *> order;
        for (Ui::TControl *c : table)
            if (c && c->Visible())
                order.push_back(c);
        ASSERT_GE(order.size(), 4u) << stage;
        // Holds each right edge against the next left edge, so touching is allowed and any overlap
        // fails: an end at 700 passes before a start at 700, an end at 701 does not.
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_LE(ScreenRect(order[i - 1]).right, ScreenRect(order[i]).left)
                << stage << ": " << Rtl::ToUtf8(order[i - 1]->Name()) << " before " << Rtl::ToUtf8(order[i]->Name());
        EXPECT_GE(ScreenRect(PaneTestAccess::Controls(pane).btnMore).right,
                  ScreenRect(PaneTestAccess::Controls(pane).pnlTop).right - 3)
            << stage << ": More stands at the right edge";
        // The box stands left of the whole group, so its right end is held against the first shown
        // member, whichever that is.
        if (PaneTestAccess::Quick(pane).edtQuickSearch && PaneTestAccess::Quick(pane).edtQuickSearch->Visible())
        {
            EXPECT_LE(ScreenRect(PaneTestAccess::Quick(pane).edtQuickSearch).right, ScreenRect(order.front()).left)
                << stage;
        }
    }

    // A named filter of the defaults chosen as the filter menu chooses it; the list is filtered again.
    bool PutFilterInForce(TZivuvuruInstance *pane, const std::wstring &name)
    {
        // Walks the filters for the name and passes the index through the Tag of a temporary menu
        // item, which lives until the wait is over. An unknown name gives false without any click.
        for (const auto &[index, filter] : GetFilters())
            if (filter.Name == name)
            {
                Ui::TMenuItem item(nullptr);
                item.SetTag(index);
                PaneTestAccess::mitNofilterClick(pane, &item);
                // Help mode puts its label after the name.
                return TestSupport::WaitUntil(
                    [&] {
                        return PaneTestAccess::IsPopulated(pane) &&
                               PaneTestAccess::Controls(pane).btnFilter->Caption().starts_with(name);
                    },
                    10000);
            }
        return false;
    }

    TestSupport::TempDir dir;
    TFakeLauncher launcher;
    uint64_t offset = 0;
};

} // namespace

TEST_F(ReviewToolbar, TheRightGroupKeepsItsOrderThroughTheQuickSearchAndHelpMode)
{
    Pin(Folder(), L"one.txt", L"One");
    Pin(Folder(), L"two.txt", L"Two");
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(PutFilterInForce(pane, L"Images"));
    ASSERT_EQ(pane->IndividualCommands.size(), 2u);
    ExpectRightGroupInOrder(pane, "before");

    pane->StartQuickSearch(L"abc", false, false);
    ASSERT_TRUE(PaneTestAccess::IsQuickSearchMode(pane));
    EXPECT_TRUE(PaneTestAccess::Controls(pane).btnFind->Visible());
    // Opening the box has made the find button visible and put it at the head of the group.
    ExpectRightGroupInOrder(pane, "box open", true);

    // Help mode comes on while the box is open and goes off after it closed.
    pane->SetHelpMode(true);
    // Help mode lays the group out by the table again, so the find button is expected back between
    // refresh and the list view.
    ExpectRightGroupInOrder(pane, "box open, help");
    LetGuardPass();
    PaneTestAccess::CancelQuickSearch(pane, true);
    ASSERT_FALSE(PaneTestAccess::IsQuickSearchMode(pane));
    EXPECT_TRUE(pane->JamShellBreadCrumbBar1->Visible());
    EXPECT_FALSE(PaneTestAccess::Controls(pane).btnFind->Visible());
    EXPECT_TRUE(PaneTestAccess::Controls(pane).btnFilter->Visible());
    ExpectRightGroupInOrder(pane, "box closed, help");
    pane->SetHelpMode(false);
    ExpectRightGroupInOrder(pane, "box closed, plain");
    // The filter outlives the box and help mode, and the bare name shows that the help label is
    // gone again.
    EXPECT_EQ(PaneTestAccess::Controls(pane).btnFilter->Caption(), L"Images");
    EXPECT_EQ(PinsOn(workspace->Tabs()), std::make_pair(2, 2));

    Pump(200);
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"Review_ToolbarAfterQuickSearch"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ReviewToolbar, HelpModeKeepsTheFilterButtonReadingTheFilterInForce)
{
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(PutFilterInForce(pane, L"Images"));
    Ui::TSpeedButton *b = PaneTestAccess::Controls(pane).btnFilter;
    ASSERT_EQ(b->Caption(), L"Images");

    pane->SetHelpMode(true);
    EXPECT_NE(b->Caption().find(L"Images"), std::wstring::npos) << Rtl::ToUtf8(b->Caption());
    EXPECT_NE(b->Caption().find(L"Filters"), std::wstring::npos) << Rtl::ToUtf8(b->Caption());
    EXPECT_GE(b->Width(), CaptionWidth(b, b->Caption()) + 14) << "the whole caption fits";
    // A one-letter glyph keeps the plain help width.
    EXPECT_EQ(PaneTestAccess::Controls(pane).btnListView->Width(),
              CaptionWidth(PaneTestAccess::Controls(pane).btnListView, L"List View") + 30);

    pane->SetHelpMode(false);
    EXPECT_EQ(b->Caption(), L"Images");
    EXPECT_EQ(b->Width(), CaptionWidth(b, L"Images") + 30);
    EXPECT_TRUE(b->Flat());

    // No filter: the glyph, square.
    PaneTestAccess::IndividualSettings(pane).Filter = 0;
    PaneTestAccess::UpdateFilterButton(pane);
    pane->SetHelpMode(true);
    pane->SetHelpMode(false);
    EXPECT_EQ(b->Caption(), L"F");
    EXPECT_EQ(b->Width(), b->Height());
}

// The filter changing while help mode is on: the button reads the new filter and keeps its label whole.
TEST_F(ReviewToolbar, AFilterChosenInHelpModeKeepsTheLabelWhole)
{
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    pane->SetHelpMode(true);
    Ui::TSpeedButton *b = PaneTestAccess::Controls(pane).btnFilter;
    // Help mode adds the label after the filter's name.
    PutFilterInForce(pane, L"Images");
    ASSERT_TRUE(TestSupport::WaitUntil(
        [&] { return PaneTestAccess::IsPopulated(pane) && b->Caption().find(L"Images") != std::wstring::npos; }, 10000))
        << Rtl::ToUtf8(b->Caption());
    EXPECT_NE(b->Caption().find(L"Filters"), std::wstring::npos) << Rtl::ToUtf8(b->Caption());
    EXPECT_GE(b->Width(), CaptionWidth(b, b->Caption()) + 14) << "the whole caption fits";
    EXPECT_FALSE(b->Flat());

    PaneTestAccess::IndividualSettings(pane).Filter = 0;
    PaneTestAccess::UpdateFilterButton(pane);
    // Dropping the filter in help mode leaves the label in place; only switching help mode off
    // brings back the bare glyph in its square.
    EXPECT_NE(b->Caption().find(L"Filters"), std::wstring::npos) << Rtl::ToUtf8(b->Caption());
    EXPECT_GE(b->Width(), CaptionWidth(b, b->Caption()) + 14);
    pane->SetHelpMode(false);
    EXPECT_EQ(b->Caption(), L"F");
    EXPECT_EQ(b->Width(), b->Height());
}

TEST_F(ReviewToolbar, PinsFollowTheFolderTheTabAndThePane)
{
    Pin(Folder(), L"one.txt", L"One");
    Pin(Folder(), L"two.txt", L"Two");
    Pin(Folder(L"other"), L"three.txt", L"Three");
    TfrmTabs *tabs = workspace->Tabs();
    TZivuvuruInstance *first = Open(Folder());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PinsOn(tabs), std::make_pair(2, 2));

    // Away to a folder without pins and back.
    ASSERT_TRUE(GoTo(first, Folder(L"plain")));
    EXPECT_TRUE(first->IndividualCommands.empty());
    EXPECT_EQ(PinsOn(tabs), std::make_pair(0, 0));
    ASSERT_TRUE(GoTo(first, Folder()));
    EXPECT_EQ(first->IndividualCommands.size(), 2u);
    EXPECT_EQ(PinsOn(tabs), std::make_pair(2, 2));

    // A second tab: only the current pane's pins show; switching swaps them.
    TZivuvuruInstance *second = Open(Folder(L"other"));
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(tabs->CurrentZivuvuru(), second);
    // The first tab's two pins are hidden but still on the strip, beside the one shown pin of the
    // second.
    EXPECT_EQ(PinsOn(tabs), std::make_pair(3, 1));
    ASSERT_EQ(second->IndividualCommands.size(), 1u);
    EXPECT_TRUE(second->IndividualCommands[0]->Visible());
    tabs->SetActiveTab(0);
    TestSupport::WaitUntil([&] { return PinsOn(tabs) == std::make_pair(3, 2); });
    ASSERT_EQ(tabs->CurrentZivuvuru(), first);
    EXPECT_EQ(PinsOn(tabs), std::make_pair(3, 2));
    for (Ui::TSpeedButton *b : first->IndividualCommands)
        EXPECT_TRUE(b->Visible());
    EXPECT_FALSE(second->IndividualCommands[0]->Visible());

    // Closing the first tab takes its pins off the strip; the strip is laid out again safely.
    tabs->RemoveTab(tabs->tbrTabs->Tabs(0));
    // The closed pane is freed by a later idle pass; its pins go with it and stay hidden meanwhile.
    TestSupport::WaitUntil([&] { return PinsOn(tabs).second == 1; });
    // The total is left out: it stays 3 until the idle pass frees the closed pane and is 1
    // afterwards.
    EXPECT_EQ(PinsOn(tabs).second, 1);
    EXPECT_TRUE(second->IndividualCommands[0]->Visible());
    tabs->UpdateSeparateButtons();
    EXPECT_TRUE(errors.empty());
}

TEST_F(ReviewToolbar, EditingTheAddressWhileTheBoxIsOpenKeepsTheBox)
{
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    pane->StartQuickSearch(L"abc", false, false);
    Ui::TEdit *box = PaneTestAccess::Quick(pane).edtQuickSearch;
    ASSERT_NE(box, nullptr);
    pane->JamShellBreadCrumbBar1->BeginEdit();
    // The same control with the same abc: editing the address neither replaced the box nor put the
    // path into it.
    EXPECT_EQ(PaneTestAccess::Quick(pane).edtQuickSearch, box);
    EXPECT_EQ(box->Caption(), L"abc");
    EXPECT_TRUE(PaneTestAccess::IsQuickSearchMode(pane));
    EXPECT_FALSE(pane->JamShellBreadCrumbBar1->Visible());
    LetGuardPass();
    PaneTestAccess::CancelQuickSearch(pane, true);
    EXPECT_TRUE(pane->JamShellBreadCrumbBar1->Visible());

    // Editing with the box closed opens it on the path, selected.
    pane->JamShellBreadCrumbBar1->BeginEdit();
    ASSERT_NE(PaneTestAccess::Quick(pane).edtQuickSearch, nullptr);
    EXPECT_EQ(Lower(PaneTestAccess::Quick(pane).edtQuickSearch->Caption()), Lower(Folder()));
}

TEST_F(ReviewToolbar, TheCrumbMenuOpensSplitsAndClipboardAddressesInTheWorkspace)
{
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    TJamShellBreadCrumbBar *bar = pane->JamShellBreadCrumbBar1;
    ASSERT_EQ(Lower(bar->ActivePath()), Lower(Folder()));
    TfrmTabs *tabs = workspace->Tabs();

    bar->BreadCrumbPopupCommand(bcVerticalSplit, L"");
    TestSupport::WaitUntil(
        [&] { return workspace->TabsAt(gpRightTop) && workspace->TabsAt(gpRightTop)->GetCount() == 1; });
    // Fetched again and asserted, as the wait above may also have ended by running out of time.
    TfrmTabs *right = workspace->TabsAt(gpRightTop);
    ASSERT_NE(right, nullptr);
    ASSERT_EQ(right->GetCount(), 1);
    EXPECT_EQ(Lower(TfrmTabs::TabPath(right->tbrTabs->Tabs(0))), Lower(Folder()));
    // The clipboard's address takes the pane's own tab.
    ASSERT_TRUE(Ui::SetClipboardText(Folder(L"other")));
    bar->BreadCrumbPopupCommand(bcOpenAddress, L"");
    EXPECT_TRUE(TestSupport::WaitUntil(
        [&] {
            return PaneTestAccess::IsPopulated(pane) && Lower(PaneTestAccess::GetPath(pane)) == Lower(Folder(L"other"));
        },
        10000));
    EXPECT_EQ(tabs->GetCount(), 1);
    EXPECT_EQ(beeps, 0);
}

// A split opens the folder in a pane of another tab set: the folder's pins show on that tab set's strip.
TEST_F(ReviewToolbar, ASplitShowsTheFoldersPinsOnItsOwnStrip)
{
    Pin(Folder(L"plain"), L"tool.txt", L"Tool");
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    workspace->Tabs()->VerticalSplit(nullptr, Folder(L"plain"));
    TestSupport::WaitUntil(
        [&] { return workspace->TabsAt(gpRightTop) && workspace->TabsAt(gpRightTop)->CurrentZivuvuru(); });
    TfrmTabs *right = workspace->TabsAt(gpRightTop);
    ASSERT_NE(right, nullptr);
    TZivuvuruInstance *split = right->CurrentZivuvuru();
    ASSERT_NE(split, nullptr);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return PaneTestAccess::IsPopulated(split); }, 10000));
    TestSupport::WaitUntil([&] { return split->IndividualCommands.size() == 1; });
    ASSERT_EQ(split->IndividualCommands.size(), 1u);
    Ui::TSpeedButton *pin = split->IndividualCommands[0];
    // The parent is compared with the new tab set's own strip: a pin put on the first tab set's
    // strip would fail here even if visible.
    EXPECT_EQ(pin->Parent(), right->pnlTop);
    EXPECT_TRUE(pin->HandleAllocated() && IsWindowVisible(pin->Handle()));
}

// Goes through the real launcher with only the system's prompt replaced, and with hooks and log
// capture of its own instead of a fixture's. Both errors have to be logged, each with its own
// text, and neither may beep.
TEST(ReviewPaneLaunch, ACancelledElevationPromptIsLoggedNotBeepedAt)
{
    TestSupport::LogCapture log;
    log.Start();
    int beeps = 0;
    Ui::SetErrorBeepHook([&] { ++beeps; });
    std::vector<std::wstring> verbs;
    struct
    {
        DWORD error;
        const wchar_t *logged;
    } cases[] = {{ERROR_CANCELLED, L"elevation prompt cancelled"},
                 {ERROR_FILE_NOT_FOUND, L"ShellExecuteEx runas fail"}};
    for (const auto &c : cases)
    {
        // Returning FALSE with the last error set looks like a failed ShellExecuteEx to the
        // launcher. The hook refers to the loop's case, so each round sets a new one and the last
        // is removed after the loop.
        PaneLaunchTesting::SetElevationPromptHook([&](SHELLEXECUTEINFOW &info) {
            verbs.push_back(info.lpVerb ? info.lpVerb : L"");
            SetLastError(c.error);
            return FALSE;
        });
        SetPaneLauncher(nullptr);
        PaneLauncher().ShellExecutePlus(L"C:\\x\\tool.exe", false, L"", L"", L"runas", SW_SHOWNORMAL);
        EXPECT_TRUE(log.Contains(c.logged)) << c.error;
    }
    PaneLaunchTesting::SetElevationPromptHook(nullptr);
    Ui::SetErrorBeepHook(nullptr);
    // Two entries for two launches: a failed prompt is not followed by a second attempt.
    EXPECT_EQ(verbs, (std::vector<std::wstring>{L"runas", L"runas"}));
    EXPECT_EQ(beeps, 0);
    log.Stop();
}

// The editor and the question run message loops of their own: the pane may load another folder
// before they return. The answer belongs to the folder the menu was opened in.
TEST_F(ReviewToolbar, EditAndUnpinAnsweredAfterAFolderChangeTouchOnlyTheirOwnFolder)
{
    Pin(Folder(), L"one.txt", L"One");
    Pin(Folder(), L"two.txt", L"Two");
    Pin(Folder(L"plain"), L"p.txt", L"P");
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->IndividualCommands.size(), 2u);
    // Asks the stored settings and not the buttons, because by then the pane shows another folder
    // than the one being checked.
    auto stored = [](const std::wstring &folder) {
        TIndividualSettings settings;
        GetIndividualSettings(folder, Shl::ShellItem(), settings);
        std::vector<std::wstring> captions;
        for (const TIndividualCommand &c : settings.Commands)
            captions.push_back(c.Caption);
        return captions;
    };

    // The folder changes inside the editor's call, so the button the menu was opened on no longer
    // belongs to the pane when the accepted edit comes back.
    CommandEditorTesting::SetHook([&](TEditedCommand &command, const std::wstring &) {
        EXPECT_TRUE(GoTo(pane, Folder(L"plain")));
        command.Caption = L"Renamed";
        return true;
    });
    PaneTestAccess::Controls(pane).pmnIndivSettings->SetPopupComponent(pane->IndividualCommands[0]);
    PaneTestAccess::mitEditClick(pane);
    CommandEditorTesting::SetHook(nullptr);
    // The late edit is dropped altogether: One is not renamed in its own folder, and P, which now
    // stands at index 0, is not renamed by mistake.
    EXPECT_EQ(stored(Folder()), (std::vector<std::wstring>{L"One", L"Two"}));
    EXPECT_EQ(stored(Folder(L"plain")), std::vector<std::wstring>{L"P"});
    ASSERT_EQ(pane->IndividualCommands.size(), 1u);
    EXPECT_EQ(pane->IndividualCommands[0]->Caption(), L"P");

    ASSERT_TRUE(GoTo(pane, Folder()));
    ASSERT_EQ(pane->IndividualCommands.size(), 2u);
    Ui::SetAskUserHook([&](const std::wstring &, UINT) {
        EXPECT_TRUE(GoTo(pane, Folder(L"plain")));
        return IDYES;
    });
    PaneTestAccess::Controls(pane).pmnIndivSettings->SetPopupComponent(pane->IndividualCommands[0]);
    PaneTestAccess::mitRemoveClick(pane);
    Ui::SetAskUserHook(nullptr);
    // The late Yes still counts, for the folder it was asked in: One goes from the stored pins
    // there. Taking index 0 of the folder now shown would have removed P instead.
    EXPECT_EQ(stored(Folder()), std::vector<std::wstring>{L"Two"});
    EXPECT_EQ(stored(Folder(L"plain")), std::vector<std::wstring>{L"P"});
    ASSERT_EQ(pane->IndividualCommands.size(), 1u);
    EXPECT_EQ(pane->IndividualCommands[0]->Caption(), L"P");
    EXPECT_EQ(PinsOn(workspace->Tabs()), std::make_pair(1, 1));
    EXPECT_TRUE(errors.empty());
}
