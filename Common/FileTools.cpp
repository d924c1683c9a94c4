/*
 * Copies files, gzips them and packs them into zip archives, with the reading and writing of file
 * data on worker threads. TCopyThread holds the common path: Conclude runs a job and publishes its
 * result, ToDestination opens both files, and Pump reads, counts and checksums while a sink
 * writes. TGZipThread puts a deflater in the sink. TZip::Add writes a local header, lets one
 * long-lived TZipThread append the data, waits, and patches the header; Close adds the directory.
 * Caller and thread share the archive's handle and file position, so they must take turns.
 */
#include "Common/FileTools.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "Common/Logger.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Files.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Strings.h"

namespace
{

// Put32 writes the low byte first, so this one lands in the file as 50 4B 03 04, "PK" and two more
// bytes.
constexpr uint32_t LocalHeaderSig = 0x04034B50;
constexpr uint32_t CentralHeaderSig = 0x02014B50;
constexpr uint32_t Zip64EndSig = 0x06064B50;
constexpr uint32_t Zip64LocatorSig = 0x07064B50;
constexpr uint32_t EndSig = 0x06054B50;
// The format version a reader needs, times ten: 2.0 for deflate, 4.5 for the zip64 fields.
constexpr uint16_t VersionPlain = 20;
constexpr uint16_t VersionZip64 = 45;
constexpr uint16_t FlagMaximumCompression = 2;
constexpr uint16_t MethodDeflate = 8;
constexpr size_t MaxNameBytes = 255;
// Deflate output is handed to the archive in pieces of this size.
constexpr size_t OutChunk = 64 * 1024;

// These numbers travel in the low 12 bits of an error code and must match the cases in
// ZipErrorText. The threads add the kind of job above them: 5 from a zip job is 0x4005, "Write
// file error (Zip)".
enum ErrorCodes
{
    ErrCreate = 1,
    ErrOpen = 2,
    ErrClose = 3,
    ErrRead = 4,
    ErrWrite = 5,
    ErrAttr = 6,
    ErrDiskFull = 7,
    ErrUserBreak = 20,
};

// Low byte first, as zip and gzip want it; Put32 and Put64 build on this order.
void Put16(std::vector<unsigned char> &b, uint16_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(std::vector<unsigned char> &b, uint32_t v)
{
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}

void Put64(std::vector<unsigned char> &b, uint64_t v)
{
    Put32(b, static_cast<uint32_t>(v));
    Put32(b, static_cast<uint32_t>(v >> 32));
}

// Unlike Put32 this overwrites bytes that exist already; p must have room for four. Add uses it to
// build its patch.
void Set32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void Set64(unsigned char *p, uint64_t v)
{
    Set32(p, static_cast<uint32_t>(v));
    Set32(p + 4, static_cast<uint32_t>(v >> 32));
}

// 0, or the code of a failed write: a full disk is told apart from other write errors.
int WriteAll(HANDLE file, const void *data, size_t size)
{
    const auto *p = static_cast<const unsigned char *>(data);
    while (size > 0)
    {
        // WriteFile takes a 32-bit count, so large blocks go out in pieces of at most 1 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, p, chunk, &written, nullptr))
        {
            const DWORD e = GetLastError();
            return e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL ? ErrDiskFull : ErrWrite;
        }
        // A write that succeeds but comes up short is taken for a full disk.
        if (written != chunk)
            return ErrDiskFull;
        p += written;
        size -= written;
    }
    return 0;
}

bool SeekTo(HANDLE file, int64_t pos)
{
    LARGE_INTEGER li;
    li.QuadPart = pos;
    return SetFilePointerEx(file, li, nullptr, FILE_BEGIN) != 0;
}

// Moves the file position as well as reporting it, so the next WriteAll appends. On failure pos
// keeps its old value.
bool SeekEnd(HANDLE file, int64_t &pos)
{
    LARGE_INTEGER zero{}, at{};
    if (!SetFilePointerEx(file, zero, &at, FILE_END))
        return false;
    pos = at.QuadPart;
    return true;
}

// DOS time (low word) and date (high word) of a file time, in local time. The format holds
// 1980-01-01 to 2107-12-31 in two-second steps; a time outside goes in as the nearest end, so the
// file is kept.
uint32_t DosTimeStamp(const FILETIME &utc)
{
    // The earliest stamp is 0x00210000 (month 1, day 1, midnight), the latest 0xFF9FBF7D, whose 29
    // stands for second 58.
    constexpr uint32_t Earliest = (((0u << 9) | (1u << 5) | 1u) << 16) | 0u;
    constexpr uint32_t Latest = (((127u << 9) | (12u << 5) | 31u) << 16) | ((23u << 11) | (59u << 5) | 29u);
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st))
        return Latest; // only times far in the future fail
    if (st.wYear < 1980)
        return Earliest;
    if (st.wYear > 2107)
        return Latest;
    // For 2024-03-05 14:30:10 the date is 44, 3 and 5 packed to 0x5865 and the time 14, 30 and 5
    // packed to 0x73C5, together 0x586573C5. An odd second is rounded down.
    const uint32_t date = ((st.wYear - 1980u) << 9) | (uint32_t(st.wMonth) << 5) | st.wDay;
    const uint32_t time = (uint32_t(st.wHour) << 11) | (uint32_t(st.wMinute) << 5) | (st.wSecond / 2u);
    return (date << 16) | time;
}

std::vector<std::wstring> SplitPath(std::wstring_view path)
{
    std::vector<std::wstring> parts;
    size_t start = 0;
    // Runs one step past the end so that the last part is added too. An empty path gives one empty
    // part, and a trailing separator an empty last part.
    for (size_t i = 0; i <= path.size(); ++i)
        if (i == path.size() || path[i] == L'\\' || path[i] == L'/')
        {
            parts.emplace_back(path.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

// The path of destName relative to the folder base: ".." steps where it lies outside, "\" between
// the parts; destName unchanged on another drive.
std::wstring RelativePath(const std::wstring &base, const std::wstring &destName)
{
    std::vector<std::wstring> baseParts = SplitPath(Rtl::WithoutTrailingBackslashes(base));
    std::vector<std::wstring> destParts = SplitPath(destName);
    if (baseParts.empty() || destParts.size() < 2 || !Rtl::SameText(baseParts[0], destParts[0]))
        return destName;
    // The file name is left out of the comparison, so it can't be taken for a base folder of the
    // same name.
    const size_t destDirs = destParts.size() - 1;
    size_t same = 0;
    while (same < baseParts.size() && same < destDirs && Rtl::SameText(baseParts[same], destParts[same]))
        ++same;
    // With base "C:\data\logs" and destName "C:\data\cfg\a.ini", "C:" and "data" match, "logs"
    // costs one step up, and the result is "..\cfg\a.ini".
    std::wstring result;
    for (size_t i = same; i < baseParts.size(); ++i)
        result += L"..\\";
    for (size_t i = same; i < destParts.size(); ++i)
    {
        result += destParts[i];
        if (i + 1 < destParts.size())
            result += L'\\';
    }
    return result;
}

} // namespace

// ZipError carries the zip mark beside the number, so ZipErrorText can be asked with it as it is.
EZipError::EZipError(const std::string &errString, int errNr) : std::runtime_error(errString), ZipError(errNr | 0x4000)
{
}

std::string ZipErrorText(int errorCode)
{
    // The low 12 bits choose the text and the top four of 16 the suffix: 0x2007 gives "Low disk
    // space (GZip)". Without a known kind the text stands alone.
    std::string text;
    switch (errorCode & 0xFFF)
    {
    case 1:
        text = "Create file error";
        break;
    case 2:
        text = "Open file error";
        break;
    case 3:
        text = "Close file error";
        break;
    case 4:
        text = "Read file error";
        break;
    case 5:
        text = "Write file error";
        break;
    case 6:
        text = "Set file attr. error";
        break;
    case 7:
        text = "Low disk space";
        break;
    case 8:
        text = "Illegal GZip header";
        break;
    case 9:
        text = "Corrupt file";
        break;
    case 20:
        text = "Terminated by user";
        break;
    default:
        text = "Unknown error";
    }
    switch (errorCode & 0xF000)
    {
    case 0x1000:
        return text + " (Copy)";
    case 0x2000:
        return text + " (GZip)";
    case 0x3000:
        return text + " (GUnzip)";
    case 0x4000:
        return text + " (Zip)";
    case 0x5000:
        return text + " (Encrypt)";
    case 0x6000:
        return text + " (Decrypt)";
    default:
        return text;
    }
}

// One value at or over the limit is enough to make the entry zip64; Close then widens just the
// fields that reach it. The limit must be the one Close uses, or flag and fields would disagree.
TPkHeader::TPkHeader(uint32_t ts, uint32_t chk, uint16_t aa, uint16_t af, uint16_t am, int64_t ofs, int64_t cSz,
                     int64_t uSz, uint64_t zip64From)
    : TimeStamp(ts), CRC(chk), GpFlag(af), Attr(aa), CompMethode(am), Offset(ofs), CSize(cSz), USize(uSz),
      Zip64(uint64_t(ofs) >= zip64From || uint64_t(cSz) >= zip64From || uint64_t(uSz) >= zip64From)
{
}

// Gzip keeps the size modulo 2^32, so the cut is intended: 5 GiB is stored as 1 GiB.
uint32_t GZipSizeField(uint64_t size)
{
    return static_cast<uint32_t>(size);
}

uint32_t GZipTime(const FILETIME &utc)
{
    constexpr uint64_t UnixEpoch = 116444736000000000ull; // 1970-01-01 in 100 ns steps from 1601
    const uint64_t t = (uint64_t(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
    // Zero means "no time" in a gzip header. It stands for times before 1970 and for those whose
    // seconds do not fit 32 bits.
    if (t < UnixEpoch)
        return 0;
    const uint64_t seconds = (t - UnixEpoch) / 10000000;
    return seconds > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(seconds);
}

namespace
{

int ZLibLevel(TCompressionLevel level)
{
    switch (level)
    {
    case TCompressionLevel::zcNone:
        return Z_NO_COMPRESSION;
    case TCompressionLevel::zcFastest:
        return Z_BEST_SPEED;
    case TCompressionLevel::zcMax:
        return Z_BEST_COMPRESSION;
    default:
        return Z_DEFAULT_COMPRESSION;
    }
}

int ZLibStrategy(TCompressionType type)
{
    switch (type)
    {
    case TCompressionType::zsFiltered:
        return Z_FILTERED;
    case TCompressionType::zsHuffman:
        return Z_HUFFMAN_ONLY;
    case TCompressionType::zsRLE:
        return Z_RLE;
    case TCompressionType::zsFixed:
        return Z_FIXED;
    default:
        return Z_DEFAULT_STRATEGY;
    }
}

// Raw deflate (window bits -15, memory level 8) into a file; reset, not rebuilt, between files.
class Deflater
{
  public:
    // Negative window bits make zlib leave out its own header and checksum; gzip and zip bring
    // theirs.
    Deflater(TCompressionLevel level, TCompressionType type)
        : Ready(deflateInit2(&Strm, ZLibLevel(level), Z_DEFLATED, -15, 8, ZLibStrategy(type)) == Z_OK)
    {
    }
    ~Deflater()
    {
        if (Ready)
            deflateEnd(&Strm);
    }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    bool Reset()
    {
        return Ready && deflateReset(&Strm) == Z_OK;
    }
    // Each answers 0 or an error code; made grows by the bytes written.
    int Write(HANDLE dest, const unsigned char *data, DWORD size, int64_t &made)
    {
        // zlib only reads the input; the cast serves its non-const pointer. The data need not
        // outlive the call, because Drain goes on until all of it is consumed.
        Strm.next_in = const_cast<unsigned char *>(data);
        Strm.avail_in = size;
        return Drain(dest, Z_NO_FLUSH, made);
    }
    int Finish(HANDLE dest, int64_t &made)
    {
        return Drain(dest, Z_FINISH, made);
    }

  private:
    // A completely filled output buffer means more may be waiting, so the loop goes round again.
    // When finishing it also repeats while zlib answers Z_OK, until the stream's end is out. If
    // nothing was waiting after all, the extra round yields no bytes and ends the loop.
    int Drain(HANDLE dest, int flush, int64_t &made)
    {
        if (!Ready)
            return ErrWrite;
        int status;
        do
        {
            Strm.next_out = Out.get();
            Strm.avail_out = static_cast<uInt>(OutChunk);
            status = deflate(&Strm, flush);
            if (status == Z_STREAM_ERROR)
                return ErrWrite;
            const size_t n = OutChunk - Strm.avail_out;
            if (n > 0)
            {
                if (const int e = WriteAll(dest, Out.get(), n))
                    return e;
                made += static_cast<int64_t>(n);
            }
        } while (Strm.avail_out == 0 || (flush == Z_FINISH && status == Z_OK));
        return 0;
    }

    // Must stay declared before Ready: members are initialised in this order, and Ready's
    // initialiser runs deflateInit2 on the zeroed stream.
    z_stream Strm{};
    bool Ready;
    std::unique_ptr<unsigned char[]> Out = std::make_unique_for_overwrite<unsigned char[]>(OutChunk);
};

// What tells one file from every other: its volume and its number there.
struct FileIdentity
{
    DWORD Volume = 0;
    uint64_t Index = 0;

    bool operator==(const FileIdentity &) const = default;
};

bool IdentityOf(HANDLE file, FileIdentity &identity)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    identity.Volume = info.dwVolumeSerialNumber;
    identity.Index = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

bool SameFile(HANDLE a, HANDLE b)
{
    // Different indexes settle it at once. Otherwise volume and index must both be readable and
    // equal; when either cannot be read, the files count as different.
    uint64_t indexA = 0, indexB = 0;
    if (Rtl::FileIndex(a, indexA) && Rtl::FileIndex(b, indexB) && indexA != indexB)
        return false;
    // The same number: the same file unless they lie on different volumes.
    FileIdentity identityA, identityB;
    return IdentityOf(a, identityA) && IdentityOf(b, identityB) && identityA == identityB;
}

FILETIME AsFileTime(const LARGE_INTEGER &t)
{
    return {static_cast<DWORD>(t.QuadPart), static_cast<DWORD>(uint64_t(t.QuadPart) >> 32)};
}

// The file a copy or gzip thread writes. Unless Close finds it complete it is deleted when this
// goes: a half-written copy would pass for the whole file.
class Destination
{
  public:
    explicit Destination(const std::wstring &path) : Path(path)
    {
    }
    ~Destination()
    {
        if (Created && !Complete)
        {
            // The handle must be closed first: the file was opened without delete sharing, so
            // deleting it by name would fail.
            File.Reset();
            DeleteFileW(Path.c_str());
        }
    }
    Destination(const Destination &) = delete;
    Destination &operator=(const Destination &) = delete;

    // Creates or replaces the file. The source itself under another name (a link) is refused before
    // anything is changed: replacing it would destroy what is about to be read.
    int Open(HANDLE source)
    {
        const DWORD attributes = GetFileAttributesW(Path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
        {
            if (attributes & FILE_ATTRIBUTE_DIRECTORY)
                return ErrCreate;
            // Asks for attributes only and shares everything, so that a file in use elsewhere can
            // still be compared with the source.
            Rtl::UniqueHandle existing(CreateFileW(Path.c_str(), FILE_READ_ATTRIBUTES,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            if (existing && SameFile(existing.Get(), source))
                return ErrCreate;
            // Given back before the file is opened again for writing below.
            existing.Reset();
            // A read-only, hidden or system file cannot be replaced as it is.
            if (!SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_ARCHIVE))
                return ErrAttr;
        }
        File.Reset(CreateFileW(Path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!File)
            return ErrCreate;
        // From here on the destructor may delete the file. An Open that failed earlier leaves what
        // was there under that name.
        Created = true;
        return 0;
    }
    HANDLE Get() const
    {
        return File.Get();
    }
    // Closes the written file and gives it the source's last-write time and attributes.
    int Close(const FILE_BASIC_INFO &source)
    {
        // The time is set after the last write, which would otherwise move it. A failure here or
        // with the attributes gives ErrAttr, but the file is kept.
        const FILETIME lastWrite = AsFileTime(source.LastWriteTime);
        int error = SetFileTime(File.Get(), nullptr, nullptr, &lastWrite) ? 0 : ErrAttr;
        // Closed by hand so that a late write error is noticed. Complete is then still false, and
        // the destructor deletes the file.
        if (!CloseHandle(File.Release()))
            return ErrClose;
        Complete = true;
        // Only attributes that SetFileAttributes accepts are passed on; the source's compressed or
        // directory bits, for instance, are not. When none is left, FILE_ATTRIBUTE_NORMAL stands
        // in.
        constexpr DWORD Settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                   FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                   FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        const DWORD attributes = source.FileAttributes & Settable;
        if (!SetFileAttributesW(Path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL) && !error)
            error = ErrAttr;
        return error;
    }

  private:
    std::wstring Path;
    Rtl::UniqueHandle File;
    bool Created = false;
    bool Complete = false;
};

std::string Ansi(std::wstring_view text)
{
    if (text.empty())
        return {};
    // The first call measures, the second converts. The length is passed explicitly, so no
    // terminating zero is counted; a failed measurement gives an empty string.
    const int n =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), ansi.data(), n, nullptr, nullptr);
    return ansi;
}

} // namespace

TCopyThread::TCopyThread(const std::wstring &sourceName, const std::wstring &destName, bool suspend, uint32_t bufSize,
                         int priority)
    : TCopyThread(sourceName, destName, bufSize, priority, 0x1000, nullptr)
{
    if (!suspend)
        Start();
}

// Never starts the thread: a derived class starts it from its own constructor, once its own
// members exist. A buffer size of 0 becomes 1, since Pump needs at least one byte to clamp to.
// userBreak is a second cancel flag owned by someone else; it may be null, and otherwise must
// outlive the thread.
TCopyThread::TCopyThread(const std::wstring &sourceName, const std::wstring &destName, uint32_t bufSize, int priority,
                         int errFlag, const std::atomic<bool> *userBreak)
    : SourceName(sourceName), DestName(destName), FBufSize(std::max<uint32_t>(bufSize, 1)), FErrFlag(errFlag),
      FOwnerBreak(userBreak)
{
    SetPriority(priority);
}

TCopyThread::~TCopyThread()
{
    CancelAndWait();
}

// Each derived destructor calls this itself. Left to the base destructor, the wait would come
// after the derived members had gone, while Execute might still use them.
void TCopyThread::CancelAndWait()
{
    // The flag stops a Pump between two pieces; Terminate ends the loop of a thread that takes
    // several jobs.
    FUserBreak = true;
    Terminate();
    WaitFor();
}

void TCopyThread::SetOnProgress(TProgressEvent onProgress)
{
    FOnProgress = std::move(onProgress);
}

void TCopyThread::SetCompressionLevel(TCompressionLevel level)
{
    FCompLevel = level;
}

TCompressionLevel TCopyThread::CompressionLevel() const
{
    return FCompLevel;
}

void TCopyThread::SetCompressionType(TCompressionType type)
{
    FCompType = type;
}

TCompressionType TCopyThread::CompressionType() const
{
    return FCompType;
}

void TCopyThread::Resume()
{
    Start();
}

void TCopyThread::CancelThread()
{
    // Only asks: Pump notices before its first read or after the current piece, and the job ends
    // with ErrUserBreak.
    FUserBreak = true;
}

bool TCopyThread::Done() const
{
    return FDone;
}

int TCopyThread::ErrorCode() const
{
    return FError;
}

uint32_t TCopyThread::Crc() const
{
    return FCrc;
}

int64_t TCopyThread::UTotal() const
{
    return FUTotal;
}

int64_t TCopyThread::CTotal() const
{
    return FCTotal;
}

// Called on the worker thread. A standard exception thrown by the event fails the job instead of
// passing on.
void TCopyThread::DoProgress(int increment)
{
    if (FOnProgress)
        FOnProgress(*this, increment);
}

void TCopyThread::Conclude(const std::function<int()> &work)
{
    // Starts as a failure, so work that throws is never reported as a success.
    int code = ErrRead;
    std::exception_ptr failure;
    try
    {
        code = work();
    }
    catch (const std::exception &e)
    {
        // No memory for the buffers, or the progress event failed: this file is not written.
        XLog::Error(L"TCopyThread.Execute", Rtl::FromUtf8(e.what()), SourceName);
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    // The result is stored before Done turns true, so whoever sees Done finds the final error
    // code. An unknown exception is thrown on only after that.
    MarkJobDone(code);
    // Whoever polls Done must not wait forever, whatever happened.
    FDone = true;
    if (failure)
        std::rethrow_exception(failure);
}

// Runs on the caller's thread while the worker waits for its next job; without it the totals of
// the previous file would remain.
void TCopyThread::BeginJob(const std::wstring &sourceName)
{
    SourceName = sourceName;
    FError = 0;
    FCrc = 0;
    FUTotal = 0;
    FCTotal = 0;
}

// Zero stays zero, so success carries no mark; 7 in a gzip job becomes 0x2007.
void TCopyThread::MarkJobDone(int code)
{
    FError = code ? (code | FErrFlag) : 0;
}

void TCopyThread::AddWritten(int64_t bytes)
{
    FCTotal += bytes;
}

// Shares reading, writing and deleting, so a log that another handle still writes to can be read.
// basic may be null.
int TCopyThread::OpenSource(Rtl::UniqueHandle &source, int64_t &size, FILE_BASIC_INFO *basic)
{
    source.Reset(CreateFileW(SourceName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source)
        return ErrOpen;
    // The size is taken once, here. What is appended to the file later is not read.
    LARGE_INTEGER now{};
    if (!GetFileSizeEx(source.Get(), &now) ||
        (basic && !GetFileInformationByHandleEx(source.Get(), FileBasicInfo, basic, sizeof(*basic))))
        return ErrRead;
    size = now.QuadPart;
    return 0;
}

int TCopyThread::Pump(HANDLE source, int64_t size, const std::function<int(const unsigned char *, DWORD)> &sink)
{
    // Asked before the first read too, so a cancelled job stops even when the file is empty.
    if (FUserBreak || (FOwnerBreak && *FOwnerBreak))
        return ErrUserBreak;
    // Uninitialised and no larger than needed: small files cost no large clearing.
    const DWORD bufSize = static_cast<DWORD>(std::clamp<int64_t>(size, 1, FBufSize));
    // The buffer only grows and is kept for the next file. With a limit of 65536 a file of 10000
    // bytes takes a buffer of 10000, and an empty one a single byte.
    if (FBufferSize < bufSize)
    {
        FBuffer = std::make_unique_for_overwrite<unsigned char[]>(bufSize);
        FBufferSize = bufSize;
    }
    unsigned char *buffer = FBuffer.get();
    // zlib's start value. For an empty file the loop is skipped and FCrc keeps the 0 it began
    // with.
    uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    int64_t read = 0;
    while (read < size)
    {
        const DWORD want = static_cast<DWORD>(std::min<int64_t>(size - read, bufSize));
        DWORD got = 0;
        if (!ReadFile(source, buffer, want, &got, nullptr))
            return ErrRead;
        read += got;
        FUTotal = read;
        // Progress is reported before the piece is written, so it counts bytes read and not bytes
        // stored.
        DoProgress(static_cast<int>(got));
        crc = static_cast<uint32_t>(crc32(crc, buffer, got));
        FCrc = crc;
        if (const int e = sink(buffer, got))
            return e;
        if (FUserBreak || (FOwnerBreak && *FOwnerBreak))
            return ErrUserBreak;
        // Also what keeps the loop from running forever: at the end of a shortened file ReadFile
        // succeeds with 0 bytes. The short piece has gone to the sink by then, but the job still
        // fails.
        if (got < want)
            return ErrRead; // the file shrank
    }
    return 0;
}

void TCopyThread::Execute()
{
    Conclude([this] { return Copy(); });
}

int TCopyThread::ToDestination(const TWriteDestination &write)
{
    // A missing source or no destination is a failure the caller must hear of, not an empty success.
    if (DestName.empty())
        return ErrOpen;
    Rtl::UniqueHandle source;
    int64_t size = 0;
    FILE_BASIC_INFO info;
    if (const int e = OpenSource(source, size, &info))
        return e;
    // Opened after the source, so a missing source leaves an existing destination untouched.
    Destination dest(DestName);
    if (const int e = dest.Open(source.Get()))
        return e;
    // An error from write returns before Close, and the destructor of dest removes the
    // half-written file.
    if (const int e = write(source.Get(), size, info, dest.Get()))
        return e;
    return dest.Close(info);
}

int TCopyThread::Copy()
{
    return ToDestination([this](HANDLE source, int64_t size, const FILE_BASIC_INFO &, HANDLE dest) {
        return Pump(source, size, [&](const unsigned char *data, DWORD n) {
            // WriteAll answers 0 for success, so the piece counts as written only when all of it
            // went out.
            const int w = WriteAll(dest, data, n);
            if (!w)
                AddWritten(n);
            return w;
        });
    });
}

TGZipThread::TGZipThread(const std::wstring &sourceName, const std::wstring &destName, bool suspend, uint32_t bufSize,
                         int priority)
    : TCopyThread(sourceName, destName, bufSize, priority, 0x2000, nullptr)
{
    if (!suspend)
        Start();
}

TGZipThread::~TGZipThread()
{
    // Waits here, before this class is torn down, since the thread may still be in GZip.
    CancelAndWait();
}

void TGZipThread::Execute()
{
    Conclude([this] { return GZip(); });
}

int TGZipThread::GZip()
{
    return ToDestination([this](HANDLE source, int64_t size, const FILE_BASIC_INFO &info, HANDLE dest) {
        const std::string name = Ansi(Rtl::ExtractFileName(SourceName));
        // The gzip signature 1F 8B, method 8 for deflate, and a flag byte in which 8 announces a
        // file name. The name follows the ten fixed bytes and ends with a zero.
        std::vector<unsigned char> header = {0x1F, 0x8B, 8, static_cast<unsigned char>(name.empty() ? 0 : 8)};
        Put32(header, GZipTime(AsFileTime(info.LastWriteTime)));
        header.push_back(0); // extra flags
        header.push_back(0); // operating system
        if (!name.empty())
        {
            header.insert(header.end(), name.begin(), name.end());
            header.push_back(0);
        }
        if (const int e = WriteAll(dest, header.data(), header.size()))
            return e;

        Deflater deflater(CompressionLevel(), CompressionType());
        int64_t made = 0;
        int error = Pump(source, size, [&](const unsigned char *data, DWORD n) {
            // made grows inside the deflater, which may hold input back and write nothing for a
            // piece; the difference is what this piece added. CTotal thus counts deflated data
            // without header and trailer.
            const int64_t before = made;
            const int e = deflater.Write(dest, data, n, made);
            AddWritten(made - before);
            return e;
        });
        if (!error)
        {
            const int64_t before = made;
            error = deflater.Finish(dest, made);
            AddWritten(made - before);
        }
        if (error)
            return error;
        // CRC and size describe the uncompressed data and are known only after Pump has read it
        // all, hence a trailer. It must follow the output of Finish.
        std::vector<unsigned char> trailer;
        Put32(trailer, Crc());
        Put32(trailer, GZipSizeField(static_cast<uint64_t>(UTotal())));
        return WriteAll(dest, trailer.data(), trailer.size());
    });
}

// The archive handle is borrowed; TZip closes it, after this thread has ended. Both events reset
// themselves, so one SetEvent lets exactly one wait through, and they start unset. There is no
// file name yet, as each job brings its own.
TZipThread::TZipThread(HANDLE zStream, bool suspend, uint32_t bufSize, int priority, const std::atomic<bool> &userBreak)
    : TCopyThread({}, {}, bufSize, priority, 0x4000, &userBreak), sDest(zStream),
      JobReady(CreateEventW(nullptr, FALSE, FALSE, nullptr)), JobDone(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
    if (!suspend)
        Start();
}

TZipThread::~TZipThread()
{
    // The events belong to this object: the loop must have ended before they go.
    Terminate();
    // Terminate has to come first: the loop wakes from this event and asks Terminated at once.
    // Without the event it would wait for a job forever.
    SetEvent(JobReady.Get());
    CancelAndWait();
}

int TZipThread::Deflate(const std::wstring &sourceName)
{
    BeginJob(sourceName);
    // The thread's own handle is waited for as well, so a thread that ends without answering does
    // not leave the caller hanging.
    const HANDLE waits[] = {JobDone.Get(), Handle()};
    // The tests run left to right, and the job is handed over only when events and thread exist
    // and the loop has not ended. BeginJob comes before SetEvent, because the worker reads the
    // name as soon as it wakes. When both handles are signalled, JobDone wins and the result
    // counts.
    if (!JobReady || !JobDone || !Handle() || Done() || !SetEvent(JobReady.Get()) ||
        WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0)
        MarkJobDone(ErrRead); // the thread is gone: nothing was read
    return ErrorCode();
}

// What the thread keeps from one file to the next: the compressor (reset, not rebuilt).
struct TZipThread::Work
{
    Work(TCompressionLevel level, TCompressionType type) : Deflate(level, type)
    {
    }
    Deflater Deflate;
};

void TZipThread::Execute()
{
    Conclude([this] {
        std::unique_ptr<Work> work;
        while (WaitForSingleObject(JobReady.Get(), INFINITE) == WAIT_OBJECT_0 && !Terminated())
        {
            int error;
            try
            {
                // Made with the first job; the level and type read then hold for all later files.
                if (!work)
                    work = std::make_unique<Work>(CompressionLevel(), CompressionType());
                error = DeflateFile(*work);
            }
            catch (const std::exception &e)
            {
                XLog::Error(L"TZipThread.Execute", Rtl::FromUtf8(e.what()), SourceName);
                error = ErrRead; // no memory for the buffers, or the progress event failed
            }
            // The result must be in place before JobDone is set, as the caller reads it right
            // after waking.
            MarkJobDone(error);
            SetEvent(JobDone.Get());
        }
        // Conclude adds the kind of job again, so it is taken off here. The last file's error
        // stays readable after the loop.
        return ErrorCode() & 0xFFF;
    });
}

int TZipThread::DeflateFile(Work &work)
{
    Rtl::UniqueHandle source;
    int64_t size = 0;
    if (const int e = OpenSource(source, size))
        return e;
    // Clears what the previous file left in the compressor, even one that was broken off halfway.
    if (!work.Deflate.Reset())
        return ErrWrite;
    int64_t made = 0;
    int error = Pump(source.Get(), size, [&](const unsigned char *data, DWORD n) {
        const int64_t before = made;
        const int e = work.Deflate.Write(sDest, data, n, made);
        AddWritten(made - before);
        return e;
    });
    if (!error)
    {
        // Finish is what brings out data still held in the compressor; for a small file that can
        // be all of it.
        const int64_t before = made;
        error = work.Deflate.Finish(sDest, made);
        AddWritten(made - before);
    }
    return error;
}

// What Close needs to list a packed file in the directory; Add makes one only after the file went
// in completely.
struct ZipEntry
{
    std::string Name;
    TPkHeader Header;
};

class TZipImpl
{
  public:
    Rtl::UniqueHandle File;
    uint32_t BufSize = 0;
    TZipLimits Limits;
    std::vector<ZipEntry> FileList;
    // Lent to Thread, like File. Members go in reverse order of declaration, so the thread
    // declared below ends while both still exist.
    std::atomic<bool> UserBreak{false};
    // Started by the first Add, ended by Close.
    std::unique_ptr<TZipThread> Thread;
    int Priority = THREAD_PRIORITY_NORMAL;
    TProgressEvent OnProgress;
    // Tells a failure to write the archive from trouble with a single source file; Add sets it.
    bool ErrorFlag = false;
    bool Closed = false;
};

TZip::TZip(const std::wstring &destination, const std::wstring &basicDirectory, uint32_t bufSize,
           const TZipLimits &limits)
    : PBase(basicDirectory), PDest(destination), Impl(std::make_unique<TZipImpl>())
{
    Impl->BufSize = bufSize;
    Impl->Limits = limits;
    // An existing archive of that name is emptied. Others may read the file while it is being
    // written, but not write to it.
    Impl->File.Reset(CreateFileW(destination.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!Impl->File)
        throw EZipError("Error creating " + Rtl::ToUtf8(destination), ErrCreate);
}

TZip::~TZip()
{
    try
    {
        // An exception must not leave a destructor, so a failed Close is only logged here. A
        // caller who has to know must call Close first; the second call then does nothing.
        Close();
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"TZip.Destroy", Rtl::FromUtf8(e.what()), PDest);
    }
}

std::string TZip::EntryName(const std::wstring &sourceName) const
{
    // The name is relative to the base folder, and characters from U+0402 up become "_" before the
    // conversion, so "лог.txt" is stored as "___.txt".
    std::wstring name = RelativePath(PBase, sourceName);
    for (wchar_t &c : name)
        if (c >= 0x0402)
            c = L'_';
    return Ansi(name);
}

// Ends in one of three ways: the file is packed, it is passed over without an error (missing, a
// link, over SkipAbove), or EZipError is raised. Returning therefore does not prove that the file
// is in the archive.
void TZip::Add(const std::wstring &sourceName)
{
    if (Impl->Closed)
        throw EZipError(ZipErrorText(ErrWrite), ErrWrite);
    WIN32_FILE_ATTRIBUTE_DATA entry;
    if (!GetFileAttributesExW(sourceName.c_str(), GetFileExInfoStandard, &entry))
    {
        const DWORD e = GetLastError();
        // A file that has vanished, or whose path leads nowhere, is left out quietly; other
        // failures, such as denied access, are raised.
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME ||
            e == ERROR_INVALID_DRIVE || e == ERROR_BAD_NETPATH || e == ERROR_BAD_NET_NAME)
            return; // no such file
        throw EZipError(ZipErrorText(ErrRead), ErrRead);
    }
    // A link may lead anywhere, even back into the folders being packed.
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    {
        XLog::Info(L"Skipped", L"reparse point: " + sourceName);
        return;
    }
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw EZipError(ZipErrorText(ErrRead), ErrRead);
    const uint64_t size = (uint64_t(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    // Only sizes above the limit are skipped; a file of exactly SkipAbove bytes is packed.
    if (size > Impl->Limits.SkipAbove)
    {
        XLog::Info(L"Skipped", sourceName + L" (" + Rtl::IntToStr(static_cast<long long>(size)) + L" bytes)");
        return;
    }
    const std::string name = EntryName(sourceName);
    if (name.size() > MaxNameBytes)
        throw EZipError("Add fail", 0);

    const uint32_t timeStamp = DosTimeStamp(entry.ftLastWriteTime);
    // Decided before any data is read, because the room for 8-byte sizes has to be reserved in the
    // header now and cannot be inserted later.
    const bool large = size > Impl->Limits.LargeFile;
    HANDLE file = Impl->File.Get();

    std::vector<unsigned char> header;
    Put32(header, LocalHeaderSig);
    Put16(header, large ? VersionZip64 : VersionPlain);
    Put16(header, FlagMaximumCompression);
    Put16(header, MethodDeflate);
    Put32(header, timeStamp);
    // CRC and sizes are not known yet. The CRC stands 14 bytes into the header (4 + 2 + 2 + 2 +
    // 4), which is where the patch below goes. In a large entry the size fields stay at
    // 0xFFFFFFFF, which sends readers to the extra field.
    Put32(header, 0);
    Put32(header, large ? 0xFFFFFFFF : 0);
    Put32(header, large ? 0xFFFFFFFF : 0);
    Put16(header, static_cast<uint16_t>(name.size()));
    // 20 is the whole extra field: tag 2, length 2 and two sizes of 8 bytes.
    Put16(header, large ? 20 : 0);
    header.insert(header.end(), name.begin(), name.end());
    // 30 fixed bytes plus the name: for a name of 10 bytes this is 40, and the sizes begin 4
    // further on, at 44.
    const size_t extraAt = header.size();
    if (large)
    {
        Put16(header, 0x0001);
        Put16(header, 16);
        Put64(header, 0);
        Put64(header, 0);
    }

    // Where this entry starts. The patches below count from it and the directory stores it.
    int64_t offset = 0;
    int error = SeekEnd(file, offset) ? WriteAll(file, header.data(), header.size()) : ErrWrite;
    int64_t uTotal = 0, cTotal = 0;
    uint32_t crc = 0;
    if (!error)
    {
        // Made suspended, so that the progress event is in place before the thread runs.
        if (!Impl->Thread)
        {
            Impl->Thread = std::make_unique<TZipThread>(file, true, Impl->BufSize, Impl->Priority, Impl->UserBreak);
            Impl->Thread->SetOnProgress(Impl->OnProgress);
            Impl->Thread->Resume();
        }
        // The caller is a worker (or a test): it waits for the deflate thread without pumping messages.
        TZipThread &thread = *Impl->Thread;
        // The thread appends the data right behind the header through the same handle. The mask
        // takes off the mark of the zip job, so the result compares with the plain codes below.
        error = thread.Deflate(sourceName) & 0xFFF;
        uTotal = thread.UTotal();
        cTotal = thread.CTotal();
        crc = thread.Crc();

        // Holds the CRC and then the sizes: 4 + 8 + 8 bytes for a large entry, 4 + 4 + 4
        // otherwise. The patch is written even when deflating failed.
        unsigned char patch[20];
        Set32(patch, crc);
        int patchError = 0;
        if (large)
        {
            // The zip64 extra field puts the uncompressed size first, while the plain header below
            // wants the compressed size first.
            Set64(patch + 4, static_cast<uint64_t>(uTotal));
            Set64(patch + 12, static_cast<uint64_t>(cTotal));
            patchError = !SeekTo(file, offset + 14) || WriteAll(file, patch, 4) ||
                         !SeekTo(file, offset + static_cast<int64_t>(extraAt) + 4) || WriteAll(file, patch + 4, 16);
        }
        else
        {
            Set32(patch + 4, static_cast<uint32_t>(cTotal));
            Set32(patch + 8, static_cast<uint32_t>(uTotal));
            patchError = !SeekTo(file, offset + 14) || WriteAll(file, patch, 12);
        }
        // The patch left the position inside the header; back to the end, where the archive goes
        // on.
        int64_t end = 0;
        if (!SeekEnd(file, end))
            patchError = 1;
        // An error from deflating is the cause and is not covered up by a failed patch.
        if (patchError && !error)
            error = ErrWrite;
    }
    if (error)
    {
        // Only failures to write count against the archive. The bytes of the failed entry stay in
        // the file, but no directory entry points to them, and the next Add begins behind them.
        Impl->ErrorFlag = error == ErrWrite || error == ErrDiskFull;
        throw EZipError(ZipErrorText(error), error);
    }
    Impl->FileList.push_back(
        {name, TPkHeader(timeStamp, crc, static_cast<uint16_t>(entry.dwFileAttributes), FlagMaximumCompression,
                         MethodDeflate, offset, cTotal, uTotal, Impl->Limits.Zip64Offset)});
}

void TZip::Close()
{
    if (Impl->Closed)
        return;
    // Set before the work, so a Close that raised is not tried again by the destructor.
    Impl->Closed = true;
    // Waits for the thread to end before the directory is written through the handle it shares.
    Impl->Thread.reset();
    const uint64_t wide = Impl->Limits.Zip64Offset;
    // A value at or over the limit is stored as 0xFFFFFFFF, and readers then take it from the
    // zip64 field. The same test must decide below which 8-byte values are written.
    auto field32 = [wide](int64_t v) { return uint64_t(v) >= wide ? 0xFFFFFFFFu : static_cast<uint32_t>(v); };

    std::vector<unsigned char> dir;
    for (const ZipEntry &e : Impl->FileList)
    {
        const TPkHeader &h = e.Header;
        std::vector<unsigned char> extra;
        if (h.Zip64)
        {
            std::vector<unsigned char> values;
            // Only values replaced by 0xFFFFFFFF above may appear, in this fixed order. With a
            // limit of 0xFFFFFFFF, an entry of 1000 bytes at offset 5000000000 carries just its
            // offset: 8 bytes of data.
            if (uint64_t(h.USize) >= wide)
                Put64(values, static_cast<uint64_t>(h.USize));
            if (uint64_t(h.CSize) >= wide)
                Put64(values, static_cast<uint64_t>(h.CSize));
            if (uint64_t(h.Offset) >= wide)
                Put64(values, static_cast<uint64_t>(h.Offset));
            Put16(extra, 0x0001);
            Put16(extra, static_cast<uint16_t>(values.size()));
            extra.insert(extra.end(), values.begin(), values.end());
        }
        const uint16_t version = h.Zip64 ? VersionZip64 : VersionPlain;
        Put32(dir, CentralHeaderSig);
        Put16(dir, version);
        Put16(dir, version);
        Put16(dir, h.GpFlag);
        Put16(dir, h.CompMethode);
        Put32(dir, h.TimeStamp);
        Put32(dir, h.CRC);
        Put32(dir, field32(h.CSize));
        Put32(dir, field32(h.USize));
        Put16(dir, static_cast<uint16_t>(e.Name.size()));
        Put16(dir, static_cast<uint16_t>(extra.size()));
        Put16(dir, 0); // comment
        Put16(dir, 0); // disk
        Put16(dir, 0); // internal attributes
        Put32(dir, h.Attr);
        Put32(dir, field32(h.Offset));
        dir.insert(dir.end(), e.Name.begin(), e.Name.end());
        dir.insert(dir.end(), extra.begin(), extra.end());
    }

    HANDLE file = Impl->File.Get();
    int64_t dirStart = 0;
    bool ok = SeekEnd(file, dirStart);
    // Taken before the end records are appended to the same buffer, because it must cover the
    // entries alone.
    const uint64_t dirSize = dir.size();
    const uint64_t dirEnd = uint64_t(dirStart) + dirSize;
    const uint64_t count = Impl->FileList.size();
    // Either reason calls for the zip64 records: the directory reaches past the offset limit, or
    // there are too many entries.
    const bool zip64End = dirEnd >= wide || count > Impl->Limits.Zip64Entries;
    if (zip64End)
    {
        Put32(dir, Zip64EndSig);
        // The length of the rest of this record, without the signature and this field: 2 + 2 + 4 +
        // 4 + 4 * 8 = 44.
        Put64(dir, 44);
        Put16(dir, VersionZip64);
        Put16(dir, VersionZip64);
        Put32(dir, 0);
        Put32(dir, 0);
        Put64(dir, count);
        Put64(dir, count);
        Put64(dir, dirSize);
        Put64(dir, static_cast<uint64_t>(dirStart));
        Put32(dir, Zip64LocatorSig);
        Put32(dir, 0);
        // The zip64 record starts right after the entries, so their end is its position.
        Put64(dir, dirEnd);
        Put32(dir, 1);
    }
    // 0xFFFF tells readers to take the count from the zip64 record.
    const uint16_t count16 = count > Impl->Limits.Zip64Entries ? 0xFFFF : static_cast<uint16_t>(count);
    Put32(dir, EndSig);
    Put16(dir, 0);
    Put16(dir, 0);
    Put16(dir, count16);
    Put16(dir, count16);
    Put32(dir, zip64End && dirSize >= wide ? 0xFFFFFFFFu : static_cast<uint32_t>(dirSize));
    // Marked whenever the zip64 records exist, even if the offset itself would fit, so that
    // readers go to them.
    Put32(dir, zip64End ? 0xFFFFFFFFu : static_cast<uint32_t>(dirStart));
    Put16(dir, 0);
    ok = ok && WriteAll(file, dir.data(), dir.size()) == 0;
    Impl->FileList.clear();
    // CloseHandle stands first so that it runs even after a failed write; the other way round the
    // handle would stay open.
    ok = CloseHandle(Impl->File.Release()) && ok;
    if (!ok)
        throw EZipError("Error writing " + Rtl::ToUtf8(PDest), ErrWrite);
}

void TZip::CancelThread()
{
    // The deflate thread watches this flag through the reference it was given. It stays set, so
    // later files end with ErrUserBreak too.
    Impl->UserBreak = true;
}

bool TZip::ErrorFlag() const
{
    return Impl->ErrorFlag;
}

void TZip::SetThreadPriority(int priority)
{
    // Kept for a thread that is not made yet, and passed on at once to one that is.
    Impl->Priority = priority;
    if (Impl->Thread)
        Impl->Thread->SetPriority(priority);
}

int TZip::ThreadPriority() const
{
    return Impl->Priority;
}

void TZip::SetOnProgress(TProgressEvent onProgress)
{
    // To be called between two Adds: the worker calls the event without a lock.
    Impl->OnProgress = std::move(onProgress);
    if (Impl->Thread)
        Impl->Thread->SetOnProgress(Impl->OnProgress);
}

void TZip::Resume()
{
    // Does nothing before the first Add has made the thread or once the thread has finished.
    if (Impl->Thread && !Impl->Thread->Done())
        Impl->Thread->Resume();
}
