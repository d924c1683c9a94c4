#pragma once
// The zip writer of the bug report: raw deflate entries streamed into one archive file.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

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

// How hard a gzip or deflate thread compresses, and how it looks for matches (zlib's levels and
// strategies).
enum class TCompressionLevel
{
    zcNone,
    zcFastest,
    zcDefault,
    zcMax
};
enum class TCompressionType
{
    zsDefault,
    zsFiltered,
    zsHuffman,
    zsRLE,
    zsFixed
};

class TCopyThread;
// Called on the worker thread after every chunk read, with the chunk's byte count.
using TProgressEvent = std::function<void(TCopyThread &sender, int increment)>;

// The gzip trailer's size field: the size modulo 2^32, which is what gzip readers check.
uint32_t GZipSizeField(uint64_t size);
// The gzip header's time: Unix seconds of a file time, 0 ("none") for a time before 1970 or after 2106.
uint32_t GZipTime(const FILETIME &utc);

// Copies a file to another through a buffer on a thread of its own, then gives the copy the
// source's last-write time and attributes. The source is read while others may write it (a live
// log): exactly the size it had when opened goes across. A destination that is the source itself is
// refused, and one left incomplete by an error or a cancel is deleted.
class TCopyThread : public Rtl::Thread
{
  public:
    // Starts at once unless suspend; then Resume starts it. priority: THREAD_PRIORITY_*.
    TCopyThread(const std::wstring &sourceName, const std::wstring &destName, bool suspend, uint32_t bufSize,
                int priority = THREAD_PRIORITY_NORMAL);
    // Cancels a running thread and waits for it.
    ~TCopyThread() override;

    // Set these before the thread runs (created suspended, or between the jobs of a zip thread).
    void SetOnProgress(TProgressEvent onProgress);
    void SetCompressionLevel(TCompressionLevel level);
    TCompressionLevel CompressionLevel() const;
    void SetCompressionType(TCompressionType type);
    TCompressionType CompressionType() const;

    // Starts a thread created suspended; nothing once it runs.
    void Resume();
    // From any thread: the work stops after the current chunk with "Terminated by user" (20).
    void CancelThread();
    // The last step of Execute has passed: the results below are final.
    bool Done() const;
    // 0, or the error code with the class's flag added (0x1000 copy, 0x2000 gzip, 0x4000 zip).
    int ErrorCode() const;
    uint32_t Crc() const;   // of the bytes read
    int64_t UTotal() const; // bytes read
    int64_t CTotal() const; // bytes written (by the compressor, for the gzip and zip threads)

  protected:
    // For the descendants: never starts the thread, which must not run before they are whole.
    // userBreak: a flag of the owner checked beside the thread's own (null: none).
    TCopyThread(const std::wstring &sourceName, const std::wstring &destName, uint32_t bufSize, int priority,
                int errFlag, const std::atomic<bool> *userBreak);

    void Execute() override;
    virtual void DoProgress(int increment);

    // Every descendant's destructor calls this first: its Execute must have ended before it goes.
    void CancelAndWait();
    // Runs work and then marks the thread done, keeping its code with the class flag added; the last
    // step of every Execute.
    void Conclude(const std::function<int()> &work);
    // Starts the results of one job afresh (a zip thread runs many).
    void BeginJob(const std::wstring &sourceName);
    void MarkJobDone(int code);

    // The steps the three share, each answering 0 or an error code.
    // Opens SourceName for reading; size: as it is now; basic, when asked: its times and attributes.
    int OpenSource(Rtl::UniqueHandle &source, int64_t &size, FILE_BASIC_INFO *basic = nullptr);
    // Reads size bytes through the buffer: progress, CRC and break check per chunk; sink takes each
    // chunk and answers 0 or an error code.
    int Pump(HANDLE source, int64_t size, const std::function<int(const unsigned char *, DWORD)> &sink);
    void AddWritten(int64_t bytes);

    std::wstring SourceName;
    std::wstring DestName;

    // Opens the source and the destination, lets write fill it and closes it with the source's time
    // and attributes; a destination left incomplete is deleted.
    using TWriteDestination = std::function<int(HANDLE source, int64_t size, const FILE_BASIC_INFO &info, HANDLE dest)>;
    int ToDestination(const TWriteDestination &write);

  private:
    int Copy();

    uint32_t FBufSize;
    std::unique_ptr<unsigned char[]> FBuffer; // grows to the largest read, at most FBufSize
    DWORD FBufferSize = 0;
    int FErrFlag;
    TProgressEvent FOnProgress;
    TCompressionLevel FCompLevel = TCompressionLevel::zcDefault;
    TCompressionType FCompType = TCompressionType::zsDefault;
    std::atomic<bool> FUserBreak{false};
    const std::atomic<bool> *FOwnerBreak;
    std::atomic<int> FError{0};
    std::atomic<uint32_t> FCrc{0};
    std::atomic<int64_t> FUTotal{0};
    std::atomic<int64_t> FCTotal{0};
    std::atomic<bool> FDone{false};
};

// Writes DestName as a gzip member: the header with the source's name and last-write time, the raw
// deflate data, the CRC and the size; then the file gets the source's time and attributes as a copy.
class TGZipThread final : public TCopyThread
{
  public:
    TGZipThread(const std::wstring &sourceName, const std::wstring &destName, bool suspend, uint32_t bufSize,
                int priority = THREAD_PRIORITY_NORMAL);
    ~TGZipThread() override;

  protected:
    void Execute() override;

  private:
    int GZip();
};

// The deflate thread of one archive. It takes one file at a time and deflates it into the archive at
// the archive's current position, reading exactly the size the file had when the thread opened it,
// so a file that grows meanwhile goes in as it was. One thread serves every Add of an archive:
// starting a thread costs about a millisecond under some systems, more than deflating a small file.
// Done only once the thread has ended (the archive's Close).
class TZipThread final : public TCopyThread
{
  public:
    // zStream: the archive; userBreak: the archive's own cancel, checked after each chunk.
    TZipThread(HANDLE zStream, bool suspend, uint32_t bufSize, int priority, const std::atomic<bool> &userBreak);
    ~TZipThread() override;

    // Deflates the file on the thread and waits for it (a plain wait: no messages are pumped).
    // Answers ErrorCode().
    int Deflate(const std::wstring &sourceName);

  protected:
    void Execute() override;

  private:
    struct Work;
    int DeflateFile(Work &work);

    HANDLE sDest;
    Rtl::UniqueHandle JobReady;
    Rtl::UniqueHandle JobDone;
};

class TZipImpl;

// The archive file: Add deflates one file after the other (on a worker thread; the caller waits,
// it never pumps messages: the bug report builds the archive on a worker), Close writes the central
// directory.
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
    // The deflate thread's priority (THREAD_PRIORITY_*; normal after creation) and the progress event
    // it calls on its own thread for every chunk read; both take effect from the next Add.
    void SetThreadPriority(int priority);
    int ThreadPriority() const;
    void SetOnProgress(TProgressEvent onProgress);
    // Starts the deflate thread when it exists and is not done. Add starts it at once, so this has
    // no effect on an archive built as usual.
    void Resume();

    // The entry name of a file: its path relative to the base folder with "\" separators, characters
    // from U+0402 on replaced by "_", in the system's ANSI code page.
    std::string EntryName(const std::wstring &sourceName) const;

    std::wstring PBase;
    std::wstring PDest;

  private:
    std::unique_ptr<TZipImpl> Impl;
};
