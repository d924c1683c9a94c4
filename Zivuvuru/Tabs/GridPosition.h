#pragma once
// The cells of a workspace window's 2x2 grid.
#include <cstdint>

// A cell of a workspace's 2x2 grid; gpInvalid means none.
enum TGridPosition : uint8_t
{
    gpInvalid,
    gpLeftTop,
    gpLeftBottom,
    gpRightTop,
    gpRightBottom,
};
// The cells in the order every walk over a grid takes them.
inline constexpr TGridPosition GridCellOrder[] = {gpLeftTop, gpLeftBottom, gpRightTop, gpRightBottom};
