#pragma once
// How the palette learns that the catalogue changed under rows it has made.
#include <functional>

#include "Fuzzy/Collection.h"

namespace Ui
{
class TComponent;
}

// Told when the catalogue changes outside an assembly: a form's dynamic entries of a level are made
// anew (its former actions are gone by then), or, with a null form, the dynamic actions' stamp moved.
void SetFuzzyChangeListener(std::function<void(Ui::TComponent *form, THotkeyLevel level)> listener);
