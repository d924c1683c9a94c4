#pragma once
// The class library's in-memory INI file: the whole file is held as ordered sections of lines,
// read and changed in memory and written back at once. Configuration files depend on its exact
// text form, so the saved bytes are fixed: UTF-8 with the byte-order mark EF BB BF, then for
// every section "[name]", its lines, and one empty line, each line ended by CR LF.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/StringList.h"

namespace Rtl
{

// A file that could not be opened ("EFOpenError"), created ("EFCreateError"), read ("EReadError")
// or written ("EWriteError"). ErrorCode() is the system error of the failing call.
class EFileStreamError : public Exception
{
  public:
    EFileStreamError(std::wstring message, std::wstring className, DWORD errorCode)
        : Exception(std::move(message), std::move(className)), errorCode_(errorCode)
    {
    }
    DWORD ErrorCode() const
    {
        return errorCode_;
    }

  private:
    DWORD errorCode_;
};

// A file that exists but could not be opened: in use without sharing, or no access.
class EFOpenError : public EFileStreamError
{
  public:
    EFOpenError(std::wstring message, DWORD errorCode) : EFileStreamError(std::move(message), L"EFOpenError", errorCode)
    {
    }
};

// A text file whose bytes are not valid UTF-8.
class EEncodingError : public Exception
{
  public:
    explicit EEncodingError(std::wstring message) : Exception(std::move(message), L"EEncodingError")
    {
    }
};

// Section and key names are compared ignoring case; sections and keys keep the order in which
// they were first written, and a key written again keeps its place (its name takes the new
// spelling, the section keeps its first one). Lines of a section without "=" are kept as they
// are and written back in their place.
class MemIniFile
{
  public:
    // An empty object whose UpdateFile writes fileName (no file read).
    MemIniFile() = default;
    // Loads fileName as UTF-8 (the byte-order mark is optional). A missing file gives an empty
    // object. Raises EFOpenError when the file exists but cannot be opened (in use, no access) and
    // EEncodingError when its content is not valid UTF-8.
    explicit MemIniFile(std::wstring fileName);

    const std::wstring &FileName() const
    {
        return fileName_;
    }
    // Drops the content and loads fileName as the constructor does.
    void LoadFromFile(const std::wstring &fileName);

    // Writes the text to FileName() / fileName. Raises EFileStreamError ("EFCreateError" when the
    // file cannot be created, "EWriteError" when it cannot be written whole); a failed write may
    // leave a partial file behind.
    void UpdateFile() const;
    void SaveToFile(const std::wstring &fileName) const;

    // The stored value, also when it is empty; def only when the key is absent.
    std::wstring ReadString(std::wstring_view section, std::wstring_view ident, std::wstring_view def = {}) const;
    // Decimal, or hexadecimal after "$" or "0x"; def when absent or not a number.
    int ReadInteger(std::wstring_view section, std::wstring_view ident, int def) const;
    // The integer value != 0; stored as "1" / "0".
    bool ReadBool(std::wstring_view section, std::wstring_view ident, bool def) const;
    void WriteString(std::wstring_view section, std::wstring_view ident, std::wstring_view value);
    void WriteInteger(std::wstring_view section, std::wstring_view ident, int value);
    void WriteBool(std::wstring_view section, std::wstring_view ident, bool value);

    // These replace the list's content. ReadSection gives the key names (bare lines have none),
    // ReadSectionValues every line of the section as stored ("name=value" and bare lines).
    void ReadSection(std::wstring_view section, StringList &strings) const;
    void ReadSections(StringList &strings) const;
    void ReadSectionValues(std::wstring_view section, StringList &strings) const;

    // A section exists while it holds at least one line.
    bool SectionExists(std::wstring_view section) const;
    bool ValueExists(std::wstring_view section, std::wstring_view ident) const;
    void EraseSection(std::wstring_view section);
    void DeleteKey(std::wstring_view section, std::wstring_view ident);
    void Clear();

    // The whole text as lines (replacing the list's content), and the reverse: lines are trimmed,
    // empty lines and lines starting with ";" are dropped, "[name]" opens a section (a repeated
    // name continues the first one), lines before the first section are dropped, and in a
    // "name=value" line the name is trimmed while the value stays as written.
    void GetStrings(StringList &list) const;
    void SetStrings(const StringList &list);

  private:
    // A run of text_, by offset: the buffer may grow and move.
    struct Span
    {
        size_t off = 0;
        size_t len = 0;
    };
    struct Line
    {
        bool hasName = false; // the line holds "="
        Span name;            // the text before the first "="
        Span value;           // the text after it; a line without "=" whole
    };
    struct Section
    {
        Span name;
        size_t hash = 0;
        std::vector<Line> lines;
    };

    std::wstring_view View(Span s) const
    {
        return std::wstring_view(text_).substr(s.off, s.len);
    }
    // A line of the text as read, before it is given to its section.
    struct Parsed
    {
        size_t section;
        Line line;
    };

    Span Append(std::wstring_view s);
    int IndexOfName(const Section &section, std::wstring_view ident) const;
    void AppendLine(std::wstring &out, const Line &line) const;
    size_t FindIndex(std::wstring_view name, size_t hash) const;
    const Section *FindSection(std::wstring_view name) const;
    Section *FindSection(std::wstring_view name);
    size_t AddSection(Span name, size_t hash);
    Section &AddSection(std::wstring_view name);
    void Reindex();
    void ParseLine(size_t begin, size_t end, size_t &current, std::vector<Parsed> &out);
    void Distribute(const std::vector<Parsed> &parsed);
    void Forget(const Line &line);
    void CompactWhenSparse();
    std::string Bytes() const;

    std::wstring fileName_;
    // The loaded text and every name and value written since: one allocation for a whole file rather
    // than a few for each of its lines. Text no line refers to any more is counted in dead_ and
    // dropped once it makes up most of the buffer.
    std::wstring text_;
    size_t dead_ = 0;
    std::vector<Section> sections_;
    // Open addressing over sections_ by the case-blind hash of the name: index + 1, 0 for a free slot.
    std::vector<uint32_t> slots_;
};

} // namespace Rtl
