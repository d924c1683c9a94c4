/*
 * Checks the bug report from its parts to the finished archive: registry exports from
 * BackupRegistryKey, the process list from CreateProcessList, and the zip that BackupSystem builds
 * out of them and the files in the data folder. The archive tests put files in a temporary data
 * folder, run a build, then read the zip back with ReadZip and compare names, order and contents.
 * The data folder, the logger and CurrentProgramIndex are state shared by the whole process, so
 * the fixtures set them before a test and put them back afterwards. The last fixture also sends
 * scripted service requests first, to show that the installation id reaches neither a log nor an
 * archive entry.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>
#include <zlib.h>

#include <cstdint>
#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Common/Logger.h"
#include "Common/Settings.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Service/Analitycs.h"
#include "Service/BugReport.h"
#include "tests/Service/InternetTestSupport.h"
#include "tests/Support/RegistryTestKey.h"
#include "tests/Support/TempDir.h"

using TestSupport::FileExists;
using TestSupport::ReadBytes;
using TestSupport::ServiceStub;
using TestSupport::TempDir;
using TestSupport::WriteBytes;

namespace
{

// Reinterprets raw file bytes as UTF-16 in the machine's byte order. A byte order mark is kept as
// the first character, so callers either expect it or skip it, and an odd last byte is dropped by
// the division.
std::wstring Utf16Text(const std::string &bytes)
{
    std::wstring text(bytes.size() / 2, L'\0');
    memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

// Opens a file without any sharing, so nobody can delete it while the test holds it.
Rtl::UniqueHandle Lock(const std::wstring &path)
{
    // The share mode of 0 is what blocks others. OPEN_ALWAYS creates an empty file when there is
    // none, so a test can lock a name that does not exist yet.
    return Rtl::UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Reads a little-endian value. Each byte goes through uint8_t first, or one of 0x80 and above
// would be sign-extended and spoil the higher bits. The top byte is widened to uint32_t before the
// shift by 24, which could otherwise reach the sign bit of an int. The bytes 50 4B 05 06 give
// 0x06054B50.
uint32_t U32(const std::string &b, size_t at)
{
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t U16(const std::string &b, size_t at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// One archive member as ReadZip returns it. The name is the stored path relative to the data
// folder, with backslashes, such as Log\app.log.
struct ZipEntry
{
    std::string name;
    std::string data; // inflated
};

// The entries of an archive in the order of its central directory, read back with the archive's own
// offsets (no comment, no Zip64: the fixtures are small).
std::vector<ZipEntry> ReadZip(const std::wstring &path)
{
    std::vector<ZipEntry> entries;
    const std::string zip = ReadBytes(path);
    // Without an archive comment the end record is exactly the last 22 bytes, so its signature can
    // be checked at a fixed distance from the end instead of being searched for.
    if (zip.size() < 22 || U32(zip, zip.size() - 22) != 0x06054B50)
    {
        ADD_FAILURE() << "no end record";
        return entries;
    }
    // Both fields are addressed from the end of the file: the entry count is at offset 10 of the
    // 22-byte record, thus size - 12, and the start of the central directory is at offset 16, thus
    // size - 6.
    const size_t count = U16(zip, zip.size() - 12);
    size_t at = U32(zip, zip.size() - 6);
    for (size_t i = 0; i < count; ++i)
    {
        // Each central record has 46 fixed bytes before its name. Checking that they fit, and that
        // the signature matches, stops the walk at the first wrong offset; the entries read so far
        // are still returned.
        if (at + 46 > zip.size() || U32(zip, at) != 0x02014B50)
        {
            ADD_FAILURE() << "bad central record " << i;
            break;
        }
        ZipEntry e;
        e.name = zip.substr(at + 46, U16(zip, at + 28));
        const size_t local = U32(zip, at + 42);
        // The data follows the local header: 30 fixed bytes, then a name and an extra field. Their
        // lengths are taken from the local header itself, because its extra field may differ in
        // length from the one in the central record.
        const size_t start = local + 30 + U16(zip, local + 26) + U16(zip, local + 28);
        // The output buffer gets the full uncompressed size up front, so a single inflate call can
        // finish the entry.
        e.data.resize(U32(zip, at + 24));
        z_stream z{};
        // Negative window bits select raw deflate data without a zlib header or checksum, which is
        // how a zip stores it.
        inflateInit2(&z, -15);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.data() + start));
        z.avail_in = U32(zip, at + 20);
        z.next_out = reinterpret_cast<Bytef *>(e.data.data());
        z.avail_out = static_cast<uInt>(e.data.size());
        // Z_STREAM_END is reached only if the compressed data ends within the sizes given in the
        // central record, so this also checks those sizes. An entry stored without compression
        // would fail here.
        EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << e.name;
        inflateEnd(&z);
        entries.push_back(std::move(e));
        // The next record follows the fixed part and three variable fields: name, extra field and
        // comment.
        at += 46 + U16(zip, at + 28) + U16(zip, at + 30) + U16(zip, at + 32);
    }
    return entries;
}

// Bytes that deflate cannot shrink, so a build over them takes its time.
std::string Noise(size_t size, uint32_t seed)
{
    // A xorshift generator fills the string, keeping the low byte of each state. The same seed
    // gives the same bytes in every run. The seed must not be 0, since the shifts and xors would
    // then yield zeros for ever.
    std::string s(size, '\0');
    for (char &c : s)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        c = static_cast<char>(seed);
    }
    return s;
}

// A data folder of the test with the logger writing into its log folder, as in the program.
class BugReportData : public testing::Test
{
  protected:
    void SetUp() override
    {
        CreateDirectoryW(log.c_str(), nullptr);
        BugReportTesting::SetDataFolder(dir.Path());
        LoggerTesting::Reset();
        LoggerTesting::SetDebugMode(false);
        LoggerTesting::StartWithoutThread(log);
    }
    // Undoes the process-wide settings while dir still exists, as members are destroyed only after
    // TearDown. The program index is put back because the archive test changes it.
    void TearDown() override
    {
        LoggerTesting::Reset();
        BugReportTesting::SetDataFolder(L"");
        CurrentProgramIndex = ixZivuvuru;
    }
    // Saves the pending log lines before reading the file, so that a test sees what was logged up
    // to this call.
    std::wstring LogText()
    {
        XLog::SaveAllLogs(false);
        Rtl::StringList lines;
        lines.LoadFromFile(log + L"zivuvuru.log");
        return lines.Text();
    }

    // Must stay declared before log, whose initializer calls dir.File.
    TempDir dir;
    std::wstring log = dir.File(L"Log\\");
};

} // namespace

// --- the registry export --------------------------------------------------------------------------

TEST(BugReportRegistry, WritesTheKeyAndItsSubKeysInTheRegistryEditorsFormat)
{
    // Builds a key with one value for each interesting type and compares the whole export
    // character by character, so that spacing, line wrapping and the order of values and sub keys
    // are all fixed by the test.
    TestSupport::RegistryTestKey key;
    TempDir dir;
    const std::wstring def = L"def \"q\" \\ x";
    const std::wstring quoted = L"say \"hi\" c:\\dir\\";
    // Sixty bytes are enough to wrap twice. The first line holds 23 bytes and, with the name and
    // the closing backslash, is 80 characters long. A continuation line holds 25 bytes after two
    // spaces, 78 characters, since one more byte would make 81. The last 12 bytes end without a
    // backslash.
    std::vector<BYTE> bin(60);
    for (size_t i = 0; i < bin.size(); ++i)
        bin[i] = BYTE(i);
    const DWORD dw = 0xDEADBEEF;
    const wchar_t expand[] = L"%TEMP%\\a";
    // The compiler adds a terminator to the written one, which gives the double null that ends a
    // REG_MULTI_SZ: 6 characters, or the 12 bytes expected in the hex(7) line.
    const wchar_t multi[] = L"a\0bc\0";
    const BYTE none[] = {1, 2};
    // The export shows this in memory order, lowest byte first: 88,77,66,55,44,33,22,11.
    const uint64_t qw = 0x1122334455667788ull;
    const wchar_t lines[] = L"one\r\ntwo";
    // In name order, so the registry's enumeration is the same everywhere; the default value last, so
    // it comes first only because the writer puts it there.
    key.SetString(L"a\"q\\b", quoted);
    key.Set(L"", L"bin", REG_BINARY, bin.data(), DWORD(bin.size()));
    key.SetDword(L"dw", dw);
    key.Set(L"", L"ex", REG_EXPAND_SZ, expand, sizeof(expand));
    key.Set(L"", L"mu", REG_MULTI_SZ, multi, sizeof(multi));
    key.Set(L"", L"none", REG_NONE, none, sizeof(none));
    key.SetString(L"ProxyPassword", L"hunter2");
    key.Set(L"", L"qw", REG_QWORD, &qw, sizeof(qw));
    key.Set(L"", L"sz", REG_SZ, lines, sizeof(lines));
    key.SetString(L"", def);
    key.SetString(L"zz", L"");
    key.Set(L"Sub", L"s", REG_SZ, L"1", 4);
    // Created directly so that it has no values at all. Such a key must still appear in the
    // export, as its header line and an empty line.
    HKEY deeper = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (key.Path() + L"\\Sub\\Deeper").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &deeper, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(deeper);

    // The target is given without an extension; the function adds .reg and returns the path it
    // really wrote.
    const std::wstring written = BackupRegistryKey(key.Path(), dir.File(L"cur_opt"), true, false);
    ASSERT_EQ(written, dir.File(L"cur_opt.reg"));

    const std::wstring root = L"[HKEY_CURRENT_USER\\" + key.Path();
    // The text starts with the byte order mark, which Utf16Text keeps. The value named
    // ProxyPassword leaves a comment line in its place, so a reader can see that something was
    // taken out.
    const std::wstring want = L"\xFEFFWindows Registry Editor Version 5.00\r\n"
                              L"\r\n" +
                              root +
                              L"]\r\n"
                              L"@=\"def \\\"q\\\" \\\\ x\"\r\n"
                              L"\"a\\\"q\\\\b\"=\"say \\\"hi\\\" c:\\\\dir\\\\\"\r\n"
                              L"\"bin\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\r\n"
                              L"  17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,2f,\\\r\n"
                              L"  30,31,32,33,34,35,36,37,38,39,3a,3b\r\n"
                              L"\"dw\"=dword:deadbeef\r\n"
                              L"\"ex\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,5c,00,61,00,00,00\r\n"
                              L"\"mu\"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00\r\n"
                              L"\"none\"=hex(0):01,02\r\n"
                              L"; ProxyPassword removed\r\n"
                              L"\"qw\"=hex(b):88,77,66,55,44,33,22,11\r\n"
                              L"\"sz\"=\"one\\r\\ntwo\"\r\n"
                              L"\"zz\"=\"\"\r\n"
                              L"\r\n" +
                              root +
                              L"\\Sub]\r\n"
                              L"\"s\"=\"1\"\r\n"
                              L"\r\n" +
                              root +
                              L"\\Sub\\Deeper]\r\n"
                              L"\r\n";
    EXPECT_EQ(Utf16Text(ReadBytes(written)), want);
}

// Plants the same secret under several names, in the key itself and in deeper sub keys. One name
// is also given in capitals, so matching must ignore case, while the comment line shows the name
// as it was stored.
TEST(BugReportRegistry, SecretsAreLeftOutWhereverTheyAre)
{
    TestSupport::RegistryTestKey key;
    TempDir dir;
    const std::wstring secret = L"s3cr3t-value";
    struct Case
    {
        const wchar_t *sub, *name;
    } cases[] = {{L"", L"ProxyPassword"},
                 {L"", L"ProxyName"},
                 {L"Deep\\Er", L"UserEmail"},
                 {L"Deep", L"uid"},
                 {L"", L"USEREMAIL"}};
    for (const auto &c : cases)
        key.Set(c.sub, c.name, REG_SZ, secret.c_str(), DWORD((secret.size() + 1) * 2));
    // A longer name that merely begins with a secret one. The 10 bytes are four characters and the
    // terminator.
    key.Set(L"Deep", L"uidx", REG_SZ, L"kept", 10);

    const std::wstring written = BackupRegistryKey(key.Path(), dir.File(L"x"), true, false);
    const std::wstring text = Utf16Text(ReadBytes(written));
    for (const auto &c : cases)
        EXPECT_NE(text.find(std::wstring(L"; ") + c.name + L" removed\r\n"), std::wstring::npos) << c.name;
    EXPECT_EQ(text.find(secret), std::wstring::npos);
    EXPECT_NE(text.find(L"\"uidx\"=\"kept\""), std::wstring::npos) << "only the exact names are secrets";
}

// A missing key and an empty path both return an empty string and must leave the folder empty. The
// rest shows the choice of name: the first candidate that can be written wins, and an existing
// file counts as taken only while it is locked.
TEST(BugReportRegistry, AMissingKeyMakesNoFileAndALockedFileANumberedOne)
{
    TestSupport::RegistryTestKey key;
    key.SetDword(L"v", 1);
    TempDir dir;

    EXPECT_EQ(BackupRegistryKey(key.Path() + L"\\Missing", dir.File(L"all_opt"), true, false), L"");
    EXPECT_EQ(BackupRegistryKey(L"", dir.File(L"all_opt"), true, false), L"");
    EXPECT_TRUE(TestSupport::FolderFiles(dir.Path()).empty());

    {
        // Lives only in this block. Once the handle is closed, the next export goes back to
        // cur_opt.reg and replaces the empty file that Lock made.
        Rtl::UniqueHandle locked = Lock(dir.File(L"cur_opt.reg"));
        ASSERT_TRUE(locked);
        EXPECT_EQ(BackupRegistryKey(key.Path(), dir.File(L"cur_opt"), true, false), dir.File(L"cur_opt1.reg"));
        EXPECT_EQ(BackupRegistryKey(key.Path(), dir.File(L"cur_opt"), true, false), dir.File(L"cur_opt1.reg"))
            << "an unlocked older export is replaced";
    }
    EXPECT_EQ(BackupRegistryKey(key.Path(), dir.File(L"cur_opt"), true, false), dir.File(L"cur_opt.reg"));
    EXPECT_NE(Utf16Text(ReadBytes(dir.File(L"cur_opt.reg"))).find(L"\"v\"=dword:00000001"), std::wstring::npos);
}

// --- the process list -----------------------------------------------------------------------------

TEST_F(BugReportData, ProcessListHasALineForEveryProcessAndTheirTotals)
{
    // The file has a dashed line, then the processes, then the totals. The totals are compared
    // with the sum of the listed lines and not with fresh system counts, which change from moment
    // to moment.
    CreateProcessList();
    const std::string bytes = ReadBytes(log + L"processes.log");
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    Rtl::StringList lines;
    ASSERT_TRUE(lines.LoadFromFile(log + L"processes.log"));
    ASSERT_GE(lines.Count(), 3u);
    EXPECT_EQ(lines[0], std::wstring(60, L'-'));

    unsigned long long sum[3] = {}, total[3] = {};
    bool self = false;
    // The space in front and the text behind make the match exact: without them process 12 would
    // also be found in the line of process 112.
    const std::wstring ownId = L" " + std::to_wstring(GetCurrentProcessId()) + L" GDI: ";
    for (size_t i = 1; i + 1 < lines.Count(); ++i)
    {
        const std::wstring &line = lines[i];
        // Lines with this 10-character ending carry no counts, so they are left out of the sums.
        // The length test keeps the subtraction from wrapping on a short line.
        if (line.size() > 10 && line.compare(line.size() - 10, 10, L" ; started") == 0)
            continue;
        unsigned long long v[3];
        const size_t gdi = line.find(L" GDI: ");
        ASSERT_NE(gdi, std::wstring::npos) << line.c_str();
        ASSERT_EQ(swscanf(line.c_str() + gdi, L" GDI: %llu USER: %llu Handles: %llu", &v[0], &v[1], &v[2]), 3)
            << line.c_str();
        for (int k = 0; k < 3; ++k)
            sum[k] += v[k];
        self = self || line.find(ownId) != std::wstring::npos;
    }
    EXPECT_TRUE(self) << "the test's own process is listed";
    // All three numbers must be read, or the comparison below would work on leftover zeros.
    ASSERT_EQ(swscanf(lines[lines.Count() - 1].c_str(), L"Total GDI: %llu USER: %llu Handles: %llu", &total[0],
                      &total[1], &total[2]),
              3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(total[k], sum[k]);
}

// --- the archive ----------------------------------------------------------------------------------

TEST_F(BugReportData, ArchiveHoldsTheFilesInTheirOrderAndSkipsTheRest)
{
    // Mixes files that belong in the report with ones that must stay out: desktop.ini in two
    // spellings, programs, a text file among the configurations, an .ini outside them, and a
    // folder whose name ends in .log.
    const std::wstring zivConfig = dir.File(L"Zivuvuru configuration\\");
    const std::wstring folderConfig = dir.File(L"Folder configuration\\");
    CreateDirectoryW(zivConfig.c_str(), nullptr);
    CreateDirectoryW(folderConfig.c_str(), nullptr);
    CreateDirectoryW((log + L"x.log").c_str(), nullptr);
    WriteBytes(dir.File(L"bug-report.txt"), "report");
    WriteBytes(dir.File(L"other.ini"), "not in a configuration folder");
    for (const std::wstring &folder : {zivConfig, folderConfig})
    {
        WriteBytes(folder + L"a.ini", "[a]");
        WriteBytes(folder + L"b.ini", "[b]");
        WriteBytes(folder + (folder == zivConfig ? L"desktop.ini" : L"Desktop.INI"), "[.ShellClassInfo]");
        WriteBytes(folder + L"X.EXE", "MZ");
        WriteBytes(folder + L"notes.txt", "n");
    }
    WriteBytes(log + L"a.reg", "r");
    WriteBytes(log + L"shot.jpg", "j");
    WriteBytes(log + L"crash.dmp", "d");
    WriteBytes(log + L"app.log", "l");
    WriteBytes(log + L"hidden.log", "h");
    // Being hidden does not keep a log out; this one is expected in the archive.
    SetFileAttributesW((log + L"hidden.log").c_str(), FILE_ATTRIBUTE_HIDDEN);
    // Too large to be taken. The cancel test uses logs of 3900000 bytes that do go in, so the
    // limit lies between the two sizes.
    WriteBytes(log + L"big.log", std::string(4000001, 'x'));
    WriteBytes(log + L"tool.EXE", "MZ");

    // The groups in their order; within a group the file system's listing decides.
    const std::vector<std::set<std::string>> zivuvuruGroups = {
        {"bug-report.txt"},
        {"Zivuvuru configuration\\a.ini", "Zivuvuru configuration\\b.ini"},
        {"Folder configuration\\a.ini", "Folder configuration\\b.ini"},
        {"Log\\a.reg"},
        {"Log\\shot.jpg"},
        {"Log\\crash.dmp"},
        {"Log\\app.log", "Log\\hidden.log", "Log\\processes.log", "Log\\zivuvuru.log"},
    };
    // The program decides which configuration folders go in: ixZivuvuru takes both, ixFolder
    // leaves out the Zivuvuru one.
    struct Case
    {
        TProgramIndex program;
        std::vector<std::set<std::string>> groups;
    } cases[] = {
        {ixZivuvuru, zivuvuruGroups},
        {ixFolder,
         {zivuvuruGroups[0], zivuvuruGroups[2], zivuvuruGroups[3], zivuvuruGroups[4], zivuvuruGroups[5],
          zivuvuruGroups[6]}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.program);
        CurrentProgramIndex = c.program;
        ASSERT_TRUE(BackupSystem(false));
        ASSERT_EQ(BugReportArchivePath(), dir.File(L"bug-report.zip"));
        const auto entries = ReadZip(BugReportArchivePath());

        size_t group = 0;
        std::vector<std::set<std::string>> seen(c.groups.size());
        for (const auto &e : entries)
        {
            // The group index only moves forward. An entry that belongs to an earlier group, or to
            // none, runs it past the end and fails the check below. If Log\a.reg came after
            // Log\shot.jpg, for example, the search would go from index 4 to 7, the number of
            // groups.
            while (group < c.groups.size() && !c.groups[group].count(e.name))
                ++group;
            ASSERT_LT(group, c.groups.size()) << "out of place or not expected: " << e.name;
            seen[group].insert(e.name);
        }
        EXPECT_EQ(seen, c.groups);
        // The sets in seen would hide a file added twice, so the plain number of entries is
        // compared too: 12 for ixZivuvuru and 10 for ixFolder.
        EXPECT_EQ(entries.size(), [&] {
            size_t n = 0;
            for (const auto &g : c.groups)
                n += g.size();
            return n;
        }()) << "each file once";

        for (const auto &e : entries)
        {
            if (e.name == "bug-report.txt")
            {
                EXPECT_EQ(e.data, "report");
            }
            else if (e.name == "Log\\zivuvuru.log")
            {
                // The dump comes before the logs in the archive, so its own "Adding" line can be
                // in the packed log only if the log was saved in between.
                EXPECT_NE(Utf16Text(e.data).find(L"Adding: Path=" + log + L"crash.dmp"), std::wstring::npos)
                    << "the logs are saved before they are added";
            }
            else if (e.name == "Log\\processes.log")
            {
                // Starts at 1 to skip the byte order mark.
                EXPECT_EQ(Utf16Text(e.data).substr(1, 60), std::wstring(60, L'-'));
            }
        }
    }
    const std::wstring logged = LogText();
    for (const wchar_t *text : {L"begin: ", L"PBase=", L"Path=", L"Adding: Path="})
        EXPECT_NE(logged.find(text), std::wstring::npos) << text;
    // Files that are passed over, the one that is too large among them, must not be logged as
    // failures.
    EXPECT_EQ(logged.find(L"Add fail"), std::wstring::npos);
}

TEST_F(BugReportData, MissingFoldersAreLoggedAndRegistryExportsGoIn)
{
    // Only the log folder exists: the configuration folders are "Incorrect path", not a failure.
    ASSERT_TRUE(BackupSystem(true));
    std::set<std::string> names;
    for (const auto &e : ReadZip(BugReportArchivePath()))
        names.insert(e.name);
    // What to expect depends on the machine: an export exists only if its key does. The test
    // therefore looks for the keys itself, in the 32-bit view of the registry.
    HKEY probe = nullptr;
    const bool currentUserKey = RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\VantrelTools", 0,
                                              KEY_READ | KEY_WOW64_32KEY, &probe) == ERROR_SUCCESS;
    if (probe)
        RegCloseKey(probe);
    // The handle was closed above, so it is cleared; a failed second open must not lead to closing
    // it again.
    probe = nullptr;
    const bool machineKey = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\VantrelTools", 0, KEY_READ | KEY_WOW64_32KEY,
                                          &probe) == ERROR_SUCCESS;
    if (probe)
        RegCloseKey(probe);
    EXPECT_EQ(names.count("Log\\cur_opt.reg"), currentUserKey ? 1u : 0u);
    EXPECT_EQ(names.count("Log\\all_opt.reg"), machineKey ? 1u : 0u);
    EXPECT_EQ(names.count("Log\\processes.log"), 1u);
    EXPECT_NE(LogText().find(L"Incorrect path"), std::wstring::npos);
}

// A name is passed over if its file is locked or a folder has that name, and the number goes up
// until one is free. A leftover that is not locked is replaced, so with bug-report.zip locked and
// an old bug-report1.zip present the report still goes to bug-report1.zip.
TEST_F(BugReportData, ALockedArchiveMakesTheReportGoToTheNextFreeNumber)
{
    WriteBytes(log + L"app.log", "l");
    struct Case
    {
        std::vector<const wchar_t *> locked;
        std::vector<const wchar_t *> stale; // unlocked leftovers of earlier reports
        const wchar_t *folder;              // a folder in the way
        const wchar_t *want;
    } cases[] = {
        {{}, {L"bug-report.zip"}, nullptr, L"bug-report.zip"},
        {{L"bug-report.zip"}, {}, nullptr, L"bug-report1.zip"},
        {{L"bug-report.zip"}, {L"bug-report1.zip"}, nullptr, L"bug-report1.zip"},
        {{L"bug-report.zip", L"bug-report1.zip"}, {}, nullptr, L"bug-report2.zip"},
        {{}, {}, L"bug-report.zip", L"bug-report1.zip"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.want)));
        for (const wchar_t *name : c.stale)
            WriteBytes(dir.File(name), "stale");
        if (c.folder)
            CreateDirectoryW(dir.File(c.folder).c_str(), nullptr);
        // Held during the build and released before the cleanup, because the files cannot be
        // deleted while these handles are open.
        std::vector<Rtl::UniqueHandle> locks;
        for (const wchar_t *name : c.locked)
            locks.push_back(Lock(dir.File(name)));
        ASSERT_TRUE(BackupSystem(false));
        EXPECT_EQ(BugReportArchivePath(), dir.File(c.want));
        EXPECT_EQ(ReadZip(dir.File(c.want)).size(), 3u) << "app.log, processes.log and zivuvuru.log";
        locks.clear();
        // Empties the data folder between the cases, so that the archive of one is not a leftover
        // in the next. A folder in the way needs its own call, as DeleteFileW does not remove
        // folders.
        for (const auto &[name, bytes] : TestSupport::FolderFiles(dir.Path()))
            DeleteFileW(dir.File(name).c_str());
        if (c.folder)
            RemoveDirectoryW(dir.File(c.folder).c_str());
    }
}

TEST_F(BugReportData, AnArchiveThatCannotBeMadeIsACommonError)
{
    // Looks from Z down to D for a letter without a drive, so the archive cannot be created there.
    // The logger was started on the temporary folder and still writes there, which lets LogText
    // read the error.
    std::wstring missingDrive;
    for (wchar_t letter = L'Z'; letter > L'C' && missingDrive.empty(); --letter)
        if (GetDriveTypeW((std::wstring(1, letter) + L":\\").c_str()) == DRIVE_NO_ROOT_DIR)
            missingDrive = std::wstring(1, letter) + L":\\";
    ASSERT_FALSE(missingDrive.empty());
    BugReportTesting::SetDataFolder(missingDrive + L"Data\\");

    EXPECT_FALSE(BackupSystem(true));
    // The path still names the first candidate although no archive was made.
    EXPECT_EQ(BugReportArchivePath(), missingDrive + L"Data\\bug-report.zip");
    const std::wstring logged = LogText();
    EXPECT_NE(logged.find(L"Common error"), std::wstring::npos);
    EXPECT_NE(logged.find(L"BackupSystem"), std::wstring::npos);
}

TEST_F(BugReportData, CancelStopsARunningBuildAndTheNextStartsAfresh)
{
    // About 94 MB of incompressible logs keep the build busy long enough to be cancelled halfway.
    // Each file gets its own seed.
    constexpr int logs = 24;
    for (int i = 0; i < logs; ++i)
        WriteBytes(log + L"big" + std::to_wstring(i) + L".log", Noise(3900000, 1234567u + i));

    CancelBackupSystem(); // nothing runs: no effect on the next build
    // The future's destructor waits for the task, so even if a check below ends the test early,
    // the build is over before TearDown changes the data folder and the logger.
    auto build = std::async(std::launch::async, [] { return BackupSystem(false); });
    const std::wstring archive = dir.File(L"bug-report.zip");
    // Waits for the first bytes of the archive, which prove that the build is running. A cancel
    // that came too soon would have no effect, just like the one above.
    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        WIN32_FILE_ATTRIBUTE_DATA a;
        return GetFileAttributesExW(archive.c_str(), GetFileExInfoStandard, &a) && a.nFileSizeLow > 0;
    }));
    CancelBackupSystem();
    // The dialog closes once the build has ended, and waits at most this long for it.
    ASSERT_EQ(build.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_FALSE(build.get());
    EXPECT_FALSE(FileExists(archive)) << "a cancelled build leaves no part of an archive behind";
    const std::wstring logged = LogText();
    size_t added = 0;
    // The loop's own step moves past each hit, or find would return the same place again.
    for (size_t at = 0; (at = logged.find(L"Adding: Path=", at)) != std::wstring::npos; ++at)
        ++added;
    EXPECT_LT(added, size_t(logs)) << "nothing more was added after the cancel";
    EXPECT_NE(logged.find(L"Terminated by user"), std::wstring::npos);

    // The cancel must not linger: this build runs to the end and has to contain every one of the
    // logs.
    ASSERT_TRUE(BackupSystem(false));
    std::set<std::string> names;
    for (const auto &e : ReadZip(archive))
        names.insert(e.name);
    for (int i = 0; i < logs; ++i)
        EXPECT_EQ(names.count("Log\\big" + std::to_string(i) + ".log"), 1u) << i;
}

// The installation id stays on the machine: failed reports that carried it leave it in no log, and so
// in no archive entry of a bug report.
class PlantedInstallationId : public TestSupport::InternetTest
{
  protected:
    void SetUp() override
    {
        // The base class may skip the test or fail. The rest is then left out, but TearDown still
        // runs, so it has to cope with a set-up that stopped here.
        TestSupport::InternetTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The program's logs where a bug report takes them from.
        log.Stop();
        CreateDirectoryW(logFolder.c_str(), nullptr);
        BugReportTesting::SetDataFolder(data.Path());
        LoggerTesting::Reset();
        LoggerTesting::SetDebugMode(false);
        LoggerTesting::StartWithoutThread(logFolder);
    }
    void TearDown() override
    {
        // Repeated here because a failed ASSERT leaves the test body before its own reset.
        XInternetTesting::SetShellOpen(nullptr);
        LoggerTesting::Reset();
        BugReportTesting::SetDataFolder(L"");
        TestSupport::InternetTest::TearDown();
    }

    TempDir data;
    // Initialized from data, so it has to be declared after it.
    std::wstring logFolder = data.File(L"Log\\");
    TestSupport::InstallKeyBackup installKey;
};

// First proves that the id was really sent and that the failures were really logged. Only then
// does its absence from the logs and the archive mean anything.
TEST_F(PlantedInstallationId, IsInNoLogAndInNoEntryOfABuiltReport)
{
    const std::wstring id = L"Planted-Id-4711";
    TestSupport::InstallKeyBackup::Write(L"uid", id);
    // Both address prefixes answer with status 500, so the two reports fail and each failure is
    // logged.
    ServiceStub::Script(
        {{"/static/", R"({"status":500,"body":"Error"})"}, {"/windows-zivuvuru/", R"({"status":500,"body":"Error"})"}});
    ReportInstall(ixZivuvuru);
    ReportUnInstall(ixZivuvuru, true);
    // The reports went out with the id, and failed.
    const auto sent = stub.Requests(L"service");
    ASSERT_EQ(sent.size(), 2u);
    for (const auto &request : sent)
        EXPECT_NE(request[L"path"].text.find(L"uid=" + id), std::wstring::npos);
    // An address of the service that the shell could not open.
    XInternetTesting::SetShellOpen([](const std::wstring &, const std::wstring &) { return INT_PTR(SE_ERR_NOASSOC); });
    // ShellExecute signals success with values above 32, so SE_ERR_NOASSOC, which is 31, is taken
    // as a failure and logged.
    XInternet::OpenURLinBrowser(ServiceStub::Url() + L"/windows-zivuvuru/page");
    XInternetTesting::SetShellOpen(nullptr);

    XLog::SaveAllLogs(false);
    // The files differ in encoding, so the id is searched for as raw bytes in both UTF-8 and
    // UTF-16. A byte search also finds it at odd offsets.
    const std::string utf8 = Rtl::ToUtf8(id);
    const std::string utf16(reinterpret_cast<const char *>(id.data()), id.size() * sizeof(wchar_t));
    auto carries = [&](const std::string &bytes) {
        return bytes.find(utf8) != std::string::npos || bytes.find(utf16) != std::string::npos;
    };
    Rtl::StringList mainLog;
    mainLog.LoadFromFile(logFolder + L"zivuvuru.log");
    // The logged address ends at the first path segment, without the query that carried the id.
    EXPECT_NE(mainLog.Text().find(L"Status code fail: localhost/static/: 500"), std::wstring::npos)
        << "the failures were logged";
    EXPECT_NE(mainLog.Text().find(L"ShellExecute fail"), std::wstring::npos);
    for (const auto &[name, bytes] : TestSupport::FolderFiles(logFolder))
        EXPECT_FALSE(carries(bytes)) << Rtl::ToUtf8(name);

    // With true the registry exports are requested as well, another place where a stored uid could
    // show up.
    ASSERT_TRUE(BackupSystem(true));
    const auto entries = ReadZip(BugReportArchivePath());
    // Without this check an empty archive would pass the loop below.
    ASSERT_FALSE(entries.empty());
    for (const ZipEntry &entry : entries)
    {
        EXPECT_FALSE(carries(entry.data)) << entry.name;
        EXPECT_FALSE(carries(entry.name)) << entry.name;
    }
}
