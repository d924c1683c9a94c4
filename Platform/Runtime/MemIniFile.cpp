#include "Platform/Runtime/MemIniFile.h"

#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Strings.h"

#include <algorithm>

namespace Rtl
{

namespace
{

// Names are equal when their upper-case forms are; the section index hashes the same form, so
// lookups through the index and through a scan always agree.
std::wstring NameKey(std::wstring_view name)
{
    return UpperCase(name);
}

// Index of the first line whose name (the text before the first "=") equals ident, or -1.
int IndexOfName(const std::vector<std::wstring> &lines, std::wstring_view ident)
{
    std::wstring key;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        size_t p = lines[i].find(L'=');
        if (p == std::wstring::npos || p != ident.size())
            continue;
        std::wstring_view name = std::wstring_view(lines[i]).substr(0, p);
        if (name == ident)
            return static_cast<int>(i);
        if (key.empty())
            key = NameKey(ident);
        if (NameKey(name) == key)
            return static_cast<int>(i);
    }
    return -1;
}

[[noreturn]] void RaiseFileError(const wchar_t *fmt, const wchar_t *className, const std::wstring &fileName,
                                 DWORD error)
{
    throw EFileStreamError(Format(fmt, {fileName, SysErrorMessage(error)}), className, error);
}

// The whole file; false when it does not exist. Opened as the class library opens a file for
// reading: others may read it too, but nobody may be writing it.
bool ReadWholeFile(const std::wstring &fileName, std::string &bytes)
{
    bytes.clear();
    UniqueHandle h(CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h)
    {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return false;
        throw EFOpenError(Format(L"Cannot open file \"%s\". %s", {fileName, SysErrorMessage(error)}), error);
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h.Get(), &size))
        RaiseFileError(L"Cannot read file \"%s\". %s", L"EReadError", fileName, GetLastError());
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t total = 0;
    while (total < bytes.size())
    {
        DWORD got = 0;
        DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - total, 1u << 30));
        if (!ReadFile(h.Get(), bytes.data() + total, want, &got, nullptr))
            RaiseFileError(L"Cannot read file \"%s\". %s", L"EReadError", fileName, GetLastError());
        if (got == 0)
            break;
        total += got;
    }
    bytes.resize(total);
    return true;
}

} // namespace

MemIniFile::MemIniFile(std::wstring fileName)
{
    LoadFromFile(fileName);
}

void MemIniFile::LoadFromFile(const std::wstring &fileName)
{
    Clear();
    fileName_ = fileName;
    std::string bytes;
    if (!ReadWholeFile(fileName, bytes))
        return;
    std::string_view v(bytes);
    if (v.substr(0, 3) == "\xEF\xBB\xBF")
        v.remove_prefix(3);
    std::wstring text;
    if (!TryFromUtf8Strict(v, text))
        throw EEncodingError(SysErrorMessage(ERROR_NO_UNICODE_TRANSLATION));
    StringList lines;
    lines.SetText(text);
    SetStrings(lines);
}

std::string MemIniFile::Bytes() const
{
    StringList lines;
    GetStrings(lines);
    return "\xEF\xBB\xBF" + ToUtf8(lines.Text());
}

void MemIniFile::UpdateFile() const
{
    SaveToFile(fileName_);
}

void MemIniFile::SaveToFile(const std::wstring &fileName) const
{
    std::string bytes = Bytes();
    UniqueHandle h(CreateFileW(fileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h)
        RaiseFileError(L"Cannot create file \"%s\". %s", L"EFCreateError", fileName, GetLastError());
    size_t total = 0;
    while (total < bytes.size())
    {
        DWORD done = 0;
        DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - total, 1u << 30));
        if (!WriteFile(h.Get(), bytes.data() + total, want, &done, nullptr) || done == 0)
        {
            DWORD error = GetLastError();
            RaiseFileError(L"Cannot write file \"%s\". %s", L"EWriteError", fileName,
                           error ? error : static_cast<DWORD>(ERROR_WRITE_FAULT));
        }
        total += done;
    }
}

const MemIniFile::Section *MemIniFile::FindSection(std::wstring_view name) const
{
    auto it = index_.find(NameKey(name));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

MemIniFile::Section *MemIniFile::FindSection(std::wstring_view name)
{
    return const_cast<Section *>(static_cast<const MemIniFile *>(this)->FindSection(name));
}

MemIniFile::Section &MemIniFile::AddSection(std::wstring_view name)
{
    if (Section *s = FindSection(name))
        return *s;
    index_.emplace(NameKey(name), sections_.size());
    sections_.push_back(Section{std::wstring(name), {}});
    return sections_.back();
}

void MemIniFile::Reindex()
{
    index_.clear();
    for (size_t i = 0; i < sections_.size(); ++i)
        index_.emplace(NameKey(sections_[i].name), i);
}

std::wstring MemIniFile::ReadString(std::wstring_view section, std::wstring_view ident, std::wstring_view def) const
{
    if (const Section *s = FindSection(section))
    {
        int i = IndexOfName(s->lines, ident);
        if (i >= 0)
            return s->lines[i].substr(ident.size() + 1);
    }
    return std::wstring(def);
}

int MemIniFile::ReadInteger(std::wstring_view section, std::wstring_view ident, int def) const
{
    int v;
    return TryStrToInt(ReadString(section, ident), v) ? v : def;
}

bool MemIniFile::ReadBool(std::wstring_view section, std::wstring_view ident, bool def) const
{
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void MemIniFile::WriteString(std::wstring_view section, std::wstring_view ident, std::wstring_view value)
{
    Section &s = AddSection(section);
    std::wstring line = std::wstring(ident) + L"=" + std::wstring(value);
    int i = IndexOfName(s.lines, ident);
    if (i >= 0)
        s.lines[i] = std::move(line);
    else
        s.lines.push_back(std::move(line));
}

void MemIniFile::WriteInteger(std::wstring_view section, std::wstring_view ident, int value)
{
    WriteString(section, ident, IntToStr(value));
}

void MemIniFile::WriteBool(std::wstring_view section, std::wstring_view ident, bool value)
{
    WriteString(section, ident, value ? L"1" : L"0");
}

void MemIniFile::ReadSection(std::wstring_view section, StringList &strings) const
{
    strings.Clear();
    if (const Section *s = FindSection(section))
        for (const auto &line : s->lines)
        {
            size_t p = line.find(L'=');
            if (p != std::wstring::npos && p > 0)
                strings.Add(line.substr(0, p));
        }
}

void MemIniFile::ReadSections(StringList &strings) const
{
    strings.Clear();
    for (const auto &s : sections_)
        strings.Add(s.name);
}

void MemIniFile::ReadSectionValues(std::wstring_view section, StringList &strings) const
{
    strings.Clear();
    if (const Section *s = FindSection(section))
        for (const auto &line : s->lines)
            strings.Add(line);
}

bool MemIniFile::SectionExists(std::wstring_view section) const
{
    const Section *s = FindSection(section);
    return s && !s->lines.empty();
}

bool MemIniFile::ValueExists(std::wstring_view section, std::wstring_view ident) const
{
    const Section *s = FindSection(section);
    return s && IndexOfName(s->lines, ident) >= 0;
}

void MemIniFile::EraseSection(std::wstring_view section)
{
    auto it = index_.find(NameKey(section));
    if (it == index_.end())
        return;
    sections_.erase(sections_.begin() + it->second);
    Reindex();
}

void MemIniFile::DeleteKey(std::wstring_view section, std::wstring_view ident)
{
    if (Section *s = FindSection(section))
    {
        int i = IndexOfName(s->lines, ident);
        if (i >= 0)
            s->lines.erase(s->lines.begin() + i);
    }
}

void MemIniFile::Clear()
{
    sections_.clear();
    index_.clear();
}

void MemIniFile::GetStrings(StringList &list) const
{
    list.Clear();
    for (const auto &s : sections_)
    {
        list.Add(L"[" + s.name + L"]");
        for (const auto &line : s.lines)
            list.Add(line);
        list.Add(L"");
    }
}

void MemIniFile::SetStrings(const StringList &list)
{
    Clear();
    Section *current = nullptr;
    for (const auto &raw : list)
    {
        std::wstring s = Trim(raw);
        if (s.empty() || s[0] == L';')
            continue;
        if (s.size() >= 2 && s.front() == L'[' && s.back() == L']')
        {
            current = &AddSection(Trim(std::wstring_view(s).substr(1, s.size() - 2)));
            continue;
        }
        if (!current)
            continue;
        size_t p = s.find(L'=');
        if (p == std::wstring::npos)
            current->lines.push_back(std::move(s));
        else
            current->lines.push_back(Trim(std::wstring_view(s).substr(0, p)) + s.substr(p));
    }
}

} // namespace Rtl
