#pragma once
// Tells of changes in the shell's namespace (drives and media arriving and going, files and folders
// made, renamed, removed) as the shell announces them. A hidden window of our own receives the
// announcements, so the event runs on the thread that made the notifier (the main thread), with
// the paths of the items concerned.
#include <windows.h>

#include <shlobj.h>

#include <functional>
#include <memory>
#include <string>

#include "Platform/Ui/Component.h"

namespace Ui
{
class TUtilityWindow;
}

namespace Shl
{

// event: one SHCNE_* bit. path1 and path2: the file-system paths of the event's items, empty where
// an item has none (a virtual item, or an event with fewer items).
using TChangeNotifyEvent =
    std::function<void(Ui::TComponent *sender, LONG event, const std::wstring &path1, const std::wstring &path2)>;

class TChangeNotifier : public Ui::TComponent
{
  public:
    // Made disabled, for no events, watching the whole namespace.
    explicit TChangeNotifier(Ui::TComponent *owner);
    ~TChangeNotifier() override;

    // The SHCNE_* events asked for.
    LONG Events() const
    {
        return events_;
    }
    void SetEvents(LONG events);
    // The folder watched; empty watches the whole namespace. With Recursive, everything below it too.
    const std::wstring &Root() const
    {
        return root_;
    }
    void SetRoot(const std::wstring &root);
    bool Recursive() const
    {
        return recursive_;
    }
    void SetRecursive(bool recursive);

    // Announcements are received only while enabled.
    bool Enabled() const
    {
        return enabled_;
    }
    void SetEnabled(bool enabled);
    // Enabled with events asked for, the root found, and the registration accepted by the shell.
    bool Registered() const
    {
        return id_ != 0;
    }

    // May free the notifier.
    TChangeNotifyEvent OnChange;

  private:
    void Register();
    void Deregister();
    void Receive(WPARAM wParam, LPARAM lParam);

    LONG events_ = 0;
    std::wstring root_;
    bool recursive_ = true;
    bool enabled_ = false;
    ULONG id_ = 0;
    std::unique_ptr<Ui::TUtilityWindow> window_;
};

} // namespace Shl
