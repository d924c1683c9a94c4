/*
 * Changes nothing in the system and reports Zivuvuru as not replaced.
 */
#include "Zivuvuru/Common.h"

void UpdateZivuvuruIntegration(bool, bool)
{
}

bool IsZivuvuruReplaced()
{
    return false;
}
