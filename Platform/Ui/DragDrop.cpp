/*
 * Runs one drag at a time between controls of this process, with its data in a single file-level
 * state. Begin captures the mouse for the source, whose messages go through HandleSourceMessage;
 * that turns moves into DragTo and a button release or an abort into Finish. DragTo keeps the
 * current target and its last answer, from which Finish decides who gets the drop. NoteMouseDown
 * has to come before Begin, since the threshold is measured from the point it stores.
 */
#include "Platform/Ui/DragDrop.h"

#include <windowsx.h>

#include <cstdlib>

#include "Platform/Ui/Application.h"
#include "Platform/Ui/Control.h"
#include "Platform/Ui/WindowClass.h"

namespace Ui
{

namespace
{

struct DragState
{
    ComponentRef<TControl> Source;
    ComponentRef<TControl> Target;
    bool Active = false;
    bool Started = false;
    bool Accepted = false;
    int Threshold = 5;
    POINT Start{};
    POINT Last{};
    int Hook = 0;
};

DragState state;
POINT lastMouseDown{};

bool AskTarget(TControl *target, TControl *source, POINT screen, TDragState s)
{
    // A control without an OnDragOver handler refuses; a handler that leaves accept alone accepts,
    // as it starts out true.
    if (!target->OnDragOver || !target->EventsAllowed())
        return false;
    POINT p = target->ScreenToClient(screen);
    bool accept = true;
    target->OnDragOver(target, source, p.x, p.y, s, accept);
    return accept;
}

} // namespace

void TDragManager::NoteMouseDown(POINT screen)
{
    lastMouseDown = screen;
}

void TDragManager::Begin(TControl *source, bool immediate, int threshold)
{
    if (state.Active || !source)
        return;
    state = DragState{};
    state.Active = true;
    state.Source = source;
    state.Threshold = threshold >= 0 ? threshold : GetSystemMetrics(SM_CXDRAG);
    state.Start = lastMouseDown;
    state.Last = lastMouseDown;
    SetCapture(source->Handle());
    // The capture brings only mouse input to the source, so Escape is caught among the messages of
    // the whole application.
    state.Hook = Application().AddMessageHook([](MSG &msg, bool &handled) {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && state.Active)
        {
            Finish(false);
            handled = true;
        }
    });
    if (source->OnStartDrag && source->EventsAllowed())
        source->OnStartDrag(source);
    // OnStartDrag may have ended the drag already, so Active is tested again.
    if (immediate && state.Active)
    {
        state.Started = true;
        POINT p;
        GetCursorPos(&p);
        DragTo(p);
    }
}

TControl *TDragManager::Source()
{
    return state.Active ? state.Source.Get() : nullptr;
}

bool TDragManager::Started()
{
    return state.Active && state.Started;
}

TControl *TDragManager::TargetAt(POINT screen)
{
    TControl *c = TControl::FindControl(WindowFromPoint(screen));
    if (c && c->HandleAllocated())
        if (TControl *painted = c->WindowlessChildAt(c->ScreenToClient(screen)))
            c = painted;
    // A disabled control hands the drag on to the nearest enabled parent; without one the result
    // is null.
    while (c && (!c->Enabled() || !c->EventsAllowed()))
        c = c->Parent();
    return c;
}

void TDragManager::DragTo(POINT screen)
{
    if (!state.Active)
        return;
    state.Last = screen;
    TControl *source = state.Source.Get();
    TControl *target = TargetAt(screen);
    TControl *old = state.Target.Get();
    if (target != old)
    {
        if (old)
            AskTarget(old, source, screen, TDragState::dsDragLeave);
        state.Target = target;
        state.Accepted = target && AskTarget(target, source, screen, TDragState::dsDragEnter);
    }
    else if (target)
        state.Accepted = AskTarget(target, source, screen, TDragState::dsDragMove);
    ::SetCursor(SystemCursor(state.Accepted ? IDC_ARROW : IDC_NO));
}

bool TDragManager::HandleSourceMessage(TControl *source, Rtl::WindowMessage &msg)
{
    if (!state.Active || state.Source.Get() != source)
        return false;
    switch (msg.Msg)
    {
    case WM_MOUSEMOVE: {
        POINT p = source->ClientToScreen({GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)});
        // With a threshold of 5 a move of 5 pixels still counts as a click; the sixth, on either
        // axis, starts the drag.
        if (!state.Started &&
            (std::abs(p.x - state.Start.x) > state.Threshold || std::abs(p.y - state.Start.y) > state.Threshold))
            state.Started = true;
        if (!state.Started)
            return false;
        DragTo(p);
        return true;
    }
    case WM_LBUTTONUP: {
        POINT p = source->ClientToScreen({GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam)});
        // The button came up before the threshold: the press was a plain click, and false lets the
        // source handle it as one.
        if (!state.Started)
        {
            Finish(false);
            return false;
        }
        // Asks once more at the release point, so that Finish works with the answer for the final
        // position.
        DragTo(p);
        Finish(true);
        return true;
    }
    case WM_RBUTTONDOWN:
    case WM_CANCELMODE:
        Finish(false);
        return false;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(msg.LParam) != source->Handle())
            Finish(false);
        return false;
    }
    return false;
}

void TDragManager::Finish(bool drop)
{
    if (!state.Active)
        return;
    // The state is cleared before anything else runs. ReleaseCapture sends WM_CAPTURECHANGED back
    // to the source, and the handlers below may call Finish or start a new drag; each of them must
    // find this one over.
    DragState s = state;
    state = DragState{};
    if (s.Hook)
        Application().RemoveMessageHook(s.Hook);
    TControl *source = s.Source.Get();
    if (source && source->HandleAllocated() && GetCapture() == source->Handle())
        ReleaseCapture();
    TControl *target = (drop && s.Started && s.Accepted) ? s.Target.Get() : nullptr;
    // A target that was entered but gets no drop is told that the drag left it.
    if (!target && s.Target.Get() && s.Started)
        AskTarget(s.Target.Get(), source, s.Last, TDragState::dsDragLeave);
    POINT tp{};
    if (target)
    {
        tp = target->ScreenToClient(s.Last);
        if (target->OnDragDrop && target->EventsAllowed())
            target->OnDragDrop(target, source, tp.x, tp.y);
    }
    if (source && source->OnEndDrag && source->EventsAllowed())
        source->OnEndDrag(source, target, tp.x, tp.y);
}

void TDragManager::ControlDestroyed(TControl *control)
{
    if (!state.Active)
        return;
    if (state.Source.Get() == control || !state.Source.Get())
    {
        // With the source gone there is nobody to report the end to, so the hook and the state go
        // without any event.
        if (state.Hook)
            Application().RemoveMessageHook(state.Hook);
        state = DragState{};
    }
}

} // namespace Ui
