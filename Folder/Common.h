#pragma once
// What the folder menu offers the program core: reloads on a peer's notification and the handling of
// the recent-dialog and pin messages. The folder menu arrives with its own subsystem; until then the
// handlers take their atoms (so every atom is deleted once) and log what arrived.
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
