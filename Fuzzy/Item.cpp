#include "Fuzzy/Item.h"

// Contract stand-in; the palette row replaces it.

TFuzzyMenuItem::TFuzzyMenuItem(Ui::TComponent *owner, const TFuzzyItem &fuzzyItem, bool withSearchBox)
    : Ui::TControl(owner), WithSearchBox(withSearchBox), AllowPin(withSearchBox), FuzzyItem(fuzzyItem)
{
}

TFuzzyMenuItem::~TFuzzyMenuItem() = default;

void TFuzzyMenuItem::SetActive()
{
    IsHot = true;
}

void TFuzzyMenuItem::SetInactive()
{
    IsHot = false;
}

void TFuzzyMenuItem::Left()
{
}

void TFuzzyMenuItem::Right()
{
}

bool TFuzzyMenuItem::AllowMoveFocus(TFolderButton &, bool)
{
    return true;
}

void TFuzzyMenuItem::TryToClick()
{
}

void TFuzzyMenuItem::UpdateState()
{
}

void TFuzzyMenuItem::MouseClick()
{
}

void TFuzzyMenuItem::ComputeState()
{
}

std::wstring FuzzyRowPrefix(int indexReverse)
{
    if (indexReverse >= 1 && indexReverse <= 9)
        return std::to_wstring(indexReverse) + L": ";
    return indexReverse == 10 ? L"0: " : L"";
}

void LoadPinIcon()
{
}
