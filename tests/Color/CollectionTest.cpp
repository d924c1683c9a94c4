/*
 * Checks how colour rules are loaded from and saved to colors.ini, and which rule then colours a
 * given file name. The rule list, the lookup built from it and IsColorFilterEnabled are shared by
 * the whole process, so the fixture gives each test its own configuration folder and drops the
 * list before and after. GetColorFilters loads on demand and returns the shared list itself. A
 * test that edits the list must call RebuildColorLookup before it looks up names, and
 * SaveColorFilters before it looks at the file.
 */
#include <gtest/gtest.h>

#include "Color/Collection.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "tests/Support/TempDir.h"

using TestSupport::FileExists;
using TestSupport::ReadBytes;
using TestSupport::TempDir;
using TestSupport::WriteBytes;

// Stands outside the unnamed namespace because googletest finds it by argument-dependent lookup,
// which searches the global namespace of TColorFilter. The colours print in hex, and std::dec then
// restores the stream for whatever is printed next.
std::ostream &operator<<(std::ostream &os, const TColorFilter &f)
{
    return os << "{" << f.Enabled << ", " << testing::PrintToString(f.Masks) << ", 0x" << std::hex << f.ColorText
              << ", 0x" << f.ColorBack << std::dec << "}";
}

namespace
{

// The UTF-8 byte order mark. Every save starts with it, while reading also accepts a file without
// it, as the case with LF line ends shows.
const std::string kBom = "\xEF\xBB\xBF";
// Marks a file as completely written. A file that lacks it is taken as cut short, and the ".prev"
// copy is preferred if there is one.
const std::string kClosing = "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n";

// The colours are COLORREF values, with blue in the high byte and red in the low one: 0x50A038 is
// red 0x38, green 0xA0, blue 0x50. The order matters, since it gives the section numbers in the
// saved file.
const std::vector<TColorFilter> kDefaults = {
    {false, L".txt;.doc;.docx;.xls;.xlsx;.pdf;.rtf;.odt;.ods;.chm;.ini;.mobi;.epub;.azw;.djvu;.fb2", 0x50A038,
     ColorNotSet},
    {false, L".png;.jpg;.jpeg;.gif;.bmp;.tif;.tiff;.psd;.ico", 0x5742D2, ColorNotSet},
    {false, L".avi;.mpg;.wmv;.mkv;.mpeg;.flv;.mp4;.vob;.mov;.divx", 0x0066CC, ColorNotSet},
    {false, L".mp3;.wav;.flac;.ape;.ogg", 0x0080FF, ColorNotSet},
    {true, L".exe;.bat;.msi;.application;.cmd", 0x683993, ColorNotSet},
    {false, L".dll;.ocx", 0xF00078, ColorNotSet},
    {true, L".zip;.rar;.7z;.cab;.gz;.tar", 0xD28742, ColorNotSet},
};

class ColorCollection : public testing::Test
{
  protected:
    void SetUp() override
    {
        // A list loaded by an earlier test would otherwise be returned as it is, and the new
        // folder would never be read.
        FreeColorFilters();
        ZivuvuruConfigurationFolder = dir.Path();
    }
    void TearDown() override
    {
        FreeColorFilters();
        ZivuvuruConfigurationFolder.clear();
    }
    std::wstring File() const
    {
        return dir.File(L"colors.ini");
    }
    // The list as a fresh start of the program reads it.
    const std::vector<TColorFilter> &Reloaded()
    {
        // Without this GetColorFilters would return the list in memory, and the test would prove
        // nothing about the file. The result refers to the shared list, so copy it if it must
        // survive the next change.
        FreeColorFilters();
        return GetColorFilters();
    }
    // Replaces the rules in memory only; colors.ini does not get them until SaveColorFilters runs.
    // The lookup is separate data, so it has to be rebuilt after the assignment.
    void SetRules(std::vector<TColorFilter> rules)
    {
        GetColorFilters() = std::move(rules);
        RebuildColorLookup();
    }

    TempDir dir;
};

struct Found
{
    bool found;
    uint32_t text;
    uint32_t back;
    bool operator==(const Found &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Found &f)
{
    return f.found ? os << std::hex << "{0x" << f.text << ", 0x" << f.back << "}" : os << "not found";
}

// A miss gives zeros for both colours, whatever GetColorsForFile left in its output arguments, so
// all misses compare equal.
Found Lookup(const std::wstring &name)
{
    uint32_t text = 0, back = 0;
    bool found = GetColorsForFile(name, text, back);
    return found ? Found{true, text, back} : Found{false, 0, 0};
}

} // namespace

TEST_F(ColorCollection, FirstStartSavesTheSevenDefaultsOfWhichOnlyExeAndZipColour)
{
    // The folder is empty, so this first access both creates the defaults and writes them to disk.
    // It has to come before the file is read below.
    EXPECT_EQ(GetColorFilters(), kDefaults);
    // Colours are saved as signed decimals: 0x50A038 becomes 5283896, and ColorNotSet becomes -1.
    EXPECT_EQ(ReadBytes(File()),
              kBom +
                  "[0]\r\nMasks=.txt;.doc;.docx;.xls;.xlsx;.pdf;.rtf;.odt;.ods;.chm;.ini;.mobi;.epub;.azw;.djvu;.fb2"
                  "\r\nEnabled=0\r\nColorText=5283896\r\nColorBack=-1\r\n\r\n"
                  "[1]\r\nMasks=.png;.jpg;.jpeg;.gif;.bmp;.tif;.tiff;.psd;.ico\r\nEnabled=0\r\nColorText=5718738\r\n"
                  "ColorBack=-1\r\n\r\n"
                  "[2]\r\nMasks=.avi;.mpg;.wmv;.mkv;.mpeg;.flv;.mp4;.vob;.mov;.divx\r\nEnabled=0\r\n"
                  "ColorText=26316\r\nColorBack=-1\r\n\r\n"
                  "[3]\r\nMasks=.mp3;.wav;.flac;.ape;.ogg\r\nEnabled=0\r\nColorText=33023\r\nColorBack=-1\r\n\r\n"
                  "[4]\r\nMasks=.exe;.bat;.msi;.application;.cmd\r\nEnabled=1\r\nColorText=6830483\r\n"
                  "ColorBack=-1\r\n\r\n"
                  "[5]\r\nMasks=.dll;.ocx\r\nEnabled=0\r\nColorText=15728760\r\nColorBack=-1\r\n\r\n"
                  "[6]\r\nMasks=.zip;.rar;.7z;.cab;.gz;.tar\r\nEnabled=1\r\nColorText=13797186\r\nColorBack=-1\r\n"
                  "\r\n" +
                  kClosing);
    // Rules 4 and 6 are enabled, and one enabled rule is enough to turn the flag on.
    EXPECT_TRUE(IsColorFilterEnabled);
    EXPECT_EQ(Lookup(L"C:\\Windows\\notepad.exe"), (Found{true, 0x683993, ColorNotSet}));
    EXPECT_EQ(Lookup(L"backup.7z"), (Found{true, 0xD28742, ColorNotSet}));
    // Each of these extensions is named by a default rule, but by a disabled one: 0, 1, 3 and 5.
    for (const wchar_t *name : {L"notes.txt", L"photo.png", L"song.mp3", L"shell32.dll"})
        EXPECT_FALSE(Lookup(name).found) << name;
}

TEST_F(ColorCollection, FilesAreReadAsWrittenAndOnlyAMissingOrUnreadableOneGivesTheDefaults)
{
    // Differs from both the defaults and the damaged files below, so the result shows which source
    // was used.
    const std::string prev = kBom + "[0]\r\nMasks=.old\r\nEnabled=1\r\nColorText=1\r\nColorBack=2\r\n\r\n" + kClosing;
    // Each case is one file and the rules it must give. Numbers are read as signed decimals and
    // kept as 32 bits: -2 gives 0xFFFFFFFE and 305419896 gives 0x12345678. In the last case the
    // byte 0xE9 begins a UTF-8 sequence that the line end breaks off, so the whole file is
    // unreadable, not just that rule.
    struct Case
    {
        const char *what;
        std::string file;
        const std::string *prev;
        std::vector<TColorFilter> want;
    } cases[] = {
        {"a colour that is no number is not set",
         kBom + "[0]\r\nMasks=.log\r\nEnabled=0\r\nColorText=abc\r\nColorBack=255\r\n\r\n" + kClosing,
         nullptr,
         {{false, L".log", ColorNotSet, 255}}},
        {"missing keys: enabled, colours not set",
         kBom + "[4]\r\nMasks=.a\r\n\r\n" + kClosing,
         nullptr,
         {{true, L".a", ColorNotSet, ColorNotSet}}},
        {"negative and large colours keep their bits",
         kBom + "[0]\r\nMasks=.a\r\nColorText=-2\r\nColorBack=305419896\r\n\r\n" + kClosing,
         nullptr,
         {{true, L".a", 0xFFFFFFFE, 0x12345678}}},
        {"sections that are not numbered, or -1, are no rules; numbers keep the file's order",
         kBom + "[x]\r\nMasks=.x\r\n\r\n[7]\r\nMasks=.seven\r\n\r\n[-1]\r\nMasks=.minus\r\n\r\n"
                "[2]\r\nMasks=.two\r\n\r\n[IntegrityCheckingSignature]\r\nFinish=Success\r\nMasks=.sig\r\n\r\n",
         nullptr,
         {{true, L".seven", ColorNotSet, ColorNotSet}, {true, L".two", ColorNotSet, ColorNotSet}}},
        {"an empty Masks skips its rule",
         kBom + "[0]\r\nMasks=\r\nColorText=1\r\n\r\n[1]\r\nMasks=.b\r\n\r\n" + kClosing,
         nullptr,
         {{true, L".b", ColorNotSet, ColorNotSet}}},
        {"no closing section and no copy: the rules as read",
         kBom + "[0]\r\nMasks=.cut\r\nEnabled=0\r\nColorText=1\r\n",
         nullptr,
         {{false, L".cut", 1, ColorNotSet}}},
        {"no closing section with a copy: the copy", kBom + "[0]\r\nMasks=.cut\r\n", &prev, {{true, L".old", 1, 2}}},
        {"LF line ends",
         "[0]\nMasks=.lf\nColorText=3\n\n[IntegrityCheckingSignature]\nFinish=Success\n",
         nullptr,
         {{true, L".lf", 3, ColorNotSet}}},
        {"the closing section alone: no rules, no defaults", kBom + kClosing, nullptr, {}},
        {"not UTF-8 and no copy: the defaults", kBom + "[0]\r\nMasks=.caf\xE9\r\n\r\n" + kClosing, nullptr, kDefaults},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole table, so each case clears the files itself. A ".prev"
        // left by an earlier case could stand in for a file that is meant to have no copy.
        for (const wchar_t *suffix : {L"", L".prev", L".bad"})
            DeleteFileW((File() + suffix).c_str());
        WriteBytes(File(), c.file);
        if (c.prev)
            WriteBytes(File() + L".prev", *c.prev);
        EXPECT_EQ(Reloaded(), c.want);
    }
}

TEST_F(ColorCollection, ALoadedFileIsNotRewrittenButEverySaveWritesEveryKey)
{
    // Section 3, the leading space and the two missing keys are all things a save would write or
    // number differently, so any rewrite on loading would show in the bytes.
    const std::string file = kBom + "[3]\r\nMasks= .b;.a\r\nColorBack=305419896\r\n\r\n" + kClosing;
    WriteBytes(File(), file);
    ASSERT_EQ(Reloaded(), (std::vector<TColorFilter>{{true, L" .b;.a", ColorNotSet, 0x12345678}}));
    EXPECT_EQ(ReadBytes(File()), file);
    EXPECT_FALSE(FileExists(File() + L".prev"));

    // Saving numbers the sections from 0 and writes the values that reading assumed for the
    // missing keys: Enabled=1 and ColorText=-1. The masks keep their space and order.
    const std::string saved =
        kBom + "[0]\r\nMasks= .b;.a\r\nEnabled=1\r\nColorText=-1\r\nColorBack=305419896\r\n\r\n" + kClosing;
    SaveColorFilters();
    EXPECT_EQ(ReadBytes(File()), saved);
    // The save keeps the file it replaces as ".prev", byte for byte.
    EXPECT_EQ(ReadBytes(File() + L".prev"), file);
    SaveColorFilters();
    // After the first save ".prev" still held the original file. It can equal the saved text only
    // if the second save replaced the file again.
    EXPECT_EQ(ReadBytes(File() + L".prev"), saved) << "an unchanged list is written again";
    EXPECT_FALSE(FileExists(File() + L".temp"));
}

TEST_F(ColorCollection, AnEmptyListIsSavedAndStaysEmpty)
{
    // This access first loads, and so saves, the defaults; the clear then empties the shared list
    // in place.
    GetColorFilters().clear();
    SaveColorFilters();
    EXPECT_EQ(ReadBytes(File()), kBom + kClosing);
    // An existing file without rules is a valid empty list. Only a missing or unreadable file
    // brings the defaults back.
    EXPECT_TRUE(Reloaded().empty());
    EXPECT_EQ(ReadBytes(File()), kBom + kClosing);
}

TEST_F(ColorCollection, LookupTakesTheExtensionOfTheNameLowerCasedAndTheLaterEnabledRule)
{
    // For ".txt" rule 0 wins, because the later rule 2 is disabled. For ".log" rule 1 replaces
    // rule 0. The ".LOG" of rule 3 is never matched, since names are lower-cased and masks are
    // not.
    SetRules({
        {true, L".txt;.log", 1, ColorNotSet},
        {true, L".log", 2, 3},
        {false, L".md;.txt", 4, 5},
        {true, L".LOG;.Upper", 6, 7},
        {true, L" .pad;.\u00E4\u00F6;;.x;.c:d", 8, 9},
        {true, L".hi", 0x12345678, 0xFF00FF00},
    });
    const Found none{false, 0, 0};
    // The extension starts at the last dot of the file name proper, so "archive.log.txt" is looked
    // up as ".txt". Both a backslash and a colon end the folder part.
    struct Case
    {
        const wchar_t *name;
        Found want;
    } cases[] = {
        {L"C:\\Docs\\Report.TXT", {true, 1, ColorNotSet}},
        {L"C:\\Docs\\archive.log.txt", {true, 1, ColorNotSet}},
        {L"a.log", {true, 2, 3}},        // the later rule wins
        {L"x.md", none},                 // disabled
        {L"x.LOG", {true, 2, 3}},        // the name is lower-cased, the rule's ".LOG" matches nothing
        {L"x.Upper", none},              //
        {L"C:\\a.b\\file", none},        // a dot in a folder only
        {L"C:\\a.txt\\file", none},      //
        {L"\\\\srv\\x.txt\\file", none}, //
        {L"C:file", none},               // drive-relative
        {L"C:file.txt", {true, 1, ColorNotSet}},
        {L"a.txt:stream", none},               // the name starts after the ":"
        {L"a.c:d", none},                      // even where a rule names ".c:d"
        {L"x.pad", none},                      // the rule's " .pad" is taken as written
        {L"x.\u00C4\u00D6", {true, 8, 9}},     // locale lower-casing
        {L"noext", none},                      // the empty piece is never looked up
        {L"x.", none},                         //
        {L"", none},                           //
        {L"x.hi", {true, 0x345678, 0x00FF00}}, // only the RGB part reaches GDI
    };
    for (const auto &c : cases)
        EXPECT_EQ(Lookup(c.name), c.want) << testing::PrintToString(std::wstring(c.name));
    // The lookup cuts 0x12345678 to 0x345678 only in what it returns. ColorNotSet passes through
    // uncut, as the cases above expect, so callers can still tell an unset colour from white.
    EXPECT_EQ(GetColorFilters()[5].ColorText, 0x12345678u) << "the stored value stays";
}

TEST_F(ColorCollection, WithNoRuleEnabledNothingIsColouredAndTheFlagIsOff)
{
    SetRules({{false, L".txt", 1, 2}, {false, L".exe", 3, 4}});
    EXPECT_FALSE(IsColorFilterEnabled);
    EXPECT_FALSE(Lookup(L"a.txt").found);
    // Setting the field changes neither the lookup nor the flag by itself; the rebuild below
    // brings both up to date.
    GetColorFilters()[1].Enabled = true;
    RebuildColorLookup();
    EXPECT_TRUE(IsColorFilterEnabled);
    EXPECT_EQ(Lookup(L"a.exe"), (Found{true, 3, 4}));
    EXPECT_FALSE(Lookup(L"a.txt").found);
}

TEST(ColorMasks, SplitKeepsPiecesAsWrittenAndLooksOnlyAThousandCharactersPastEachSeparator)
{
    using V = std::vector<std::wstring>;
    // Each separator ends a piece, even an empty one, but nothing is added after a final
    // separator. That is why ";" gives one empty piece and an empty string gives none.
    EXPECT_EQ(SplitColorMasks(L".a; .b ;;.c;"), (V{L".a", L" .b ", L"", L".c"}));
    EXPECT_EQ(SplitColorMasks(L""), V{});
    EXPECT_EQ(SplitColorMasks(L";"), V{L""});
    const std::wstring first(1500, L'a');
    const std::wstring filler(997, L'x');
    // The first piece may be longer than the limit. After its separator come 997 + 1 + 2 = 1000
    // characters, which just fit.
    EXPECT_EQ(SplitColorMasks(first + L";" + filler + L";.b"), (V{first, filler, L".b"}));
    // One character more makes 1001, so the final "b" is lost and the last piece is only a dot.
    EXPECT_EQ(SplitColorMasks(first + L";" + filler + L"x;.b"), (V{first, filler + L"x", L"."}));
}

// Adds a log in a folder of its own. The log starts before the colour set-up and is reset after
// the colour tear-down, so it is there whenever rules are loaded.
class ColorCollectionLogged : public ColorCollection
{
  protected:
    void SetUp() override
    {
        LoggerTesting::Reset();
        LoggerTesting::SetDebugMode(false);
        LoggerTesting::StartWithoutThread(logDir.Path());
        ColorCollection::SetUp();
    }
    void TearDown() override
    {
        ColorCollection::TearDown();
        LoggerTesting::Reset();
    }
    std::wstring MainLog()
    {
        // No log thread runs in these tests, so the entries must be written out here before the
        // file is read.
        XLog::SaveAllLogs(false);
        const std::string bytes = ReadBytes(logDir.File(L"zivuvuru.log"));
        // The log holds wide characters, so the byte count is divided by their size.
        return std::wstring(reinterpret_cast<const wchar_t *>(bytes.data()), bytes.size() / sizeof(wchar_t));
    }
    TempDir logDir;
};

TEST_F(ColorCollectionLogged, AnEmptyMasksIsLoggedWithItsSection)
{
    // Section 12 is the second in the file, so the logged 12 can only be the section's number and
    // not its position.
    WriteBytes(File(), kBom + "[0]\r\nMasks=.a\r\n\r\n[12]\r\nMasks=\r\n\r\n" + kClosing);
    EXPECT_EQ(Reloaded().size(), 1u);
    EXPECT_NE(MainLog().find(L"LoadColorFilters MESS: Empty PARAMS: 12"), std::wstring::npos) << MainLog();
}
