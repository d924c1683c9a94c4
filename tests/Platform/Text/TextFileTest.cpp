/*
 * Checks three layers of text loading: turning raw bytes into UTF-16 with the encoding found,
 * reading a whole file under a size limit, and loading a file in the background. The decoding and
 * reading tests call plain functions and compare the results. The loader tests write files into a
 * temporary directory, start a load and then pump this thread's queued calls, because the result
 * is handed over on the thread that runs the test. Their callbacks record each delivery, so a late
 * or superseded one shows up as an extra entry.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Text/TextFile.h"
#include "tests/Support/TempDir.h"

using namespace Text;
using TestSupport::TempDir;
using TestSupport::WaitUntil;
using TestSupport::WriteBytes;

namespace
{

// One input with the text and encoding expected for it. A needsCodePage of 0 lets the row run
// under every ANSI code page.
struct DecodeCase
{
    const char *name;
    std::string bytes;
    std::wstring text;
    Encoding encoding;
    UINT needsCodePage = 0; // the row holds only under this ANSI code page
};

// Takes the length explicitly because building a std::string from a bare literal stops at the
// first NUL. The count leaves out the literal's own terminator: "a\0b" is 3.
std::string Bytes(const char *s, size_t n)
{
    return std::string(s, n);
}

} // namespace

TEST(TextFileDecode, ChoosesTheEncodingByMarkThenUtf8ThenAnsi)
{
    // Some literals are split in two because a hex escape takes in every hex digit after it: the
    // "a" after \xBF would become part of the escape. The lone-byte row pairs 68 00 into "h" and
    // leaves 78 without a partner, which gives U+FFFD.
    const std::vector<DecodeCase> cases = {
        {"UTF-8 mark", "\xEF\xBB\xBFh\xC3\xA9", L"h\u00E9", Encoding::Utf8Bom},
        {"UTF-8 mark before invalid bytes",
         "\xEF\xBB\xBF"
         "a\xFF",
         L"a\uFFFD", Encoding::Utf8Bom},
        {"UTF-16 LE mark", Bytes("\xFF\xFEh\0\xE9\0", 6), L"h\u00E9", Encoding::Utf16LE},
        {"UTF-16 BE mark", Bytes("\xFE\xFF\0h\0\xE9", 6), L"h\u00E9", Encoding::Utf16BE},
        {"UTF-16 LE, a lone last byte", Bytes("\xFF\xFEh\0x", 5), L"h\uFFFD", Encoding::Utf16LE},
        {"UTF-16 LE mark only", "\xFF\xFE", L"", Encoding::Utf16LE},
        {"empty", "", L"", Encoding::Utf8},
        {"ASCII", "plain text\r\n", L"plain text\r\n", Encoding::Utf8},
        {"valid UTF-8", "a\xE2\x82\xAC", L"a\u20AC", Encoding::Utf8},
        {"UTF-8 outside the BMP", "\xF0\x9F\x98\x80", L"\xD83D\xDE00", Encoding::Utf8},
        {"NULs in UTF-8", Bytes("a\0b", 3), std::wstring(L"a\0b", 3), Encoding::Utf8},
        {"ANSI", "caf\xE9", L"caf\u00E9", Encoding::Ansi, 1252},
        {"overlong form", "\xC0\xAF", L"\u00C0\u00AF", Encoding::Ansi, 1252},
        {"encoded surrogate", "\xED\xA0\x80", L"\u00ED\u00A0\u20AC", Encoding::Ansi, 1252},
        {"cut-off sequence", "ab\xE2\x82", L"ab\u00E2\u201A", Encoding::Ansi, 1252},
        {"above U+10FFFF", "\xF4\x90\x80\x80", L"\u00F4\u0090\u20AC\u20AC", Encoding::Ansi, 1252},
    };
    for (const DecodeCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Bytes from 0x80 up map to different characters under other code pages, so such a row is
        // skipped rather than failed there.
        if (c.needsCodePage && GetACP() != c.needsCodePage)
            continue;
        // Starts at a value most rows don't expect, so a call that left it unset would fail them.
        Encoding found = Encoding::Utf8Bom;
        EXPECT_EQ(DecodeText(c.bytes, &found), c.text);
        EXPECT_EQ(found, c.encoding);
    }
}

TEST(TextFileDecode, BinaryBytesGiveOneCharacterEachWithTheNulsKept)
{
    // 0x90 is a UTF-8 continuation byte with no lead byte before it, so these bytes are not valid
    // UTF-8 and the ANSI choice applies.
    const std::string bytes = Bytes("MZ\x90\0\x03\0\0\0\x04\0\xFF\xFF\0\0\xB8\0", 16);
    Encoding found = Encoding::Utf8;
    std::wstring text = DecodeText(bytes, &found);
    EXPECT_EQ(found, Encoding::Ansi);
    CPINFO info{};
    // One character per byte holds only for single-byte code pages; in a double-byte one, two
    // bytes can form one character.
    if (GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1)
    {
        ASSERT_EQ(text.size(), bytes.size());
    }
    // Guards the substr and the index below, which need four characters.
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(0, 2), L"MZ");
    EXPECT_EQ(text[3], L'\0');
}

// The limit is inclusive: 1000 bytes pass with a limit of 1000 and fail with 999.
TEST(TextFileRead, ReadsUpToTheLimitAndRefusesOneByteMore)
{
    TempDir dir;
    const std::wstring path = dir.File(L"limit.log");
    WriteBytes(path, std::string(1000, 'a'));
    std::wstring text;
    DWORD error = 0;
    ASSERT_TRUE(ReadTextFile(path, 1000, text, error));
    EXPECT_EQ(text, std::wstring(1000, L'a'));
    text = L"kept";
    EXPECT_FALSE(ReadTextFile(path, 999, text, error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    EXPECT_FALSE(ReadTextFile(dir.File(L"missing.log"), 1000, text, error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(TextFileRead, ReadsAFileAnotherProgramHoldsOpenForWriting)
{
    TempDir dir;
    const std::wstring path = dir.File(L"open.log");
    // The writer shares reading only and stays open during the read. The reader's own open must
    // therefore allow sharing for writing, or Windows refuses it with a sharing violation.
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(writer, "line\n", 5, &written, nullptr);
    std::wstring text;
    DWORD error = 0;
    EXPECT_TRUE(ReadTextFile(path, 100, text, error));
    EXPECT_EQ(text, L"line\n");
    CloseHandle(writer);
}

namespace
{

struct Delivery
{
    std::wstring path;
    bool ok;
    std::wstring text;
    DWORD error;
};

// Records what a loader hands over.
struct Recorder
{
    std::vector<Delivery> calls;
    TTextLoader::Done Done()
    {
        // Captures this, so the recorder must outlive the loader. The tests declare it first, and
        // locals are destroyed in reverse order.
        return [this](const std::wstring &path, bool ok, std::wstring &text, DWORD error) {
            calls.push_back({path, ok, text, error});
        };
    }
};

// Runs the main thread's queued calls for a while (a late hand-over would show up meanwhile).
void PumpFor(unsigned ms)
{
    // The condition never holds, so the wait lasts its full time.
    WaitUntil([] { return false; }, ms);
}

} // namespace

TEST(TextLoader, HandsOverOnTheMainThreadWithTheFailureOfAFileItCannotRead)
{
    TempDir dir;
    WriteBytes(dir.File(L"a.txt"), "\xEF\xBB\xBF"
                                   "first");
    // One byte over the limit of 100 used below.
    WriteBytes(dir.File(L"big.txt"), std::string(101, 'x'));
    Recorder recorder;
    TTextLoader loader;
    DWORD doneThread = 0;
    loader.Load(dir.File(L"a.txt"), 100, [&](const std::wstring &path, bool ok, std::wstring &text, DWORD error) {
        doneThread = GetCurrentThreadId();
        recorder.Done()(path, ok, text, error);
    });
    // Holds even if the worker has already read the file: the hand-over needs this thread, which
    // has not pumped yet.
    EXPECT_TRUE(loader.Busy());
    ASSERT_TRUE(WaitUntil([&] { return !recorder.calls.empty(); }));
    EXPECT_FALSE(loader.Busy());
    EXPECT_EQ(doneThread, GetCurrentThreadId());
    EXPECT_TRUE(recorder.calls[0].ok);
    EXPECT_EQ(recorder.calls[0].text, L"first");

    loader.Load(dir.File(L"big.txt"), 100, recorder.Done());
    ASSERT_TRUE(WaitUntil([&] { return recorder.calls.size() == 2; }));
    EXPECT_FALSE(recorder.calls[1].ok);
    EXPECT_EQ(recorder.calls[1].error, static_cast<DWORD>(ERROR_FILE_TOO_LARGE));

    loader.Load(dir.File(L"none.txt"), 100, recorder.Done());
    ASSERT_TRUE(WaitUntil([&] { return recorder.calls.size() == 3; }));
    EXPECT_FALSE(recorder.calls[2].ok);
    EXPECT_EQ(recorder.calls[2].error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(TextLoader, ANewerLoadSupersedesTheOlderOne)
{
    TempDir dir;
    // 8 MiB, to make the read take a while; the 20 MiB limit keeps its size from being the reason
    // for a failure.
    WriteBytes(dir.File(L"big.log"), std::string(8 << 20, 'b'));
    WriteBytes(dir.File(L"a.log"), "a");
    WriteBytes(dir.File(L"b.log"), "b");
    Recorder recorder;
    TTextLoader loader;
    // Superseded while it is being read, and superseded before the worker took it.
    loader.Load(dir.File(L"big.log"), 20 << 20, recorder.Done());
    Sleep(5);
    loader.Load(dir.File(L"a.log"), 100, recorder.Done());
    loader.Load(dir.File(L"b.log"), 100, recorder.Done());
    ASSERT_TRUE(WaitUntil([&] { return !loader.Busy(); }));
    // Pumps on after the loader is idle, so a stale result from either earlier load would still be
    // recorded and break the count of one.
    PumpFor(200);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].path, dir.File(L"b.log"));
    EXPECT_EQ(recorder.calls[0].text, L"b");
}

TEST(TextLoader, CancelDropsTheResultAndTheLoaderStaysUsable)
{
    TempDir dir;
    WriteBytes(dir.File(L"a.log"), "a");
    Recorder recorder;
    TTextLoader loader;
    loader.Load(dir.File(L"a.log"), 100, recorder.Done());
    // The worker has read it and waits to hand it over when Cancel comes.
    Sleep(100);
    // Sleep runs no queued calls on this thread, so the result cannot have been delivered before
    // this point.
    loader.Cancel();
    EXPECT_FALSE(loader.Busy());
    PumpFor(200);
    EXPECT_TRUE(recorder.calls.empty());

    loader.Load(dir.File(L"a.log"), 100, recorder.Done());
    ASSERT_TRUE(WaitUntil([&] { return recorder.calls.size() == 1; }));
    EXPECT_EQ(recorder.calls[0].text, L"a");
}

TEST(TextLoader, DestroyedWhileReadingOrHandingOverItEndsWithoutACallback)
{
    TempDir dir;
    WriteBytes(dir.File(L"big.log"), std::string(8 << 20, 'b'));
    WriteBytes(dir.File(L"a.log"), "a");
    Recorder recorder;
    {
        TTextLoader loader;
        // The block ends right after the load starts, so the destructor meets a read that is
        // pending or under way.
        loader.Load(dir.File(L"big.log"), 20 << 20, recorder.Done());
    }
    {
        // The worker is blocked handing its result to this thread, which is in the destructor.
        TTextLoader loader;
        loader.Load(dir.File(L"a.log"), 100, recorder.Done());
        Sleep(100);
    }
    // The recorder outlives both loaders, so a callback arriving after their destruction would be
    // counted here.
    PumpFor(200);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(TextLoader, ALoaderFreedByItsOwnCallbackEndsWithoutWaitingForItself)
{
    TempDir dir;
    WriteBytes(dir.File(L"a.log"), "a");
    auto loader = std::make_unique<TTextLoader>();
    bool called = false;
    // Runs inside the wait below and destroys the loader from within its own hand-over. The text
    // is checked before the reset because it is only a reference.
    loader->Load(dir.File(L"a.log"), 100, [&](const std::wstring &, bool ok, std::wstring &text, DWORD) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(text, L"a");
        loader.reset();
        // Set after the reset, so the wait succeeds only once the destructor has returned.
        called = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return called; }));
    EXPECT_FALSE(loader);
}
