#pragma once
// A shown workspace for tests of real panes: the panes keep their settings in a folder of the test's
// own under build/, the log is captured, error beeps are counted and the pane pool starts and ends
// empty. A fixture that needs more set up before the workspace shows calls StartPaneTest, its own
// steps, then ShowWorkspace. FormPaneFixture holds panes of their own in a shown form instead, for
// what a pane does without tab set or workspace; PaneCommandFixture gives the panes folders of the
// test's own and an empty workspace list and palette; PreviewPaneFixture lists a folder of files in
// a pane of the workspace and opens the file preview over it.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <memory>
#include <string>

#include "Common/Globals.h"
#include "Fuzzy/Menu.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Pane/FilePreview.h"
#include "Zivuvuru/Program/PaletteHost.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Zivuvuru/PaneTestAccess.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

namespace PaneTesting
{

inline std::wstring Lower(const std::wstring &s)
{
    return Rtl::LowerCase(s);
}

inline std::wstring WindowsFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    GetWindowsDirectoryW(buffer, MAX_PATH);
    return buffer;
}

// Runs the message loop for ms.
inline void Pump(unsigned ms)
{
    (void)TestSupport::WaitUntil([] { return false; }, ms);
}

} // namespace PaneTesting

class PaneFixture : public UiTest
{
  protected:
    void SetUp() override
    {
        StartPaneTest();
        ShowWorkspace();
    }
    void TearDown() override
    {
        EndPaneTest();
    }

    void StartPaneTest()
    {
        UiTest::SetUp();
        logCapture.Start();
        savedConfigurationFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = configDir.Path();
        IndividualSettingsTesting::Reset();
        ClearZivuvuruPool();
        InstallPaletteHost();
        Ui::SetErrorBeepHook([this] { ++beeps; });
    }
    void ShowWorkspace()
    {
        workspace = std::make_unique<TfrmWorkspace>(nullptr);
        workspace->Show(-1);
    }
    void EndPaneTest()
    {
        workspace.reset();
        ClearZivuvuruPool();
        Ui::SetErrorBeepHook(nullptr);
        UiTest::TearDown();
        IndividualSettingsTesting::Reset();
        ZivuvuruConfigurationFolder = savedConfigurationFolder;
        logCapture.Stop();
    }

    // Adds a tab on path to the workspace's tab set and shows it; answers its pane (not yet listed).
    TZivuvuruInstance *AddTab(const std::wstring &path)
    {
        TfrmTabs *tabs = workspace->Tabs();
        TTabZivuvuruBrige *brige = tabs->AddZivuvuru(L"", path, true, false, 0, false);
        tabs->SetActiveTab(tabs->GetCount() - 1);
        return brige ? brige->ZivuvuruInstance : nullptr;
    }

    TestSupport::LogCapture logCapture;
    TestSupport::TempDir configDir;
    std::wstring savedConfigurationFolder;
    std::unique_ptr<TfrmWorkspace> workspace;
    int beeps = 0;
};

class FormPaneFixture : public PaneFixture
{
  protected:
    void SetUp() override
    {
        StartPaneTest();
        host = std::make_unique<Ui::TForm>(nullptr);
        host->SetBounds(0, 0, 800, 500);
        panel = Ui::CreateControl<Ui::TPanel>(host.get(), host.get());
        panel->SetAlign(Ui::TAlign::alClient);
        host->Show();
    }
    void TearDown() override
    {
        // The form owns its panes: none may stay pooled once it is gone.
        ZivuvuruPool.clear();
        host.reset();
        EndPaneTest();
    }

    // A new pane filling the form, not yet on any folder.
    TZivuvuruInstance *NewPane()
    {
        auto *pane = Ui::Own<TZivuvuruInstance>(panel, true, nullptr);
        pane->SetParent(panel);
        pane->SetAlign(Ui::TAlign::alClient);
        return pane;
    }

    std::unique_ptr<Ui::TForm> host;
    Ui::TPanel *panel = nullptr;
};

class PaneCommandFixture : public PaneFixture
{
  protected:
    void SetUp() override
    {
        StartCommandTest();
        ShowWorkspace();
    }
    void TearDown() override
    {
        EndCommandTest();
    }

    void StartCommandTest()
    {
        StartPaneTest();
        WorkspaceListTesting::Reset();
        PaletteTesting::Reset();
    }
    void EndCommandTest()
    {
        workspace.reset();
        WorkspaceListTesting::Reset();
        ClearZivuvuruPool();
        Ui::SetErrorBeepHook(nullptr);
        PaletteTesting::Reset();
        EndPaneTest();
    }

    // A new tab on path, selected and listed.
    TZivuvuruInstance *OpenTab(const std::wstring &path)
    {
        TZivuvuruInstance *pane = AddTab(path);
        if (pane)
        {
            EXPECT_TRUE(TestSupport::WaitUntil([pane] { return PaneTestAccess::IsPopulated(pane); }, 10000));
        }
        return pane;
    }
    // A folder of the test's temporary folder, made on first use.
    std::wstring Folder(const std::wstring &name)
    {
        const std::wstring path = root.File(name);
        CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }
    std::string FirstError() const
    {
        return errors.empty() ? std::string() : Rtl::ToUtf8(errors.front());
    }

    TestSupport::TempDir root;
};

class PreviewPaneFixture : public PaneFixture
{
  protected:
    // The folder of files, written first, in a listed tab of the workspace.
    void ListFiles()
    {
        workspace->SetBounds(20, 20, 900, 560);
        pane = AddTab(files.Path());
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(TestSupport::WaitUntil([this] { return PaneTestAccess::IsPopulated(pane); }, 10000));
    }
    // Selects name in the pane's list (nothing for an empty name).
    void SelectInPane(const std::wstring &name)
    {
        pane->View()->SelectNone();
        if (name.empty())
            return;
        const int row = pane->View()->IndexOf(files.File(name));
        ASSERT_GE(row, 0) << Rtl::ToUtf8(name);
        pane->View()->SelectItem(row, SVSI_SELECT | SVSI_DESELECTOTHERS | SVSI_FOCUSED);
    }
    // Opens the preview with name selected in the pane and waits until its list holds it selected.
    TfrmFilePreview *OpenPreview(const std::wstring &name)
    {
        SelectInPane(name);
        EXPECT_TRUE(ShowFilePreview(pane));
        TfrmFilePreview *form = PaneTestAccess::FilePreview(pane);
        EXPECT_NE(form, nullptr);
        if (!form)
            return nullptr;
        EXPECT_TRUE(TestSupport::WaitUntil([form] { return !form->Timer1->Enabled(); }, 10000));
        return form;
    }

    TestSupport::TempDir files;
    TZivuvuruInstance *pane = nullptr;
};
