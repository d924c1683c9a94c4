#pragma once
// What the tests of the open routines and of the open-folders block share: real workspace windows
// over the program's state in a sandbox, and a teardown that frees every window kept in windows (and
// the spare temporary one) and puts the list, the block, the tab hooks, the screen and the clock back.
#include <gtest/gtest.h>

#include <vector>

#include "Common/Globals.h"
#include "Platform/Runtime/Clock.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/OpenFoldersBlock.h"
#include "Zivuvuru/Tabs/ScreenMonitors.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/PaneSandbox.h"
#include "tests/Zivuvuru/BarePane.h"

namespace OpenWindowsTesting
{

class OpenWindowsTest : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        log.Start();
        sandbox.Enter();
        WorkspaceListTesting::Reset();
        OpenFoldersBlockTesting::Reset();
    }
    void TearDown() override
    {
        IsProgramTerminated = false;
        CurrentWorkspace = nullptr;
        TemporaryWorkspaceCount = 0;
        Ui::FreeAndNil(PregeneratedTempWorkspace);
        for (auto &window : windows)
            if (TfrmWorkspace *w = window.Get())
                Ui::FreeAndNil(w);
        OpenFoldersBlockTesting::Reset();
        WorkspaceListTesting::Reset();
        PaneTesting::ClearBareTabs();
        SetScreenMonitors(nullptr);
        Rtl::SetTickSource(nullptr);
        LastZivuvuruActivation = 0;
        sandbox.Leave();
        log.Stop();
        UiTest::TearDown();
    }

    TestSupport::LogCapture log;
    TestSupport::PaneSandbox sandbox;
    std::vector<Ui::ComponentRef<TfrmWorkspace>> windows;
};

} // namespace OpenWindowsTesting
