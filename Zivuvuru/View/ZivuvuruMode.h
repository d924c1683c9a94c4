#pragma once
// What covers a pane: its list view, the file preview or the unavailable-path page. The pane's
// commands and the shortcuts that run them go by it.
#include <cstdint>

enum TZivuvuruMode : uint8_t
{
    emZivuvuru,     // the list view is shown
    emPreview,      // the file preview covers the pane
    emNonConnected, // the unavailable-path page covers the pane
};
