#pragma once
// The zip writer of the bug report: raw deflate entries streamed into one archive file.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Runtime/Thread.h"

// Error of the zip writer. ZipError is the error number with 0x4000 added.
class EZipError : public std::runtime_error
{
  public:
    EZipError(const std::string &errString, int errNr);
    int ZipError;
};

// The text of an error code of the deflate thread (low twelve bits), followed by the suffix of its
// class flag when the code carries one: 0x4002 gives "Open file error (Zip)", 2 "Open file error".
std::string ZipErrorText(int errorCode);

// Where an archive switches layouts. The defaults are the archive's real limits; tests lower them
// to reach every layout with small files.
struct TZipLimits
{
    uint64_t LargeFile = 0xFF000000;   // above: a Zip64 local header
    uint64_t SkipAbove = 4000000;      // above: the file is left out
    uint32_t Zip64Entries = 65535;     // above: the Zip64 end records
    uint64_t Zip64Offset = 1ull << 32; // from: the Zip64 end records and 64-bit fields
};

// One written entry as its central record describes it.
struct TPkHeader
{
    // zip64From: from this value on an offset or size needs the 64-bit fields.
    TPkHeader(uint32_t ts, uint32_t chk, uint16_t aa, uint16_t af, uint16_t am, int64_t ofs, int64_t cSz, int64_t uSz,
              uint64_t zip64From = 1ull << 32);

    uint32_t TimeStamp; // DOS time in the low word, DOS date in the high word
    uint32_t CRC;
    uint16_t GpFlag;
    uint16_t Attr; // the file's Windows attributes
    uint16_t CompMethode;
    int64_t Offset; // of the local header
    int64_t CSize;
    int64_t USize;
    bool Zip64;
};

// Deflates one file into the archive at the archive's current position. It reads exactly the size
// the file had when the thread opened it, so a file that grows meanwhile goes in as it was.
class TZipThread : public Rtl::Thread
{
  public:
    static constexpr int FErrFlag = 0x4000;

    // zStream: the archive, written from its current position; userBreak: checked after each chunk.
    TZipThread(const std::wstring &sourceName, HANDLE zStream, uint32_t bufSize, const std::atomic<bool> &userBreak);

    // 0, or the error code with FErrFlag added; valid once the thread has ended.
    int ErrorCode() const
    {
        return FError;
    }
    uint32_t Crc() const
    {
        return FCrc;
    }
    int64_t UTotal = 0; // bytes read
    int64_t CTotal = 0; // bytes written to the archive

  protected:
    void Execute() override;

  private:
    std::wstring SourceName;
    HANDLE sDest;
    uint32_t FBufSize;
    const std::atomic<bool> &FUserBreak;
    int FError = 0;
    uint32_t FCrc = 0;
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

    // Adds one file under its path relative to the base folder. Nothing for a missing file, a
    // reparse point or one above the skip size (both logged); EZipError when the file was found but
    // not added ("Add fail" for a name over 255 bytes).
    void Add(const std::wstring &sourceName);
    // Writes the central directory and the end records and closes the file; raises EZipError
    // "Error writing <path>" (5).
    void Close();
    // From any thread: the running Add (and every later one) stops with "Terminated by user" (20).
    void CancelThread();
    // Whether a failed Add ended in a write error or a full disk.
    bool ErrorFlag() const;

    // The entry name of a file: its path relative to the base folder with "\" separators, characters
    // from U+0402 on replaced by "_", in the system's ANSI code page.
    std::string EntryName(const std::wstring &sourceName) const;

    std::wstring PBase;
    std::wstring PDest;

  private:
    std::unique_ptr<TZipImpl> Impl;
};
