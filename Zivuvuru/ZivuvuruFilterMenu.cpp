// The filter button's menu, the choice of a folder's filter and the status label.
#include "Zivuvuru/Zivuvuru.h"

void TZivuvuruInstance::ConnectFilterMenu()
{
}

void TZivuvuruInstance::pmnFiltersPopup()
{
}

void TZivuvuruInstance::mitNofilterClick(Ui::TComponent *)
{
}

void TZivuvuruInstance::mitDisabletillrefreshClick()
{
}

void TZivuvuruInstance::mitEditfiltersClick()
{
}

void TZivuvuruInstance::actFilterDisableTillUpdate()
{
}

void TZivuvuruInstance::actFilterNoUpdate()
{
}

void TZivuvuruInstance::actFilterUpdate(Ui::TAction *)
{
}

void TZivuvuruInstance::UpdateStatusLabel()
{
}
