#pragma once

namespace Ui
{
class TComponent;
}

// Rebuilds the dynamic actions of every pane, tab set and workspace that has palette entries,
// registering shortcuts only for form's, and stamps the palette's change.
void RegenerateDynamicActions(Ui::TComponent *form);
