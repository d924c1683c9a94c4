#pragma once
// The folder shown, shared by the controls that show it (the list view, the crumb bar): the list
// view reports each folder it reaches, the others follow it and ask it to go elsewhere. Not a
// shortcut file.
#include <windows.h>

#include <shlobj.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Shell/Pidl.h"
#include "Platform/Ui/Component.h"

namespace Shl
{

// The new folder; null when there is none any more.
using TFolderChangedEvent = std::function<void(PCIDLIST_ABSOLUTE idList)>;
// Goes to the folder; false when it cannot be shown.
using TBrowseHandler = std::function<bool(PCIDLIST_ABSOLUTE idList)>;

class TShellLink : public Ui::TComponent
{
  public:
    explicit TShellLink(Ui::TComponent *owner);
    ~TShellLink() override;

    // The current folder; null before the first one.
    PCIDLIST_ABSOLUTE IdList() const
    {
        return folder_.Get();
    }
    // Its file-system path; empty for virtual folders.
    std::wstring Path() const;

    // The control that lists the folder: requests go to it, and it reports the folder it reached
    // through FolderChanged. It is called only while it lives. One at a time; null detaches.
    void SetBrowser(Ui::TComponent *browser, TBrowseHandler handler);
    // A listener hears every change of folder while it lives; one entry per listener.
    void AddListener(Ui::TComponent *listener, TFolderChangedEvent handler);
    void RemoveListener(Ui::TComponent *listener);

    // Asks for the folder: through the browser when one is attached (the folder changes once it
    // reports the folder reached), directly otherwise.
    bool BrowseTo(PCIDLIST_ABSOLUTE idList);
    // The folder now shown; listeners hear of it unless it is the current one already.
    void FolderChanged(PCIDLIST_ABSOLUTE idList);

  private:
    struct Listener
    {
        Ui::ComponentRef<Ui::TComponent> Client;
        TFolderChangedEvent Handler;
    };

    Pidl folder_;
    Ui::ComponentRef<Ui::TComponent> browser_;
    TBrowseHandler browse_;
    std::vector<Listener> listeners_;
};

} // namespace Shl
