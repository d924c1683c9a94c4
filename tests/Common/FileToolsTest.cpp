/*
 * Tests the zip writer TZip and the copy and gzip threads by taking their output apart byte by
 * byte with small little-endian readers and zlib. Sources with known bytes, times and attributes
 * are built in a temporary folder and handed to the class under test. For a zip, ReadArchive goes
 * from the end record to the central directory, and each central record's offset leads through
 * LocalAt to the local header and the data that Inflate unpacks. An archive has to be closed or
 * destroyed before it is read, because the directory is written then. The thread classes are
 * started with Resume and polled until Done, after which their totals, error code and destination
 * file are compared with the source.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Common/FileTools.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Support/UpdateFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

using TestSupport::ReadBytes;
using TestSupport::TempDir;
using TestSupport::WriteBytes;

namespace
{

// The folder whose archives an outside reader tests afterwards (tests/Scripts/ZipCheck.sh); empty
// when the exe runs without ctest.
std::wstring ZipCheckFolder()
{
    // Callers append a file name directly to this path, so it has to end in a separator.
    const std::wstring path = TestSupport::EnvironmentFolder(L"QZ_ZIP_CHECK");
    // The result is ignored because the folder already exists from the second call on.
    if (!path.empty())
        CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

// Copies a finished file out of the temporary folder, which does not outlive the test. A failed
// ASSERT returns from this helper alone, so the calling test is marked failed but runs on.
void KeepForCheck(const std::wstring &archive, const std::wstring &name)
{
    // FALSE in the copy below lets a new run overwrite what an earlier one kept under the same
    // name.
    const std::wstring folder = ZipCheckFolder();
    if (!folder.empty())
    {
        ASSERT_TRUE(CopyFileW(archive.c_str(), (folder + name).c_str(), FALSE)) << Rtl::ToUtf8(name);
    }
}

// Reads two little-endian bytes: 50 4B gives 0x4B50. The casts to unsigned char matter because a
// byte such as 0x80 in a signed char would extend its sign over the upper bits. at() throws past
// the end, so a truncated file fails the test instead of reading foreign memory.
uint16_t U16(const std::string &b, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(b.at(at)) |
                                 (static_cast<unsigned char>(b.at(at + 1)) << 8));
}

uint32_t U32(const std::string &b, size_t at)
{
    // The upper half is widened before the shift, since a uint16_t promotes to int and 0x8000 <<
    // 16 does not fit there. The bytes 50 4B 01 02 give 0x02014B50.
    return U16(b, at) | (uint32_t(U16(b, at + 2)) << 16);
}

uint64_t U64(const std::string &b, size_t at)
{
    // Widened first as well: shifting a 32-bit value by 32 is undefined.
    return U32(b, at) | (uint64_t(U32(b, at + 4)) << 32);
}

// One central record, its 32-bit fields as written and the values after its Zip64 extra field.
struct Central
{
    // The two version fields hold 20 for a plain record and 45 for one that needs Zip64.
    uint16_t made, needed, flag, method;
    // time holds the DOS time in its low half and the date in its high half, the layout DosStamp
    // builds. A size of 0xFFFFFFFF means that the true value stands in the extra field.
    uint32_t time, crc, csize32, usize32;
    std::string name, extra;
    uint32_t attr, offset32;
    // The values to calculate with: equal to the 32-bit fields unless those are 0xFFFFFFFF, in
    // which case they come from extra.
    uint64_t usize, csize, offset;
};

// One local header as written.
struct Local
{
    // The sizes here stay as written. With a Zip64 extra field both are 0xFFFFFFFF, so tests take
    // the compressed size from the central record.
    uint16_t needed, flag, method;
    uint32_t time, crc, csize32, usize32;
    std::string name, extra;
    // Index in the archive of the first compressed byte, just after name and extra field. Adding
    // the compressed size gives the place where the next record starts.
    size_t dataAt;
};

// The whole file in memory together with its parsed records. Offsets found in the records index
// straight into bytes.
struct Archive
{
    std::string bytes;
    // End record.
    uint16_t entriesDisk = 0, entries = 0;
    // As written: 0xFFFFFFFF here, or 0xFFFF in the counts, sends the reader to the Zip64 end
    // record.
    uint32_t dirSize32 = 0, dirOffset32 = 0;
    // Zip64 end record and locator, when present.
    bool zip64 = false;
    // z64Size leaves out the record's first 12 bytes, its signature and the size field itself, so
    // a 56-byte record says 44.
    uint64_t z64Size = 0, z64EntriesDisk = 0, z64Entries = 0, z64DirSize = 0, z64DirOffset = 0, locatorOffset = 0;
    uint16_t z64Made = 0, z64Needed = 0;
    uint32_t locatorDisks = 0;
    std::vector<Central> central;

    // Parses the 30 fixed bytes at offset, then the name and the extra field, whose lengths stand
    // at 26 and 28. A wrong signature is reported but parsing goes on, so one bad offset may show
    // up as several failed comparisons.
    Local LocalAt(uint64_t offset) const
    {
        const size_t at = static_cast<size_t>(offset);
        EXPECT_EQ(U32(bytes, at), 0x04034B50u);
        Local l{};
        l.needed = U16(bytes, at + 4);
        l.flag = U16(bytes, at + 6);
        l.method = U16(bytes, at + 8);
        l.time = U32(bytes, at + 10);
        l.crc = U32(bytes, at + 14);
        l.csize32 = U32(bytes, at + 18);
        l.usize32 = U32(bytes, at + 22);
        const uint16_t nameLen = U16(bytes, at + 26), extraLen = U16(bytes, at + 28);
        l.name = bytes.substr(at + 30, nameLen);
        l.extra = bytes.substr(at + 30 + nameLen, extraLen);
        l.dataAt = at + 30 + nameLen + extraLen;
        return l;
    }
};

// Reads the archive as a reader does: the end record, the Zip64 records when the locator is there,
// then every central record with its 64-bit values.
Archive ReadArchive(const std::wstring &path)
{
    Archive a;
    a.bytes = ReadBytes(path);
    const std::string &b = a.bytes;
    // 22 bytes is an end record without a comment. Returning here also keeps the subtraction below
    // from wrapping around to a huge offset.
    if (b.size() < 22)
    {
        ADD_FAILURE() << "archive shorter than its end record";
        return a;
    }
    // The record is taken from the last 22 bytes without a search, which holds only while the
    // archive has no comment. The comment length is checked to be 0 below.
    const size_t end = b.size() - 22;
    EXPECT_EQ(U32(b, end), 0x06054B50u);
    EXPECT_EQ(U16(b, end + 4), 0);
    EXPECT_EQ(U16(b, end + 6), 0);
    a.entriesDisk = U16(b, end + 8);
    a.entries = U16(b, end + 10);
    a.dirSize32 = U32(b, end + 12);
    a.dirOffset32 = U32(b, end + 16);
    EXPECT_EQ(U16(b, end + 20), 0);
    // These start from the 32-bit end record and are replaced when a Zip64 end record is found.
    uint64_t count = a.entries, dirOffset = a.dirOffset32;
    // The locator takes the 20 bytes just before the end record. An empty archive has end == 0, so
    // the size test must come first or end - 20 would wrap.
    if (end >= 20 && U32(b, end - 20) == 0x07064B50)
    {
        a.zip64 = true;
        EXPECT_EQ(U32(b, end - 16), 0u);
        a.locatorOffset = U64(b, end - 12);
        a.locatorDisks = U32(b, end - 4);
        const size_t z = static_cast<size_t>(a.locatorOffset);
        // The writer puts the 56-byte Zip64 end record directly before the locator, with nothing
        // in between.
        EXPECT_EQ(z, end - 20 - 56);
        EXPECT_EQ(U32(b, z), 0x06064B50u);
        a.z64Size = U64(b, z + 4);
        a.z64Made = U16(b, z + 12);
        a.z64Needed = U16(b, z + 14);
        EXPECT_EQ(U32(b, z + 16), 0u);
        EXPECT_EQ(U32(b, z + 20), 0u);
        a.z64EntriesDisk = U64(b, z + 24);
        a.z64Entries = U64(b, z + 32);
        a.z64DirSize = U64(b, z + 40);
        a.z64DirOffset = U64(b, z + 48);
        count = a.z64Entries;
        dirOffset = a.z64DirOffset;
    }
    size_t at = static_cast<size_t>(dirOffset);
    for (uint64_t i = 0; i < count; ++i)
    {
        // Leaving the loop at the first bad signature matters because count comes from the file: a
        // wrong one could otherwise produce a flood of failures.
        if (U32(b, at) != 0x02014B50u)
        {
            ADD_FAILURE() << "no central record " << i << " at " << at;
            break;
        }
        Central c{};
        c.made = U16(b, at + 4);
        c.needed = U16(b, at + 6);
        c.flag = U16(b, at + 8);
        c.method = U16(b, at + 10);
        c.time = U32(b, at + 12);
        c.crc = U32(b, at + 16);
        c.csize32 = U32(b, at + 20);
        c.usize32 = U32(b, at + 24);
        const uint16_t nameLen = U16(b, at + 28), extraLen = U16(b, at + 30);
        EXPECT_EQ(U16(b, at + 32), 0); // comment
        EXPECT_EQ(U16(b, at + 34), 0); // disk
        EXPECT_EQ(U16(b, at + 36), 0); // internal attributes
        c.attr = U32(b, at + 38);
        c.offset32 = U32(b, at + 42);
        c.name = b.substr(at + 46, nameLen);
        c.extra = b.substr(at + 46 + nameLen, extraLen);
        c.usize = c.usize32;
        c.csize = c.csize32;
        c.offset = c.offset32;
        // Position in the extra field. It starts behind the 4-byte header and advances by 8 for
        // each 64-bit value taken.
        size_t e = 0;
        if (!c.extra.empty())
        {
            // Field id 1 is Zip64. Its length leaves out its own 4 header bytes, so an extra field
            // of 28 bytes says 24.
            EXPECT_EQ(U16(c.extra, 0), 1);
            EXPECT_EQ(U16(c.extra, 2), extraLen - 4u);
            e = 4;
        }
        // The order of uncompressed size, compressed size and offset is fixed by the format, and a
        // value is present only when its 32-bit field is all ones. When just the offset is wide,
        // it is the first value, at position 4, and e ends at 12.
        for (uint64_t *v : {&c.usize, &c.csize, &c.offset})
            if (*v == 0xFFFFFFFF)
            {
                *v = U64(c.extra, e);
                e += 8;
            }
        // Equality shows that there is neither a surplus value nor one missing. A record without
        // an extra field passes with 0 on both sides.
        EXPECT_EQ(e, c.extra.size()) << "extra field of " << c.name;
        a.central.push_back(c);
        at += 46 + nameLen + extraLen;
    }
    // at now stands behind the last record, so the distance walked must be the directory size the
    // end record states.
    EXPECT_EQ(at - dirOffset, a.zip64 ? a.z64DirSize : a.dirSize32);
    return a;
}

// Unpacks csize bytes at the given index into a buffer of exactly usize bytes. Reaching the stream
// end with no input and no output space left shows that both sizes are exact, not just large
// enough.
std::string Inflate(const std::string &data, size_t at, uint64_t csize, uint64_t usize)
{
    z_stream s{};
    // Negative window bits select raw deflate data without a zlib header or checksum, which is
    // what zip entries and gzip members carry.
    EXPECT_EQ(inflateInit2(&s, -15), Z_OK);
    std::string out(static_cast<size_t>(usize), '\0');
    // zlib's input pointer may be declared non-const, hence the cast; inflate does not write to
    // its input.
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data() + at));
    s.avail_in = static_cast<uInt>(csize);
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&s, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(s.avail_in, 0u);
    EXPECT_EQ(s.avail_out, 0u);
    inflateEnd(&s);
    return out;
}

// Starts zlib's crc32 from 0, so empty data gives 0.
uint32_t Crc(const std::string &data)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size())));
}

// Text-like bytes that deflate well but not to nothing.
std::string LogText(size_t size, unsigned seed = 1)
{
    // The same size and seed give the same text on each run, so a failure can be repeated. The
    // numbers are taken from x shifted right because the low bits of such a generator repeat in
    // short cycles.
    std::string s;
    unsigned x = seed;
    while (s.size() < size)
    {
        x = x * 1103515245 + 12345;
        s += "12:" + std::to_string((x >> 8) % 60) + ": Adding: Path=C:\\Data\\Log\\file" +
             std::to_string((x >> 16) % 997) + ".log\r\n";
    }
    // The loop overshoots by up to a line. The exact length matters to the tests that probe size
    // limits.
    s.resize(size);
    return s;
}

// Repeatable noise that deflate can hardly shrink, for tests that need compressed output about as
// large as the input. The cast keeps bits 23 to 30 of each step, away from the weak low bits.
std::string RandomBytes(size_t size, unsigned seed = 7)
{
    std::string s(size, '\0');
    unsigned x = seed;
    for (char &c : s)
    {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 23);
    }
    return s;
}

// Gives a file a write time stated in local clock time, the form in which the expected DOS stamps
// are written. The conversion to UTC uses the offset in force now rather than the one of the date,
// so FileTimeToLocalFileTime gives the same clock time back in summer and winter.
void SetLocalWriteTime(const std::wstring &path, WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    // The third member is the day of the week, which SystemTimeToFileTime ignores.
    SYSTEMTIME st{year, month, 0, day, hour, minute, second, 0};
    FILETIME local, utc;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    // Asking for attribute access alone is enough to set times, and the backup flag would let the
    // same call open a folder.
    Rtl::UniqueHandle h(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(h.Valid());
    ASSERT_TRUE(SetFileTime(h.Get(), nullptr, nullptr, &utc));
}

// Packs the date into the high 16 bits and the time into the low 16. For 2021-03-04 05:06:08 the
// date is 41 << 9 | 3 << 5 | 4 = 0x5264 and the time 5 << 11 | 6 << 5 | 4 = 0x28C4, together
// 0x526428C4. Seconds are kept in steps of two, so 59 is stored as 58. The seven year bits end at
// 1980 + 127 = 2107.
uint32_t DosStamp(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second)
{
    return ((((year - 1980) << 9) | (month << 5) | day) << 16) | ((hour << 11) | (minute << 5) | (second / 2));
}

// Runs fn and answers the EZipError it raised (ZipError -1 when none).
std::pair<std::string, int> ZipErrorOf(const std::function<void()> &fn)
{
    // Only EZipError is caught. Any other exception passes on and fails the test with its own
    // message.
    try
    {
        fn();
    }
    catch (const EZipError &e)
    {
        return {e.what(), e.ZipError};
    }
    // -1 is none of the codes the tests compare with, so a call that raises nothing cannot pass
    // for an expected error.
    return {"", -1};
}

} // namespace

// A code is a class flag in the high hex digit combined with a low number for the text: 0x4014 is
// 0x4000 | 20, giving the text for 20 and the suffix for 0x4000. The numbers 0 and 10, on either
// side of the run from 1 to 9, give the unknown text.
TEST(ZipErrorText, CodeTextThenClassSuffix)
{
    const std::pair<int, const char *> cases[] = {
        {1, "Create file error"},
        {2, "Open file error"},
        {0x4002, "Open file error (Zip)"},
        {0x4004, "Read file error (Zip)"},
        {0x1005, "Write file error (Copy)"},
        {0x2006, "Set file attr. error (GZip)"},
        {0x3003, "Close file error (GUnzip)"},
        {0x5007, "Low disk space (Encrypt)"},
        {0x6008, "Illegal GZip header (Decrypt)"},
        {9, "Corrupt file"},
        {0x4014, "Terminated by user (Zip)"},
        {10, "Unknown error"},
        {0, "Unknown error"},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(ZipErrorText(code), text) << code;
}

// Closing without a single entry must still produce a valid archive: the signature and 18 zero
// bytes.
TEST(TZip, EmptyArchiveIsTheEndRecordAlone)
{
    TempDir dir;
    const std::wstring path = dir.File(L"empty.zip");
    {
        TZip zip(path, dir.Path(), 0x100000);
        EXPECT_EQ(zip.PDest, path);
        EXPECT_EQ(zip.PBase, dir.Path());
        zip.Add(dir.File(L"missing.txt")); // a file that vanished: nothing, no error
        zip.Close();
    }
    // The explicit length is needed because the literal holds zero bytes, and a string built from
    // the pointer alone would end after four characters.
    const std::string expected("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);
    EXPECT_EQ(ReadBytes(path), expected);
    KeepForCheck(path, L"empty.zip");
}

// The constructor creates the file itself, so a bad path shows up before the first Add. The code
// is 0x4000 | 1, but the message names the path instead of using the text ZipErrorText has for it.
TEST(TZip, AnArchiveThatCannotBeCreatedRaises)
{
    TempDir dir;
    const std::wstring path = dir.File(L"no such folder\\bug-report.zip");
    const auto [text, code] = ZipErrorOf([&] { TZip zip(path, dir.Path(), 0x100000); });
    EXPECT_EQ(text, "Error creating " + Rtl::ToUtf8(path));
    EXPECT_EQ(code, 0x4001);
}

// Follows four entries from the central directory to their unpacked data and compares the two
// headers of each. The entries cover a file larger than the buffer, a small one, an empty one and
// a duplicate.
TEST(TZip, HeadersReadBackFieldByField)
{
    TempDir dir;
    CreateDirectoryW(dir.File(L"Log").c_str(), nullptr);
    const std::string first = LogText(300000), second = "[Options]\r\nTabs=3\r\n", third;
    WriteBytes(dir.File(L"Log\\zivuvuru.log"), first);
    WriteBytes(dir.File(L"options.ini"), second);
    WriteBytes(dir.File(L"empty.txt"), third);
    // The last two times sit at the ends of the DOS range with odd seconds, so they also show the
    // rounding down: 59 becomes 58 and 1 becomes 0.
    SetLocalWriteTime(dir.File(L"Log\\zivuvuru.log"), 2021, 3, 4, 5, 6, 8);
    SetLocalWriteTime(dir.File(L"options.ini"), 2107, 12, 31, 23, 59, 59);
    SetLocalWriteTime(dir.File(L"empty.txt"), 1980, 1, 1, 0, 0, 1);
    // Attributes come last because a read-only file can no longer be opened for writing its
    // content.
    SetFileAttributesW(dir.File(L"options.ini").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    SetFileAttributesW(dir.File(L"empty.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    const std::wstring path = dir.File(L"out\\headers.zip");
    CreateDirectoryW(dir.File(L"out").c_str(), nullptr);
    {
        // With a 4096-byte buffer the 300000-byte log has to pass through in many pieces.
        TZip zip(path, dir.Path(), 4096);
        zip.Add(dir.File(L"Log\\zivuvuru.log"));
        zip.Add(dir.File(L"options.ini"));
        zip.Add(dir.File(L"empty.txt"));
        zip.Add(dir.File(L"options.ini")); // twice: duplicates stay
        EXPECT_FALSE(zip.ErrorFlag());
    } // the destructor writes the directory
    const Archive a = ReadArchive(path);
    ASSERT_EQ(a.central.size(), 4u);
    EXPECT_FALSE(a.zip64);
    EXPECT_EQ(a.entries, 4);
    EXPECT_EQ(a.entriesDisk, 4);
    const struct
    {
        const char *name;
        // A reference, so the strings above have to outlive the table.
        const std::string &data;
        uint32_t time;
        uint32_t attr;
    } expected[] = {
        {"Log\\zivuvuru.log", first, DosStamp(2021, 3, 4, 5, 6, 8), FILE_ATTRIBUTE_ARCHIVE},
        {"options.ini", second, DosStamp(2107, 12, 31, 23, 59, 58), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {"empty.txt", third, DosStamp(1980, 1, 1, 0, 0, 0), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {"options.ini", second, DosStamp(2107, 12, 31, 23, 59, 58), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
    };
    // Where the next local header must start. Carrying it from entry to entry shows that nothing
    // lies between the data of one file and the header of the next.
    uint64_t nextOffset = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const Central &c = a.central[i];
        EXPECT_EQ(c.name, expected[i].name);
        EXPECT_EQ(c.made, 20);
        EXPECT_EQ(c.needed, 20);
        EXPECT_EQ(c.flag, 2);
        // Method 8 is deflate, used for the empty file too.
        EXPECT_EQ(c.method, 8);
        EXPECT_EQ(c.time, expected[i].time);
        EXPECT_EQ(c.crc, Crc(expected[i].data));
        EXPECT_EQ(c.usize, expected[i].data.size());
        EXPECT_EQ(c.attr, expected[i].attr);
        EXPECT_TRUE(c.extra.empty());
        EXPECT_EQ(c.offset, nextOffset);
        const Local l = a.LocalAt(c.offset);
        EXPECT_EQ(l.needed, 20);
        EXPECT_EQ(l.flag, 2);
        EXPECT_EQ(l.method, 8);
        EXPECT_EQ(l.time, c.time);
        EXPECT_EQ(l.crc, c.crc);
        EXPECT_EQ(l.csize32, c.csize32);
        EXPECT_EQ(l.usize32, c.usize32);
        EXPECT_EQ(l.name, c.name);
        EXPECT_TRUE(l.extra.empty());
        EXPECT_EQ(Inflate(a.bytes, l.dataAt, c.csize, c.usize), expected[i].data);
        nextOffset = l.dataAt + c.csize;
    }
    EXPECT_LT(a.central[0].csize, first.size() / 4); // deflated, not stored
    // After the last entry the same running offset must be the start of the directory.
    EXPECT_EQ(a.dirOffset32, nextOffset);
    KeepForCheck(path, L"headers.zip");
}

// The limit is 4000000 bytes: a file of exactly that size goes in, and one byte more leaves it out
// with a log entry but no exception.
TEST(TZip, SkipSizeIsInclusiveAndSkippedFilesAreLogged)
{
    TestSupport::LogCapture log;
    // Capturing begins before the first Add so that the message about the skipped file is caught.
    log.Start();
    TempDir dir;
    WriteBytes(dir.File(L"exact.log"), LogText(4000000));
    WriteBytes(dir.File(L"over.log"), LogText(4000001));
    const std::wstring path = dir.File(L"sizes.zip");
    {
        TZip zip(path, dir.Path(), 0x100000);
        // The oversized file goes first. Anything written for it would push exact.log away from
        // offset 0.
        zip.Add(dir.File(L"over.log"));
        zip.Add(dir.File(L"exact.log"));
        zip.Close();
    }
    const Archive a = ReadArchive(path);
    ASSERT_EQ(a.central.size(), 1u);
    EXPECT_EQ(a.central[0].name, "exact.log");
    EXPECT_EQ(a.central[0].usize, 4000000u);
    EXPECT_EQ(a.central[0].offset, 0u); // nothing at all was written for the skipped file
    const std::wstring logged = log.Text();
    EXPECT_NE(logged.find(L"Skipped"), std::wstring::npos) << Rtl::ToUtf8(logged);
    EXPECT_NE(logged.find(dir.File(L"over.log")), std::wstring::npos) << Rtl::ToUtf8(logged);
    EXPECT_EQ(logged.find(dir.File(L"exact.log")), std::wstring::npos) << Rtl::ToUtf8(logged);
    log.Stop();
    KeepForCheck(path, L"sizes.zip");
}

// The year field counts from 1980 in seven bits, so 1975 would be negative and 2110 would need
// 130, more than the 127 that fit. Both move to the nearest valid stamp, while 2024 is kept and
// only loses its odd second, 45 to 44.
TEST(TZip, DatesOutsideTheDosRangeAreClamped)
{
    TempDir dir;
    const struct
    {
        const wchar_t *file;
        WORD year;
        uint32_t stamp;
    } cases[] = {
        {L"old.txt", 1975, DosStamp(1980, 1, 1, 0, 0, 0)},
        {L"future.txt", 2110, DosStamp(2107, 12, 31, 23, 59, 58)},
        {L"now.txt", 2024, DosStamp(2024, 6, 15, 12, 30, 44)},
    };
    for (const auto &c : cases)
    {
        WriteBytes(dir.File(c.file), "dated");
        SetLocalWriteTime(dir.File(c.file), c.year, 6, 15, 12, 30, 45);
    }
    const std::wstring path = dir.File(L"dates.zip");
    {
        TZip zip(path, dir.Path(), 0x100000);
        for (const auto &c : cases)
            zip.Add(dir.File(c.file));
        zip.Close();
    }
    const Archive a = ReadArchive(path);
    ASSERT_EQ(a.central.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(a.central[i].time, cases[i].stamp) << cases[i].year;
        EXPECT_EQ(a.LocalAt(a.central[i].offset).time, cases[i].stamp) << cases[i].year;
    }
    KeepForCheck(path, L"dates.zip");
}

// Checks how EntryName forms names; the listed files need not exist, since nothing is added. A
// file outside the base gets a leading "..", and a base matched in another case leaves the rest of
// the name in the file's own spelling.
TEST(TZip, EntryNamesAreRelativeWithBackslashes)
{
    TempDir dir;
    const std::wstring base = dir.File(L"Data\\");
    TZip zip(dir.File(L"names.zip"), base, 0x100000);
    // The expected name is worked out with the machine's own code page, because the result for
    // these characters differs between systems.
    auto ansi = [](const std::wstring &s) {
        char out[64] = "";
        WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, out, sizeof(out), nullptr, nullptr);
        return std::string(out);
    };
    const std::pair<std::wstring, std::string> cases[] = {
        {base + L"Log\\zivuvuru.log", "Log\\zivuvuru.log"},
        {base + L"options.ini", "options.ini"},
        {dir.File(L"data\\LOG\\a.log"), "LOG\\a.log"}, // the base compared without case
        {dir.File(L"Other\\x.txt"), "..\\Other\\x.txt"},
        {base + L"Log\\\x0402\x4E2D.log", "Log\\__.log"},
        {base + L"\x0401-caf\x00E9.txt", ansi(L"\x0401-caf\x00E9.txt")}, // below U+0402: the code page's
    };
    for (const auto &[file, name] : cases)
        EXPECT_EQ(zip.EntryName(file), name) << Rtl::ToUtf8(file);
    // The same base without its trailing backslash is the same folder.
    TZip bare(dir.File(L"names2.zip"), dir.File(L"Data"), 0x100000);
    EXPECT_EQ(bare.EntryName(base + L"Log\\zivuvuru.log"), "Log\\zivuvuru.log");
}

// The limit applies to the stored relative name. The two folders and their separators take 202
// characters, so 53 more give the 255 that fit, 54 give 256 and 98 give 300.
TEST(TZip, NamesOfUpTo255BytesAreAddedLongerOnesFail)
{
    TempDir dir;
    // Components stay below the file system's own limit; the whole relative name does not.
    const std::wstring folder = std::wstring(100, L'f') + L"\\" + std::wstring(100, L'g') + L"\\";
    // CreateDirectoryW makes one level at a time, so the outer folder of 100 characters comes
    // first.
    CreateDirectoryW(dir.File(folder.substr(0, 100)).c_str(), nullptr);
    CreateDirectoryW(dir.File(folder).c_str(), nullptr);
    const std::wstring fits = folder + std::wstring(255 - folder.size(), L'a');
    const std::wstring tooLong = folder + std::wstring(256 - folder.size(), L'b');
    const std::wstring muchTooLong = folder + std::wstring(300 - folder.size(), L'c');
    const std::wstring wide = L"Log\\\x0402\x0410\x0411.log"; // "_" for each, one byte each
    CreateDirectoryW(dir.File(L"Log").c_str(), nullptr);
    for (const std::wstring &f : {fits, tooLong, muchTooLong, wide})
        WriteBytes(dir.File(f), "name");
    const std::wstring path = dir.File(L"names.zip");
    {
        TZip zip(path, dir.Path(), 0x100000);
        zip.Add(dir.File(fits));
        for (const std::wstring &f : {tooLong, muchTooLong})
        {
            // The code is the bare class flag with no number in its low part, and the error flag
            // stays clear: a refused name does not spoil the archive for later files.
            const auto [text, code] = ZipErrorOf([&] { zip.Add(dir.File(f)); });
            EXPECT_EQ(text, "Add fail");
            EXPECT_EQ(code, 0x4000);
        }
        EXPECT_FALSE(zip.ErrorFlag());
        zip.Add(dir.File(wide));
        zip.Close();
    }
    const Archive a = ReadArchive(path);
    ASSERT_EQ(a.central.size(), 2u);
    EXPECT_EQ(a.central[0].name, Rtl::ToUtf8(fits));
    EXPECT_EQ(a.central[0].name.size(), 255u);
    EXPECT_EQ(a.central[1].name, "Log\\___.log");
    EXPECT_EQ(a.LocalAt(a.central[1].offset).name, "Log\\___.log");
    // The refused names left nothing behind: the second entry follows the first.
    const Local first = a.LocalAt(0);
    EXPECT_EQ(a.central[1].offset, first.dataAt + a.central[0].csize);
    KeepForCheck(path, L"names.zip");
}

// Three ways a source can fail between good entries: held by another handle, a folder in place of
// a file, and gone altogether. The first two raise and the last is passed over, and the archive
// must still close into something readable. The exception text has no class suffix, although its
// code carries the class flag.
TEST(TZip, FailedAddsRaiseAndLeaveTheArchiveUsable)
{
    TempDir dir;
    WriteBytes(dir.File(L"locked.log"), LogText(5000));
    WriteBytes(dir.File(L"good.ini"), "[x]\r\na=1\r\n");
    CreateDirectoryW(dir.File(L"x.log").c_str(), nullptr);
    const std::wstring path = dir.File(L"failed.zip");
    {
        TZip zip(path, dir.Path(), 0x100000);
        {
            // Another program holds the file without read sharing.
            Rtl::UniqueHandle holder(CreateFileW(dir.File(L"locked.log").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                 nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(holder.Valid());
            // The local header is already in the archive when opening the source fails, which is
            // why an orphan is found at offset 0 later.
            const auto [text, code] = ZipErrorOf([&] { zip.Add(dir.File(L"locked.log")); });
            EXPECT_EQ(text, "Open file error");
            EXPECT_EQ(code, 0x4002);
            EXPECT_FALSE(zip.ErrorFlag());
        }
        const auto [text, code] = ZipErrorOf([&] { zip.Add(dir.File(L"x.log")); });
        EXPECT_EQ(text, "Read file error");
        EXPECT_EQ(code, 0x4004);
        zip.Add(dir.File(L"gone.log"));
        zip.Add(dir.File(L"good.ini"));
        zip.Close();
    }
    const Archive a = ReadArchive(path);
    ASSERT_EQ(a.central.size(), 1u);
    EXPECT_EQ(a.central[0].name, "good.ini");
    // The refused file's local header stays in front, without a central record.
    const Local orphan = a.LocalAt(0);
    EXPECT_EQ(orphan.name, "locked.log");
    // The good entry must point past the orphan. Readers that go by the central directory never
    // come across the leftover header.
    EXPECT_GT(a.central[0].offset, 0u);
    EXPECT_EQ(Inflate(a.bytes, a.LocalAt(a.central[0].offset).dataAt, a.central[0].csize, a.central[0].usize),
              "[x]\r\na=1\r\n");
    KeepForCheck(path, L"failed.zip");
}

// Cancelling is permanent for the object: the Add in progress raises, and so does the next one,
// even for a ten-byte file that went in before. Close still writes a directory with the finished
// entry, while the partial data of the other stays unlisted.
TEST(TZip, CancelStopsTheRunningAndEveryLaterAdd)
{
    TempDir dir;
    // 3900000 stays under the 4000000-byte limit, so the file is compressed and not skipped.
    const std::string big = RandomBytes(3900000); // deflates slowly and barely shrinks
    WriteBytes(dir.File(L"a.log"), big);
    WriteBytes(dir.File(L"b.log"), LogText(10));
    const std::wstring path = dir.File(L"cancel.zip");
    TZip zip(path, dir.Path(), 4096);
    zip.Add(dir.File(L"b.log"));
    // Another thread cancels once the deflate output of a.log reaches the archive.
    std::atomic<bool> cancelled{false};
    std::thread canceller([&] {
        // The deadline ends the thread even if the archive never grows, so join cannot hang and
        // the check on cancelled reports the failure.
        const DWORD until = GetTickCount() + 10000;
        WIN32_FILE_ATTRIBUTE_DATA d{};
        while (GetTickCount() < until)
            if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d) && d.nFileSizeLow > 200000)
            {
                zip.CancelThread();
                cancelled = true;
                return;
            }
    });
    // Not const, so that std::tie can assign the second result to the same names.
    auto [text, code] = ZipErrorOf([&] { zip.Add(dir.File(L"a.log")); });
    // Joined before any ASSERT can return, because destroying a joinable std::thread ends the
    // program.
    canceller.join();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(text, "Terminated by user");
    EXPECT_EQ(code, 0x4014);
    std::tie(text, code) = ZipErrorOf([&] { zip.Add(dir.File(L"b.log")); });
    EXPECT_EQ(text, "Terminated by user");
    EXPECT_EQ(code, 0x4014);
    EXPECT_FALSE(zip.ErrorFlag());
    zip.Close();
    const Archive a = ReadArchive(path);
    ASSERT_EQ(a.central.size(), 1u);
    EXPECT_EQ(a.central[0].name, "b.log");
    EXPECT_LT(a.bytes.size(), big.size()); // a.log stopped part way
}

// The size is fixed when the file is opened, so header, CRC and data agree although another writer
// keeps appending. Appending leaves earlier bytes alone, so the first usize bytes of the final
// file are what Add had to store.
TEST(TZip, AFileGrowingDuringAddGoesInAsItWasWhenOpened)
{
    TempDir dir;
    const std::wstring file = dir.File(L"growing.log");
    WriteBytes(file, LogText(3000000));
    std::atomic<bool> stop{false};
    std::atomic<int> appended{0};
    std::thread writer([&] {
        // The share flags let Add open the file while this handle is writing to it.
        Rtl::UniqueHandle h(CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
        const std::string line = "12:00:00 : one more line of the running program\r\n";
        while (h.Valid() && !stop)
        {
            DWORD written = 0;
            WriteFile(h.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            ++appended;
        }
    });
    // Waiting for ten appends makes sure the writer is running before Add starts. On failure it is
    // stopped and joined first, since FAIL returns from the test.
    if (!TestSupport::WaitUntil([&] { return appended >= 10; }))
    {
        stop = true;
        writer.join();
        FAIL() << "the writer could not append";
    }
    const std::wstring path = dir.File(L"growing.zip");
    {
        TZip zip(path, dir.Path(), 4096);
        // Compared again after Add: without growth in between, the test would pass without having
        // tested anything.
        const int before = appended;
        // An EXPECT rather than an ASSERT, so that a failure still reaches the join below.
        EXPECT_NO_THROW(zip.Add(file));
        EXPECT_GT(appended - before, 0) << "the file did not grow during Add";
        stop = true;
        writer.join();
        zip.Close();
    }
    // Read only after the writer has been joined, so the content no longer changes.
    const std::string now = ReadBytes(file);
    const Archive a = ReadArchive(path);
    ASSERT_EQ(a.central.size(), 1u);
    const Central &c = a.central[0];
    EXPECT_GE(c.usize, 3000000u);
    EXPECT_LT(c.usize, now.size());
    EXPECT_EQ(c.crc, Crc(now.substr(0, static_cast<size_t>(c.usize))));
    EXPECT_EQ(Inflate(a.bytes, a.LocalAt(c.offset).dataAt, c.csize, c.usize),
              now.substr(0, static_cast<size_t>(c.usize)));
    KeepForCheck(path, L"growing.zip");
}

// Lowers the limits so that two files of 1000 bytes produce the layouts that otherwise need
// gigabytes or tens of thousands of entries. In the cases the first limit decides the local extra
// field, the third the entry count, and the fourth the point where central and end record values
// go wide.
TEST(TZip, LayoutsByLimits)
{
    TempDir dir;
    const std::string data = RandomBytes(1000); // deflates to more than the lowered limits
    WriteBytes(dir.File(L"a.bin"), data);
    WriteBytes(dir.File(L"b.bin"), data);
    const struct
    {
        const wchar_t *archive;
        TZipLimits limits;
        // Can differ from the central version: in the first case the local header says 45 and the
        // central record 20, because only the local one has 64-bit fields.
        uint16_t localVersion;
        uint16_t centralVersion[2]; // of the first entry (offset 0) and the second
        size_t localExtra;
        // 4 header bytes and 8 for each wide value: 20 for two sizes, 28 with the offset as well,
        // 12 for the offset alone.
        size_t centralExtra[2];
        bool zip64End;
        // 0xFFFF once the entry limit is passed, even though the real count of 2 would fit. The
        // Zip64 end record then holds the 2.
        uint16_t endCount;
        // The directory size goes wide by its own value. In the last case the two records take 46
        // + 5 + 20 and 46 + 5 + 28 bytes, 150 together, which passes the limit of 100; the same
        // 150 stays below 500 in the second case.
        bool wideDirSize;
    } cases[] = {
        // A large file: the local Zip64 extra field beside a 32-bit central record.
        {L"large-local.zip", {500, 4000000, 65535, 1ull << 32}, 45, {20, 20}, 20, {0, 0}, false, 2, false},
        // Large and 64-bit fields: both extra fields, the sizes and the second offset in 64 bits.
        {L"large-both.zip", {500, 4000000, 65535, 500}, 45, {45, 45}, 20, {4 + 16, 4 + 24}, true, 2, false},
        // From 1020 on (above either size): only the second entry's offset goes wide; the directory ends past it.
        {L"offset64.zip", {0xFF000000, 4000000, 65535, 1020}, 20, {20, 45}, 0, {0, 4 + 8}, true, 2, false},
        // More entries than the limit: counts 0xFFFF and the Zip64 end records.
        {L"entries64.zip", {0xFF000000, 4000000, 1, 1ull << 32}, 20, {20, 20}, 0, {0, 0}, true, 0xFFFF, false},
        // Everything lowered below the directory's own size.
        {L"all64.zip", {500, 4000000, 1, 100}, 45, {45, 45}, 20, {4 + 16, 4 + 24}, true, 0xFFFF, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.archive));
        const std::wstring path = dir.File(c.archive);
        {
            TZip zip(path, dir.Path(), 0x100000, c.limits);
            zip.Add(dir.File(L"a.bin"));
            zip.Add(dir.File(L"b.bin"));
            zip.Close();
        }
        const Archive a = ReadArchive(path);
        ASSERT_EQ(a.central.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(i);
            const Central &e = a.central[i];
            EXPECT_EQ(e.usize, data.size());
            EXPECT_EQ(e.made, c.centralVersion[i]);
            EXPECT_EQ(e.needed, c.centralVersion[i]);
            EXPECT_EQ(e.extra.size(), c.centralExtra[i]);
            const Local l = a.LocalAt(e.offset);
            EXPECT_EQ(l.needed, c.localVersion);
            // An ASSERT, because the reads from the extra field below depend on its length.
            ASSERT_EQ(l.extra.size(), c.localExtra);
            if (c.localExtra)
            {
                EXPECT_EQ(l.csize32, 0xFFFFFFFFu);
                EXPECT_EQ(l.usize32, 0xFFFFFFFFu);
                EXPECT_EQ(U16(l.extra, 0), 1);
                EXPECT_EQ(U16(l.extra, 2), 16);
                // The local field holds the uncompressed size at 4 and the compressed size at 12,
                // with no offset.
                EXPECT_EQ(U64(l.extra, 4), data.size());
                EXPECT_EQ(U64(l.extra, 12), e.csize);
            }
            else
            {
                EXPECT_EQ(l.usize32, data.size());
                EXPECT_EQ(l.csize32, e.csize);
            }
            EXPECT_EQ(l.crc, Crc(data));
            EXPECT_EQ(Inflate(a.bytes, l.dataAt, e.csize, e.usize), data);
        }
        EXPECT_EQ(a.zip64, c.zip64End);
        EXPECT_EQ(a.entries, c.endCount);
        EXPECT_EQ(a.entriesDisk, c.endCount);
        if (c.zip64End)
        {
            // Wide whenever the Zip64 records are present, also when the offset itself would fit,
            // as in the case with only the entry limit lowered.
            EXPECT_EQ(a.dirOffset32, 0xFFFFFFFFu);
            EXPECT_EQ(a.z64Size, 44u);
            EXPECT_EQ(a.z64Made, 45);
            EXPECT_EQ(a.z64Needed, 45);
            EXPECT_EQ(a.z64Entries, 2u);
            EXPECT_EQ(a.z64EntriesDisk, 2u);
            EXPECT_EQ(a.locatorDisks, 1u);
            // The Zip64 end record starts right where the directory ends.
            EXPECT_EQ(a.z64DirOffset + a.z64DirSize, a.locatorOffset);
            EXPECT_EQ(a.dirSize32, c.wideDirSize ? 0xFFFFFFFFu : a.z64DirSize);
        }
        KeepForCheck(path, c.archive);
    }
}

// Passes the real 16-bit entry limit of 65535 with the default limits. The directory stays small
// at 70000 records of 46 + 5 = 51 bytes, or 3570000, so its size keeps the 32-bit field, and
// single entries stay at version 20 without an extra field.
TEST(TZip, SeventyThousandEntriesGetTheZip64EndRecords)
{
    TempDir dir;
    const std::string data = "12:00:00 : Started\r\n";
    WriteBytes(dir.File(L"s.log"), data);
    const std::wstring path = dir.File(L"many.zip");
    constexpr uint64_t count = 70000;
    {
        TZip zip(path, dir.Path(), 0x10000);
        for (uint64_t i = 0; i < count; ++i)
            zip.Add(dir.File(L"s.log"));
        zip.Close();
    }
    const Archive a = ReadArchive(path);
    ASSERT_EQ(a.central.size(), count);
    EXPECT_EQ(a.entries, 0xFFFF);
    EXPECT_EQ(a.entriesDisk, 0xFFFF);
    EXPECT_EQ(a.dirOffset32, 0xFFFFFFFFu);
    ASSERT_TRUE(a.zip64);
    EXPECT_EQ(a.z64Entries, count);
    EXPECT_EQ(a.z64EntriesDisk, count);
    EXPECT_EQ(a.dirSize32, a.z64DirSize); // the size itself still fits
    EXPECT_EQ(a.z64DirOffset + a.z64DirSize, a.locatorOffset);
    const Central &last = a.central.back();
    EXPECT_EQ(last.name, "s.log");
    EXPECT_EQ(last.crc, Crc(data));
    EXPECT_EQ(last.made, 20);
    EXPECT_TRUE(last.extra.empty());
    EXPECT_EQ(Inflate(a.bytes, a.LocalAt(last.offset).dataAt, last.csize, last.usize), data);
    KeepForCheck(path, L"many.zip");
}

namespace
{

// A failed query is reported and gives a zero time, so a later comparison does not read
// uninitialized values.
FILETIME LastWrite(const std::wstring &path)
{
    WIN32_FILE_ATTRIBUTE_DATA d{};
    EXPECT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) << Rtl::ToUtf8(path);
    return d.ftLastWriteTime;
}

// Compares the full 100-nanosecond value, with none of the rounding a DOS stamp would bring.
bool SameTime(const FILETIME &a, const FILETIME &b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Waits as the archive's caller does: polling Done.
void WaitDone(const TCopyThread &thread)
{
    // The ASSERT leaves this helper only. After a timeout the test goes on and its later checks
    // are likely to fail as well.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return thread.Done(); }, 30000)) << "the thread did not finish";
}

// Splits a 64-bit tick count into the two halves of a FILETIME; the first cast drops the upper 32
// bits.
FILETIME FileTimeOf(uint64_t t)
{
    return {static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

// The name as gzip members store it here, in the system code page. Names have to fit MAX_PATH
// bytes with their terminator.
std::string AnsiOf(const std::wstring &s)
{
    char out[MAX_PATH] = "";
    WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, out, sizeof(out), nullptr, nullptr);
    return out;
}

} // namespace

// Both header fields are 32 bits wide but treat overflow differently: the size wraps, and the time
// falls back to 0, which in gzip means that no time stamp is available.
TEST(GZipFields, SizeModulo4GiBAndUnixTimeWithinRange)
{
    const std::pair<uint64_t, uint32_t> sizes[] = {
        {0, 0},
        {4000000, 4000000},
        {0xFFFFFFFFull, 0xFFFFFFFFu},
        {1ull << 32, 0}, // readers compare the size modulo 2^32: 0xFFFFFFFF would fail them
        {(1ull << 32) + 5, 5},
    };
    for (const auto &[size, field] : sizes)
        EXPECT_EQ(GZipSizeField(size), field) << size;
    // FILETIME counts ticks of 100 nanoseconds from 1601. epoch is 1970 in that count and second
    // is 10000000 ticks, so one and a half seconds after it give 1, with the fraction cut off.
    constexpr uint64_t epoch = 116444736000000000ull, second = 10000000;
    const std::pair<uint64_t, uint32_t> times[] = {
        {epoch, 0},
        {epoch + second + second / 2, 1},
        {epoch - second, 0}, // before 1970: no time stamp
        {epoch + 1700000000ull * second, 1700000000u},
        {epoch + 0xFFFFFFFFull * second, 0xFFFFFFFFu},
        {epoch + 0x100000000ull * second, 0}, // after 2106: no time stamp, not a wrapped one
    };
    for (const auto &[t, unix] : times)
        EXPECT_EQ(GZipTime(FileTimeOf(t)), unix) << t;
}

// Checks each gzip file against its layout: a 10-byte header, the name with its zero byte, raw
// deflate data, then CRC and size in 4 bytes each. The cases vary level, strategy and buffer size,
// and the data must unpack unchanged in all of them.
TEST(TGZipThread, MembersCarryNameTimeDataCrcAndSize)
{
    TempDir dir;
    const std::string log = LogText(300000);
    const struct
    {
        const wchar_t *source;
        std::string data;
        uint32_t bufSize;
        TCompressionLevel level;
        TCompressionType type;
        const wchar_t *kept; // for the outside readers
    } cases[] = {
        {L"zivuvuru.log", log, 4096, TCompressionLevel::zcDefault, TCompressionType::zsDefault, L"log.gz"},
        {L"empty.txt", "", 0x100000, TCompressionLevel::zcDefault, TCompressionType::zsDefault, L"empty.gz"},
        {L"stored.log", log, 65536, TCompressionLevel::zcNone, TCompressionType::zsDefault, L"stored.gz"},
        {L"fastest.log", log, 65536, TCompressionLevel::zcFastest, TCompressionType::zsFiltered, L"fastest.gz"},
        {L"max.log", log, 0x100000, TCompressionLevel::zcMax, TCompressionType::zsDefault, L"max.gz"},
        {L"huffman.bin", RandomBytes(100000), 7000, TCompressionLevel::zcDefault, TCompressionType::zsHuffman,
         L"huffman.gz"},
        {L"rle.log", log, 4096, TCompressionLevel::zcDefault, TCompressionType::zsRLE, L"rle.gz"},
        {L"caf\x00E9 fixed.ini", "[Options]\r\nTabs=3\r\n", 4096, TCompressionLevel::zcMax, TCompressionType::zsFixed,
         L"fixed.gz"},
    };
    CreateDirectoryW(dir.File(L"out").c_str(), nullptr);
    // Set by the first case and used as the upper bound for the maximum level, so the default case
    // has to stay ahead of that one in the table.
    int64_t defaultSize = 0;
    for (const auto &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.source));
        const std::wstring source = dir.File(c.source), dest = dir.File(L"out\\") + c.kept;
        WriteBytes(source, c.data);
        SetLocalWriteTime(source, 2021, 3, 4, 5, 6, 8);
        SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
        // The thread is created suspended, which leaves time to choose level and strategy before
        // Resume.
        TGZipThread thread(source, dest, true, c.bufSize);
        EXPECT_EQ(thread.CompressionLevel(), TCompressionLevel::zcDefault);
        EXPECT_EQ(thread.CompressionType(), TCompressionType::zsDefault);
        thread.SetCompressionLevel(c.level);
        thread.SetCompressionType(c.type);
        thread.Resume();
        WaitDone(thread);
        EXPECT_EQ(thread.ErrorCode(), 0);
        EXPECT_EQ(thread.UTotal(), static_cast<int64_t>(c.data.size()));
        EXPECT_EQ(thread.Crc(), Crc(c.data));

        const std::string gz = ReadBytes(dest);
        const std::string name = AnsiOf(c.source);
        // For "empty.txt" this is 10 + 9 + 1 = 20.
        const size_t dataAt = 10 + name.size() + 1;
        ASSERT_GE(gz.size(), dataAt + 8);
        // The gzip signature 1F 8B, method 8 for deflate, and flag 8, which says that a file name
        // follows.
        EXPECT_EQ(gz.substr(0, 4), std::string("\x1F\x8B\x08\x08", 4));
        EXPECT_EQ(U32(gz, 4), GZipTime(LastWrite(source)));
        EXPECT_NE(U32(gz, 4), 0u);
        EXPECT_EQ(gz.substr(8, 2), std::string("\0\0", 2)); // extra flags, operating system
        EXPECT_EQ(gz.substr(10, name.size() + 1), name + '\0');
        // What remains between the name and the 8-byte trailer. CTotal must match it, so it counts
        // the deflate data without header and trailer.
        const uint64_t csize = gz.size() - dataAt - 8;
        EXPECT_EQ(thread.CTotal(), static_cast<int64_t>(csize));
        EXPECT_EQ(Inflate(gz, dataAt, csize, c.data.size()), c.data);
        EXPECT_EQ(U32(gz, gz.size() - 8), Crc(c.data));
        EXPECT_EQ(U32(gz, gz.size() - 4), c.data.size());
        EXPECT_TRUE(SameTime(LastWrite(dest), LastWrite(source)));
        EXPECT_EQ(GetFileAttributesW(dest.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

        if (c.data == log && c.level == TCompressionLevel::zcNone)
        {
            // Stored blocks carry small headers of their own, so the result is a little larger
            // than the input.
            EXPECT_GT(csize, log.size()); // stored, not deflated
        }
        if (c.data == log && c.level == TCompressionLevel::zcDefault && c.type == TCompressionType::zsDefault)
            defaultSize = static_cast<int64_t>(csize);
        if (c.data == log && c.level == TCompressionLevel::zcMax)
        {
            EXPECT_LE(static_cast<int64_t>(csize), defaultSize);
        }
        // Without this the copy kept for checking would be hidden too, and CopyFileW refuses to
        // overwrite a hidden file on the next run.
        SetFileAttributesW(dest.c_str(), FILE_ATTRIBUTE_NORMAL);
        KeepForCheck(dest, c.kept);
        const std::wstring check = ZipCheckFolder();
        // The plain content goes beside the kept file so that an outside reader's output can be
        // compared with it.
        if (!check.empty())
            WriteBytes(check + c.kept + L".src", c.data);
    }
}

// Follows one copy from its suspended start to Done. The callback only records what it sees, and
// the test looks at the results after the thread has finished, so these variables need no lock.
TEST(TCopyThread, CopiesBytesTimeAndAttributesReportingEachChunkOnItsThread)
{
    TempDir dir;
    const std::string data = RandomBytes(300000);
    const std::wstring source = dir.File(L"source.log"), dest = dir.File(L"copy.log");
    WriteBytes(source, data);
    SetLocalWriteTime(source, 2019, 11, 12, 13, 14, 16);
    SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    // An existing hidden, read-only file is replaced.
    WriteBytes(dest, "older copy");
    SetFileAttributesW(dest.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);

    TCopyThread thread(source, dest, true, 4096, THREAD_PRIORITY_BELOW_NORMAL);
    std::vector<int> increments;
    bool onWorker = true, sameSender = true, priority = true;
    const DWORD caller = GetCurrentThreadId();
    thread.SetOnProgress([&](TCopyThread &sender, int increment) {
        increments.push_back(increment);
        onWorker = onWorker && GetCurrentThreadId() != caller && GetCurrentThreadId() == sender.ThreadId();
        sameSender = sameSender && &sender == &thread;
        priority = priority && GetThreadPriority(GetCurrentThread()) == THREAD_PRIORITY_BELOW_NORMAL;
    });
    // Gives a thread that wrongly started at once the time to show itself. The old destination
    // must also be untouched until Resume.
    Sleep(50);
    EXPECT_FALSE(thread.Done()) << "a suspended thread ran";
    EXPECT_TRUE(ReadBytes(dest) == "older copy");
    thread.Resume();
    WaitDone(thread);
    thread.Resume(); // once done: nothing
    EXPECT_EQ(thread.ErrorCode(), 0);
    EXPECT_EQ(ReadBytes(dest), data);
    EXPECT_EQ(thread.UTotal(), 300000);
    // Nothing is compressed in a copy, so both totals are the file size.
    EXPECT_EQ(thread.CTotal(), 300000);
    EXPECT_EQ(thread.Crc(), Crc(data));
    EXPECT_TRUE(SameTime(LastWrite(dest), LastWrite(source)));
    EXPECT_EQ(GetFileAttributesW(dest.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    // Rounded up: 73 full chunks of 4096 make 299008 bytes, and a 74th carries the remaining 992.
    EXPECT_EQ(increments.size(), (300000u + 4095) / 4096);
    int sum = 0;
    for (int i : increments)
    {
        EXPECT_LE(i, 4096);
        sum += i;
    }
    EXPECT_EQ(sum, 300000);
    EXPECT_TRUE(onWorker);
    EXPECT_TRUE(sameSender);
    EXPECT_TRUE(priority);
    // Read-only files cannot be deleted, so this clears the way for removing the temporary folder.
    SetFileAttributesW(dest.c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Runs the same failures through both classes. Each result is the class flag combined with the
// number of the failure, so a cancelled copy gives 0x1000 | 20 = 0x1014. Several cases share
// a.out, so one that left it behind would disturb those after it.
TEST(CopyAndGZipThreads, FailuresCarryTheClassFlagAndLeaveNoHalfFile)
{
    TempDir dir;
    const std::string data = LogText(200000);
    const std::wstring source = dir.File(L"source.log");
    WriteBytes(source, data);
    CreateDirectoryW(dir.File(L"folder").c_str(), nullptr);
    WriteBytes(dir.File(L"locked.gz"), "held by another program");
    const struct
    {
        const char *what;
        std::wstring source, dest;
        int code;
        bool cancel; // from the progress event, after the first chunk
    } cases[] = {
        {"missing source", dir.File(L"missing.log"), dir.File(L"a.out"), 2, false},
        {"no destination name", source, L"", 2, false},
        {"destination folder missing", source, dir.File(L"no such folder\\a.out"), 1, false},
        {"destination is a folder", source, dir.File(L"folder"), 1, false},
        {"destination is the source", source, source, 1, false},
        {"destination is the source spelt otherwise", source, dir.File(L"SOURCE.LOG"), 1, false},
        {"destination held without sharing", source, dir.File(L"locked.gz"), 1, false},
        {"cancelled", source, dir.File(L"a.out"), 20, true},
    };
    // Held without sharing while the whole table runs, so the destination cannot be opened or
    // replaced.
    Rtl::UniqueHandle holder(CreateFileW(dir.File(L"locked.gz").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder.Valid());
    // Each kind pairs its error flag with a function that makes the thread, handed back as the
    // base class so that one loop serves both.
    const std::pair<int, std::function<std::unique_ptr<TCopyThread>(const std::wstring &, const std::wstring &)>>
        kinds[] = {
            {0x1000, [](auto &s, auto &d) { return std::make_unique<TCopyThread>(s, d, true, 4096); }},
            {0x2000, [](auto &s, auto &d) { return std::make_unique<TGZipThread>(s, d, true, 4096); }},
        };
    for (const auto &[flag, make] : kinds)
        for (const auto &c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (flag == 0x1000 ? " (copy)" : " (gzip)"));
            std::unique_ptr<TCopyThread> thread = make(c.source, c.dest);
            if (c.cancel)
                thread->SetOnProgress([](TCopyThread &sender, int) { sender.CancelThread(); });
            thread->Resume();
            WaitDone(*thread);
            EXPECT_EQ(thread->ErrorCode(), flag | c.code);
            // Only the beginning is compared, because the full text ends in the suffix of the
            // class.
            EXPECT_EQ(ZipErrorText(thread->ErrorCode()).substr(0, ZipErrorText(c.code).size()), ZipErrorText(c.code));
            if (c.cancel)
            {
                // Cancelling from the first progress call takes effect before a second chunk is
                // counted.
                EXPECT_EQ(thread->UTotal(), 4096);
            }
            EXPECT_TRUE(ReadBytes(source) == data) << "the source changed";
            EXPECT_FALSE(TestSupport::FileExists(dir.File(L"a.out"))) << "a destination was left";
            EXPECT_EQ(GetFileAttributesW(dir.File(L"folder").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
        }
    // Released first, since the handle's missing share rights would block the read below as well.
    holder.Reset();
    EXPECT_EQ(ReadBytes(dir.File(L"locked.gz")), "held by another program");
}

// The destructor has to cancel the work, wait for the thread and remove the partial destination.
// The file is looked for right after the inner scope ends, so a removal that came later would be
// noticed.
TEST(TCopyThread, DestroyingARunningThreadStopsItWithoutAHalfFile)
{
    TempDir dir;
    const std::string data = RandomBytes(3000000);
    WriteBytes(dir.File(L"big.bin"), data);
    for (int kind = 0; kind < 2; ++kind)
    {
        SCOPED_TRACE(kind);
        const std::wstring dest = dir.File(L"big.out");
        // Declared outside the inner scope because the callback uses it until the thread is
        // destroyed.
        std::atomic<int> chunks{0};
        {
            std::unique_ptr<TCopyThread> thread =
                kind ? std::make_unique<TGZipThread>(dir.File(L"big.bin"), dest, true, 1024)
                     : std::make_unique<TCopyThread>(dir.File(L"big.bin"), dest, true, 1024);
            thread->SetOnProgress([&](TCopyThread &, int) {
                ++chunks;
                Sleep(1); // the whole file would take seconds
            });
            thread->Resume();
            // After three chunks the work is under way but far from its end: 3000000 bytes in
            // pieces of 1024 make 2930 chunks, just above the bound checked below.
            ASSERT_TRUE(TestSupport::WaitUntil([&] { return chunks > 2; }));
        }
        EXPECT_LT(chunks, 2900) << "the destructor let the work run to its end";
        EXPECT_FALSE(TestSupport::FileExists(dest));
    }
}

// Settings made on the zip object must reach the thread that does the deflating, whether they are
// made before the first Add or between two. The counters are read between calls, when the Add that
// changes them has finished.
TEST(TZip, ProgressAndPriorityReachTheDeflateThread)
{
    TempDir dir;
    const std::string first = LogText(100000), second = LogText(50000, 3);
    WriteBytes(dir.File(L"first.log"), first);
    WriteBytes(dir.File(L"second.log"), second);
    const std::wstring path = dir.File(L"progress.zip");
    TZip zip(path, dir.Path(), 4096);
    EXPECT_EQ(zip.ThreadPriority(), THREAD_PRIORITY_NORMAL);
    zip.Resume(); // no deflate thread yet: nothing
    int sum = 0, chunks = 0;
    std::vector<int> priorities;
    bool onWorker = true;
    const DWORD caller = GetCurrentThreadId();
    // Set while there is no thread yet, so it has to be remembered until the first Add.
    zip.SetThreadPriority(THREAD_PRIORITY_LOWEST);
    zip.SetOnProgress([&](TCopyThread &sender, int increment) {
        sum += increment;
        ++chunks;
        priorities.push_back(GetThreadPriority(GetCurrentThread()));
        onWorker = onWorker && GetCurrentThreadId() != caller && GetCurrentThreadId() == sender.ThreadId();
    });
    zip.Add(dir.File(L"first.log"));
    EXPECT_EQ(sum, 100000);
    // 24 full chunks and a shorter one make 25 calls.
    EXPECT_EQ(chunks, (100000 + 4095) / 4096);
    EXPECT_TRUE(onWorker);
    zip.Resume(); // the thread runs already: nothing
    zip.SetThreadPriority(THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(zip.ThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    zip.Add(dir.File(L"second.log"));
    EXPECT_EQ(sum, 150000);
    // One priority was recorded per call, so front belongs to the first file and back to the
    // second.
    ASSERT_EQ(priorities.size(), size_t(chunks));
    EXPECT_EQ(priorities.front(), THREAD_PRIORITY_LOWEST);
    EXPECT_EQ(priorities.back(), THREAD_PRIORITY_BELOW_NORMAL);
    // With the callback removed, the third Add must leave the sum at 150000.
    zip.SetOnProgress(nullptr);
    zip.Add(dir.File(L"first.log"));
    EXPECT_EQ(sum, 150000);
    zip.Close();
    const Archive a = ReadArchive(path);
    ASSERT_EQ(a.central.size(), 3u);
    // Changing the priority between files must not disturb the data, so the second entry is
    // unpacked in full.
    EXPECT_EQ(Inflate(a.bytes, a.LocalAt(a.central[1].offset).dataAt, a.central[1].csize, a.central[1].usize), second);
}
