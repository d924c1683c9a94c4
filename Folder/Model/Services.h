#pragma once
// What the folder menu offers the program core: reloads on a peer's notification and the handling of
// the recent-dialog and pin messages. The built-in services hand the recent-dialog messages to the
// dialog tracking and the pin messages to the pins.
#include <windows.h>

class IFolderServices
{
  public:
    virtual ~IFolderServices() = default;
    virtual void ReloadFavorites() = 0;
    virtual void LoadFolderSettings() = 0;
    // Codes 14, 15, 16 of the registered message.
    virtual void ExternalDialogsHandleMessages(WPARAM code, LPARAM lParam) = 0;
    // Codes 17, 18.
    virtual void PinsHandleMessages(WPARAM code, LPARAM lParam) = 0;
};

IFolderServices &FolderServices();
// Installs an implementation (tests a fake); null restores the built-in one.
void SetFolderServices(IFolderServices *services);

inline void ReloadFavorites()
{
    FolderServices().ReloadFavorites();
}
inline void LoadFolderSettings()
{
    FolderServices().LoadFolderSettings();
}
inline void ExternalDialogsHandleMessages(WPARAM code, LPARAM lParam)
{
    FolderServices().ExternalDialogsHandleMessages(code, lParam);
}
inline void PinsHandleMessages(WPARAM code, LPARAM lParam)
{
    FolderServices().PinsHandleMessages(code, lParam);
}
