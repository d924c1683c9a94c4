// The pane's toolbar: the button menus, help captions, the order of the right-hand group and the
// pinned-command buttons on the tab set's strip.
#include "Zivuvuru/Zivuvuru.h"

void TZivuvuruInstance::ConnectToolbar()
{
}

void TZivuvuruInstance::UpdateIndividualCommandButtons()
{
}

void TZivuvuruInstance::btnCommandClick(Ui::TComponent *)
{
}

void TZivuvuruInstance::mitEditClick()
{
}

void TZivuvuruInstance::mitRemoveClick()
{
}

void TZivuvuruInstance::btnFilterClick()
{
}

void TZivuvuruInstance::btnMoreClick()
{
}

void TZivuvuruInstance::btnOptionsClick()
{
}

void TZivuvuruInstance::btnFindClick()
{
}

void TZivuvuruInstance::SetHelpMode(bool)
{
}

void TZivuvuruInstance::UpdateButtonPosition()
{
}
