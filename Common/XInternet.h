#pragma once
// The program's ways onto the web.
#include <string>

namespace XInternet
{
// Opens the address in the user's browser. Logged only until the program's web periphery arrives.
void OpenURLinBrowser(const std::wstring &url);
} // namespace XInternet
