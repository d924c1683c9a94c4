#pragma once
// String routines of the common foundation.
#include <cstdint>
#include <string>
#include <string_view>

namespace XString
{
// Turns each "#10#13" marker of a message text into CR LF.
std::wstring MessagePrepare(std::wstring_view text);
} // namespace XString

// Greedy subsequence match: true when every character of pattern occurs in text in order. mask gets
// one "0"/"1" per character of text; score sums the positions that start a run of matches.
bool FuzzyMatch(std::wstring_view text, std::wstring_view pattern, std::wstring &mask, int &score);

// Protects a text before it is stored (the stored proxy password) and recovers it after reading.
void EncodeStoredText(std::wstring &text, std::wstring_view key);
void DecodeStoredText(std::wstring &text, std::wstring_view key);

// Percent-encoding of a form field.
std::wstring UrlEncode(std::wstring_view text);

std::wstring RemoveAmpersand(std::wstring_view text);
std::wstring CopyFromIndex(std::wstring_view text, int count);
std::wstring CopyWithoutLast(std::wstring_view text, int count);
int PosFrom(std::wstring_view sub, std::wstring_view text, int offset);
bool IsFlagSet(uint32_t value, uint32_t flag);
