/*
 * Parses INI text into sections of lines, edits them in memory and writes the whole text back.
 * Names and values are spans into one buffer, text_, so offsets rather than views must be kept
 * across anything that appends to it or compacts it. A load fills the buffer, ParseLine cuts out
 * the lines and Distribute hands them to their sections. Look-ups probe slots_ by the hash of the
 * section name, then scan that section's lines. Writes append new text and count the replaced text
 * in dead_, until CompactWhenSparse rebuilds the buffer.
 */
#include "Platform/Runtime/MemIniFile.h"

#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Strings.h"

#include <algorithm>
#include <cwchar>

namespace Rtl
{

namespace
{

// The section index that means "not found" or "no section opened yet".
constexpr size_t kNone = static_cast<size_t>(-1);

wchar_t AsciiUpper(wchar_t c)
{
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - (L'a' - L'A')) : c;
}

// Names are equal when their upper-case forms are. The system maps each character on its own and
// maps the ASCII letters as ASCII does, so ASCII is compared here and the rest left to the system.
bool SameName(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const wchar_t x = a[i], y = b[i];
        // One character outside ASCII in either name sends both names whole to the system's
        // comparison form, not just the rest of them.
        if (x >= 0x80 || y >= 0x80)
            return UpperCase(a) == UpperCase(b);
        if (AsciiUpper(x) != AsciiUpper(y))
            return false;
    }
    return true;
}

// The hash of the upper-case form, so that names SameName finds equal hash alike. 32-bit FNV-1a in
// both builds.
size_t NameHash(std::wstring_view name)
{
    for (wchar_t c : name)
        if (c >= 0x80)
        {
            const std::wstring upper = UpperCase(name);
            uint32_t h = 2166136261u;
            for (wchar_t u : upper)
                h = (h ^ AsciiUpper(u)) * 16777619u;
            return h;
        }
    uint32_t h = 2166136261u;
    for (wchar_t c : name)
        h = (h ^ AsciiUpper(c)) * 16777619u;
    return h;
}

// Control characters count as blanks too, so a tab is trimmed like a space.
bool IsBlank(wchar_t c)
{
    return c <= L' ';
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
        // A missing folder is treated like a missing file: both end in an empty object, not an
        // exception.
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
        // ReadFile takes a 32-bit count, so a large file is read in pieces of at most 1 GiB.
        DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - total, 1u << 30));
        if (!ReadFile(h.Get(), bytes.data() + total, want, &got, nullptr))
            RaiseFileError(L"Cannot read file \"%s\". %s", L"EReadError", fileName, GetLastError());
        // The file ended before the size asked for above; the resize below drops the unfilled
        // tail.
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

// The old content is dropped and the new name stored before the file is read, so after an
// exception the object is empty but already named fileName. Clear leaves fileName_ alone, so
// FileName() itself may be passed in to reload.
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
    // MultiByteToWideChar fails for a length of zero, so an empty file must skip it or it would
    // raise an encoding error.
    if (!v.empty())
    {
        // UTF-8 never takes fewer bytes than UTF-16 takes units, so one conversion fits.
        text_.resize(v.size());
        // MB_ERR_INVALID_CHARS makes bad bytes fail the call instead of turning into replacement
        // characters.
        const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, v.data(), static_cast<int>(v.size()),
                                          text_.data(), static_cast<int>(text_.size()));
        if (n <= 0)
        {
            text_.clear();
            throw EEncodingError(SysErrorMessage(ERROR_NO_UNICODE_TRANSLATION));
        }
        text_.resize(static_cast<size_t>(n));
    }
    // Lines end at CR LF, LF or CR.
    std::vector<Parsed> parsed;
    // Guesses 32 characters a line; a wrong guess costs only further allocations or spare memory.
    parsed.reserve(text_.size() / 32 + 4);
    size_t current = kNone;
    const size_t size = text_.size();
    size_t start = 0;
    for (size_t i = 0; i < size; ++i)
    {
        const wchar_t c = text_[i];
        if (c != L'\r' && c != L'\n')
            continue;
        ParseLine(start, i, current, parsed);
        // CR LF counts as one end: in "a\r\nb" the CR at 1 takes the LF at 2 with it, and the next
        // line starts at 3.
        if (c == L'\r' && i + 1 < size && text_[i + 1] == L'\n')
            ++i;
        start = i + 1;
    }
    // The last line may lack a line end.
    if (start < size)
        ParseLine(start, size, current, parsed);
    Distribute(parsed);
}

std::string MemIniFile::Bytes() const
{
    std::wstring text;
    size_t lines = 0;
    for (const auto &s : sections_)
        lines += s.lines.size() + 2;
    // An estimate: the live text and up to four added characters a line, as for "[", "]" and CR
    // LF. dead_ can exceed the buffer size, because Forget counts an "=" that a compacted buffer
    // no longer holds, so min keeps the subtraction from wrapping.
    text.reserve(text_.size() - std::min(dead_, text_.size()) + 4 * lines);
    for (const auto &s : sections_)
    {
        text += L'[';
        text += View(s.name);
        text += L"]\r\n";
        for (const auto &line : s.lines)
        {
            AppendLine(text, line);
            text += L"\r\n";
        }
        text += L"\r\n";
    }
    return "\xEF\xBB\xBF" + ToUtf8(text);
}

void MemIniFile::UpdateFile() const
{
    SaveToFile(fileName_);
}

void MemIniFile::SaveToFile(const std::wstring &fileName) const
{
    // The bytes are ready before CREATE_ALWAYS empties the file, so an exception while building
    // them leaves the old content in place.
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
        // A write of zero bytes counts as a failure, or the loop might never end;
        // ERROR_WRITE_FAULT is used when the system names no error.
        if (!WriteFile(h.Get(), bytes.data() + total, want, &done, nullptr) || done == 0)
        {
            DWORD error = GetLastError();
            RaiseFileError(L"Cannot write file \"%s\". %s", L"EWriteError", fileName,
                           error ? error : static_cast<DWORD>(ERROR_WRITE_FAULT));
        }
        total += done;
    }
}

// May move the buffer, which invalidates views into text_ but no span.
MemIniFile::Span MemIniFile::Append(std::wstring_view s)
{
    Span span{text_.size(), s.size()};
    text_.append(s);
    return span;
}

void MemIniFile::AppendLine(std::wstring &out, const Line &line) const
{
    if (line.hasName)
    {
        out += View(line.name);
        out += L'=';
    }
    out += View(line.value);
}

// A linear scan in which the first match wins: a key repeated in a loaded file stays hidden behind
// the first until DeleteKey removes that one.
int MemIniFile::IndexOfName(const Section &section, std::wstring_view ident) const
{
    for (size_t i = 0; i < section.lines.size(); ++i)
    {
        const Line &line = section.lines[i];
        if (line.hasName && line.name.len == ident.size() && SameName(View(line.name), ident))
            return static_cast<int>(i);
    }
    return -1;
}

// Linear probing up to the first free slot. The mask needs a table size that is a power of two,
// and the search ends because at least half the slots are free. The empty table is answered first,
// since it has no slot to look at. Comparing the stored hashes first spares most name comparisons.
size_t MemIniFile::FindIndex(std::wstring_view name, size_t hash) const
{
    if (slots_.empty())
        return kNone;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask)
    {
        const Section &s = sections_[slots_[i] - 1];
        if (s.hash == hash && SameName(View(s.name), name))
            return slots_[i] - 1;
    }
    return kNone;
}

const MemIniFile::Section *MemIniFile::FindSection(std::wstring_view name) const
{
    const size_t i = FindIndex(name, NameHash(name));
    return i == kNone ? nullptr : &sections_[i];
}

// The const version does the search; the cast only gives back the write access this non-const
// object already has.
MemIniFile::Section *MemIniFile::FindSection(std::wstring_view name)
{
    return const_cast<Section *>(static_cast<const MemIniFile *>(this)->FindSection(name));
}

// Returns the section's index and adds one only when the name is new, so a repeated "[name]"
// continues the first. The span must already lie in text_.
size_t MemIniFile::AddSection(Span name, size_t hash)
{
    const size_t found = FindIndex(View(name), hash);
    if (found != kNone)
        return found;
    sections_.push_back(Section{name, hash, {}});
    // Kept at most half full, so that a probe ends soon.
    if (sections_.size() * 2 > slots_.size())
        Reindex();
    else
    {
        const size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = static_cast<uint32_t>(sections_.size());
    }
    return sections_.size() - 1;
}

// Searches before appending, so that writing to a known section stores its name no second time.
// The reference holds only until sections_ next grows or loses a section.
MemIniFile::Section &MemIniFile::AddSection(std::wstring_view name)
{
    const size_t hash = NameHash(name);
    size_t i = FindIndex(name, hash);
    if (i == kNone)
        i = AddSection(Append(name), hash);
    return sections_[i];
}

// Doubles the size from 16 until the table is at most half full: 9 sections need 18 slots, so it
// takes 32. The stored hashes are reused, so no name is hashed again.
void MemIniFile::Reindex()
{
    size_t size = 16;
    while (size < sections_.size() * 2)
        size *= 2;
    slots_.assign(size, 0);
    const size_t mask = size - 1;
    for (size_t n = 0; n < sections_.size(); ++n)
    {
        size_t i = sections_[n].hash & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = static_cast<uint32_t>(n + 1);
    }
}

// Lines go to out with a section index, not straight into the section, so that Distribute can size
// each list first. current is an index because sections_ may move as it grows.
void MemIniFile::ParseLine(size_t begin, size_t end, size_t &current, std::vector<Parsed> &out)
{
    const wchar_t *t = text_.data();
    while (begin < end && IsBlank(t[begin]))
        ++begin;
    while (end > begin && IsBlank(t[end - 1]))
        --end;
    if (begin == end || t[begin] == L';')
        return;
    // The length check keeps a lone "[" or "]" out. "[ Main ]" opens "Main", and "[]" opens a
    // section with an empty name.
    if (end - begin >= 2 && t[begin] == L'[' && t[end - 1] == L']')
    {
        size_t b = begin + 1, e = end - 1;
        while (b < e && IsBlank(t[b]))
            ++b;
        while (e > b && IsBlank(t[e - 1]))
            --e;
        const Span name{b, e - b};
        current = AddSection(name, NameHash(View(name)));
        return;
    }
    if (current == kNone)
        return;
    Line line;
    const wchar_t *eq = std::wmemchr(t + begin, L'=', end - begin);
    if (!eq)
        line.value = {begin, end - begin};
    else
    {
        // For "key = 5" at offset 0 the "=" is at 4: the name shrinks to {0, 3} and the value is
        // {5, 2}, which is " 5" with its leading blank. Trailing blanks are already gone with the
        // trimming of the line.
        const size_t p = static_cast<size_t>(eq - t);
        size_t e = p;
        while (e > begin && IsBlank(t[e - 1]))
            --e;
        line.hasName = true;
        line.name = {begin, e - begin};
        line.value = {p + 1, end - p - 1};
    }
    out.push_back(Parsed{current, line});
}

// Each section's lines are taken from the heap once.
void MemIniFile::Distribute(const std::vector<Parsed> &parsed)
{
    // Counted over the whole text, since a section name that comes back later adds to the same
    // list.
    std::vector<size_t> counts(sections_.size());
    for (const Parsed &p : parsed)
        ++counts[p.section];
    for (size_t i = 0; i < sections_.size(); ++i)
        if (counts[i])
            sections_[i].lines.reserve(sections_[i].lines.size() + counts[i]);
    for (const Parsed &p : parsed)
        sections_[p.section].lines.push_back(p.line);
}

// Needs the line's old spans, so it must run before the line is overwritten or erased. The extra 1
// is the "=" between name and value.
void MemIniFile::Forget(const Line &line)
{
    dead_ += line.name.len + line.value.len + (line.hasName ? 1 : 0);
}

// Moves only the spans held in sections_; a span kept anywhere else is stale after this call.
void MemIniFile::CompactWhenSparse()
{
    // Both limits must be reached: of 10000 characters, 4999 dead ones leave the buffer alone and
    // 5000 rebuild it.
    if (dead_ < 4096 || dead_ * 2 < text_.size())
        return;
    std::wstring fresh;
    fresh.reserve(text_.size() - std::min(dead_, text_.size()));
    // Copies only names and values. The "=", brackets, line ends and comments stay behind, because
    // AppendLine and Bytes write their own marks.
    auto keep = [&](Span &s) {
        const size_t off = fresh.size();
        fresh.append(text_, s.off, s.len);
        s.off = off;
    };
    for (auto &section : sections_)
    {
        keep(section.name);
        for (auto &line : section.lines)
        {
            keep(line.name);
            keep(line.value);
        }
    }
    text_.swap(fresh);
    dead_ = 0;
}

std::wstring MemIniFile::ReadString(std::wstring_view section, std::wstring_view ident, std::wstring_view def) const
{
    if (const Section *s = FindSection(section))
    {
        int i = IndexOfName(*s, ident);
        if (i >= 0)
            return std::wstring(View(s->lines[i].value));
    }
    return std::wstring(def);
}

int MemIniFile::ReadInteger(std::wstring_view section, std::wstring_view ident, int def) const
{
    if (const Section *s = FindSection(section))
    {
        int i = IndexOfName(*s, ident);
        int v;
        if (i >= 0 && TryStrToInt(View(s->lines[i].value), v))
            return v;
    }
    return def;
}

bool MemIniFile::ReadBool(std::wstring_view section, std::wstring_view ident, bool def) const
{
    // def travels as 1 or 0, so a missing or non-numeric value comes back as def, while a stored
    // "2" reads as true.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

// New text goes to the end of the buffer even when the key exists, and the old text is only
// counted as dead. s stays valid meanwhile, since the appends change text_ and not sections_.
void MemIniFile::WriteString(std::wstring_view section, std::wstring_view ident, std::wstring_view value)
{
    Section &s = AddSection(section);
    // Split where a reader of the saved line splits it: at its first "=", which ident may hold.
    const size_t p = std::min(ident.find(L'='), ident.size());
    Line line;
    line.hasName = true;
    // With text_ at 100 characters, ident "a=b" and value "c" append "a=b=c": p is 1, the name is
    // {100, 1} and the value {102, 3}, which reads "b=c".
    line.name = {text_.size(), p};
    text_.append(ident);
    text_ += L'=';
    text_.append(value);
    line.value = {line.name.off + p + 1, text_.size() - (line.name.off + p + 1)};
    int i = IndexOfName(s, ident);
    if (i >= 0)
    {
        Forget(s.lines[i]);
        s.lines[i] = line;
    }
    else
        s.lines.push_back(line);
    CompactWhenSparse();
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
    // A line such as "=x" has an "=" but an empty name, so it is left out like a bare line.
    if (const Section *s = FindSection(section))
        for (const auto &line : s->lines)
            if (line.hasName && line.name.len > 0)
                strings.Add(std::wstring(View(line.name)));
}

void MemIniFile::ReadSections(StringList &strings) const
{
    strings.Clear();
    for (const auto &s : sections_)
        strings.Add(std::wstring(View(s.name)));
}

void MemIniFile::ReadSectionValues(std::wstring_view section, StringList &strings) const
{
    strings.Clear();
    if (const Section *s = FindSection(section))
        for (const auto &line : s->lines)
        {
            std::wstring text;
            AppendLine(text, line);
            strings.Add(std::move(text));
        }
}

bool MemIniFile::SectionExists(std::wstring_view section) const
{
    const Section *s = FindSection(section);
    // A section can be stored without lines, after DeleteKey took its last one or when the text
    // held only its header; ReadSections still lists it.
    return s && !s->lines.empty();
}

bool MemIniFile::ValueExists(std::wstring_view section, std::wstring_view ident) const
{
    const Section *s = FindSection(section);
    return s && IndexOfName(*s, ident) >= 0;
}

// Erasing shifts the index of each later section, and clearing a single slot could cut a probe
// that runs across it, so the table is rebuilt. Lines and name are counted as dead while their
// spans still exist.
void MemIniFile::EraseSection(std::wstring_view section)
{
    const size_t i = FindIndex(section, NameHash(section));
    if (i == kNone)
        return;
    for (const Line &line : sections_[i].lines)
        Forget(line);
    dead_ += sections_[i].name.len;
    sections_.erase(sections_.begin() + static_cast<ptrdiff_t>(i));
    Reindex();
    CompactWhenSparse();
}

void MemIniFile::DeleteKey(std::wstring_view section, std::wstring_view ident)
{
    if (Section *s = FindSection(section))
    {
        int i = IndexOfName(*s, ident);
        if (i >= 0)
        {
            // Forget reads the spans that the erase destroys, and compaction comes last so that it
            // does not copy the deleted line.
            Forget(s->lines[i]);
            s->lines.erase(s->lines.begin() + i);
            CompactWhenSparse();
        }
    }
}

// fileName_ stays, so UpdateFile still writes to the same file. slots_ has to go together with
// sections_, whose indices it holds.
void MemIniFile::Clear()
{
    sections_.clear();
    slots_.clear();
    text_.clear();
    dead_ = 0;
}

void MemIniFile::GetStrings(StringList &list) const
{
    list.Clear();
    for (const auto &s : sections_)
    {
        list.Add(L"[" + std::wstring(View(s.name)) + L"]");
        for (const auto &line : s.lines)
        {
            std::wstring text;
            AppendLine(text, line);
            list.Add(std::move(text));
        }
        // Stands for the empty line that Bytes writes after each section; SetStrings drops it
        // again.
        list.Add(L"");
    }
}

void MemIniFile::SetStrings(const StringList &list)
{
    Clear();
    // Each item is one line, whatever it holds: all are put in the buffer first, then parsed.
    size_t total = 0;
    for (const auto &raw : list)
        total += raw.size();
    text_.reserve(total);
    std::vector<Span> items;
    items.reserve(list.Count());
    // The items lie end to end in the buffer with nothing between them, so these spans are the
    // only record of where each begins and ends.
    for (const auto &raw : list)
        items.push_back(Append(raw));
    std::vector<Parsed> parsed;
    parsed.reserve(items.size());
    size_t current = kNone;
    for (const Span &item : items)
        ParseLine(item.off, item.off + item.len, current, parsed);
    Distribute(parsed);
}

} // namespace Rtl
