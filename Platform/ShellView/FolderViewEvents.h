#pragma once
// The events a shell folder view fires to the scripts of its page, of which we take one: the end
// of its enumeration, the only definite word that a listing is complete. A view that offers no
// such events leaves the caller to judge completion by watching the item count.
#include <windows.h>

#include <ocidl.h>
#include <shobjidl.h>

#include <functional>

#include "Platform/Runtime/ComPtr.h"

namespace Shl
{

class TFolderViewEvents
{
  public:
    TFolderViewEvents() = default;
    ~TFolderViewEvents();
    TFolderViewEvents(const TFolderViewEvents &) = delete;
    TFolderViewEvents &operator=(const TFolderViewEvents &) = delete;

    // Listens to view (through its background object's connection point) and runs
    // onEnumerationDone on the view's thread each time it finishes listing. Drops any earlier
    // connection first. False when the view has no such events.
    bool Connect(IShellView *view, std::function<void()> onEnumerationDone);
    // Stops listening; the callback never runs after this, even if the view keeps our sink.
    void Disconnect();
    bool Connected() const
    {
        return cookie_ != 0;
    }

  private:
    class Sink;
    Rtl::ComPtr<IConnectionPoint> point_;
    Sink *sink_ = nullptr;
    DWORD cookie_ = 0;
};

} // namespace Shl
