#pragma once
// Reading a text file for the preview: the bytes decoded by their byte-order mark (UTF-8, UTF-16 LE or
// BE), else as UTF-8 when they are valid UTF-8, else in the system's ANSI code page; and a loader
// that reads on a worker thread, a newer request superseding an older one.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Text
{

enum class Encoding
{
    Utf8Bom,
    Utf16LE,
    Utf16BE,
    Utf8,
    Ansi,
};

// Never fails: any bytes give a text (NULs included as they are).
std::wstring DecodeText(std::string_view bytes, Encoding *found = nullptr);

// Reads and decodes the file when it holds at most maxBytes; false (error set) when it cannot be read
// or is larger.
bool ReadTextFile(const std::wstring &path, uint64_t maxBytes, std::wstring &text, DWORD &error);

class TTextLoader
{
  public:
    // ok false: the file could not be read (or was larger than maxBytes); error the system's code.
    using Done = std::function<void(const std::wstring &path, bool ok, std::wstring &text, DWORD error)>;

    TTextLoader();
    // Cancels and waits for the worker.
    ~TTextLoader();
    TTextLoader(const TTextLoader &) = delete;
    TTextLoader &operator=(const TTextLoader &) = delete;

    // Reads path on the worker; done runs on the main thread, unless a newer Load or Cancel came first.
    void Load(const std::wstring &path, uint64_t maxBytes, Done done);
    void Cancel();
    // A request is being read or its result has not been handed over yet.
    bool Busy() const;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

} // namespace Text
