#include "Folder/Common.h"

#include "Common/Logger.h"
#include "Common/PeerMessages.h"
#include "Platform/Runtime/Strings.h"

namespace
{

class LoggingFolderServices : public IFolderServices
{
  public:
    void ReloadFavorites() override
    {
        XLog::Info(L"ReloadFavorites");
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
