/*
 * Holds the pointer through which callers reach the folder menu's services; the built-in object
 * passes each call straight on to one function of the model.
 */
#include "Folder/Model/Services.h"

#include "Folder/Model/Collection.h"
#include "Folder/Model/ExternalDialogs.h"
#include "Folder/Model/Pins.h"
#include "Folder/Model/Settings.h"

namespace
{

class BuiltInFolderServices : public IFolderServices
{
  public:
    void ReloadFavorites() override
    {
        FolderCollection::ReloadFavorites();
    }
    void LoadFolderSettings() override
    {
        LoadFolderSettingsFile();
    }
    void ExternalDialogsHandleMessages(WPARAM code, LPARAM lParam) override
    {
        ExternalDialogsReceive(code, lParam);
    }
    void PinsHandleMessages(WPARAM code, LPARAM lParam) override
    {
        PinsReceive(code, lParam);
    }
};

BuiltInFolderServices builtIn;
IFolderServices *current = &builtIn;

} // namespace

IFolderServices &FolderServices()
{
    return *current;
}

// The object is not owned: it has to live until another one, or null, is set here.
void SetFolderServices(IFolderServices *services)
{
    current = services ? services : &builtIn;
}
