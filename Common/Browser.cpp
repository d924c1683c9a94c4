/*
 * Logs the requested url and opens nothing; CloseBrowser does nothing.
 */
#include "Common/Browser.h"

#include "Common/Logger.h"

void ShowBrowser(const std::wstring &url, Ui::TForm *)
{
    XLog::Info(L"ShowBrowser", url);
}

void CloseBrowser()
{
}
