/*
 * Formats, compares, trims, searches and converts texts, leaving case mapping, UTF-8 conversion
 * and the user's date formats to Windows. Format scans its pattern once, turns each argument into
 * a body and has Pad bring it to the width. IntToStr and the fallback date and time texts are
 * built on Format, while Digits serves both Format and IntToHex. Nothing is kept between calls.
 */
#include "Platform/Runtime/Strings.h"

#include <cwchar>
#include <vector>

namespace Rtl
{

namespace
{

// The width is a minimum, so a longer body is never cut. Left alignment always fills with blanks,
// since zeros after a number would change its value.
void Pad(std::wstring &out, std::wstring_view body, size_t width, bool left, wchar_t fill = L' ')
{
    if (body.size() >= width)
    {
        out.append(body);
        return;
    }
    if (left)
    {
        out.append(body);
        out.append(width - body.size(), L' ');
    }
    else
    {
        out.append(width - body.size(), fill);
        out.append(body);
    }
}

std::wstring Digits(unsigned long long v, unsigned base, bool upper)
{
    const wchar_t *set = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
    std::wstring d;
    // Remainders come lowest digit first, so each goes in front: 26 in base 16 gives "A", then
    // "1A". Testing at the end makes 0 give "0" and not an empty text.
    do
    {
        d.insert(d.begin(), set[v % base]);
        v /= base;
    } while (v);
    return d;
}

} // namespace

std::wstring Format(std::wstring_view fmt, std::initializer_list<FormatArg> args)
{
    std::wstring out;
    out.reserve(fmt.size() + 32);
    auto arg = args.begin();
    for (size_t i = 0; i < fmt.size(); ++i)
    {
        wchar_t c = fmt[i];
        if (c != L'%')
        {
            out.push_back(c);
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == L'%')
        {
            out.push_back(L'%');
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool left = false;
        if (j < fmt.size() && fmt[j] == L'-')
        {
            left = true;
            ++j;
        }
        bool zero = false;
        // The zero is only noted, not skipped: the width loop reads it as a leading digit, so
        // "%08X" ends with zero set and width 8.
        if (j < fmt.size() && fmt[j] == L'0')
            zero = true;
        size_t width = 0;
        while (j < fmt.size() && iswdigit(fmt[j]))
            width = width * 10 + (fmt[j++] - L'0');
        // -1 stands for no precision given, which differs from an explicit 0: "%.0s" cuts a text
        // to nothing, "%s" keeps it whole.
        int precision = -1;
        if (j < fmt.size() && fmt[j] == L'.')
        {
            ++j;
            precision = 0;
            while (j < fmt.size() && iswdigit(fmt[j]))
                precision = precision * 10 + (fmt[j++] - L'0');
        }
        // The pattern ended inside a specifier. i still points at the percent sign, so the rest is
        // copied as it stands: "100%" stays "100%".
        if (j >= fmt.size())
        {
            out.append(fmt.substr(i));
            break;
        }
        wchar_t type = fmt[j];
        // Moves to the type letter, so the loop goes on right after it. When the arguments have
        // run out, the specifier is dropped without output.
        i = j;
        if (arg == args.end())
            continue;
        const FormatArg &a = *arg++;
        std::wstring body;
        switch (type)
        {
        case L's':
        case L'S':
            // For a text the precision is a maximum: "%.3s" turns "abcdef" into "abc".
            if (a.kind == FormatArg::Kind::Text)
                body = precision >= 0 ? std::wstring(a.s.substr(0, precision)) : std::wstring(a.s);
            else if (a.kind == FormatArg::Kind::Unsigned)
                body = Digits(a.u, 10, false);
            else
                body = IntToStr(a.i);
            break;
        case L'd':
        case L'u': {
            bool neg = false;
            unsigned long long mag = 0;
            if (a.kind == FormatArg::Kind::Signed)
            {
                neg = a.i < 0;
                // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose
                // positive counterpart does not fit a signed type.
                mag = neg ? 0ull - static_cast<unsigned long long>(a.i) : static_cast<unsigned long long>(a.i);
            }
            else if (a.kind == FormatArg::Kind::Unsigned)
                mag = a.u;
            else if (a.kind == FormatArg::Kind::Float)
                mag = static_cast<unsigned long long>(a.f < 0 ? -a.f : a.f), neg = a.f < 0;
            std::wstring d = Digits(mag, 10, false);
            if (precision > 0 && d.size() < static_cast<size_t>(precision))
                d.insert(0, precision - d.size(), L'0');
            // Zeros go in before the sign is added, so the sign stays in front and counts towards
            // the width: "%05d" with -42 inserts 5 - 2 - 1 = 2 zeros and gives "-0042".
            if (zero && !left && width > d.size() + (neg ? 1 : 0))
                d.insert(0, width - d.size() - (neg ? 1 : 0), L'0');
            body = neg ? L"-" + d : d;
            break;
        }
        case L'x':
        case L'X': {
            unsigned long long v = a.kind == FormatArg::Kind::Unsigned ? a.u : static_cast<unsigned long long>(a.i);
            // FormatArg widens each signed type to 64 bits and does not keep the original size, so
            // -1 gives "FFFFFFFF" even from a long long; values below INT32_MIN show 16 digits.
            if (a.kind == FormatArg::Kind::Signed && a.i < 0 && a.i >= INT32_MIN)
                v &= 0xFFFFFFFFull; // a negative 32-bit value shows its own bits, as the class library does
            std::wstring d = Digits(v, 16, type == L'X');
            if (precision > 0 && d.size() < static_cast<size_t>(precision))
                d.insert(0, precision - d.size(), L'0');
            if (zero && !left && width > d.size())
                d.insert(0, width - d.size(), L'0');
            body = d;
            break;
        }
        case L'f':
        case L'g':
        case L'e': {
            double v = a.kind == FormatArg::Kind::Float      ? a.f
                       : a.kind == FormatArg::Kind::Unsigned ? static_cast<double>(a.u)
                                                             : static_cast<double>(a.i);
            wchar_t buf[64];
            // The asterisk takes the precision from the argument list. Without one it is 2, so
            // "%f" turns 3.14159 into "3.14".
            wchar_t pattern[8] = {L'%', L'.', L'*', type, 0};
            swprintf(buf, 64, pattern, precision < 0 ? 2 : precision, v);
            body = buf;
            break;
        }
        default:
            // An unknown type prints its own letter and still uses up one argument.
            body = std::wstring(fmt.substr(i, 1));
            break;
        }
        Pad(out, body, width, left);
    }
    return out;
}

std::wstring UpperCase(std::wstring_view s)
{
    std::wstring r(s);
    if (!r.empty())
        CharUpperBuffW(r.data(), static_cast<DWORD>(r.size()));
    return r;
}

std::wstring LowerCase(std::wstring_view s)
{
    std::wstring r(s);
    if (!r.empty())
        CharLowerBuffW(r.data(), static_cast<DWORD>(r.size()));
    return r;
}

wchar_t UpperChar(wchar_t c)
{
    wchar_t buf[2] = {c, 0};
    CharUpperBuffW(buf, 1);
    return buf[0];
}

bool SameText(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    // An empty view may hold a null pointer, which CompareStringOrdinal rejects, so two empty
    // texts are settled here.
    if (a.empty())
        return true;
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool StartsText(std::wstring_view prefix, std::wstring_view s)
{
    return s.size() >= prefix.size() && SameText(prefix, s.substr(0, prefix.size()));
}

bool EndsText(std::wstring_view suffix, std::wstring_view s)
{
    // The length test must come first: with a suffix longer than s the subtraction would wrap
    // around.
    return s.size() >= suffix.size() && SameText(suffix, s.substr(s.size() - suffix.size()));
}

std::wstring TrimLeft(std::wstring_view s)
{
    size_t b = 0;
    while (b < s.size() && s[b] <= L' ')
        ++b;
    return std::wstring(s.substr(b));
}

std::wstring TrimRight(std::wstring_view s)
{
    size_t e = s.size();
    while (e > 0 && s[e - 1] <= L' ')
        --e;
    return std::wstring(s.substr(0, e));
}

std::wstring Trim(std::wstring_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && s[b] <= L' ')
        ++b;
    // Stopping at b makes a text of blanks alone come out empty.
    while (e > b && s[e - 1] <= L' ')
        --e;
    return std::wstring(s.substr(b, e - b));
}

size_t Pos(std::wstring_view sub, std::wstring_view s, size_t offset)
{
    if (sub.empty() || offset == 0 || offset > s.size())
        return 0;
    // Converts between 1-based and 0-based positions: looking for "b" in "abab" from offset 3
    // searches from index 2, finds index 3 and returns 4.
    size_t p = s.find(sub, offset - 1);
    return p == std::wstring_view::npos ? 0 : p + 1;
}

std::wstring StringReplace(std::wstring_view s, std::wstring_view from, std::wstring_view to, bool all, bool ignoreCase)
{
    // An empty key would match without moving start on, and the loop would never end.
    if (from.empty())
        return std::wstring(s);
    std::wstring src(s), key(from);
    if (ignoreCase)
    {
        // The search runs on upper-cased copies, but the output is cut from s. This relies on the
        // case mapping working in place, character by character, so that positions agree in both.
        src = UpperCase(s);
        key = UpperCase(from);
    }
    std::wstring out;
    size_t start = 0;
    while (true)
    {
        size_t p = src.find(key, start);
        if (p == std::wstring::npos)
            break;
        out.append(s.substr(start, p - start));
        out.append(to);
        // Goes on behind the match in the source, so inserted text is not searched again: "a" to
        // "aa" turns "aba" into "aabaa".
        start = p + from.size();
        if (!all)
            break;
    }
    out.append(s.substr(start));
    return out;
}

std::wstring IntToStr(long long v)
{
    return Format(L"%d", {v});
}

std::wstring IntToHex(unsigned long long v, int digits)
{
    std::wstring d = Digits(v, 16, true);
    // digits is a minimum: 10 with 4 gives "000A", while 0x1234 with 2 keeps all four digits.
    if (digits > 0 && d.size() < static_cast<size_t>(digits))
        d.insert(0, digits - d.size(), L'0');
    return d;
}

int HexDigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

bool TryStrToInt(std::wstring_view s, int &out)
{
    std::wstring t = Trim(s);
    if (t.empty())
        return false;
    size_t i = 0;
    bool neg = false;
    if (t[0] == L'-' || t[0] == L'+')
    {
        neg = t[0] == L'-';
        i = 1;
    }
    bool hex = false;
    if (i < t.size() && t[i] == L'$')
    {
        hex = true;
        ++i;
    }
    else if (i + 1 < t.size() && t[i] == L'0' && (t[i + 1] == L'x' || t[i + 1] == L'X'))
    {
        hex = true;
        i += 2;
    }
    // A sign or a prefix alone is no number. As on every failure, out is left untouched.
    if (i >= t.size())
        return false;
    long long v = 0;
    for (; i < t.size(); ++i)
    {
        wchar_t c = t[i];
        int d;
        if (c >= L'0' && c <= L'9')
            d = c - L'0';
        else if (hex && c >= L'a' && c <= L'f')
            d = c - L'a' + 10;
        else if (hex && c >= L'A' && c <= L'F')
            d = c - L'A' + 10;
        else
            return false;
        v = v * (hex ? 16 : 10) + d;
        // Checking after each digit keeps v far from overflowing 64 bits. The decimal limit is one
        // above INT32_MAX so that -2147483648 can pass; without the minus the range check below
        // refuses it.
        if (v > (hex ? 0xFFFFFFFFll : 0x80000000ll))
            return false;
    }
    if (neg)
        v = -v;
    if (!hex && (v > INT32_MAX || v < INT32_MIN))
        return false;
    // Hexadecimal input may use all 32 bits and is taken as a bit pattern: "$FFFFFFFF" gives -1.
    out = static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(v)));
    return true;
}

int StrToIntDef(std::wstring_view s, int def)
{
    int v;
    return TryStrToInt(s, v) ? v : def;
}

std::string ToUtf8(std::wstring_view s)
{
    if (s.empty())
        return {};
    // The first call only measures, the second fills. With the length passed explicitly no
    // terminator is counted, and embedded nulls are converted like other characters.
    int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string r(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), r.data(), n, nullptr, nullptr);
    return r;
}

std::wstring FromUtf8(std::string_view s)
{
    if (s.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring r(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), r.data(), n);
    return r;
}

bool TryFromUtf8Strict(std::string_view s, std::wstring &out)
{
    out.clear();
    if (s.empty())
        return true;
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0);
    // MB_ERR_INVALID_CHARS makes the measuring call return 0 on a bad sequence; out is then
    // already empty.
    if (n <= 0)
        return false;
    out.resize(n);
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), out.data(), n);
    return true;
}

std::wstring SysErrorMessage(DWORD code)
{
    wchar_t *buf = nullptr;
    // The system allocates the buffer, hence the LocalFree below. IGNORE_INSERTS leaves
    // placeholders such as %1 alone, as no arguments are passed for them. A code without a message
    // gives an empty text.
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t *>(&buf), 0, nullptr);
    std::wstring r;
    if (n && buf)
        r.assign(buf, n);
    if (buf)
        LocalFree(buf);
    return TrimRight(r);
}

std::wstring TimeToStr(const SYSTEMTIME &t)
{
    wchar_t buf[80];
    int n = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &t, nullptr, buf, 80);
    if (n > 0)
        return buf;
    // Used when the system cannot format the time. The precision sets the least number of digits:
    // 9:05:07 gives "09:05:07".
    return Format(L"%.2d:%.2d:%.2d", {t.wHour, t.wMinute, t.wSecond});
}

std::wstring DateToStr(const SYSTEMTIME &t)
{
    wchar_t buf[80];
    int n = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, buf, 80, nullptr);
    if (n > 0)
        return buf;
    return Format(L"%.2d.%.2d.%d", {t.wDay, t.wMonth, t.wYear});
}

std::wstring DateTimeToStr(const SYSTEMTIME &t)
{
    return DateToStr(t) + L" " + TimeToStr(t);
}

SYSTEMTIME Now()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return t;
}

} // namespace Rtl
