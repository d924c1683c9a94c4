/*
 * Text helpers: line breaks in messages, fuzzy matching, protected storage of texts, URL encoding,
 * slicing and searching. EncodeStoredText and DecodeStoredText are a pair that replace their
 * argument in place and need the same key on both sides; between them the bytes pass through the
 * Windows data protection API and base64. The other functions build new results from their input
 * and share no state. Counts and positions are in UTF-16 units, not in visible characters.
 */
#include "Common/XString.h"

#include <windows.h>

#include <wincrypt.h>

#include <string>

#include "Common/Logger.h"
#include "Platform/Runtime/Strings.h"

namespace
{

// Frees a buffer the data protection API allocated.
struct LocalBlob
{
    DATA_BLOB blob{0, nullptr};
    LocalBlob() = default;
    // A copy would hold the same pointer, and the buffer would be freed twice.
    LocalBlob(const LocalBlob &) = delete;
    LocalBlob &operator=(const LocalBlob &) = delete;
    ~LocalBlob()
    {
        if (blob.pbData)
            LocalFree(blob.pbData);
    }
};

// Copies nothing: the blob points into the text, which must outlive it unchanged. The size is in
// bytes without a terminator, so "abc" gives 6. The cast only satisfies the structure's non-const
// pointer.
DATA_BLOB BlobOf(std::wstring_view text)
{
    return DATA_BLOB{static_cast<DWORD>(text.size() * sizeof(wchar_t)),
                     reinterpret_cast<BYTE *>(const_cast<wchar_t *>(text.data()))};
}

std::wstring ToBase64(const DATA_BLOB &data)
{
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD length = 0;
    // With no buffer the call only measures, terminator included: 3 bytes of data need 4
    // characters plus 1, so length is 5 here and 4 after the second call.
    if (!CryptBinaryToStringW(data.pbData, data.cbData, flags, nullptr, &length) || length == 0)
        return {};
    std::wstring text(length, L'\0');
    if (!CryptBinaryToStringW(data.pbData, data.cbData, flags, text.data(), &length))
        return {};
    text.resize(length); // the second call gives the length without the terminator
    return text;
}

// Measures first, then decodes. The length is passed explicitly, so the text needs no terminator,
// and the size test keeps the cast to DWORD from cutting it. Use bytes only when the result is
// true.
bool FromBase64(std::wstring_view text, std::string &bytes)
{
    DWORD length = 0;
    if (text.empty() || text.size() > MAXDWORD / 2)
        return false;
    const DWORD chars = static_cast<DWORD>(text.size());
    if (!CryptStringToBinaryW(text.data(), chars, CRYPT_STRING_BASE64, nullptr, &length, nullptr, nullptr) ||
        length == 0)
        return false;
    bytes.assign(length, '\0');
    if (!CryptStringToBinaryW(text.data(), chars, CRYPT_STRING_BASE64, reinterpret_cast<BYTE *>(bytes.data()), &length,
                              nullptr, nullptr))
        return false;
    bytes.resize(length);
    return true;
}

} // namespace

namespace XString
{

std::wstring MessagePrepare(std::wstring_view text)
{
    static constexpr std::wstring_view marker = L"#10#13";
    std::wstring prepared;
    try
    {
        prepared = text;
        size_t at = 0;
        while ((at = prepared.find(marker, at)) != std::wstring::npos)
        {
            prepared.replace(at, marker.size(), L"\r\n");
            // Steps past the inserted CR LF. In "a#10#13b" the marker is found at 1, and the
            // search goes on at 3, the "b".
            at += 2;
        }
    }
    catch (...)
    {
        // Read first, because building the log text may change it. After an exception the function
        // still returns whatever prepared holds.
        const DWORD lastError = GetLastError();
        try
        {
            XLog::Error(L"XString.MessagePrepare", L"Common error", L"Msg=" + std::wstring(text), lastError);
        }
        catch (...)
        {
            // The logger's own failure: nothing is left to report it to.
        }
    }
    return prepared;
}

} // namespace XString

// Looks for the pattern's characters in order, gaps allowed and letter case significant, taking
// the earliest fit for each. The mask gets one digit per text character, '1' where matched. The
// score adds the 1-based position of each match that does not directly follow the previous one: in
// "abcbd", "bd" gives "01001" and 2 + 5 = 7, while "bc" gives "01100" and 2. On false, mask and
// score may hold a partial match.
bool FuzzyMatch(std::wstring_view text, std::wstring_view pattern, std::wstring &mask, int &score)
{
    mask.clear();
    score = 0;
    mask.reserve(text.size());
    // Callers never pass an empty pattern; an empty one matches nothing rather than reading past it.
    if (pattern.empty())
    {
        mask.assign(text.size(), L'0');
        return false;
    }
    long long last = -10; // so that the first match never counts as following another
    size_t i = 0;
    for (size_t j = 0; j < text.size(); ++j)
    {
        if (text[j] == pattern[i])
        {
            mask.push_back(L'1');
            const long long position = static_cast<long long>(j) + 1;
            if (position - last != 1)
                score += static_cast<int>(position);
            last = position;
            if (++i == pattern.size())
            {
                // Fills the mask to the text's length: for "abcd" and "bc" the match ends at j =
                // 2, so 4 - 2 - 1 = 1 zero follows.
                mask.append(text.size() - j - 1, L'0');
                return true;
            }
        }
        else
            mask.push_back(L'0');
    }
    return false;
}

// The stored text is the per-user protected form of the text, in base64, so that the registry never holds
// the secret itself; the key only binds the value to its use.
void EncodeStoredText(std::wstring &text, std::wstring_view key)
{
    // Empty text stays empty here and in DecodeStoredText, so it survives the round trip and is
    // not logged as an error.
    if (text.empty())
        return;
    // Both blobs point into the caller's memory, so text must stay untouched until
    // CryptProtectData has returned.
    DATA_BLOB input = BlobOf(text);
    DATA_BLOB entropy = BlobOf(key);
    LocalBlob output;
    std::wstring stored;
    if (CryptProtectData(&input, L"", key.empty() ? nullptr : &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                         &output.blob))
        stored = ToBase64(output.blob);
    if (stored.empty())
        XLog::Error(L"EncodeStoredText", L"Cannot protect the text", Rtl::Format(L"Length=%d", {text.size()}),
                    GetLastError());
    // The plain characters are overwritten before the move replaces them. If protecting failed,
    // stored is empty and so is the result; the plain text is not handed back.
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    text = std::move(stored);
}

// Reverses EncodeStoredText: base64 to bytes, then unprotecting with the same key. With any
// failure the error is logged and the text becomes empty, so a caller cannot mistake the stored
// form for the plain one.
void DecodeStoredText(std::wstring &text, std::wstring_view key)
{
    if (text.empty())
        return;
    std::string bytes;
    DWORD lastError = 0;
    std::wstring plain;
    bool ok = false;
    if (FromBase64(text, bytes))
    {
        DATA_BLOB input{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE *>(bytes.data())};
        DATA_BLOB entropy = BlobOf(key);
        LocalBlob output;
        if (CryptUnprotectData(&input, nullptr, key.empty() ? nullptr : &entropy, nullptr, nullptr,
                               CRYPTPROTECT_UI_FORBIDDEN, &output.blob))
        {
            // An odd number of bytes cannot be UTF-16 text and counts as a failure, logged with
            // error 0 since no system call failed.
            if (output.blob.cbData % sizeof(wchar_t) == 0)
            {
                plain.assign(reinterpret_cast<const wchar_t *>(output.blob.pbData),
                             output.blob.cbData / sizeof(wchar_t));
                ok = true;
            }
            // Must come before the end of this block, where LocalBlob frees the buffer.
            SecureZeroMemory(output.blob.pbData, output.blob.cbData);
        }
        else
            lastError = GetLastError();
    }
    else
        lastError = GetLastError();
    if (!ok)
        XLog::Error(L"DecodeStoredText", L"Stored text cannot be decoded", Rtl::Format(L"Length=%d", {text.size()}),
                    lastError);
    text = std::move(plain);
}

// Works on the UTF-8 bytes, so one character can become several escapes: a space gives "%20",
// U+00E9 gives "%C3%A9".
std::wstring UrlEncode(std::wstring_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const std::string bytes = Rtl::ToUtf8(text);
    std::wstring out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes)
    {
        // As a signed char, bytes from 0x80 up would be negative and index outside the hex table.
        const unsigned char b = static_cast<unsigned char>(ch);
        // Besides the unreserved characters, CR and LF pass through unescaped.
        const bool kept = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                          b == '.' || b == '_' || b == '~' || b == '\r' || b == '\n';
        if (kept)
            out.push_back(static_cast<wchar_t>(b));
        else
        {
            out.push_back(L'%');
            out.push_back(static_cast<wchar_t>(hex[b >> 4]));
            out.push_back(static_cast<wchar_t>(hex[b & 0x0F]));
        }
    }
    return out;
}

// Removes the first ampersand only: "A&&B" becomes "A&B".
std::wstring RemoveAmpersand(std::wstring_view text)
{
    std::wstring out(text);
    const size_t at = out.find(L'&');
    if (at != std::wstring::npos)
        out.erase(at, 1);
    return out;
}

// Here count is the number of characters to skip: "abcdef" with 2 gives "cdef". Zero or less
// returns the whole text.
std::wstring CopyFromIndex(std::wstring_view text, int count)
{
    if (count <= 0 || text.empty())
        return std::wstring(text);
    // Needed because substr throws when it starts beyond the end.
    if (text.size() < static_cast<size_t>(count))
        return {};
    return std::wstring(text.substr(static_cast<size_t>(count)));
}

std::wstring CopyWithoutLast(std::wstring_view text, int count)
{
    if (count <= 0 || text.empty())
        return std::wstring(text);
    // Without this test the unsigned subtraction below would wrap round. "abcdef" with 2 gives
    // "abcd".
    if (text.size() < static_cast<size_t>(count))
        return {};
    return std::wstring(text.substr(0, text.size() - static_cast<size_t>(count)));
}

// Positions count from 1, and 0 means not found: "bc" in "abcabc" from offset 3 starts at index 2,
// is found at index 4 and returns 5. Offsets below 1 search from the start.
int PosFrom(std::wstring_view sub, std::wstring_view text, int offset)
{
    if (sub.empty())
        return 0;
    const size_t from = offset < 1 ? 0 : static_cast<size_t>(offset) - 1;
    if (from >= text.size())
        return 0;
    const size_t at = text.find(sub, from);
    return at == std::wstring_view::npos ? 0 : static_cast<int>(at) + 1;
}

// One common bit is enough: value 4 with flag 6 is true. A flag of 0 gives false.
bool IsFlagSet(uint32_t value, uint32_t flag)
{
    return (value & flag) != 0;
}
