#pragma once
// A stamp of each control that moves on at each invalidation of it and is never shared by two
// controls: a picture kept of a control is stale once the control's stamp differs from the one it was
// painted at.
#include <cstdint>

namespace Ui
{

class TControl;

uint64_t PaintStamp(const TControl &control);

} // namespace Ui
