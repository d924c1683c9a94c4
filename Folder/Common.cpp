#include "Folder/Common.h"

#include "Common/Logger.h"
#include "Common/PeerMessages.h"
#include "Folder/Collection.h"
#include "Platform/Runtime/Strings.h"

namespace
{

class LoggingFolderServices : public IFolderServices
{
  public:
    void ReloadFavorites() override
    {
        FolderCollection::ReloadFavorites();
    }
    void LoadFolderSettings() override
    {
        XLog::Info(L"LoadFolderSettings");
    }
    void ExternalDialogsHandleMessages(WPARAM code, LPARAM lParam) override
    {
        if (code != pcRecentDialogAdd && code != pcRecentDialogRemove && code != pcRecentDialogUpdate)
        {
            XLog::Error(L"ExternalDialogsHandleMessages", L"Unknown", Rtl::IntToStr(code));
            return;
        }
        std::wstring text;
        if (code != pcRecentDialogRemove)
            ReadAndDeleteAtom(lParam, text, L"ExternalDialogsHandleMessages.Extract");
        XLog::Info(L"ExternalDialogsHandleMessages",
                   Rtl::Format(L"Code=%d Text=%s", {static_cast<unsigned>(code), text}));
    }
    void PinsHandleMessages(WPARAM code, LPARAM lParam) override
    {
        if (code != pcRecentPinAdd && code != pcRecentPinRemove)
        {
            XLog::Error(L"PinsHandleMessages", L"Unknown", Rtl::IntToStr(code));
            return;
        }
        std::wstring text;
        ReadAndDeleteAtom(lParam, text, L"PinsHandleMessages.Extract");
        XLog::Info(L"PinsHandleMessages", Rtl::Format(L"Code=%d Text=%s", {static_cast<unsigned>(code), text}));
    }
};

LoggingFolderServices builtIn;
IFolderServices *current = &builtIn;

} // namespace

IFolderServices &FolderServices()
{
    return *current;
}

void SetFolderServices(IFolderServices *services)
{
    current = services ? services : &builtIn;
}

void PrecreateFolderMenu()
{
}

std::wstring FolderConfigurationFolder;
std::wstring LinksFolder;
TFolderSettings FolderSettings;

// The smallest behaviour until the folder-menu program's set-up arrives: each step says it ran.
void SaveFolderSettings()
{
    XLog::Info(L"SaveFolderSettings");
}

void UpdateFolderAutostart(bool enable)
{
    XLog::Info(L"UpdateFolderAutostart", enable ? L"1" : L"0");
}

void InitFolderPaths()
{
    XLog::Info(L"InitFolderPaths");
}

void InitFolderCommon()
{
    XLog::Info(L"InitFolderCommon");
}

void DoneFolderCommon()
{
    XLog::Info(L"DoneFolderCommon");
}

void FolderInit(bool installHook, bool registerHotkey)
{
    XLog::Info(L"FolderInit", Rtl::Format(L"%d %d", {installHook ? 1u : 0u, registerHotkey ? 1u : 0u}));
}

void FolderDeInit(bool removeHook, bool unregisterHotkey)
{
    XLog::Info(L"FolderDeInit", Rtl::Format(L"%d %d", {removeHook ? 1u : 0u, unregisterHotkey ? 1u : 0u}));
}
