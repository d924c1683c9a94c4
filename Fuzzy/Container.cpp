#include "Fuzzy/Container.h"

#include "Fuzzy/Item.h"

// Contract stand-in; the row list replaces it.

TFuzzyContainer::TFuzzyContainer(Ui::TComponent *owner, Ui::TControl *parent, TZivuvuruInstance *zivuvuru, Ui::TColor,
                                 bool)
    : Ui::TControl(owner), Zivuvuru(zivuvuru)
{
    SetParent(parent);
}

TFuzzyContainer::~TFuzzyContainer() = default;

void TFuzzyContainer::CreateItems(bool, bool)
{
}

bool TFuzzyContainer::Search(const std::wstring &, bool)
{
    return false;
}

int TFuzzyContainer::GetHeight() const
{
    return 0;
}

void TFuzzyContainer::Down()
{
}

void TFuzzyContainer::Up()
{
}

void TFuzzyContainer::Left()
{
}

void TFuzzyContainer::Right()
{
}

void TFuzzyContainer::SelectFirst()
{
}

void TFuzzyContainer::SelectLast()
{
}

bool TFuzzyContainer::IsFirstActive() const
{
    return true;
}

bool TFuzzyContainer::IsLastActive() const
{
    return false;
}

void TFuzzyContainer::SetActiveItem(TFuzzyMenuItem *value)
{
    FActiveItem = value;
}

TFuzzyMenuItem *TFuzzyContainer::GetItemUnderMouse(POINT) const
{
    return nullptr;
}

void TFuzzyContainer::UpdateState()
{
}

void TFuzzyContainer::UpdateItemWidth()
{
}

void TFuzzyContainer::RepaintItems()
{
}

void TFuzzyContainer::BeginUpdate()
{
}

void TFuzzyContainer::EndUpdate()
{
}

int GetFuzzyItemComparer(const TFuzzyMenuItem &, const TFuzzyMenuItem &, bool)
{
    return 0;
}
