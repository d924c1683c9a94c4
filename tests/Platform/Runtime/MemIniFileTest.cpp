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
    EXPECT_EQ(again.ReadString(L"ÄRGER", L"k"), L"x=y");
    again.UpdateFile();
    EXPECT_EQ(ReadBytes(out), expected);
}

TEST(MemIniFile, ValueAfterEqualsIsKeptAsWritten)
{
    StringList text;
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
    ini.ReadSection(L"a", list);
    EXPECT_EQ(Lines(list), (std::vector<std::wstring>{L"x", L"y"}));
    ini.ReadSectionValues(L"A", list);
    EXPECT_EQ(Lines(list), (std::vector<std::wstring>{L"x=1", L"bare", L"y=2"}));

    EXPECT_TRUE(ini.SectionExists(L"b"));
    EXPECT_FALSE(ini.SectionExists(L"Empty"));
    EXPECT_TRUE(ini.ValueExists(L"A", L"Y"));
    EXPECT_FALSE(ini.ValueExists(L"A", L"bare"));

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

    EXPECT_NO_THROW({
        MemIniFile missing(name);
        StringList list;
        missing.ReadSections(list);
        EXPECT_TRUE(list.Empty());
    });

    WriteBytes(name, "\xEF\xBB\xBF[S]\r\nk=caf\xE9\r\n");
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
        ini.SaveToFile(dir.File(L"no-such-folder\\a.ini"));
        ADD_FAILURE() << "a save into a missing folder succeeded";
    }
    catch (const EFileStreamError &e)
    {
        EXPECT_EQ(e.ClassName(), L"EFCreateError");
        EXPECT_NE(e.ErrorCode(), 0u);
    }
}
