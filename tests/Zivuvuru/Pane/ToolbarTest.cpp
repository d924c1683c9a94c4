// The pane's toolbar on a real pane in a shown workspace: pinned commands on the tab set's strip,
// what clicking, unpinning and the special commands do, help captions and the order of the
// right-hand group. Settings live in a folder of the test's own; every launch reaches a fake.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/PeerMessages.h"
#include "Common/SpecialFolders.h"
#include "Folder/CommandEditor.h"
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
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Pane/GlyphButton.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Pane/PaneLaunch.h"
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

namespace
{

using PaneTesting::Pump;

int ScreenLeft(Ui::TControl *control)
{
    RECT r{};
    GetWindowRect(control->Handle(), &r);
    return r.left;
}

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

Ui::TMenuItem *ItemNamed(Ui::TPopupMenu *menu, const std::wstring &name)
{
    for (size_t i = 0; i < menu->Items()->Count(); ++i)
        if (menu->Items()->Items(i)->Name() == name)
            return menu->Items()->Items(i);
    return nullptr;
}

class Toolbar : public PaneFixture
{
  protected:
    void SetUp() override
    {
        StartPaneTest();
        SpecialFolderMap &map = GetSpecialFolderMap();
        if (!map.Built())
            map.Collect(false, false);
        savedRecycleBin = map.recycleBinPath;
        savedRecorder = map.recorderDrive;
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
        TfrmTabs *tabs = workspace->Tabs();
        TTabZivuvuruBrige *brige = tabs->AddZivuvuru(L"", path, true, false, 0, false);
        tabs->SetActiveTab(tabs->GetCount() - 1);
        TZivuvuruInstance *pane = brige ? brige->ZivuvuruInstance : nullptr;
        EXPECT_NE(pane, nullptr);
        if (pane)
        {
            EXPECT_TRUE(TestSupport::WaitUntil([pane] { return pane->IsPopulated(); }, 10000));
        }
        Pump(100);
        return pane;
    }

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
    ASSERT_EQ(Captions(pane), (std::vector<std::wstring>{L"One", L"Two", L"Three"}));

    TfrmTabs *tabs = workspace->Tabs();
    for (size_t i = 0; i < 3; ++i)
    {
        Ui::TSpeedButton *b = pane->IndividualCommands[i];
        EXPECT_EQ(b->Parent(), tabs->pnlTop);
        EXPECT_EQ(b->Tag(), static_cast<intptr_t>(i));
        EXPECT_TRUE(IsWindowVisible(b->Handle()));
        EXPECT_EQ(b->PopupMenu(), pane->pmnIndivSettings);
        EXPECT_GE(b->ImageIndex(), 0) << "the file's icon";
        EXPECT_EQ(b->Width(), CaptionWidth(b, b->Caption()) + 30);
    }
    const int one = ScreenLeft(pane->IndividualCommands[0]);
    const int two = ScreenLeft(pane->IndividualCommands[1]);
    const int three = ScreenLeft(pane->IndividualCommands[2]);
    EXPECT_GT(one, two);
    EXPECT_GT(two, three);
    RECT strip{};
    GetWindowRect(tabs->pnlTop->Handle(), &strip);
    EXPECT_GT(three, strip.left + (strip.right - strip.left) / 2) << "the pins stand in the strip's right half";

    // The menu of a pin has both items and takes the stored shortcuts as it opens.
    ASSERT_NE(ItemNamed(pane->pmnIndivSettings, L"mitEdit"), nullptr);
    ASSERT_NE(ItemNamed(pane->pmnIndivSettings, L"mitRemove"), nullptr);
    EXPECT_EQ(ItemNamed(pane->pmnIndivSettings, L"mitEdit")->Caption(), L"Edit...");
    EXPECT_EQ(ItemNamed(pane->pmnIndivSettings, L"mitRemove")->Caption(), L"Unpin this file from folder");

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
    Ui::TMenuItem *unpin = ItemNamed(pane->pmnIndivSettings, L"mitRemove");
    ASSERT_NE(unpin, nullptr);

    answer = IDNO;
    pane->pmnIndivSettings->SetPopupComponent(pane->IndividualCommands[0]);
    unpin->Click();
    ASSERT_EQ(questions, std::vector<std::wstring>{L"Are you sure you want to unpin it?"});
    EXPECT_EQ(questionFlags, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(StoredCaptions(), (std::vector<std::wstring>{L"One", L"Two"})) << "No keeps the pin";

    answer = IDYES;
    pane->pmnIndivSettings->SetPopupComponent(pane->IndividualCommands[0]);
    unpin->Click();
    EXPECT_EQ(StoredCaptions(), std::vector<std::wstring>{L"Two"});
    ASSERT_EQ(Captions(pane), std::vector<std::wstring>{L"Two"});
    EXPECT_EQ(pane->IndividualCommands[0]->Tag(), 0);

    pane->pmnIndivSettings->SetPopupComponent(pane->IndividualCommands[0]);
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
    CommandEditorTesting::SetHook([&](TEditedCommand &command, const std::wstring &caption) {
        title = caption;
        EXPECT_EQ(command.Caption, L"Tool");
        EXPECT_EQ(command.Command, file);
        EXPECT_EQ(command.Parameters, L"-a");
        command.Caption = L"Renamed";
        command.Parameters = L"-b";
        return true;
    });
    pane->pmnIndivSettings->SetPopupComponent(pane->IndividualCommands[0]);
    ItemNamed(pane->pmnIndivSettings, L"mitEdit")->Click();
    EXPECT_EQ(title, L"Pin file to current folder");
    ASSERT_EQ(Captions(pane), std::vector<std::wstring>{L"Renamed"});
    pane->IndividualCommands[0]->Click();
    ASSERT_EQ(launcher.Calls.size(), 1u);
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
    EXPECT_EQ(launcher.Calls, (std::vector<std::wstring>{L"execute|" + admin + L"||/x|" + folder + L"|runas|1",
                                                         L"execute|" + plain + L"|||" + folder + L"||1"}));
}

TEST_F(Toolbar, TheRecycleBinButtonHasNoIconNoMenuAndEmptiesTheBin)
{
    GetSpecialFolderMap().recycleBinPath = Rtl::LowerCase(Folder());
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(Captions(pane), std::vector<std::wstring>{L"Empty Recycle Bin"});
    Ui::TSpeedButton *b = pane->IndividualCommands[0];
    EXPECT_EQ(b->Images(), nullptr);
    EXPECT_LT(b->ImageIndex(), 0);
    EXPECT_EQ(b->PopupMenu(), nullptr);
    EXPECT_EQ(b->Width(), CaptionWidth(b, L"Empty Recycle Bin") + 14);
    b->Click();
    EXPECT_EQ(launcher.Calls, std::vector<std::wstring>{L"emptyrecyclebin"});
}

TEST_F(Toolbar, FinishBurningBurnsAnExistingFolderAndBeepsOnAMissingOne)
{
    const std::wstring drive = dir.File(L"drive");
    ASSERT_TRUE(CreateDirectoryW(drive.c_str(), nullptr));
    GetSpecialFolderMap().recorderDrive = Rtl::LowerCase(drive);
    TZivuvuruInstance *pane = Open(drive);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(Captions(pane), std::vector<std::wstring>{L"Finish Burning"});
    Ui::TSpeedButton *b = pane->IndividualCommands[0];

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
    static_cast<TGlyphButton *>(pane->btnFind)->SetShown(true);
    pane->UpdateButtonPosition();
    auto expectOrder = [&](const char *mode) {
        Pump(50);
        const std::vector<Ui::TControl *> order{pane->lblFileSize, pane->btnRefresh, pane->btnFind,
                                                pane->btnListView, pane->btnFilter,  pane->btnMore};
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_LT(ScreenLeft(order[i - 1]), ScreenLeft(order[i]))
                << mode << ": " << Rtl::ToUtf8(order[i - 1]->Name()) << " before " << Rtl::ToUtf8(order[i]->Name());
        RECT top{}, more{};
        GetWindowRect(pane->pnlTop->Handle(), &top);
        GetWindowRect(pane->btnMore->Handle(), &more);
        EXPECT_GE(more.right, top.right - 3) << mode << ": More stands at the right edge";
    };
    expectOrder("plain");

    pane->SetHelpMode(true);
    EXPECT_NE(pane->btnListView->Caption().find(L"List View"), std::wstring::npos);
    EXPECT_NE(pane->btnUp->Caption().find(L"Up"), std::wstring::npos);
    EXPECT_FALSE(pane->btnListView->Flat());
    EXPECT_EQ(pane->btnListView->Width(), CaptionWidth(pane->btnListView, L"List View") + 30);
    expectOrder("help");
    Pump(200);
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"Toolbar_HelpMode"));

    pane->SetHelpMode(false);
    EXPECT_EQ(pane->btnListView->Caption().find(L"List View"), std::wstring::npos);
    EXPECT_TRUE(pane->btnListView->Flat());
    EXPECT_EQ(pane->btnListView->Width(), pane->btnListView->Height());
    expectOrder("plain again");
}

TEST_F(Toolbar, TheFilterAndFindButtonsActOnTheirTabSet)
{
    TZivuvuruInstance *pane = Open(Folder());
    ASSERT_NE(pane, nullptr);
    SearchFilesTesting::Reset();
    SearchFilesTesting::SetWindowsSuppressed(true);
    pane->btnFindClick();
    SearchFilesTesting::SetWindowsSuppressed(false);
    ASSERT_EQ(SearchFilesTesting::Requests().size(), 1u);
    const SearchFilesTesting::TRequest &r = SearchFilesTesting::Requests()[0];
    EXPECT_EQ(r.Form, workspace.get());
    EXPECT_EQ(Rtl::LowerCase(r.Folder), Rtl::LowerCase(Folder()));
    EXPECT_EQ(r.WindowId, workspace->WindowID);
}

// The elevation prompt verb goes straight to the system: nothing is handed to the folder-menu
// program, whose window here is a fake published under a mapping of the test's own.
namespace
{
WPARAM folderCodes = 0;
LRESULT CALLBACK FolderProgramProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m != 0 && m == WM_ZIVUVURU_FOLDER)
    {
        folderCodes = w ? w : 1000;
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}
} // namespace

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

TEST(PaneLaunchRunAs, TheRealLauncherNeverHandsARunAsToTheFolderProgram)
{
    RegisterZivuvuruMessage();
    const std::wstring mapping = L"QzToolbarTestPeer" + std::to_wstring(GetCurrentProcessId());
    HWND window = TestSupport::CreateMessageWindow(L"QzToolbarTestFolderProgram", &FolderProgramProc);
    Rtl::UniqueHandle map(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, mapping.c_str()));
    auto *view = static_cast<uint32_t *>(MapViewOfFile(map.Get(), FILE_MAP_WRITE, 0, 0, 4));
    ASSERT_NE(view, nullptr);
    *view = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    UnmapViewOfFile(view);
    SetPeerProgram(mapping, Rtl::ProgramFilePath());
    ASSERT_EQ(GetFolderZivuvuruHandle(), window);

    TestSupport::TempDir dir;
    folderCodes = 0;
    SetPaneLauncher(nullptr);
    PaneLauncher().ShellExecutePlus(dir.File(L"missing.exe"), false, L"/x", L"", L"runas", SW_SHOWNORMAL);
    // A hand-over is a post to that window: give it the time to arrive.
    Pump(300);
    EXPECT_EQ(folderCodes, 0u);

    SetPeerProgram(FolderMappingName, FolderProgramPath());
    DestroyWindow(window);
}
