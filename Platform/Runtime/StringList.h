#pragma once
// An ordered list of UTF-16 lines with the class library's text and name=value conventions.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace Rtl
{

enum class TextEncoding
{
    Utf8,  // with the byte-order mark EF BB BF
    Utf16, // little endian with the byte-order mark FF FE
};

class StringList
{
  public:
    StringList() = default;

    size_t Count() const
    {
        return items_.size();
    }
    bool Empty() const
    {
        return items_.empty();
    }
    const std::wstring &operator[](size_t i) const
    {
        return items_[i];
    }
    std::wstring &operator[](size_t i)
    {
        return items_[i];
    }
    const std::vector<std::wstring> &Items() const
    {
        return items_;
    }
    auto begin() const
    {
        return items_.begin();
    }
    auto end() const
    {
        return items_.end();
    }

    void Add(std::wstring s)
    {
        items_.push_back(std::move(s));
    }
    void AddStrings(const StringList &other);
    void Insert(size_t i, std::wstring s);
    void Delete(size_t i);
    void Clear()
    {
        items_.clear();
    }
    // Index of the first line equal to s ignoring case, or -1.
    int IndexOf(std::wstring_view s) const;

    // Every line followed by CR LF.
    std::wstring Text() const;
    // Splits at CR LF, LF or CR; a final line end adds no empty line.
    void SetText(std::wstring_view text);

    // name=value access: the name is the part before the first "=", compared ignoring case.
    int IndexOfName(std::wstring_view name) const;
    std::wstring Value(std::wstring_view name) const;
    void SetValue(std::wstring_view name, std::wstring_view value);
    static std::wstring NameOf(std::wstring_view line);
    static std::wstring ValueOf(std::wstring_view line);

    // Reads a file, detecting a UTF-8 or UTF-16 byte-order mark (no mark: UTF-8). False on failure.
    bool LoadFromFile(const std::wstring &fileName);
    // Writes the text with the byte-order mark of the encoding. False on failure.
    bool SaveToFile(const std::wstring &fileName, TextEncoding encoding) const;

  private:
    std::vector<std::wstring> items_;
};

// Reads/writes a whole file as bytes. False on failure; GetLastError tells why.
bool ReadFileBytes(const std::wstring &fileName, std::string &bytes,
                   DWORD shareMode = FILE_SHARE_READ | FILE_SHARE_WRITE);
bool WriteFileBytes(const std::wstring &fileName, std::string_view bytes);

} // namespace Rtl
