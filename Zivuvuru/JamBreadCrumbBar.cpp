#include "Zivuvuru/JamBreadCrumbBar.h"

TJamShellBreadCrumbBar::TJamShellBreadCrumbBar(Ui::TComponent *owner) : Shl::TBreadCrumbBar(owner)
{
}
