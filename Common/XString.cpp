#include "Common/XString.h"

// Placeholder bodies until the string routines land.

namespace XString
{
std::wstring MessagePrepare(std::wstring_view text) { return std::wstring(text); }
} // namespace XString

bool FuzzyMatch(std::wstring_view, std::wstring_view, std::wstring &, int &) { return false; }
void EncodeStoredText(std::wstring &, std::wstring_view) {}
void DecodeStoredText(std::wstring &, std::wstring_view) {}
std::wstring UrlEncode(std::wstring_view text) { return std::wstring(text); }
std::wstring RemoveAmpersand(std::wstring_view text) { return std::wstring(text); }
std::wstring CopyFromIndex(std::wstring_view text, int) { return std::wstring(text); }
std::wstring CopyWithoutLast(std::wstring_view text, int) { return std::wstring(text); }
int PosFrom(std::wstring_view, std::wstring_view, int) { return 0; }
bool IsFlagSet(uint32_t value, uint32_t flag) { return (value & flag) != 0; }
