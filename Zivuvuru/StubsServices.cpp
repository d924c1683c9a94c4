// TEMPORARY: trivial stand-ins for the pane's members that the services call, so that the services
// and their tests link until the pane arrives.
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Zivuvuru.h"

std::vector<TZivuvuruInstance *> ZivuvuruPool;

TZivuvuruInstance::TZivuvuruInstance(Ui::TComponent *owner, bool, TTabZivuvuruBrige *brige)
    : Ui::TForm(owner), TabZivuvuruBrige(brige)
{
}

TZivuvuruInstance::~TZivuvuruInstance()
{
    BeginDestroy();
}

void TZivuvuruInstance::CreateAllComponents()
{
}

void TZivuvuruInstance::SetActive()
{
    IsActive = true;
}

void TZivuvuruInstance::SetInactive()
{
    IsActive = false;
}

void TZivuvuruInstance::SetZivuvuruFocus(bool, bool, bool)
{
}

void TZivuvuruInstance::SetVisible(bool visible)
{
    Ui::TForm::SetVisible(visible);
}

void TZivuvuruInstance::Resize()
{
    Ui::TForm::Resize();
}

void TZivuvuruInstance::RemoveMonitoringStart()
{
}

TZivuvuruInstance *CreateZivuvuruInstance(std::wstring &, std::wstring &, TTabZivuvuruBrige *brige, bool, bool)
{
    auto *zivuvuru = Ui::Own<TZivuvuruInstance>(
        brige && brige->Panel ? static_cast<Ui::TComponent *>(brige->Panel) : nullptr, false, brige);
    if (brige)
        brige->ZivuvuruInstance = zivuvuru;
    return zivuvuru;
}
