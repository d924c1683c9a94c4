#pragma once

namespace Ui
{
class TComponent;
}

// A form with dynamic actions (a pane, a tab set, a workspace window): it rebuilds them and their
// palette entries, registering its shortcuts when asked.
class IDynamicActionsForm
{
  public:
    virtual void GenerateDynamicActions(bool registerHotkeys) = 0;

  protected:
    ~IDynamicActionsForm() = default;
};

// Rebuilds the dynamic actions of every pane, tab set and workspace that has palette entries,
// registering shortcuts only for form's, and stamps the palette's change.
void RegenerateDynamicActions(Ui::TComponent *form);
