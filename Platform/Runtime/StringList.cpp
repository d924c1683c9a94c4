/*
 * Keeps lines in one vector and converts them to and from a single text and a file. LoadFromFile
 * reads the raw bytes, decodes them by their mark and hands the result to SetText, which replaces
 * the lines; SaveToFile goes the other way through Text and WriteFileBytes. The name=value calls
 * scan the lines afresh each time and keep no index, so lines may be edited directly between
 * calls.
 */
#include "Platform/Runtime/StringList.h"

#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Strings.h"

namespace Rtl
{

void StringList::AddStrings(const StringList &other)
{
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

void StringList::Insert(size_t i, std::wstring s)
{
    // An index past the end appends.
    if (i > items_.size())
        i = items_.size();
    items_.insert(items_.begin() + i, std::move(s));
}

void StringList::Delete(size_t i)
{
    if (i < items_.size())
        items_.erase(items_.begin() + i);
}

int StringList::IndexOf(std::wstring_view s) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (SameText(items_[i], s))
            return static_cast<int>(i);
    return -1;
}

std::wstring StringList::Text() const
{
    std::wstring r;
    for (const auto &s : items_)
    {
        r += s;
        r += L"\r\n";
    }
    return r;
}

void StringList::SetText(std::wstring_view text)
{
    items_.clear();
    size_t i = 0, start = 0;
    while (i < text.size())
    {
        wchar_t c = text[i];
        if (c == L'\r' || c == L'\n')
        {
            items_.emplace_back(text.substr(start, i - start));
            // CR LF is one line end: in "a\r\nb" the LF is stepped over here, otherwise it would
            // add an empty line between "a" and "b".
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // Only a last line without a line end is still open here; after "a\r\n" start equals the size
    // and nothing is added.
    if (start < text.size())
        items_.emplace_back(text.substr(start));
}

std::wstring StringList::NameOf(std::wstring_view line)
{
    size_t p = line.find(L'=');
    return p == std::wstring_view::npos ? std::wstring() : std::wstring(line.substr(0, p));
}

std::wstring StringList::ValueOf(std::wstring_view line)
{
    size_t p = line.find(L'=');
    // Only the first "=" separates: "a=b=c" has the value "b=c".
    return p == std::wstring_view::npos ? std::wstring() : std::wstring(line.substr(p + 1));
}

int StringList::IndexOfName(std::wstring_view name) const
{
    for (size_t i = 0; i < items_.size(); ++i)
    {
        size_t p = items_[i].find(L'=');
        if (p != std::wstring::npos && SameText(std::wstring_view(items_[i]).substr(0, p), name))
            return static_cast<int>(i);
    }
    return -1;
}

std::wstring StringList::Value(std::wstring_view name) const
{
    int i = IndexOfName(name);
    // A missing name and an empty value both give an empty text; IndexOfName tells them apart.
    return i < 0 ? std::wstring() : ValueOf(items_[i]);
}

void StringList::SetValue(std::wstring_view name, std::wstring_view value)
{
    // Replaces the first match in place, the same line Value reads; later duplicates stay. An
    // empty value leaves the line "name=" and does not remove it.
    int i = IndexOfName(name);
    std::wstring line = std::wstring(name) + L"=" + std::wstring(value);
    if (i < 0)
        items_.push_back(std::move(line));
    else
        items_[i] = std::move(line);
}

bool ReadFileBytes(const std::wstring &fileName, std::string &bytes, DWORD shareMode)
{
    bytes.clear();
    UniqueHandle h(
        CreateFileW(fileName.c_str(), GENERIC_READ, shareMode, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h)
        return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h.Get(), &size))
        return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD total = 0;
    while (total < bytes.size())
    {
        DWORD got = 0;
        if (!ReadFile(h.Get(), bytes.data() + total, static_cast<DWORD>(bytes.size() - total), &got, nullptr))
            return false;
        // The file ended before the size asked for above; the resize below cuts the buffer to what
        // was read.
        if (got == 0)
            break;
        total += got;
    }
    bytes.resize(total);
    return true;
}

bool WriteFileBytes(const std::wstring &fileName, std::string_view bytes)
{
    UniqueHandle h(CreateFileW(fileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h)
        return false;
    DWORD written = 0;
    // Empty content needs no write: CREATE_ALWAYS has already cut the file to nothing, and written
    // stays 0, which matches the size.
    if (!bytes.empty() && !WriteFile(h.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        return false;
    return written == bytes.size();
}

bool StringList::LoadFromFile(const std::wstring &fileName)
{
    std::string bytes;
    // The lines are touched only after the whole file is read, so a failed read leaves the list as
    // it was.
    if (!ReadFileBytes(fileName, bytes))
        return false;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
    {
        // The division drops an odd last byte: 7 bytes give (7 - 2) / 2 = 2 characters.
        std::wstring w((bytes.size() - 2) / 2, L'\0');
        memcpy(w.data(), bytes.data() + 2, w.size() * 2);
        SetText(w);
        return true;
    }
    std::string_view v(bytes);
    if (v.size() >= 3 && v.substr(0, 3) == "\xEF\xBB\xBF")
        v.remove_prefix(3);
    SetText(FromUtf8(v));
    return true;
}

bool StringList::SaveToFile(const std::wstring &fileName, TextEncoding encoding) const
{
    std::wstring text = Text();
    std::string bytes;
    if (encoding == TextEncoding::Utf16)
    {
        bytes = "\xFF\xFE";
        bytes.append(reinterpret_cast<const char *>(text.data()), text.size() * 2);
    }
    else
    {
        bytes = "\xEF\xBB\xBF";
        bytes += ToUtf8(text);
    }
    return WriteFileBytes(fileName, bytes);
}

} // namespace Rtl
