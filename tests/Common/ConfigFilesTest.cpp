/*
 * Checks how configuration files are saved and loaded so that an interrupted or damaged save does
 * not lose the user's data. A save writes "<name>.temp", and FinishSavingConfiguration moves it in
 * once its closing lines are complete, keeping the old file as ".prev". CheckAndLoadConfiguration
 * reads the file and falls back on the temporary file or the copy; in its default mode it also
 * repairs the folder, in ReadOnly mode it changes nothing. A file that stays locked is remembered,
 * and saves leave it alone until a load succeeds.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "Common/ConfigFiles.h"
#include "Common/Logger.h"
#include "Platform/Runtime/Handles.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

using TestSupport::FileExists;
using TestSupport::FolderFiles;
using TestSupport::ReadBytes;
using TestSupport::TempDir;
using TestSupport::WriteBytes;

namespace
{

// The UTF-8 byte order mark that the saved files start with.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kClosing = "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n";

// Builds the exact bytes that Save leaves for a value. Another closing, or an empty one, imitates
// a damaged or older file.
std::string Config(const std::string &value, const std::string &closing = kClosing)
{
    return kBom + "[Main]\r\nValue=" + value + "\r\n\r\n" + closing;
}

// Holds the three names that take part in a save: the file itself, the temporary file being
// written and the copy of the previous state.
class ConfigFiles : public testing::Test
{
  protected:
    // The writer's side as every owner of a configuration file does it.
    void Save(const std::wstring &value)
    {
        Rtl::MemIniFile ini(temp);
        ini.Clear();
        ini.WriteString(L"Main", L"Value", value);
        // The closing section has to be written last: its presence at the end of the file is the
        // proof that everything before it arrived.
        ini.WriteString(L"IntegrityCheckingSignature", L"Finish", L"Success");
        ini.UpdateFile();
        FinishSavingConfiguration(name);
    }

    // Keeps two outcomes apart: "<nothing>" means that no configuration was returned, "<default>"
    // that one was loaded without the value.
    std::wstring Loaded()
    {
        auto ini = CheckAndLoadConfiguration(name);
        return ini ? ini->ReadString(L"Main", L"Value", L"<default>") : L"<nothing>";
    }

    TempDir dir;
    std::wstring name = dir.File(L"settings.ini");
    std::wstring temp = name + L".temp";
    std::wstring prev = name + L".prev";
};

} // namespace

// The first save has no old file to keep, so no ".prev" appears; from the second one on, ".prev"
// holds the state just replaced.
TEST_F(ConfigFiles, SaveCycleKeepsThePreviousFile)
{
    Save(L"one");
    EXPECT_EQ(ReadBytes(name), Config("one"));
    EXPECT_FALSE(FileExists(temp));
    EXPECT_FALSE(FileExists(prev));

    Save(L"two");
    EXPECT_EQ(ReadBytes(name), Config("two"));
    EXPECT_EQ(ReadBytes(prev), Config("one"));
    EXPECT_FALSE(FileExists(temp));
    EXPECT_EQ(Loaded(), L"two");

    // An empty temporary name and the explicit one are the same save.
    WriteBytes(dir.File(L"other"), Config("three"));
    // The second argument names a temporary file other than "<name>.temp".
    FinishSavingConfiguration(name, dir.File(L"other"));
    EXPECT_EQ(Loaded(), L"three");
    EXPECT_EQ(ReadBytes(prev), Config("two"));
}

// Either closing section is accepted, and its value is compared with case. Without one, the copy
// replaces the file and so disappears from its own name; with no copy, the file is used as it is.
TEST_F(ConfigFiles, LoadChecksTheClosingSection)
{
    struct Case
    {
        const char *what;
        std::string closing;
        bool withPrev;
        const wchar_t *want;
        bool prevAfter;
    } cases[] = {
        {"signature section", kClosing, true, L"cur", true},
        {"End section", "[End]\r\nFinish=Success\r\n\r\n", true, L"cur", true},
        {"no closing, no copy: as read", "", false, L"cur", false},
        {"no closing: the copy", "", true, L"old", false},
        {"wrong value: the copy", "[End]\r\nFinish=success\r\n\r\n", true, L"old", false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteBytes(name, Config("cur", c.closing));
        DeleteFileW(prev.c_str());
        if (c.withPrev)
            WriteBytes(prev, Config("old"));
        EXPECT_EQ(Loaded(), c.want);
        EXPECT_EQ(FileExists(prev), c.prevAfter);
    }

    // A copy without closing section is taken as read: there is nothing older.
    WriteBytes(name, Config("cur", ""));
    WriteBytes(prev, Config("old", ""));
    EXPECT_EQ(Loaded(), L"old");
    EXPECT_FALSE(FileExists(prev));
}

// The check looks at the end of the temporary file. A refused file stays where it is and the old
// one remains in use; an accepted one leaves ".temp" and creates ".prev".
TEST_F(ConfigFiles, SaveMovesOnlyACompleteFile)
{
    struct Case
    {
        const char *what;
        std::string temp;
        bool moved;
    } cases[] = {
        {"closing line and empty line", Config("new"), true},
        {"closing line and a single line end", kBom + "[Main]\r\nValue=new\r\n\r\n[End]\r\nFinish=Success\r\n", true},
        {"exactly the 18 bytes", "Finish=Success\r\n\r\n", true},
        {"no closing line", kBom + "[Main]\r\nValue=new\r\n\r\n", false},
        {"cut inside the closing line", Config("new").substr(0, Config("new").size() - 6), false},
        {"shorter than the closing line", "Finish=Success", false},
        {"empty", "", false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteBytes(name, Config("old"));
        // A copy left by the case before would make the later check for ".prev" meaningless.
        DeleteFileW(prev.c_str());
        WriteBytes(temp, c.temp);
        FinishSavingConfiguration(name);
        EXPECT_EQ(ReadBytes(name), c.moved ? c.temp : Config("old"));
        EXPECT_EQ(FileExists(temp), !c.moved);
        EXPECT_EQ(FileExists(prev), c.moved);
    }

    // Nothing to finish: nothing changes.
    DeleteFileW(temp.c_str());
    FinishSavingConfiguration(name);
    EXPECT_EQ(ReadBytes(name), Config("old"));
}

// A complete temporary file wins over the copy because it is the later save. In that case ".prev"
// stays as the older state; when the copy itself is used, it is moved into place. An incomplete
// temporary file is ignored and left lying.
TEST_F(ConfigFiles, MissingFileIsRecoveredFromAnInterruptedSave)
{
    struct Case
    {
        const char *what;
        const char *temp; // nullptr: none
        const char *prev;
        const wchar_t *want;
        bool prevAfter, tempAfter;
    } cases[] = {
        {"only the copy", nullptr, "old", L"old", false, false},
        {"complete temp is the newer save", "new", "old", L"new", true, false},
        {"complete temp of a first save", "new", nullptr, L"new", false, false},
        {"incomplete temp: the copy", "cut", "old", L"old", false, true},
        {"incomplete temp alone", "cut", nullptr, L"<nothing>", false, true},
        {"nothing at all", nullptr, nullptr, L"<nothing>", false, false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        DeleteFileW(name.c_str());
        DeleteFileW(temp.c_str());
        DeleteFileW(prev.c_str());
        // "cut" stands for a file that ends before its closing section; other texts become
        // complete files.
        if (c.temp)
            WriteBytes(temp, std::string(c.temp) == "cut" ? kBom + "[Main]\r\nValue=cut\r\n" : Config(c.temp));
        if (c.prev)
            WriteBytes(prev, Config(c.prev));
        EXPECT_EQ(Loaded(), c.want);
        EXPECT_EQ(FileExists(prev), c.prevAfter);
        EXPECT_EQ(FileExists(temp), c.tempAfter);
    }

    // The whole story: a save stopped after the old file became ".prev"; the next run must keep
    // the user's data and its next save must not push it out.
    DeleteFileW(temp.c_str());
    Save(L"user");
    Save(L"user2");
    WriteBytes(temp, Config("user3"));
    // MoveFileW fails when the target exists, so the copy of "user" has to go before "user2" can
    // be renamed. The result is the state between the two moves of a save: no file, "user2" as
    // copy, "user3" as temporary file.
    DeleteFileW(prev.c_str());
    MoveFileW(name.c_str(), prev.c_str());
    EXPECT_EQ(Loaded(), L"user3");
    EXPECT_EQ(ReadBytes(prev), Config("user2"));
    Save(L"user4");
    // The recovered "user3" is what the next save sets aside, so it has become the regular file
    // and not just the content in memory.
    EXPECT_EQ(ReadBytes(prev), Config("user3"));
}

// The choice matches the recovering load except for an unclosed file beside an unclosed copy,
// where the file itself is taken. The folder listing before and after must be equal in each case.
TEST_F(ConfigFiles, ReadOnlyLoadTakesWhatTheRecoveryWouldAndWritesNothing)
{
    // The byte E9 opens a three-byte UTF-8 sequence, but a line end follows it, so the text is not
    // valid UTF-8.
    const std::string latin1 = kBom + "[Main]\r\nValue=caf\xE9\r\n\r\n" + kClosing;
    const std::string cut = kBom + "[Main]\r\nValue=cut\r\n";
    struct Case
    {
        const char *what;
        std::string file, temp, prev; // empty: none
        const wchar_t *want;
    } cases[] = {
        {"complete file", Config("cur"), "", Config("old"), L"cur"},
        {"no closing: the copy", Config("cur", ""), "", Config("old"), L"old"},
        {"no closing, no copy: as read", Config("cur", ""), "", "", L"cur"},
        {"no closing, incomplete copy: as read", Config("cur", ""), "", Config("old", ""), L"cur"},
        {"not UTF-8: the copy", latin1, "", Config("old"), L"old"},
        {"not UTF-8, no copy: nothing", latin1, "", "", L"<nothing>"},
        {"missing: the complete temp", "", Config("new"), Config("old"), L"new"},
        {"missing, incomplete temp: the copy", "", cut, Config("old"), L"old"},
        {"missing, only the copy", "", "", Config("old"), L"old"},
        {"nothing at all", "", "", "", L"<nothing>"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const std::wstring *f : {&name, &temp, &prev})
            DeleteFileW(f->c_str());
        // Empty bytes mean that the file is absent, so this table cannot describe a file of zero
        // length.
        for (const auto &[f, bytes] : {std::pair{&name, &c.file}, {&temp, &c.temp}, {&prev, &c.prev}})
            if (!bytes->empty())
                WriteBytes(*f, *bytes);
        const auto before = FolderFiles(dir.Path());
        auto ini = CheckAndLoadConfiguration(name, TConfigLoad::ReadOnly);
        EXPECT_EQ(ini ? ini->ReadString(L"Main", L"Value", L"<default>") : L"<nothing>", c.want);
        EXPECT_EQ(FolderFiles(dir.Path()), before);
    }

    // The owner's load of the same damaged file still recovers it.
    WriteBytes(name, Config("cur", ""));
    WriteBytes(prev, Config("old"));
    EXPECT_EQ(CheckAndLoadConfiguration(name, TConfigLoad::Recover)->ReadString(L"Main", L"Value"), L"old");
    EXPECT_EQ(ReadBytes(name), Config("old"));
    EXPECT_FALSE(FileExists(prev));
}

namespace
{

// A file of its own test folder held open without sharing, as another program may hold it.
Rtl::UniqueHandle HoldWithoutSharing(const std::wstring &file)
{
    return Rtl::UniqueHandle(
        CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

// Adds a captured log to the fixture, for the cases where the user's data is set aside or a save
// is skipped and the log has to say so.
class ConfigFilesLogged : public ConfigFiles
{
  protected:
    void SetUp() override
    {
        logCapture.Start();
    }
    void TearDown() override
    {
        logCapture.Stop();
    }

    std::wstring MainLog()
    {
        return logCapture.Raw();
    }

    TestSupport::LogCapture logCapture;
};

} // namespace

// A folder under the file's name is no file: both modes take it as missing at once, without waiting
// for it to be released.
TEST_F(ConfigFilesLogged, AFolderUnderTheNameIsAMissingFile)
{
    ASSERT_TRUE(CreateDirectoryW(name.c_str(), nullptr));
    WriteBytes(prev, Config("copy"));
    std::unique_ptr<Rtl::MemIniFile> readOnly;
    EXPECT_NO_THROW(readOnly = CheckAndLoadConfiguration(name, TConfigLoad::ReadOnly));
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(readOnly->ReadString(L"Main", L"Value"), L"copy");
    // The recovery cannot put the copy in the folder's place; it stays for a later run.
    std::wstring loaded;
    EXPECT_NO_THROW(loaded = Loaded());
    EXPECT_EQ(loaded, L"<nothing>");
    EXPECT_EQ(ReadBytes(prev), Config("copy"));
    EXPECT_NE(MainLog().find(L"Not found"), std::wstring::npos);
    RemoveDirectoryW(name.c_str());
}

// An unreadable file is moved to ".bad" before anything else takes its name, replacing an older
// ".bad". With a copy, the name is filled again from it; without one, the name stays free until
// the next save.
TEST_F(ConfigFilesLogged, WrongEncodingIsKeptAsBadAndTheCopyLoaded)
{
    const std::string latin1 = kBom + "[Main]\r\nValue=caf\xE9\r\n\r\n" + kClosing;
    const std::wstring bad = name + L".bad";
    struct Case
    {
        const char *what;
        const char *prev; // nullptr: none
        const wchar_t *want;
        bool nameAfter;
    } cases[] = {
        {"with a copy: the copy", "old", L"old", true},
        {"no copy: the defaults", nullptr, L"<nothing>", false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The saves at the end of the previous case leave a ".prev", which would spoil the case
        // that needs none.
        DeleteFileW(prev.c_str());
        WriteBytes(bad, "an older set-aside file");
        WriteBytes(name, latin1);
        if (c.prev)
            WriteBytes(prev, Config(c.prev));
        EXPECT_EQ(Loaded(), c.want);
        EXPECT_EQ(ReadBytes(bad), latin1);
        EXPECT_EQ(FileExists(name), c.nameAfter);
        EXPECT_FALSE(FileExists(prev));
        EXPECT_NE(MainLog().find(L"CheckAndLoadConfiguration PARAMS: Kept as " + bad), std::wstring::npos);

        // The save at exit and the next one leave the user's bytes where they were put.
        Save(L"new");
        Save(L"newer");
        EXPECT_EQ(Loaded(), L"newer");
        EXPECT_EQ(ReadBytes(bad), latin1);
    }
}

// The copy gets the separate name ".prev.bad". Under ".bad" it would overwrite the newer file that
// has just been put there.
TEST_F(ConfigFilesLogged, ACopyThatIsNotUtf8EitherNeverTakesThePlaceOfTheNewerBadFile)
{
    const std::string latest = kBom + "[Main]\r\nValue=na\xEFve\r\n\r\n" + kClosing;
    const std::string older = kBom + "[Main]\r\nValue=caf\xE9\r\n\r\n" + kClosing;
    WriteBytes(name, latest);
    WriteBytes(prev, older);
    EXPECT_EQ(Loaded(), L"<nothing>");
    EXPECT_EQ(ReadBytes(name + L".bad"), latest);
    EXPECT_EQ(ReadBytes(name + L".prev.bad"), older);
    EXPECT_FALSE(FileExists(name));
    EXPECT_FALSE(FileExists(prev));
}

TEST_F(ConfigFilesLogged, FileReleasedDuringTheRetryIsLoaded)
{
    WriteBytes(name, Config("cur"));
    // Declared before the thread that resets it: locals are destroyed in reverse order, so the
    // thread is joined while the handle object still exists.
    Rtl::UniqueHandle lock = HoldWithoutSharing(name);
    ASSERT_TRUE(lock);
    std::jthread release([&] {
        Sleep(300);
        lock.Reset();
    });
    const ULONGLONG start = GetTickCount64();
    std::wstring got;
    EXPECT_NO_THROW(got = Loaded());
    const ULONGLONG elapsed = GetTickCount64() - start;
    EXPECT_EQ(got, L"cur");
    // The lock lasts about 300 ms. The lower bound leaves room for the coarse tick count and for
    // the thread starting before the clock is read.
    EXPECT_GE(elapsed, 250u);
    EXPECT_LT(elapsed, 2500u); // it polls rather than waiting out its whole limit

    // A load that succeeds after waiting must not count as failed, or this save would be skipped.
    Save(L"next");
    EXPECT_EQ(ReadBytes(name), Config("next"));
    EXPECT_EQ(ReadBytes(prev), Config("cur"));
}

// When the wait runs out, the load throws instead of falling back on the copy, since the file
// itself may be perfectly good.
TEST_F(ConfigFilesLogged, FileInUseLongerThanTheRetryIsNeverOverwritten)
{
    WriteBytes(name, Config("cur"));
    WriteBytes(prev, Config("old"));
    Rtl::UniqueHandle lock = HoldWithoutSharing(name);
    ASSERT_TRUE(lock);
    const ULONGLONG start = GetTickCount64();
    try
    {
        CheckAndLoadConfiguration(name);
        ADD_FAILURE() << "a locked file was loaded";
    }
    catch (const Rtl::EFileStreamError &e)
    {
        EXPECT_EQ(e.ClassName(), L"EFOpenError");
        EXPECT_EQ(e.ErrorCode(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    const ULONGLONG elapsed = GetTickCount64() - start;
    EXPECT_GE(elapsed, 2000u); // a bounded retry of a few seconds ...
    EXPECT_LT(elapsed, 10000u);
    // The lock is gone before the saves, so the system would allow the replacement. What protects
    // the file from here on is the remembered failure to load it.
    lock.Reset();

    // ... after which the run goes on with its defaults and its saves leave the user's files alone.
    Save(L"defaults");
    Save(L"defaults");
    EXPECT_EQ(ReadBytes(name), Config("cur"));
    EXPECT_EQ(ReadBytes(prev), Config("old"));
    // A skipped save removes its temporary file; left behind, it could later be taken for a newer
    // save.
    EXPECT_FALSE(FileExists(temp));
    const std::wstring log = MainLog();
    EXPECT_NE(log.find(L"CheckAndLoadConfiguration MESS: Not loaded, kept unchanged in this run PARAMS: " + name),
              std::wstring::npos)
        << testing::PrintToString(log);
    EXPECT_NE(
        log.find(L"FinishSavingConfiguration MESS: Skipped: the file could not be loaded in this run PARAMS: " + name),
        std::wstring::npos);

    // Loaded later in the same run, it is the program's own again.
    EXPECT_EQ(Loaded(), L"cur");
    Save(L"new");
    EXPECT_EQ(ReadBytes(name), Config("new"));
    EXPECT_EQ(ReadBytes(prev), Config("cur"));
}

// The result is true only when the new content has taken the file's name; a refusal and a failed
// move both give false and leave the old content readable.
TEST_F(ConfigFiles, FinishSavingTellsWhetherTheNewFileIsInPlace)
{
    // No temporary file: nothing to move.
    EXPECT_FALSE(FinishSavingConfiguration(name));
    // The first save.
    WriteBytes(temp, Config("one"));
    EXPECT_TRUE(FinishSavingConfiguration(name));
    // Without its closing line the new content is refused.
    WriteBytes(temp, Config("two", ""));
    EXPECT_FALSE(FinishSavingConfiguration(name));
    EXPECT_EQ(ReadBytes(name), Config("one"));
    // The old file held open by another program cannot make way.
    WriteBytes(temp, Config("three"));
    {
        // Sharing for reading alone lets others read the file, but a rename needs delete sharing
        // and is refused.
        Rtl::UniqueHandle lock(
            CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(lock);
        EXPECT_FALSE(FinishSavingConfiguration(name));
    }
    EXPECT_EQ(ReadBytes(name), Config("one"));
    // The temporary file survived the failed move, so the same content goes in without being
    // written again.
    EXPECT_TRUE(FinishSavingConfiguration(name));
    EXPECT_EQ(ReadBytes(name), Config("three"));
    EXPECT_EQ(ReadBytes(prev), Config("one"));
}
