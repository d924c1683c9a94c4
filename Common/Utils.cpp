/*
 * Derives both list metrics from one system value: icons 16 wide give rows of 22.
 */
#include "Common/Utils.h"

#include <windows.h>

int SmallIconSize = 16;
int MenuRowHeight = 24;

void InitCommonUtils()
{
    SmallIconSize = GetSystemMetrics(SM_CXSMICON);
    MenuRowHeight = MenuRowHeightFor(SmallIconSize);
}
