#pragma once
// Routines about the machine, the user and the system.
#include <string>

namespace XSystem
{

// The system report placed in error reports, bug reports and feedback: several lines of text.
// With error set, the report is the short form used inside error reports.
std::wstring GetSystemInfo(bool error);

} // namespace XSystem
