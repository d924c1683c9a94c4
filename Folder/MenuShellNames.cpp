// Kept apart from the dialog routines: the shell headers behind the special-folder map do not go
// together with their namespace in one unit.
#include "Common/Paths.h"
#include "Common/SpecialFolders.h"
#include "Folder/MenuTargets.h"
#include "Platform/Runtime/Strings.h"

namespace MenuTargets
{

MenuRules::TSpecialNames ShellNames()
{
    CollectSpecialFolders(false, false);
    const SpecialFolderMap &map = GetSpecialFolderMap();
    MenuRules::TSpecialNames names;
    names.Computer = Rtl::LowerCase(GetMyComputerName());
    names.Libraries = map.librariesName;
    names.Network = map.networkPath;
    names.ControlPanel = map.controlPanelName;
    names.RecycleBin = map.recycleBinPath;
    names.Profile = map.profileName;
    names.HomeGroup = map.homegroupName;
    return names;
}

} // namespace MenuTargets
