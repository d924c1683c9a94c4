/*
 * Covers the INI file held in memory, from parsing through lookup and edits to saving. Text comes
 * in from a file through the constructor or as lines through SetStrings; edits stay in memory
 * until SaveToFile or UpdateFile writes them, and GetStrings shows the content as lines. Sections
 * and keys keep the order in which they first appeared, names match without regard to case, and a
 * blank line closes each section on output.
 */
#include <gtest/gtest.h>

#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Support/TempDir.h"

using namespace Rtl;
using TestSupport::ReadBytes;
using TestSupport::TempDir;
using TestSupport::WriteBytes;

namespace
{

std::vector<std::wstring> Lines(const StringList &list)
{
    return list.Items();
}

} // namespace

TEST(MemIniFile, RoundTripIsByteExact)
{
    TempDir dir;
    const std::wstring name = dir.File(L"in.ini");
    // No byte-order mark, mixed line ends, a line before the first section, comments, blank
    // lines, padded names, a bare line and a repeated section header.
    WriteBytes(name, "orphan=1\r\n"
                     "[Main]\r\n"
                     "  Width =  100\r\n"
                     "; comment\r\n"
                     "\r\n"
                     "bare line\n"
                     "[\xC3\x84rger]\r"
                     "k=\xE2\x82\xAC\r\n"
                     " [ main ] \r\n"
                     "Top=3\r\n");
    MemIniFile ini(name);
    ini.WriteString(L"MAIN", L"width", L"200"); // keeps its place, takes the new spelling
    ini.WriteString(L"main", L"Height", L"5");
    ini.WriteBool(L"Third", L"On", true);
    ini.WriteString(L"ärger", L"K", L"x=y");
    ini.WriteInteger(L"Third", L"N", -12);

    // The orphan line, the comment and the blank lines are gone. The second header "[ main ]"
    // continues the first section, so Top joins it when the file is read and Height, written
    // later, comes after it. The output gains a byte-order mark and has CR LF throughout.
    const std::string expected = "\xEF\xBB\xBF"
                                 "[Main]\r\n"
                                 "width=200\r\n"
                                 "bare line\r\n"
                                 "Top=3\r\n"
                                 "Height=5\r\n"
                                 "\r\n"
                                 "[\xC3\x84rger]\r\n"
                                 "K=x=y\r\n"
                                 "\r\n"
                                 "[Third]\r\n"
                                 "On=1\r\n"
                                 "N=-12\r\n"
                                 "\r\n";
    const std::wstring out = dir.File(L"out.ini");
    ini.SaveToFile(out);
    EXPECT_EQ(ReadBytes(out), expected);

    // What was written reads back the same and saves to the same bytes.
    MemIniFile again(out);
    // The stored line is "K=x=y": only the first "=" separates, so the value keeps the second one.
    EXPECT_EQ(again.ReadString(L"ÄRGER", L"k"), L"x=y");
    // UpdateFile saves to the name given to the constructor. Saving what was just read must add
    // neither a second mark nor further blank lines.
    again.UpdateFile();
    EXPECT_EQ(ReadBytes(out), expected);
}

TEST(MemIniFile, ValueAfterEqualsIsKeptAsWritten)
{
    StringList text;
    // Trimmed as a whole the line is "Path =  C:\\a b"; the part before "=" is trimmed again to
    // "Path", while the two blanks after "=" belong to the value.
    text.SetText(L"[S]\r\n  Path =  C:\\a b  \r\n");
    MemIniFile ini;
    ini.SetStrings(text);
    // The line is trimmed as a whole and the name on its own; the value keeps its inner blanks.
    EXPECT_EQ(ini.ReadString(L"S", L"Path"), L"  C:\\a b");
}

TEST(MemIniFile, ReadsWithDefaults)
{
    StringList text;
    text.SetText(L"[S]\ndec=42\nhex=$1F\nhex0x=0x10\nneg=-7\nbad=12x\nempty=\nzero=0\ntwo=2\n");
    MemIniFile ini;
    ini.SetStrings(text);

    // None of the stored values is -666, so getting it back shows that the default was used: "12x"
    // is not a number, nor is an empty value. "$1F" and "0x10" are both read as hexadecimal,
    // giving 31 and 16.
    struct IntCase
    {
        const wchar_t *section, *key;
        int want;
    } ints[] = {
        {L"S", L"dec", 42},     {L"s", L"DEC", 42},       {L"S", L"hex", 31},
        {L"S", L"hex0x", 16},   {L"S", L"neg", -7},       {L"S", L"bad", -666},
        {L"S", L"empty", -666}, {L"S", L"missing", -666}, {L"None", L"dec", -666},
    };
    for (const auto &c : ints)
        EXPECT_EQ(ini.ReadInteger(c.section, c.key, -666), c.want) << c.section << L"/" << c.key;

    // A number other than 0 is true, so 2 counts. "bad" is asked with both defaults to show that
    // the answer is the default and not a fixed value.
    struct BoolCase
    {
        const wchar_t *key;
        bool def, want;
    } bools[] = {
        {L"two", false, true},  {L"zero", true, false},   {L"bad", true, true},
        {L"bad", false, false}, {L"missing", true, true},
    };
    for (const auto &c : bools)
        EXPECT_EQ(ini.ReadBool(L"S", c.key, c.def), c.want) << c.key;

    EXPECT_EQ(ini.ReadString(L"S", L"empty", L"def"), L""); // present though empty
    EXPECT_EQ(ini.ReadString(L"S", L"missing", L"def"), L"def");
}

TEST(MemIniFile, SectionsAndKeys)
{
    StringList text;
    text.SetText(L"[A]\nx=1\nbare\ny=2\n[B]\nz=3\n[Empty]\n");
    MemIniFile ini;
    ini.SetStrings(text);
    StringList list;

    ini.ReadSections(list);
    EXPECT_EQ(Lines(list), (std::vector<std::wstring>{L"A", L"B", L"Empty"}));
    // ReadSection gives only the names of lines with "=", so "bare" is left out, while
    // ReadSectionValues gives the lines whole. Both replace what the list held before.
    ini.ReadSection(L"a", list);
    EXPECT_EQ(Lines(list), (std::vector<std::wstring>{L"x", L"y"}));
    ini.ReadSectionValues(L"A", list);
    EXPECT_EQ(Lines(list), (std::vector<std::wstring>{L"x=1", L"bare", L"y=2"}));

    EXPECT_TRUE(ini.SectionExists(L"b"));
    // A header without lines under it is listed by ReadSections, yet does not count as an existing
    // section.
    EXPECT_FALSE(ini.SectionExists(L"Empty"));
    EXPECT_TRUE(ini.ValueExists(L"A", L"Y"));
    EXPECT_FALSE(ini.ValueExists(L"A", L"bare"));

    // Only the line x=1 goes; "bare" has no name to be found by and stays in its place.
    ini.DeleteKey(L"A", L"X");
    ini.EraseSection(L"b");
    ini.WriteString(L"B", L"z", L"4"); // an erased section comes back at the end
    ini.GetStrings(list);
    EXPECT_EQ(Lines(list),
              (std::vector<std::wstring>{L"[A]", L"bare", L"y=2", L"", L"[Empty]", L"", L"[B]", L"z=4", L""}));
    ini.Clear();
    ini.GetStrings(list);
    EXPECT_TRUE(list.Empty());
}

TEST(MemIniFile, FileErrorsAreDistinct)
{
    TempDir dir;
    const std::wstring name = dir.File(L"a.ini");

    // A file that is not there gives an empty object. One that is there but cannot be decoded or
    // opened raises, as the steps below check.
    EXPECT_NO_THROW({
        MemIniFile missing(name);
        StringList list;
        missing.ReadSections(list);
        EXPECT_TRUE(list.Empty());
    });

    // The byte E9 opens a three-byte UTF-8 sequence, but a CR follows it, so the text cannot be
    // decoded.
    WriteBytes(name, "\xEF\xBB\xBF[S]\r\nk=caf\xE9\r\n");
    // Handlers are tried in order, so the particular types must stand before Exception, which
    // would otherwise take whatever derives from it.
    try
    {
        MemIniFile bad(name);
        ADD_FAILURE() << "invalid UTF-8 was accepted";
    }
    catch (const EFileStreamError &)
    {
        ADD_FAILURE() << "invalid UTF-8 reported as a file error";
    }
    // Typed: the configuration loader tells this case from the others by its type alone.
    catch (const EEncodingError &e)
    {
        EXPECT_EQ(e.ClassName(), L"EEncodingError");
    }
    catch (const Exception &e)
    {
        ADD_FAILURE() << "invalid UTF-8 raised " << Rtl::ToUtf8(e.ClassName());
    }

    WriteBytes(name, "[S]\r\nk=v\r\n");
    {
        // Share mode 0 refuses any other open while this handle lives. The block ends before the
        // last read, which then shows that only the lock stood in the way.
        UniqueHandle lock(
            CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(lock);
        try
        {
            MemIniFile locked(name);
            ADD_FAILURE() << "a locked file was read";
        }
        catch (const EFOpenError &e)
        {
            EXPECT_EQ(e.ClassName(), L"EFOpenError");
            EXPECT_EQ(e.ErrorCode(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        }
        catch (const Exception &e)
        {
            ADD_FAILURE() << "a locked file raised " << Rtl::ToUtf8(e.ClassName());
        }
    }
    EXPECT_EQ(MemIniFile(name).ReadString(L"S", L"k"), L"v");

    MemIniFile ini;
    ini.WriteString(L"S", L"k", L"v");
    try
    {
        // Saving does not create the missing folder. The class name tells this failure to create
        // from the failure to open above, and both carry the system's error code.
        ini.SaveToFile(dir.File(L"no-such-folder\\a.ini"));
        ADD_FAILURE() << "a save into a missing folder succeeded";
    }
    catch (const EFileStreamError &e)
    {
        EXPECT_EQ(e.ClassName(), L"EFCreateError");
        EXPECT_NE(e.ErrorCode(), 0u);
    }
}

// Odd text read from a file and handed over as lines gives the same content, and it is saved as
// the lines listed here.
TEST(MemIniFile, OddTextParsesAlikeFromFileAndLines)
{
    struct Case
    {
        const char *what;
        // Taken up to the first zero byte, so a case cannot contain one.
        const char *bytes;
        // "[open" lacks its closing bracket and so is an ordinary line of the section before it,
        // here the one with the empty name. Lines ahead of the first header belong to no section
        // and are dropped, which can leave nothing at all.
        std::vector<std::wstring> lines;
    } cases[] = {
        {"repeated section, other case",
         "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n",
         {L"[A]", L"x=1", L"z=3", L"", L"[B]", L"y=2", L""}},
        {"keys differing in case are both kept", "[S]\r\nKey=1\r\nKEY=2\r\n", {L"[S]", L"Key=1", L"KEY=2", L""}},
        {"blank lines, comments, no final line end", "\r\n[S]\r\n\r\n  ; note\r\n\t\r\nk=v", {L"[S]", L"k=v", L""}},
        {"CR alone, LF alone", "[S]\rk=1\n\nm=2\r\r\n", {L"[S]", L"k=1", L"m=2", L""}},
        {"padded name and header, value kept", " [ S ] \r\n  k \t=  v w \t\r\n", {L"[S]", L"k=  v w", L""}},
        {"empty name, bare line, equals in value",
         "[S]\r\n=v\r\nbare\r\na=b=c\r\n",
         {L"[S]", L"=v", L"bare", L"a=b=c", L""}},
        {"empty section name, unclosed header", "[]\r\nk=1\r\n[open\r\n", {L"[]", L"k=1", L"[open", L""}},
        {"nothing but lines before any section", "k=1\r\n; c\r\n", {}},
        {"empty file", "", {}},
        {"byte-order mark only", "\xEF\xBB\xBF", {}},
    };
    TempDir dir;
    const std::wstring name = dir.File(L"odd.ini");
    for (const Case &c : cases)
    {
        // Each case overwrites the same file, so nothing of the case before may remain in it.
        WriteBytes(name, c.bytes);
        MemIniFile fromFile(name);
        StringList got;
        fromFile.GetStrings(got);
        EXPECT_EQ(Lines(got), c.lines) << c.what;

        std::string_view v(c.bytes);
        // The mark belongs to the file and not to its text, so it is cut off before the text is
        // handed over as lines.
        if (v.substr(0, 3) == "\xEF\xBB\xBF")
            v.remove_prefix(3);
        StringList text;
        text.SetText(FromUtf8(v));
        MemIniFile fromLines;
        fromLines.SetStrings(text);
        // `got` still holds the lines from the file; the comparison also relies on GetStrings
        // replacing them.
        fromLines.GetStrings(got);
        EXPECT_EQ(Lines(got), c.lines) << c.what;
    }
}

TEST(MemIniFile, KeysOfAnyCaseAreFoundAndReplacedInPlace)
{
    StringList text;
    text.SetText(L"[Sec]\nKey=1\nKEY=2\nother=3\n");
    MemIniFile ini;
    ini.SetStrings(text);
    EXPECT_EQ(ini.ReadString(L"SEC", L"key"), L"1"); // the first of the two
    // Rewrites the first match where it stands, with the new spelling. KEY=2 has the same name
    // apart from case but is left alone.
    ini.WriteString(L"sec", L"kEy", L"4");
    ini.DeleteKey(L"Sec", L"OTHER");
    StringList got;
    ini.GetStrings(got);
    EXPECT_EQ(Lines(got), (std::vector<std::wstring>{L"[Sec]", L"kEy=4", L"KEY=2", L""}));
    // One call removes one line, so the second of the two keys is now the one that is found.
    ini.DeleteKey(L"Sec", L"key");
    EXPECT_EQ(ini.ReadString(L"Sec", L"Key"), L"2");
}

// A name holding "=" is split where a reader of the saved line splits it.
TEST(MemIniFile, NameWithEqualsIsSplitAtTheFirst)
{
    MemIniFile ini;
    ini.WriteString(L"S", L"a=b", L"c");
    ini.WriteString(L"S", L"a=b", L"d"); // never found under its own name: a second line
    // The stored lines are "a=b=c" and "a=b=d". Both now have the name "a", and the first one
    // answers.
    EXPECT_EQ(ini.ReadString(L"S", L"a"), L"b=c");
    EXPECT_FALSE(ini.ValueExists(L"S", L"a=b"));
    StringList got;
    ini.GetStrings(got);
    EXPECT_EQ(Lines(got), (std::vector<std::wstring>{L"[S]", L"a=b=c", L"a=b=d", L""}));
}

// Names are one when the system's upper-case forms are, also beyond ASCII, through the section
// index and through the keys alike.
TEST(MemIniFile, NamesMatchAsTheirUpperCaseForms)
{
    // The last two pairs differ in their final character and must not match, so a comparison that
    // is too loose is noticed as well.
    const std::pair<std::wstring, std::wstring> pairs[] = {
        {L"Ab", L"aB"},
        {L"\u00E4rger", L"\u00C4RGER"},
        {L"stra\u00DFe", L"STRASSE"},
        {L"\u0131", L"I"},
        {L"\u017F", L"s"},
        {L"\u212A", L"k"},
        {L"x\u00E9y", L"X\u00C9Y"},
        {L"a\u00E9b", L"A\u00E9C"},
        {L"tab-1", L"TAB-2"},
    };
    for (const auto &[a, b] : pairs)
    {
        // The expected answer is computed, since whether pairs such as the sharp s and "SS" are
        // one depends on the upper-case mapping in use. What is fixed is that the file agrees with
        // UpperCase.
        const bool same = UpperCase(a) == UpperCase(b);
        MemIniFile ini;
        ini.WriteString(a, a, L"v");
        EXPECT_EQ(ini.SectionExists(b), same) << ToUtf8(a) << " / " << ToUtf8(b);
        EXPECT_EQ(ini.ValueExists(a, b), same) << ToUtf8(a) << " / " << ToUtf8(b);
    }
}

// Many sections, some erased, and the same keys written over and over: every name stays findable
// and the saved text holds exactly the last values.
TEST(MemIniFile, ManySectionsAndRewritesKeepEveryValue)
{
    // Sections fall into three groups by number modulo 3: 0 is erased, 1 is rewritten in every
    // round, and 2 keeps its first value.
    MemIniFile ini;
    for (int s = 0; s < 200; ++s)
        ini.WriteString(L"Section-" + IntToStr(s), L"Key", IntToStr(s));
    for (int s = 0; s < 200; s += 3)
        ini.EraseSection(L"SECTION-" + IntToStr(s));
    // The value is round % 50 times "x" and then the round number, so its length grows and drops
    // back as the rounds go on. The last round is 299, which leaves 49 times "x" and "299".
    for (int round = 0; round < 300; ++round)
        for (int s = 1; s < 200; s += 3)
            ini.WriteString(L"section-" + IntToStr(s), L"key",
                            std::wstring(static_cast<size_t>(round % 50), L'x') + IntToStr(round));
    StringList expected;
    for (int s = 0; s < 200; ++s)
    {
        if (s % 3 == 0)
        {
            EXPECT_FALSE(ini.SectionExists(L"Section-" + IntToStr(s))) << s;
            continue;
        }
        const std::wstring value = s % 3 == 1 ? std::wstring(49, L'x') + L"299" : IntToStr(s);
        EXPECT_EQ(ini.ReadString(L"SECTION-" + IntToStr(s), L"KEY"), value) << s;
        expected.Add(L"[Section-" + IntToStr(s) + L"]");
        // A rewritten key takes the spelling of the last write, "key", while the header keeps its
        // first spelling although the rewrites said "section-".
        expected.Add((s % 3 == 1 ? L"key=" : L"Key=") + value);
        expected.Add(L"");
    }
    StringList got;
    ini.GetStrings(got);
    EXPECT_EQ(Lines(got), Lines(expected));

    TempDir dir;
    ini.SaveToFile(dir.File(L"many.ini"));
    // Reading the saved file must give the same lines as the object in memory, so saving loses
    // none of the edits.
    MemIniFile again(dir.File(L"many.ini"));
    again.GetStrings(got);
    EXPECT_EQ(Lines(got), Lines(expected));
}
