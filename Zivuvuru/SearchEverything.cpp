/*
 * Answers every question about Everything with an empty string and ignores the testing calls, so
 * callers find no executable, parameters or uninstall folder.
 */
#include "Zivuvuru/Search.h"

std::wstring FindEverythingExecutable()
{
    return {};
}

std::wstring EverythingParameters(const std::wstring &, const std::wstring &)
{
    return {};
}

std::wstring UninstallFolder(const std::wstring &)
{
    return {};
}

namespace SearchFilesTesting
{
void SetEverythingProbe(const std::wstring &, const std::wstring &, const std::wstring &)
{
}
void ForgetEverything()
{
}
} // namespace SearchFilesTesting
