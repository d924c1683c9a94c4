#pragma once
// The running program's own file.
#include <string>

namespace Rtl
{

// The full path of the program file of this process, however long; empty when the system cannot
// tell.
std::wstring ProgramFilePath();

} // namespace Rtl
