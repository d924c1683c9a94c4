#pragma once
// UTF-16 string helpers in the manner of the class library's run-time: formatting, locale case
// mapping, trimming, conversions between UTF-8 and UTF-16, number texts, dates and times.
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Rtl
{

// One argument of Format: a number or a text.
class FormatArg
{
  public:
    enum class Kind
    {
        Signed,
        Unsigned,
        Text,
        Float
    };
    FormatArg(int v) : kind(Kind::Signed), i(v)
    {
    }
    FormatArg(long v) : kind(Kind::Signed), i(v)
    {
    }
    FormatArg(long long v) : kind(Kind::Signed), i(v)
    {
    }
    FormatArg(unsigned v) : kind(Kind::Unsigned), u(v)
    {
    }
    FormatArg(unsigned long v) : kind(Kind::Unsigned), u(v)
    {
    }
    FormatArg(unsigned long long v) : kind(Kind::Unsigned), u(v)
    {
    }
    FormatArg(double v) : kind(Kind::Float), f(v)
    {
    }
    FormatArg(const wchar_t *v) : kind(Kind::Text), s(v ? v : L"")
    {
    }
    FormatArg(const std::wstring &v) : kind(Kind::Text), s(v)
    {
    }
    FormatArg(std::wstring_view v) : kind(Kind::Text), s(v)
    {
    }

    Kind kind;
    long long i = 0;
    unsigned long long u = 0;
    double f = 0;
    std::wstring_view s;
};

// The class library's Format: %s, %d, %u, %x, %X, %f, %% with optional "-", width and ".precision"
// (for %d/%x the precision is the minimal digit count, as in "%.8X"). A mismatch formats as much
// as it can and never raises.
std::wstring Format(std::wstring_view fmt, std::initializer_list<FormatArg> args);

// Locale-aware case mapping of the user's locale.
std::wstring UpperCase(std::wstring_view s);
std::wstring LowerCase(std::wstring_view s);
wchar_t UpperChar(wchar_t c);
bool SameText(std::wstring_view a, std::wstring_view b); // ordinal, case-insensitive
bool StartsText(std::wstring_view prefix, std::wstring_view s);
bool EndsText(std::wstring_view suffix, std::wstring_view s);

// Removes characters up to and including the blank (blanks and control characters).
std::wstring Trim(std::wstring_view s);
std::wstring TrimLeft(std::wstring_view s);
std::wstring TrimRight(std::wstring_view s);

// 1-based position of sub in s at or after offset (1-based), 0 when absent.
size_t Pos(std::wstring_view sub, std::wstring_view s, size_t offset = 1);
std::wstring StringReplace(std::wstring_view s, std::wstring_view from, std::wstring_view to, bool all = true,
                           bool ignoreCase = false);

std::wstring IntToStr(long long v);
std::wstring IntToHex(unsigned long long v, int digits);
// The value of one hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(wchar_t c);
int StrToIntDef(std::wstring_view s, int def);
bool TryStrToInt(std::wstring_view s, int &out);

std::string ToUtf8(std::wstring_view s);
std::wstring FromUtf8(std::string_view s);                     // invalid sequences become U+FFFD
bool TryFromUtf8Strict(std::string_view s, std::wstring &out); // false on invalid UTF-8

// The system's message text for an error code, without the trailing line end.
std::wstring SysErrorMessage(DWORD code);

// Date and time texts in the user's formats.
std::wstring TimeToStr(const SYSTEMTIME &t);     // long time format
std::wstring DateToStr(const SYSTEMTIME &t);     // short date format
std::wstring DateTimeToStr(const SYSTEMTIME &t); // short date, blank, long time
SYSTEMTIME Now();

} // namespace Rtl
