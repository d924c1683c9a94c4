#include <gtest/gtest.h>

#include <thread>

#include "Common/ConfigFiles.h"
#include "Platform/Runtime/Handles.h"
#include "tests/Support/TempDir.h"

using TestSupport::FileExists;
using TestSupport::ReadBytes;
using TestSupport::TempDir;
using TestSupport::WriteBytes;

namespace
{

const std::string kBom = "\xEF\xBB\xBF";
const std::string kClosing = "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n";

std::string Config(const std::string &value, const std::string &closing = kClosing)
{
    return kBom + "[Main]\r\nValue=" + value + "\r\n\r\n" + closing;
}

class ConfigFiles : public testing::Test
{
  protected:
    // The writer's side as every owner of a configuration file does it.
    void Save(const std::wstring &value)
    {
        Rtl::MemIniFile ini(temp);
        ini.Clear();
        ini.WriteString(L"Main", L"Value", value);
        ini.WriteString(L"IntegrityCheckingSignature", L"Finish", L"Success");
        ini.UpdateFile();
        FinishSavingConfiguration(name);
    }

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
    FinishSavingConfiguration(name, dir.File(L"other"));
    EXPECT_EQ(Loaded(), L"three");
    EXPECT_EQ(ReadBytes(prev), Config("two"));
}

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
    DeleteFileW(prev.c_str());
    MoveFileW(name.c_str(), prev.c_str());
    EXPECT_EQ(Loaded(), L"user3");
    EXPECT_EQ(ReadBytes(prev), Config("user2"));
    Save(L"user4");
    EXPECT_EQ(ReadBytes(prev), Config("user3"));
}

TEST_F(ConfigFiles, WrongEncodingGivesNothing)
{
    const std::string bytes = kBom + "[Main]\r\nValue=caf\xE9\r\n\r\n" + kClosing;
    WriteBytes(name, bytes);
    WriteBytes(prev, Config("old"));
    EXPECT_EQ(CheckAndLoadConfiguration(name), nullptr);
    EXPECT_EQ(ReadBytes(name), bytes);
}

TEST_F(ConfigFiles, FileInUseIsReadAfterOneWait)
{
    WriteBytes(name, Config("cur"));
    Rtl::UniqueHandle lock(
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    std::jthread release([&] {
        Sleep(300);
        lock.Reset();
    });
    ULONGLONG start = GetTickCount64();
    std::wstring got;
    EXPECT_NO_THROW(got = Loaded());
    ULONGLONG elapsed = GetTickCount64() - start;
    EXPECT_EQ(got, L"cur");
    EXPECT_GE(elapsed, 900u);
}

TEST_F(ConfigFiles, FileInUseTwiceRaises)
{
    WriteBytes(name, Config("cur"));
    Rtl::UniqueHandle lock(
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    ULONGLONG start = GetTickCount64();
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
    EXPECT_GE(GetTickCount64() - start, 900u); // it waited once before giving up
    lock.Reset();
    EXPECT_EQ(ReadBytes(name), Config("cur"));
}
