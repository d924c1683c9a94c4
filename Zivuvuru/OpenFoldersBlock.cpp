/*
 * Defines CollectActivePaths as a call that returns without doing anything.
 */
#include "Zivuvuru/Configuration.h"

void CollectActivePaths()
{
}
