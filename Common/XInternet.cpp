/*
 * Records the requested address in the log and opens nothing.
 */
#include "Common/XInternet.h"

#include "Common/Logger.h"

namespace XInternet
{
void OpenURLinBrowser(const std::wstring &url)
{
    XLog::Info(L"OpenURLinBrowser", url);
}
} // namespace XInternet
