/*
 * Keeps one current folder and passes it between a browser and any number of listeners. BrowseTo
 * hands a request to the browser's handler or, without one, goes straight to FolderChanged, which
 * stores a copy and tells the listeners. Handlers are copied before they run, since a call may
 * change the link's own members.
 */
#include "Platform/ShellView/ShellLink.h"

#include <utility>

#include "Platform/Shell/Pidl.h"

namespace Shl
{

TShellLink::TShellLink(Ui::TComponent *owner) : TComponent(owner)
{
}

TShellLink::~TShellLink()
{
    BeginDestroy();
}

std::wstring TShellLink::Path() const
{
    wchar_t buf[MAX_PATH];
    return folder_ && SHGetPathFromIDListW(folder_.Get(), buf) ? std::wstring(buf) : std::wstring();
}

void TShellLink::SetBrowser(Ui::TComponent *browser, TBrowseHandler handler)
{
    browser_ = browser;
    browse_ = browser ? std::move(handler) : TBrowseHandler();
}

void TShellLink::AddListener(Ui::TComponent *listener, TFolderChangedEvent handler)
{
    if (!listener)
        return;
    // Adding a listener again replaces its handler and moves it to the end of the calling order.
    RemoveListener(listener);
    listeners_.push_back({listener, std::move(handler)});
}

void TShellLink::RemoveListener(Ui::TComponent *listener)
{
    std::erase_if(listeners_, [&](const Listener &l) {
        Ui::TComponent *client = l.Client.Get();
        // Entries whose component has gone are swept out on the same pass.
        return !client || client == listener;
    });
}

bool TShellLink::BrowseTo(PCIDLIST_ABSOLUTE idList)
{
    if (!idList)
        return false;
    if (browser_ && browse_)
    {
        TBrowseHandler browse = browse_;
        return browse(idList);
    }
    FolderChanged(idList);
    return true;
}

void TShellLink::FolderChanged(PCIDLIST_ABSOLUTE idList)
{
    if (folder_ && idList && Shl::IdListsEqual(folder_.Get(), idList))
        return;
    if (!folder_ && !idList)
        return;
    folder_ = Pidl::Copy(idList);
    auto alive = AliveToken();
    // A listener may add or remove listeners, or free the link, while it hears the change.
    std::vector<Listener> listeners = listeners_;
    // Listeners read this clone, because a nested FolderChanged replaces folder_ while they still
    // use the list.
    Pidl folder = folder_.Clone();
    for (const Listener &l : listeners)
    {
        if (!*alive)
            return;
        if (l.Client && l.Handler)
            l.Handler(folder.Get());
    }
}

} // namespace Shl
