/*
 * Checks the logger by what it leaves on disk (main log, previous copy, error log) and by the
 * calls it makes to a global handler and a debug window. A line goes from a queue to a pending
 * batch and from there to the file. Tests that call StartWithoutThread drive that path themselves
 * through Step or SaveAllLogs, while those that call StartLogger run the real thread, often on a
 * clock they move. The logger's state outlives a single test, so the fixture resets it before and
 * after, and a loop that starts the logger once per case calls Reset first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "Common/ExceptClass.h"
#include "Common/Logger.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Support/TempDir.h"

using TestSupport::FileExists;
using TestSupport::TempDir;

namespace
{

// Gives the text's memory as it stands, two bytes per character with the low byte first, which is
// the order that Bom announces. Expected file contents can then be compared byte by byte.
std::string Utf16Bytes(std::wstring_view text)
{
    return std::string(reinterpret_cast<const char *>(text.data()), text.size() * sizeof(wchar_t));
}

const std::string Bom = "\xFF\xFE";

// The lines of a UTF-16 log file, without the empty lines that end the batches.
std::vector<std::wstring> LogLines(const std::wstring &file)
{
    Rtl::StringList list;
    list.LoadFromFile(file);
    std::vector<std::wstring> lines;
    for (const auto &l : list)
        if (!l.empty())
            lines.push_back(l);
    return lines;
}

// A main-log line less its time of day (which may hold blanks itself, as in "3:04:05 PM").
std::wstring WithoutTime(const std::wstring &line)
{
    // The error form is looked for first, because an error's own text may hold " : " and would
    // otherwise be cut there. The cut keeps what follows the blank: "3:04:05 PM : Started" becomes
    // ": Started", and "3:04:05 PM ERROR (): F" becomes "ERROR (): F". A line with neither mark
    // comes back whole.
    size_t at = line.find(L" ERROR (");
    if (at == std::wstring::npos)
        at = line.find(L" : ");
    return at == std::wstring::npos ? line : line.substr(at + 1);
}

size_t CountOf(const std::vector<std::wstring> &lines, const std::wstring &line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// Fits the head line of a report, whose beginning is a date and time that the test can't know in
// advance.
size_t CountEndingWith(const std::vector<std::wstring> &lines, const std::wstring &end)
{
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::wstring &l) { return l.ends_with(end); }));
}

// The programs install the system report; the tests link their own in its place.
const wchar_t ReportBody[] = L"Body first\tline\r\nBody second line";

// The body holds a tab and a line break of its own: the tab must reach the error log as a question
// mark, while the break must stay a break.
std::wstring TestReportBody()
{
    return ReportBody;
}

// Every line break in the file is CR LF, and no other character below a blank is in it.
void ExpectOnlyCrLfLineBreaks(const std::wstring &file)
{
    std::string bytes = TestSupport::ReadBytes(file);
    // A failed ASSERT leaves only this helper, not the test that called it. The size check must
    // come first, since the subtraction below would wrap around for a file shorter than the mark.
    ASSERT_GE(bytes.size(), 2u);
    ASSERT_EQ(bytes.substr(0, 2), Bom);
    std::wstring text((bytes.size() - 2) / 2, L'\0');
    memcpy(text.data(), bytes.data() + 2, text.size() * sizeof(wchar_t));
    // Each half of a pair is checked from its own side, so a CR without LF and an LF without CR
    // both fail, also at the very start or end of the text.
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == L'\r')
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == L'\n') << "lone CR at " << i;
        else if (text[i] == L'\n')
            EXPECT_TRUE(i > 0 && text[i - 1] == L'\r') << "lone LF at " << i;
        else
            EXPECT_GE(text[i], L' ') << "control character " << static_cast<int>(text[i]) << " at " << i;
    }
}

// Gives each test a folder of its own and a logger in its starting state, with debug mode off and
// a known report body. Tests that need debug mode or another body set them after this.
class LoggerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        LoggerTesting::Reset();
        LoggerTesting::SetDebugMode(false);
        SetErrorReportBody(&TestReportBody);
    }
    void TearDown() override
    {
        LoggerTesting::Reset();
        // Removes the tick source a test may have installed, so that the next test doesn't run on
        // a clock that stands still.
        Rtl::SetTickSource(nullptr);
    }

    std::wstring MainLog() const
    {
        return dir.File(L"zivuvuru.log");
    }
    std::wstring ErrorLog() const
    {
        return dir.File(L"zivuvuru_error.log");
    }
    // Fold lines carry no time and are kept whole. Cutting them would hide what they are:
    // "Multiple errors: ERROR (): F Count: 2" would lose its first two words and look like an
    // ordinary error.
    std::vector<std::wstring> MainLines() const
    {
        std::vector<std::wstring> lines;
        for (const auto &l : LogLines(MainLog()))
            lines.push_back(l.starts_with(L"Multiple ") ? l : WithoutTime(l));
        return lines;
    }

    // As a member it is destroyed after TearDown, so the logger has been reset by the time the
    // folder object goes.
    TempDir dir;
};

// An empty message or parameter leaves out its label too, and the error code appears as a signed
// decimal and as eight hex digits: 0x80070002 reads as -2147024894. The "%s" in a path must come
// out unchanged, so texts are not treated as format strings.
TEST_F(LoggerTest, LinesAreBuiltFromTheirParts)
{
    LoggerTesting::StartWithoutThread(dir.Path());
    struct Case
    {
        std::function<void()> log;
        std::wstring line;
    } cases[] = {
        {[] { XLog::Error(L"Unit.Func"); }, L"ERROR (): Unit.Func"},
        {[] { XLog::Error(L"Unit.Func", L"Open fail"); }, L"ERROR (): Unit.Func MESS: Open fail"},
        {[] { XLog::Error(L"Unit.Func", L"", L"c:\\a%s.txt"); }, L"ERROR (): Unit.Func PARAMS: c:\\a%s.txt"},
        {[] { XLog::Error(L"F", L"M", L"P", ERROR_ACCESS_DENIED); },
         L"ERROR (): F MESS: M PARAMS: P LAST_ERR (5, 00000005): " + Rtl::SysErrorMessage(ERROR_ACCESS_DENIED)},
        {[] { XLog::Error(L"F", L"", L"", 0x80070002); },
         L"ERROR (): F LAST_ERR (-2147024894, 80070002): " + Rtl::SysErrorMessage(0x80070002)},
        {[] { XLog::Info(L"Started"); }, L": Started"},
        {[] { XLog::Info(L"Opened", L"c:\\x"); }, L": Opened PARAMS: c:\\x"},
    };
    // No two neighbouring cases give the same line, so nothing is folded and line i of the file
    // belongs to case i.
    for (const auto &c : cases)
        c.log();
    XLog::SaveAllLogs(false);

    auto lines = MainLines();
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], cases[i].line);
    EXPECT_TRUE(LogStarted);
}

// Each character below a blank is replaced by one question mark, so CR LF becomes two and the
// length stays the same. 0x7F is not below a blank and passes unchanged. The rule has to hold for
// the function name, the message, the parameters, the report body and a list saved to another
// file.
TEST_F(LoggerTest, ControlCharactersInEveryTextAreWrittenAsQuestionMarks)
{
    LoggerTesting::StartWithoutThread(dir.Path());
    // A peer's text that would start a well-formed line of its own.
    const std::wstring forged = L"x\r\n1:02:03 AM : Forged\rA\nB\tC\x01\x1f\x7f";
    const std::wstring shown = L"x??1:02:03 AM : Forged?A?B?C??\x7f";
    struct Case
    {
        std::function<void()> log;
        std::wstring line;
    } cases[] = {
        {[&] { XLog::Error(forged); }, L"ERROR (): " + shown},
        {[&] { XLog::Error(L"F", forged); }, L"ERROR (): F MESS: " + shown},
        {[&] { XLog::Error(L"F", L"M", forged); }, L"ERROR (): F MESS: M PARAMS: " + shown},
        {[&] { XLog::Info(forged); }, L": " + shown},
        {[&] { XLog::Info(L"I", forged); }, L": I PARAMS: " + shown},
    };
    for (const auto &c : cases)
        c.log();
    Rtl::StringList other;
    other.Add(L"Other " + forged);
    XLog::SaveLogToFileExt(dir.File(L"other.log"), other, false);
    XLog::SaveAllLogs(false);

    // With the line breaks gone, the forged text can't add a line: the file must hold one line per
    // case and no more.
    std::vector<std::wstring> want;
    for (const auto &c : cases)
        want.push_back(c.line);
    EXPECT_EQ(MainLines(), want);
    auto report = LogLines(ErrorLog());
    for (const auto &c : cases)
    {
        // Only the error cases write a report; the information lines have no head to look for.
        if (c.line.starts_with(L"ERROR"))
        {
            EXPECT_EQ(CountEndingWith(report, L": " + c.line), 1u) << Rtl::ToUtf8(c.line);
        }
    }
    // Three of the cases are errors, and each report carries the body once.
    EXPECT_EQ(CountOf(report, L"Body first?line"), 3u);
    EXPECT_EQ(LogLines(dir.File(L"other.log")), std::vector<std::wstring>{L"Other " + shown});
    for (const auto &file : {MainLog(), ErrorLog(), dir.File(L"other.log")})
    {
        SCOPED_TRACE(Rtl::ToUtf8(file));
        ExpectOnlyCrLfLineBreaks(file);
    }
}

// Of ten equal lines the first is written as it is and the other nine are only counted. The next
// different line brings out the count, so the fold line stands before "Other" and keeps the order
// of events.
TEST_F(LoggerTest, RepeatedInformationIsFoldedBeforeTheNextLine)
{
    LoggerTesting::StartWithoutThread(dir.Path());
    for (int i = 0; i < 10; ++i)
        XLog::Info(L"Tick");
    XLog::Info(L"Other");
    XLog::SaveAllLogs(false);

    std::vector<std::wstring> want = {L": Tick", L"Multiple logs: : Tick Count: 9", L": Other"};
    EXPECT_EQ(MainLines(), want);
}

TEST_F(LoggerTest, RepeatedErrorWritesOneLineAndAReportEachTime)
{
    LoggerTesting::StartWithoutThread(dir.Path());
    for (int i = 0; i < 3; ++i)
        XLog::Error(L"Unit.Func", L"Broken");
    XLog::CloseAllLogs();

    // The first report's write of the main log turns the repeats into one fold line.
    std::vector<std::wstring> want = {L"ERROR (): Unit.Func MESS: Broken",
                                      L"Multiple errors: ERROR (): Unit.Func MESS: Broken Count: 2"};
    EXPECT_EQ(MainLines(), want);

    auto report = LogLines(ErrorLog());
    size_t heads = 0;
    // In a report head a colon follows the time. That tells it from the main-log lines quoted
    // under "Last log entries:", which can end with the same error text.
    for (const auto &l : report)
        heads += l.ends_with(L": ERROR (): Unit.Func MESS: Broken") && !l.starts_with(L"Multiple") ? 1 : 0;
    EXPECT_EQ(heads, 3u);
    // Each report has one separator line of forty equals signs, so counting separators counts
    // reports.
    EXPECT_EQ(CountOf(report, std::wstring(40, L'=')), 3u);
    EXPECT_EQ(CountOf(report, L"Last log entries:"), 3u);
}

// Runs the schedule step by step on a moved clock. Lines leave the queue after five seconds. A
// write is tried every thirty seconds, and it goes ahead when nothing was written before, when a
// minute has passed since the last write, or when a hundred lines are pending.
TEST_F(LoggerTest, WriteHappensWithManyLinesOrAfterAMinuteAlsoAcrossTheTickWrap)
{
    // Puts the wrap of a 32-bit tick count 100000 ms after the start, between the attempts at
    // 90000 and 120000. Comparing due times by plain size would go wrong there.
    const uint64_t start = 0x1'0000'0000ull - 100000;
    std::atomic<uint64_t> now{start};
    Rtl::SetTickSource([&] { return now.load(); });
    // Sets the clock to ms after the start and then does one round of the logger's work on this
    // thread. Times must be passed in rising order.
    auto at = [&](uint64_t ms) {
        now = start + ms;
        LoggerTesting::Step();
    };
    LoggerTesting::StartWithoutThread(dir.Path());

    XLog::Info(L"A");
    // The checks at 4999 and 5000 bracket the move out of the queue: pending counts only lines
    // that have left it.
    at(4999);
    EXPECT_EQ(LoggerTesting::PendingCount(), 0u);
    at(5000);
    EXPECT_EQ(LoggerTesting::PendingCount(), 1u);
    at(30000); // the first attempt writes: no write has happened yet
    EXPECT_EQ(MainLines().size(), 1u);

    XLog::Info(L"B");
    at(35000);
    at(60000); // 30 s since the last write, one line pending
    EXPECT_EQ(MainLines().size(), 1u);
    at(90000); // a minute since the last write
    EXPECT_EQ(MainLines().size(), 2u);

    // The number makes each line different. Equal lines would be folded, and the hundred needed
    // for an early write would never be pending.
    for (int i = 0; i < 100; ++i)
        XLog::Info(L"Line", std::to_wstring(i));
    at(95000); // 100 lines pending, but the next attempt is due only past the wrap
    at(119999);
    EXPECT_EQ(MainLines().size(), 2u);
    // Only 30 s have passed since the write at 90000, so it is the hundred pending lines that let
    // this attempt write: 2 + 100 lines in the file.
    at(120000);
    EXPECT_EQ(MainLines().size(), 102u);

    XLog::Info(L"C");
    at(125000);
    at(150000); // 30 s since the last write, one line pending
    EXPECT_EQ(MainLines().size(), 102u);
    // 60 s after the write at 120000 the single line is old enough, which shows that the minute
    // rule still works beyond the wrap.
    at(180000);
    EXPECT_EQ(MainLines().size(), 103u);
    EXPECT_EQ(LoggerTesting::PendingCount(), 0u);
}

// The logger's thread on a clock the test moves: it sleeps without a time-out while nothing is
// queued, and a line that wakes it still reaches the file by the deadlines the clock says.
TEST_F(LoggerTest, IdleThreadSleepsWithoutWakeUpsAndLinesStillMeetTheirDeadlines)
{
    struct Case
    {
        const char *name;
        // How far the clock jumps, in milliseconds, while the thread is asleep. No real time
        // passes with it.
        uint64_t idle;
    } cases[] = {
        {"both deadlines passed while it slept", 30000},
        // The due times then seem far ahead on the 32-bit clock.
        {"asleep beyond half the tick range", 0x8000'0000ull + 5000},
    };
    // The thread counts a wait just before it goes to sleep, so a line can reach the file a moment
    // before that count moves: the count is read once it has stopped moving.
    auto asleepCount = [] {
        // Reads the count every 50 ms and returns it once two readings in a row agree. The
        // exchange stores the new reading and compares the old one with it in a single step. After
        // 2 s it gives up and returns the last reading.
        uint64_t last = LoggerTesting::WaitCount();
        TestSupport::WaitUntil(
            [&] {
                Sleep(50);
                const uint64_t now = LoggerTesting::WaitCount();
                return std::exchange(last, now) == now;
            },
            2000);
        return last;
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        LoggerTesting::Reset();
        const uint64_t start = 1'000'000;
        std::atomic<uint64_t> now{start};
        Rtl::SetTickSource([&] { return now.load(); });
        // Read before the start, so that the new thread's first wait is noticed whatever the
        // counter held from earlier loggers.
        const uint64_t before = LoggerTesting::WaitCount();
        StartLogger(dir.Path());
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return LoggerTesting::WaitCount() > before; }));

        uint64_t asleep = asleepCount();
        // A sleep with a time-out shorter than this would raise the wait count during the pause.
        Sleep(500);
        EXPECT_EQ(LoggerTesting::WaitCount(), asleep) << "woke with nothing logged";

        // The clock has to jump before the line is logged, because the line is what wakes the
        // thread and makes it look at the time.
        now = start + c.idle;
        XLog::Info(L"After the idle time");
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return FileExists(MainLog()) && MainLines().size() == 1; }))
            << "the line waits although its move and write attempt are overdue";
        asleep = asleepCount();
        Sleep(300);
        EXPECT_EQ(LoggerTesting::WaitCount(), asleep) << "woke with everything written";

        // The last move was at the idle time, so 4000 ms later the line is still 1000 ms short of
        // its five seconds and must stay in the queue.
        now = start + c.idle + 4000;
        XLog::Info(L"Before its move");
        Sleep(300);
        EXPECT_EQ(LoggerTesting::QueuedCount(), 1u) << "moved before its time";
        // Moving the clock signals nothing and no further line is logged, so the thread has to
        // wake by its own time-out to see that the move is due.
        now = start + c.idle + 5000;
        EXPECT_TRUE(TestSupport::WaitUntil([] { return LoggerTesting::PendingCount() == 1; }, 3000));

        XLog::CloseAllLogs();
        std::vector<std::wstring> want = {L": After the idle time", L": Before its move"};
        EXPECT_EQ(MainLines(), want) << "closing writes what waits";
        // The next case counts the lines in the file from one, so it has to begin without it.
        DeleteFileW(MainLog().c_str());
    }
}

// The empty line marks the end of the file, not of each batch: the second batch takes the place of
// the first one's empty line.
TEST_F(LoggerTest, FileIsUtf16WithBomCrLfAndAnEmptyLineAfterEachAppendedBatch)
{
    LoggerTesting::StartWithoutThread(dir.Path());
    XLog::Info(L"First");
    XLog::SaveAllLogs(false);
    XLog::Info(L"Second");
    XLog::SaveAllLogs(false);

    Rtl::StringList list;
    ASSERT_TRUE(list.LoadFromFile(MainLog()));
    // Two lines and the empty one at the end. Had the first batch's empty line stayed, there would
    // be four.
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_TRUE(list[0].ends_with(L" : First"));
    EXPECT_TRUE(list[1].ends_with(L" : Second"));
    // The expected bytes are rebuilt from the lines just read, because their times are not known
    // beforehand. What this checks is the mark at the start, the line breaks and that nothing else
    // is in the file.
    std::string want = Bom + Utf16Bytes(list[0] + L"\r\n" + list[1] + L"\r\n\r\n");
    EXPECT_EQ(TestSupport::ReadBytes(MainLog()), want);
}

// The limit counts the file's bytes including the two of the mark, and exactly 400000 is still
// allowed. One byte more moves the whole log to the previous copy, replacing the older one, before
// the new line is written to a fresh file.
TEST_F(LoggerTest, LogAbove400000BytesMovesToPrevBeforeTheNextBatch)
{
    struct Case
    {
        size_t size;
        bool rotated;
    } cases[] = {{400000, false}, {400001, true}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.size);
        LoggerTesting::Reset();
        std::string big = Bom + std::string(c.size - 2, 'x');
        TestSupport::WriteBytes(MainLog(), big);
        TestSupport::WriteBytes(dir.File(L"zivuvuru_prev.log"), "older copy");
        LoggerTesting::StartWithoutThread(dir.Path());
        XLog::Info(L"Next");
        XLog::SaveAllLogs(false);

        std::string log = TestSupport::ReadBytes(MainLog());
        std::string prev = TestSupport::ReadBytes(dir.File(L"zivuvuru_prev.log"));
        if (c.rotated)
        {
            EXPECT_EQ(prev, big);
            EXPECT_EQ(log.substr(0, 2), Bom);
            EXPECT_EQ(MainLines().size(), 1u);
        }
        else
        {
            EXPECT_EQ(prev, "older copy");
            // The filler does not end in an empty line, so appending has nothing to take back and
            // all the old bytes must still be there.
            EXPECT_EQ(log.substr(0, big.size()), big);
            EXPECT_GT(log.size(), big.size());
        }
    }
}

// When the previous copy can't be replaced, the log grows past its limit instead of losing lines:
// the old contents stay and the new line is appended.
TEST_F(LoggerTest, LogIsKeptWhenItsPrevCopyCannotBeReplaced)
{
    std::string big = Bom + std::string(400001, 'x');
    TestSupport::WriteBytes(MainLog(), big);
    TestSupport::WriteBytes(dir.File(L"zivuvuru_prev.log"), "older copy");
    // Held open without delete sharing, as a viewer might.
    Rtl::UniqueHandle held(CreateFileW(dir.File(L"zivuvuru_prev.log").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);

    LoggerTesting::StartWithoutThread(dir.Path());
    XLog::Info(L"Next");
    XLog::SaveAllLogs(false);

    std::string log = TestSupport::ReadBytes(MainLog());
    // The new line is searched for as bytes, because the filler makes the old log 400003 bytes
    // long. What follows starts at an odd offset and can't be read as whole characters from the
    // file's beginning.
    EXPECT_EQ(log.substr(0, big.size()), big);
    EXPECT_NE(log.find(Utf16Bytes(L" : Next\r\n")), std::string::npos);
    held.Reset();
    EXPECT_EQ(TestSupport::ReadBytes(dir.File(L"zivuvuru_prev.log")), "older copy");
}

// The list holds at most 21 lines and stops before the newest. With 30 lines it runs from 9 to 29,
// and with 5 from 1 to 4. The case with a single line has first 1 and last 0, so the loop below
// adds nothing and only the heading is expected.
TEST_F(LoggerTest, LastLogsListUpTo21LinesAndNeverTheLastOne)
{
    struct Case
    {
        int lines;
        size_t width;    // characters added to each line: logs of megabytes are read from their end
        int first, last; // listed line numbers
    } cases[] = {{5, 0, 1, 4}, {30, 0, 9, 29}, {1, 0, 1, 0}, {20000, 0, 19979, 19999}, {40, 5000, 19, 39}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.lines);
        LoggerTesting::Reset();
        auto line = [&](int i) { return L"line " + std::to_wstring(i) + std::wstring(c.width, L'.'); };
        std::wstring text;
        for (int i = 1; i <= c.lines; ++i)
            text += line(i) + L"\r\n";
        TestSupport::WriteBytes(MainLog(), Bom + Utf16Bytes(text));
        LoggerTesting::StartWithoutThread(dir.Path());

        Rtl::StringList err;
        // A line already in the list must stay in front: the entries are appended, not put in its
        // place.
        err.Add(L"head");
        ASSERT_TRUE(XLog::AddLastLogs(err));
        std::vector<std::wstring> want = {L"head", L"Last log entries:"};
        for (int i = c.first; i <= c.last; ++i)
            want.push_back(line(i));
        EXPECT_EQ(err.Items(), want);
    }
}

// The logger takes lines only between its start and its closing. Before the start there is no
// folder and no last entries to give, and after closing a second StartLogger has no effect; the
// tests get a new start only through Reset.
TEST_F(LoggerTest, LineBeforeStartIsLostAndNothingIsLoggedAfterClosing)
{
    XLog::Info(L"Early");
    XLog::Error(L"Early.Error");
    EXPECT_EQ(XLog::GetLogFolder(), L"");
    Rtl::StringList err;
    EXPECT_FALSE(XLog::AddLastLogs(err));

    StartLogger(dir.Path());
    EXPECT_EQ(XLog::GetLogFolder(), dir.Path());
    XLog::Info(L"Running");
    XLog::CloseAllLogs();
    XLog::Info(L"Late");
    XLog::Error(L"Late.Error");
    StartLogger(dir.Path()); // no restart
    XLog::Info(L"Later");
    XLog::SaveAllLogs(false);
    ASSERT_TRUE(LoggerTesting::WaitForThreadEnd());

    EXPECT_EQ(MainLines(), std::vector<std::wstring>{L": Running"});
    // Both errors fell outside the running time, so not even an empty error log may be created.
    EXPECT_FALSE(FileExists(ErrorLog()));
}

// The base name is set before the start, and both file names follow from it: "folder" gives
// folder.log and folder_error.log.
TEST_F(LoggerTest, FolderProgramWritesItsOwnFiles)
{
    SetLogFileBaseName(L"folder");
    LoggerTesting::StartWithoutThread(dir.Path());
    XLog::Error(L"Menu.Show");
    XLog::SaveAllLogs(false);
    EXPECT_TRUE(FileExists(dir.File(L"folder.log")));
    EXPECT_TRUE(FileExists(dir.File(L"folder_error.log")));
    EXPECT_FALSE(FileExists(MainLog()));
}

// Six threads log 400 numbered lines and 400 equal ones each, while the main thread keeps saving.
// Afterwards 2400 different lines and 2400 repeats must be accounted for.
TEST_F(LoggerTest, ThreadsLoggingAtOnceLoseNoLineAndNoRepeat)
{
    StartLogger(dir.Path());
    constexpr int threads = 6, perThread = 400;
    std::atomic<int> running{threads};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, &running] {
            for (int i = 0; i < perThread; ++i)
            {
                XLog::Info(L"Worker", std::to_wstring(t) + L"-" + std::to_wstring(i));
                XLog::Info(L"Same");
            }
            --running;
        });
    // Saving goes on until the last worker has counted itself out, so that writes fall between
    // lines being added.
    while (running > 0)
        XLog::SaveAllLogs(false);
    for (auto &w : workers)
        w.join();
    // A different line at the end brings out the count of equal lines still being held back.
    XLog::Info(L"End");
    XLog::CloseAllLogs();
    ASSERT_TRUE(LoggerTesting::WaitForThreadEnd());

    auto lines = MainLines();
    std::set<std::wstring> distinct;
    int same = 0;
    for (const auto &l : lines)
    {
        // A repeat is either a line of its own or part of a fold line's count, depending on how
        // the threads met. The fold prefix is 29 characters long, so the number starts at position
        // 29: "Multiple logs: : Same Count: 3" adds 3.
        if (l.starts_with(L": Worker PARAMS: "))
            EXPECT_TRUE(distinct.insert(l).second) << "twice: " << Rtl::ToUtf8(l);
        else if (l == L": Same")
            ++same;
        else if (l.starts_with(L"Multiple logs: : Same Count: "))
            same += std::stoi(l.substr(29));
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(threads * perThread));
    EXPECT_EQ(same, threads * perThread);
}

// A burst from two threads while the logger's thread sleeps: the first line of the empty queue wakes
// it, the rest join the batch without a wake of their own, and every line reaches the file in the
// order its thread logged it. The clock stands still, so no move comes due during the burst.
TEST_F(LoggerTest, BurstFromTwoThreadsWakesTheLoggerOnceAndKeepsEachThreadsOrder)
{
    Rtl::SetTickSource([] { return uint64_t{5'000'000}; });
    const uint64_t started = LoggerTesting::WaitCount();
    StartLogger(dir.Path());
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return LoggerTesting::WaitCount() > started; }));
    // The wait is counted just before the thread falls asleep, so it gets a moment to be really
    // asleep before the burst.
    Sleep(100);
    const uint64_t before = LoggerTesting::WaitCount();

    constexpr int threads = 2, perThread = 3000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                XLog::Info(L"Burst", std::to_wstring(t) + L"-" + std::to_wstring(i));
        });
    for (auto &w : workers)
        w.join();
    Sleep(100);
    // The first line's wake leads to a new wait, and one more is tolerated. A wake for each line
    // could bring the difference up to thousands.
    EXPECT_LE(LoggerTesting::WaitCount() - before, 2u) << "woken per line";
    // The clock never reached the time of a move, so all 6000 lines must still be in the queue.
    EXPECT_EQ(LoggerTesting::QueuedCount(), static_cast<size_t>(threads * perThread));

    XLog::CloseAllLogs();
    ASSERT_TRUE(LoggerTesting::WaitForThreadEnd());
    // Holds the number expected next from each thread. Lines of the two threads may mix in any
    // way, but within one thread the numbers must rise by one.
    int next[threads] = {};
    for (const auto &l : MainLines())
    {
        const std::wstring prefix = L": Burst PARAMS: ";
        ASSERT_TRUE(l.starts_with(prefix)) << Rtl::ToUtf8(l);
        // Takes "1-37" apart into thread 1 and number 37. The range check that follows has to come
        // before the thread number is used as an index.
        const size_t dash = l.find(L'-', prefix.size());
        const int t = std::stoi(l.substr(prefix.size(), dash - prefix.size()));
        ASSERT_TRUE(t >= 0 && t < threads) << Rtl::ToUtf8(l);
        EXPECT_EQ(std::stoi(l.substr(dash + 1)), next[t]++) << "out of order: " << Rtl::ToUtf8(l);
    }
    // The loop above finds gaps and swaps, but not lines missing at a thread's end; the final
    // count does.
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(next[t], perThread) << "lines lost of thread " << t;
}

// Records the last call for the test to look at. The plain fields are set before the atomic
// counter goes up, so a test that has seen the new count on another thread can read them.
class FakeHandler : public TExceptClassEx
{
  public:
    void GlobalException(const void *sender, const std::exception_ptr &e) override
    {
        // The parameter hides the field of the same name, hence the explicit this.
        this->sender = sender;
        threadId = GetCurrentThreadId();
        message = Rtl::ExceptionMessage(e);
        ++calls;
        if (during)
            during();
    }
    void HandleMessage(Rtl::WindowMessage &) override
    {
    }
    void OtherDestination(const void *) override
    {
    }

    const void *sender = nullptr;
    DWORD threadId = 0;
    std::wstring message;
    std::atomic<int> calls{0};
    // Optional. It runs inside the call and after everything is recorded, so the details can be
    // read while the call is still held.
    std::function<void()> during;
};

TEST_F(LoggerTest, WorkerExceptionReachesTheHandlerOnTheMainThread)
{
    FakeHandler handler;
    SetGlobalExceptionHandler(&handler);
    LoggerTesting::StartWithoutThread(dir.Path());
    // Only its address matters, as a sender that can be told apart from any other.
    static const int workerSender = 0;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        XLog::SynchronizeGlobalException(&workerSender, std::make_exception_ptr(Rtl::Exception(L"Worker broke")));
        done = true;
    });
    // The main thread has to wait here and not in join: the handler is to run on this thread, and
    // WaitUntil lets such calls through while join would not.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return done.load(); }));
    worker.join();

    EXPECT_EQ(handler.calls, 1);
    EXPECT_EQ(handler.threadId, GetCurrentThreadId());
    // On this path the handler is given the logger's own marker as sender, not the one the worker
    // passed in.
    EXPECT_EQ(handler.sender, LoggerMarker());
    EXPECT_EQ(handler.message, L"Worker broke");
}

// The logger's thread fails its loop once: the first tick it reads after arming throws.
class FailingLoggerLoop
{
  public:
    FailingLoggerLoop()
    {
        // Main-thread reads are left alone, as the test's own logging may ask for the tick too.
        // The exchange disarms in the same step, so exactly one read throws.
        Rtl::SetTickSource([this]() -> uint64_t {
            if (!Rtl::IsMainThread() && armed.exchange(false))
                throw Rtl::Exception(L"Loop broke");
            return GetTickCount64();
        });
    }
    ~FailingLoggerLoop()
    {
        // The tick source refers to this object and must not outlive it.
        Rtl::SetTickSource(nullptr);
    }
    // The idle thread reads no tick until a line wakes it.
    void Arm()
    {
        // Arming comes before logging: the line wakes the thread at once, and its first look at
        // the clock must already find the flag set.
        armed = true;
        XLog::Info(L"Waking the logger");
    }
    std::atomic<bool> armed{false};
};

// A failure of the logger's loop ends its thread. It is written to both logs in either case, but
// the handler hears of it only when it is still installed at that moment.
TEST_F(LoggerTest, LoggerThreadFailureReachesTheHandlerOnlyWhileItIsInstalled)
{
    struct Case
    {
        bool clearFirst;
        int calls;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.clearFirst);
        LoggerTesting::Reset();
        FakeHandler handler;
        SetGlobalExceptionHandler(&handler);
        FailingLoggerLoop loop;
        StartLogger(dir.Path());
        if (c.clearFirst)
            SetGlobalExceptionHandler(nullptr);
        loop.Arm();
        ASSERT_TRUE(LoggerTesting::WaitForThreadEnd());

        EXPECT_EQ(handler.calls, c.calls);
        if (c.calls > 0)
        {
            EXPECT_EQ(handler.message, L"Loop broke");
        }
        // The logger's thread has ended, so this call on the test's thread has to bring the error
        // and its report to disk.
        XLog::SaveAllLogs(false);
        EXPECT_EQ(CountOf(MainLines(), L"ERROR (): XLog.Execute MESS: Common error PARAMS: Loop broke"), 1u);
        EXPECT_EQ(
            CountEndingWith(LogLines(ErrorLog()), L": ERROR (): XLog.Execute MESS: Common error PARAMS: Loop broke"),
            1u);
        // The handler is a local of this round and has to be taken out before it is destroyed.
        SetGlobalExceptionHandler(nullptr);
        DeleteFileW(ErrorLog().c_str());
        DeleteFileW(MainLog().c_str());
    }
}

// The program's handler, whose call stays inside until the test lets it go.
struct HeldHandler
{
    // Both events stay set once signalled: Entered may be asked at any later time, and a call that
    // comes after the release passes straight through.
    Rtl::UniqueHandle entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    Rtl::UniqueHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    FakeHandler handler;

    HeldHandler()
    {
        handler.during = [this] {
            // Reports the arrival first and waits afterwards. The limit of ten seconds keeps a
            // failed test from hanging for good.
            SetEvent(entered.Get());
            WaitForSingleObject(release.Get(), 10000);
        };
        SetGlobalExceptionHandler(&handler);
    }
    ~HeldHandler()
    {
        // Also when a check failed half-way: nothing may call into the handler once it is gone.
        SetEvent(release.Get());
        // Clearing waits for a running call, so the release above has to come first; the other way
        // round this would block until the call's own time limit.
        SetGlobalExceptionHandler(nullptr);
    }
    // A plain wait that serves no calls meant for the main thread, so the handler must have been
    // entered on the other thread itself.
    bool Entered()
    {
        return WaitForSingleObject(entered.Get(), 5000) == WAIT_OBJECT_0;
    }
    // Clears the handler on another thread while the call is inside it: the clearing must wait until
    // the call was let go.
    void ExpectClearingWaitsForTheCall()
    {
        std::atomic<bool> cleared{false};
        std::thread clearing([&] {
            SetGlobalExceptionHandler(nullptr);
            cleared = true;
        });
        // Nothing can be signalled for "still blocked", so staying uncleared for 300 ms stands for
        // it. Only then is the call let go, and the clearing must finish.
        EXPECT_FALSE(TestSupport::WaitUntil([&] { return cleared.load(); }, 300)) << "cleared while the call runs";
        SetEvent(release.Get());
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return cleared.load(); }));
        clearing.join();
    }
};

// Here the running call comes from the logger's own thread, after its loop has failed.
TEST_F(LoggerTest, ClearingTheHandlerWaitsForItsRunningCall)
{
    HeldHandler held;
    FailingLoggerLoop loop;
    StartLogger(dir.Path());
    loop.Arm();
    ASSERT_TRUE(held.Entered());

    held.ExpectClearingWaitsForTheCall();
    EXPECT_TRUE(LoggerTesting::WaitForThreadEnd());
    EXPECT_EQ(held.handler.calls, 1);
}

// The same rule for a call made directly by a worker, without the logger being started. This path
// hands the worker's sender on unchanged and stays on the worker's thread.
TEST_F(LoggerTest, ClearingTheHandlerWaitsForAWorkersDirectCall)
{
    HeldHandler held;
    static const int workerSender = 0;
    std::thread worker(
        [&] { CallGlobalExceptionHandler(&workerSender, std::make_exception_ptr(Rtl::Exception(L"Worker broke"))); });
    ASSERT_TRUE(held.Entered());

    held.ExpectClearingWaitsForTheCall();
    worker.join();
    EXPECT_EQ(held.handler.calls, 1);
    EXPECT_EQ(held.handler.sender, &workerSender);
    EXPECT_EQ(held.handler.message, L"Worker broke");

    // Once cleared, a call reaches nothing.
    CallGlobalExceptionHandler(&workerSender, std::make_exception_ptr(Rtl::Exception(L"Late")));
    EXPECT_EQ(held.handler.calls, 1);
}

// Goes through debug mode off, on, and on after a global error. The window appears once per new
// error line and on the main thread, even for a worker's error. The call stack is in the report
// only in the second stage.
TEST_F(LoggerTest, DebugModeShowsTheWindowOnTheMainThreadAndAddsTheCallStack)
{
    std::vector<DWORD> shownOn;
    SetDebugWindowProc([&] { shownOn.push_back(GetCurrentThreadId()); });
    LoggerTesting::StartWithoutThread(dir.Path());

    XLog::Error(L"Quiet"); // debug mode off
    EXPECT_TRUE(shownOn.empty());
    XLog::SaveAllLogs(false);
    auto quietReport = LogLines(ErrorLog());
    // Without this check, a missing report would pass as one without a call stack.
    ASSERT_FALSE(quietReport.empty());
    EXPECT_EQ(std::count_if(quietReport.begin(), quietReport.end(),
                            [](const std::wstring &l) { return l.starts_with(L"Call stack"); }),
              0);

    LoggerTesting::SetDebugMode(true);
    XLog::Error(L"Loud");
    XLog::Error(L"Loud"); // a repeat is no new line
    ASSERT_EQ(shownOn.size(), 1u);
    EXPECT_EQ(shownOn[0], GetCurrentThreadId());

    std::atomic<bool> done{false};
    std::thread worker([&] {
        XLog::Error(L"FromWorker");
        done = true;
    });
    // Waiting this way lets the worker's request for the window run on the main thread; a join
    // alone would not.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return done.load(); }));
    worker.join();
    ASSERT_EQ(shownOn.size(), 2u);
    EXPECT_EQ(shownOn[1], GetCurrentThreadId());

    XLog::SaveAllLogs(false);
    auto report = LogLines(ErrorLog());
    auto stackAt = std::find(report.begin(), report.end(), L"Call stack: ");
    ASSERT_NE(stackAt, report.end());
    // A line that begins with a function name shows that the addresses were turned into names.
    bool named = std::any_of(stackAt, report.end(), [](const std::wstring &l) { return l.starts_with(L"XLog::"); });
    EXPECT_TRUE(named);

    GlobalErrorHappened = true;
    // The error log only grows here, so lines from this index on belong to the error logged next.
    size_t before = report.size();
    XLog::Error(L"AfterGlobalError");
    XLog::SaveAllLogs(false);
    report = LogLines(ErrorLog());
    EXPECT_EQ(std::count_if(report.begin() + static_cast<std::ptrdiff_t>(before), report.end(),
                            [](const std::wstring &l) { return l.starts_with(L"Call stack"); }),
              0);
}

namespace ReportProbe
{
// What the report body saw on the thread that wrote the report. The first call waits for the test.
std::atomic<DWORD> thread{0};
// The error code found by the latest call, read before anything in the body could change it.
std::atomic<DWORD> lastError{0};
std::atomic<int> calls{0};
// At namespace scope like the rest, because the body takes no arguments through which a test could
// hand over its state.
Rtl::UniqueHandle release;

std::wstring Body()
{
    thread = GetCurrentThreadId();
    lastError = GetLastError();
    // Thread and error are stored before the count goes up, so a test that sees the count finds
    // them filled in. Later calls pass without waiting.
    if (++calls == 1)
        WaitForSingleObject(release.Get(), 10000);
    return ReportBody;
}
} // namespace ReportProbe

// Holds the logger's thread inside the first report, so that the second error is logged on one
// thread and reported on another at a later time. The second report must still show the caller's
// time, thread, stack and error code.
TEST_F(LoggerTest, ReportIsWrittenByTheLoggerThreadWithTheTimeStackAndErrorOfTheCaller)
{
    ReportProbe::calls = 0;
    ReportProbe::release.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    SetErrorReportBody(&ReportProbe::Body);
    LoggerTesting::SetDebugMode(true); // for the call stack
    StartLogger(dir.Path());

    // The logger's thread is held in the first report while the second error is logged.
    XLog::Error(L"First");
    ASSERT_TRUE(TestSupport::WaitUntil([] { return ReportProbe::calls == 1; }));
    SYSTEMTIME before = Rtl::Now();
    // Nothing may come between this and the logging call, as almost any system call could change
    // the code.
    SetLastError(ERROR_FILE_NOT_FOUND);
    XLog::Error(L"Second");
    SYSTEMTIME after = Rtl::Now();
    // The report is written a clock second later than the error happened.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return Rtl::DateTimeToStr(Rtl::Now()) != Rtl::DateTimeToStr(after); }));
    SetEvent(ReportProbe::release.Get());

    const std::wstring head = L": ERROR (): Second";
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return CountEndingWith(LogLines(ErrorLog()), head) == 1; }));
    EXPECT_NE(ReportProbe::thread, GetCurrentThreadId());
    EXPECT_EQ(ReportProbe::thread, LoggerTesting::ThreadId());
    // The code was set on the main thread, and each thread has its own. The logger must therefore
    // have carried it along and set it again before asking for the body.
    EXPECT_EQ(ReportProbe::lastError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    auto report = LogLines(ErrorLog());
    auto at = std::find_if(report.begin(), report.end(), [&](const std::wstring &l) { return l.ends_with(head); });
    ASSERT_NE(at, report.end());
    std::wstring time = at->substr(0, at->size() - head.size());
    // The second may change while the error is being logged, so the time on either side of the
    // call is right.
    EXPECT_TRUE(time == Rtl::DateTimeToStr(before) || time == Rtl::DateTimeToStr(after)) << Rtl::ToUtf8(time);
    // The block runs from the head past the first separator up to the next one, or to the end of
    // the file if there is none.
    auto end = std::find(at, report.end(), std::wstring(40, L'='));
    ASSERT_NE(end, report.end());
    end = std::find(end + 1, report.end(), std::wstring(40, L'='));
    std::vector<std::wstring> block(at, end);
    ASSERT_GE(block.size(), 3u);
    EXPECT_EQ(block[1], L"Thread: " + std::to_wstring(GetCurrentThreadId()) + L" (main)");
    EXPECT_EQ(block[2], L"Body first?line");
    EXPECT_EQ(block[3], L"Body second line");
    // This test's own name can only come from the stack of the thread that logged, since the
    // logger's thread never runs the test body.
    EXPECT_TRUE(std::any_of(block.begin(), block.end(), [](const std::wstring &l) {
        return l.find(L"ReportIsWrittenByTheLoggerThread") != std::wstring::npos;
    })) << "the stack of the thread that logged";
}

// Both ways of saving have to wait for reports the logger's thread has not written yet. The log is
// read right after the call returns, with no further waiting.
TEST_F(LoggerTest, QueuedReportsAreInTheErrorLogWhenASaveReturns)
{
    std::function<void()> saves[] = {[] { XLog::SaveAllLogs(false); }, [] { XLog::CloseAllLogs(); }};
    for (const auto &save : saves)
    {
        LoggerTesting::Reset();
        SetErrorReportBody(&TestReportBody);
        StartLogger(dir.Path());
        for (int i = 0; i < 5; ++i)
            XLog::Error(L"Unit.Func", L"Broken", std::to_wstring(i));
        save();
        auto report = LogLines(ErrorLog());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(CountEndingWith(report, L": ERROR (): Unit.Func MESS: Broken PARAMS: " + std::to_wstring(i)), 1u);
        DeleteFileW(ErrorLog().c_str());
        DeleteFileW(MainLog().c_str());
    }
}

// Without a thread nothing takes reports away, so the first hundred, 0 to 99, fill the queue.
// Errors 100 to 102 keep their line in the main log but get no report, only a share in the count
// of 3.
TEST_F(LoggerTest, ReportsBeyondAHundredWaitingAreLeftOutAndCounted)
{
    LoggerTesting::StartWithoutThread(dir.Path());
    for (int i = 0; i < 103; ++i)
        XLog::Error(L"Storm", {}, std::to_wstring(i));
    XLog::SaveAllLogs(false);

    EXPECT_EQ(MainLines().size(), 103u) << "every error line is kept";
    auto report = LogLines(ErrorLog());
    EXPECT_EQ(CountOf(report, std::wstring(40, L'=')), 100u);
    EXPECT_EQ(CountEndingWith(report, L": ERROR (): Storm PARAMS: 99"), 1u);
    EXPECT_EQ(CountEndingWith(report, L": ERROR (): Storm PARAMS: 100"), 0u);
    EXPECT_EQ(CountOf(report, L"Reports of 3 later errors left out: too many were waiting"), 1u);
}

// The border is narrow: a missing module or procedure counts as absence, a missing file does not,
// and success is no absence either.
TEST_F(LoggerTest, WhatTheSystemLacksIsAnAbsenceAndWhatFailsIsNot)
{
    struct Case
    {
        HRESULT hr;
        bool absent;
    } cases[] = {
        {REGDB_E_CLASSNOTREG, true},
        {CLASS_E_CLASSNOTAVAILABLE, true},
        {CO_E_CLASSSTRING, true},
        {E_NOINTERFACE, true},
        {E_NOTIMPL, true},
        {DISP_E_UNKNOWNNAME, true},
        {DISP_E_MEMBERNOTFOUND, true},
        {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), true},
        {HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), true},
        {S_OK, false},
        {E_FAIL, false},
        {E_ACCESSDENIED, false},
        {E_OUTOFMEMORY, false},
        {E_INVALIDARG, false},
        // A method that exists and raised: its own code tells what happened.
        {DISP_E_EXCEPTION, false},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), false},
        {HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT), false},
        {RPC_E_DISCONNECTED, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(XLog::IsAbsence(c.hr), c.absent) << XLog::HResultText(c.hr);
}

// The call before the start is lost but must not use up the one line allowed: "Early" is still
// written once after the start. Three rounds of the same three calls then leave three lines in the
// order of their first appearance.
TEST_F(LoggerTest, AnExpectedAbsenceIsOneInformationLinePerProcessAndNoReport)
{
    XLog::ExpectedAbsence(L"Early", L"Before the start");
    StartLogger(dir.Path());
    for (int i = 0; i < 3; ++i)
    {
        XLog::ExpectedAbsence(L"ICDBurn", L"ICDBurn not available", L"0x80040154");
        XLog::ExpectedAbsence(L"winshfhc.dll", L"System library not available", L"winshfhc.dll");
        XLog::ExpectedAbsence(L"Early", L"Before the start");
    }
    XLog::SaveAllLogs(false);

    std::vector<std::wstring> want = {L": ICDBurn not available PARAMS: 0x80040154",
                                      L": System library not available PARAMS: winshfhc.dll", L": Before the start"};
    EXPECT_EQ(MainLines(), want);
    EXPECT_FALSE(FileExists(ErrorLog())) << "an absence writes no error report";

    XLog::Error(L"Unit.Func", L"Real failure");
    XLog::SaveAllLogs(false);
    EXPECT_TRUE(FileExists(ErrorLog())) << "a real failure still does";
}

// The form is "0x", eight upper-case hex digits and the system's text in brackets. A code that
// wraps a Win32 error gets that error's text, so 0x80070005 reads like error 5. Without a text the
// brackets are left out too.
TEST_F(LoggerTest, HResultsAreLoggedInOneForm)
{
    EXPECT_EQ(XLog::HResultText(E_FAIL), L"0x80004005 (" + Rtl::SysErrorMessage(E_FAIL) + L")");
    // Makes sure that the comparison above was made with a real text and not with empty brackets.
    EXPECT_FALSE(Rtl::SysErrorMessage(E_FAIL).empty());
    EXPECT_EQ(XLog::HResultText(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)),
              L"0x80070005 (" + Rtl::SysErrorMessage(ERROR_ACCESS_DENIED) + L")");
    // A code the system has no text for.
    EXPECT_EQ(XLog::HResultText(static_cast<HRESULT>(0xA0FF1234)), L"0xA0FF1234");
}

} // namespace
