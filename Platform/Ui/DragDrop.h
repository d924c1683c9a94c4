#pragma once
// In-process drag and drop between our controls: the drag starts after the mouse moved past a
// threshold, targets are asked on enter, move and leave, the drop goes to the accepting target
// and the source always learns the end (with the target, or null when nothing took the drop).
#include <windows.h>

#include "Platform/Runtime/WindowMessage.h"

namespace Ui
{

class TControl;

class TDragManager
{
  public:
    static void Begin(TControl *source, bool immediate, int threshold);
    static TControl *Source();
    // The drag passed its threshold.
    static bool Started();
    // The position of the last left-button press, where a drag measures its threshold from.
    static void NoteMouseDown(POINT screen);
    // Mouse messages of the source while a drag is pending or running. True when consumed.
    static bool HandleSourceMessage(TControl *source, Rtl::WindowMessage &msg);
    // Ends the drag: drops on the accepting target when drop is set.
    static void Finish(bool drop);
    static void ControlDestroyed(TControl *control);
    // The enabled control of ours under a screen point.
    static TControl *TargetAt(POINT screen);
    // Moves the drag to a screen point (what a mouse move does).
    static void DragTo(POINT screen);
};

} // namespace Ui
