#pragma once
// OLE drag and drop with other programs and the shell (OLE must run on the main thread: see
// Rtl::OleApartment): a drop target registered on a window with events that carry the drag, and a
// drag source that runs the system's modal drag loop.
#include <windows.h>

#include <ole2.h>

#include <functional>

#include "Platform/Runtime/ComPtr.h"
#include "Platform/Ui/WindowSubclass.h"

namespace Ui
{

struct TOleDragEvent
{
    // The dragged data; held by the target from the enter to the leave or the drop.
    IDataObject *DataObject = nullptr;
    // MK_LBUTTON, MK_RBUTTON, MK_SHIFT, MK_CONTROL, MK_ALT ...
    DWORD KeyState = 0;
    // In screen coordinates.
    POINT Point{};
    // In: the effects the source allows. Out: what the target does (DROPEFFECT_NONE refuses);
    // only effects the source allows are passed back.
    DWORD Effect = DROPEFFECT_NONE;
};

// A drop target of ours. Without a handler the enter step accepts what the source offers, a move
// keeps the answer of the enter (or of the last handled move), and a drop does nothing
// (DROPEFFECT_NONE). Exceptions of the handlers are routed and refuse the drag. The registration is revoked when this
// object goes or when the window is being destroyed, whichever comes first.
class TOleDropTarget
{
  public:
    TOleDropTarget();
    ~TOleDropTarget();
    TOleDropTarget(const TOleDropTarget &) = delete;
    TOleDropTarget &operator=(const TOleDropTarget &) = delete;

    std::function<void(TOleDragEvent &e)> OnDragEnter;
    std::function<void(TOleDragEvent &e)> OnDragOver;
    std::function<void()> OnDragLeave;
    std::function<void(TOleDragEvent &e)> OnDrop;

    // RegisterDragDrop on wnd (a window of this thread; OLE must be started), after revoking an
    // earlier registration. DRAGDROP_E_INVALIDHWND for no window or another thread's. The caller
    // logs a failure.
    HRESULT Register(HWND wnd);
    void Revoke();
    // The registered window, null when none.
    HWND Handle() const
    {
        return wnd_;
    }
    // The COM object that the system calls.
    IDropTarget *Interface() const;

  private:
    class Impl;
    Impl *impl_;
    HWND wnd_ = nullptr;
    TWindowSubclass watch_;
};

// A drop source for DoDragDrop: the drop happens when button (MK_LBUTTON or MK_RBUTTON) is
// released, Esc or pressing the other of the two buttons cancels.
Rtl::ComPtr<IDropSource> NewDropSource(DWORD button);

// Runs the modal drag of data with the mouse button that is down now (the left one unless only the
// right one is). Returns DoDragDrop's answer (DRAGDROP_S_DROP, DRAGDROP_S_CANCEL or an error); effect
// gets the effect the target performed.
HRESULT DoOleDragDrop(IDataObject *data, DWORD allowedEffects, DWORD *effect);

} // namespace Ui
