#pragma once
// The parts of a file name as the class library splits them: a backslash or a drive colon ends the
// folder part.
#include <string>
#include <string_view>

namespace Rtl
{

// The text after the last backslash or colon; the whole text when it has neither.
std::wstring ExtractFileName(std::wstring_view path);
// The text up to and including the last backslash or colon; empty when it has neither.
std::wstring ExtractFilePath(std::wstring_view path);
// The extension with its dot: the text from the last "." that follows the last backslash or colon;
// empty without one. A view into path.
std::wstring_view ExtractFileExt(std::wstring_view path);

} // namespace Rtl
