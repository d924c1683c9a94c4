#pragma once
// The zip writer of the bug report: raw deflate entries streamed into one archive file.
#include <cstdint>
#include <stdexcept>
#include <string>

// Error of the zip writer. ZipError is the error number with 0x4000 added.
class EZipError : public std::runtime_error
{
  public:
    EZipError(const std::string &errString, int errNr);
    int ZipError;
};

// Where an archive switches layouts. The defaults are the archive's real limits; tests lower them
// to reach every layout with small files.
struct TZipLimits
{
    uint64_t LargeFile = 0xFF000000;   // above: a Zip64 local header
    uint64_t SkipAbove = 4000000;      // above: the file is left out
    uint32_t Zip64Entries = 65535;     // above: the Zip64 end records
    uint64_t Zip64Offset = 1ull << 32; // from: the Zip64 end records and 64-bit fields
};

class TZipImpl;

// The archive file: Add deflates one file after the other (on a worker thread; the caller waits,
// it never pumps messages), Close writes the central directory.
class TZip
{
  public:
    // Creates or replaces the archive; raises EZipError "Error creating <path>" (1).
    TZip(const std::wstring &destination, const std::wstring &basicDirectory, uint32_t bufSize,
         const TZipLimits &limits = {});
    // Closes the archive when Close was not called (errors only logged).
    ~TZip();
    TZip(const TZip &) = delete;
    TZip &operator=(const TZip &) = delete;

    // Adds one file under its path relative to the base folder. Nothing for a missing file or one
    // above the skip size; EZipError when the file was found but not added.
    void Add(const std::wstring &sourceName);
    // Writes the central directory and the end records and closes the file; raises EZipError
    // "Error writing <path>" (5).
    void Close();
    // From any thread: the running Add (and every later one) stops with "Terminated by user" (20).
    void CancelThread();
    // Whether a failed Add ended in a write error or a full disk.
    bool ErrorFlag() const;

    std::wstring PBase;
    std::wstring PDest;

  private:
    TZipImpl *Impl;
};
