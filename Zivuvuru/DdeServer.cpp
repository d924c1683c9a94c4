#include "Zivuvuru/DdeServer.h"

void DDEInit(TMacroEvent)
{
}

void DDEDeInit()
{
}
