#include "Autoplay/Main.h"

void RegisterAutoplayHandler()
{
}

void RemoveUserChosenHandlers()
{
}

void UnregisterAutoplayHandler()
{
}
