#pragma once
// The program-wide state the panes and the workspace use, set up afresh for one test: the settings
// in a temporary folder and at their defaults, no pane pooled, the program's popup list and palette
// host in place; Leave puts it all back (the host stays: it holds nothing of a test).
#include <memory>
#include <string>

#include "Common/Globals.h"
#include "Platform/Ui/PopupMenu.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Pane/ExPopupList.h"
#include "Zivuvuru/Program/PaletteHost.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Support/TempDir.h"

namespace TestSupport
{

class PaneSandbox
{
  public:
    void Enter()
    {
        savedFolder_ = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = configDir_.Path();
        ZivuvuruCommonTesting::ResetSettings();
        IndividualSettingsTesting::Reset();
        ZivuvuruPool.clear();
        Ui::SetPopupList(std::make_unique<TExPopupList>());
        InstallPaletteHost();
    }
    // After the test's windows are gone.
    void Leave()
    {
        ZivuvuruPool.clear();
        Ui::SetPopupList(nullptr);
        IndividualSettingsTesting::Reset();
        ZivuvuruCommonTesting::ResetSettings();
        ZivuvuruConfigurationFolder = savedFolder_;
    }

  private:
    TempDir configDir_;
    std::wstring savedFolder_;
};

} // namespace TestSupport
