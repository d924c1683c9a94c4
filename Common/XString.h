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

// Protects a text for the current user before it is stored (the stored proxy password) and recovers it
// after reading; key binds the value to its use. A value that cannot be recovered gives an empty text
// (and a log line); an empty text stays empty.
void EncodeStoredText(std::wstring &text, std::wstring_view key);
void DecodeStoredText(std::wstring &text, std::wstring_view key);

// Percent-encoding of a form field: the UTF-8 bytes of the text, keeping A-Z a-z 0-9 - . _ ~ CR LF.
std::wstring UrlEncode(std::wstring_view text);

// The text without its first "&" (a caption's accelerator mark).
std::wstring RemoveAmpersand(std::wstring_view text);
// The characters after the first count; the whole text for count <= 0, empty when it is shorter.
std::wstring CopyFromIndex(std::wstring_view text, int count);
// The text without its last count characters; the whole text for count <= 0, empty when it is shorter.
std::wstring CopyWithoutLast(std::wstring_view text, int count);
// 1-based position of sub in text at or after offset (an offset below 1 searches from the start); 0 when absent.
int PosFrom(std::wstring_view sub, std::wstring_view text, int offset);
bool IsFlagSet(uint32_t value, uint32_t flag);
