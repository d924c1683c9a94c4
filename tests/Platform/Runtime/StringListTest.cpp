/*
 * Checks the string list in its three uses: as lines of text, as name=value pairs and as a file.
 * SetText replaces the content with the split lines and Text joins them again; the name lookups
 * work on those same lines, and a saved file loads back to the same text in both encodings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Runtime/StringList.h"
#include "tests/Support/TempDir.h"

using Rtl::StringList;

TEST(StringList, TextSplitsAtEveryLineEndAndJoinsWithCrLf)
{
    struct Case
    {
        const wchar_t *text;
        std::vector<std::wstring> lines;
    };
    // A line end closes the line before it, so a final one adds no empty line. In "a\r\r\n" the
    // first CR closes "a" and the pair after it closes an empty line.
    const Case cases[] = {
        {L"", {}},
        {L"a", {L"a"}},
        {L"a\r\nb\r\n", {L"a", L"b"}},
        {L"a\nb\rc", {L"a", L"b", L"c"}},
        // A CR LF pair is one line end; LF CR is two.
        {L"a\r\n\r\nb", {L"a", L"", L"b"}},
        {L"a\n\rb", {L"a", L"", L"b"}},
        {L"\r\n", {L""}},
        {L"a\r\r\n", {L"a", L""}},
        {L" x = y \t", {L" x = y \t"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        StringList list;
        // Must be gone after SetText, which replaces the content and does not append.
        list.Add(L"left over");
        list.SetText(c.text);
        EXPECT_EQ(list.Items(), c.lines);
        std::wstring joined;
        // Each line gets a CR LF, the last one too, so "a" comes back as "a\r\n".
        for (const std::wstring &line : c.lines)
            joined += line + L"\r\n";
        EXPECT_EQ(list.Text(), joined);
    }
}

TEST(StringList, NamesEndAtTheFirstEqualsSignAndMatchIgnoringCase)
{
    struct Case
    {
        const wchar_t *line, *name, *value;
    };
    // A line without "=" has an empty name and an empty value, so NameOf cannot tell it from
    // "=value". Quotes do not protect an "=" inside them.
    const Case cases[] = {
        {L"Path=C:\\Data", L"Path", L"C:\\Data"},
        {L"Cmd=a=b", L"Cmd", L"a=b"},
        {L"Empty=", L"Empty", L""},
        {L"=value", L"", L"value"},
        {L"\"Quoted=Name\"=v", L"\"Quoted", L"Name\"=v"},
        {L"no separator", L"", L""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.line)));
        EXPECT_EQ(StringList::NameOf(c.line), c.name);
        EXPECT_EQ(StringList::ValueOf(c.line), c.value);
    }

    StringList list;
    list.SetText(L"no separator\r\nPath=one\r\nPATH=two\r\nCmd=a=b");
    EXPECT_EQ(list.IndexOfName(L"path"), 1);
    EXPECT_EQ(list.Value(L"cmd"), L"a=b");
    EXPECT_EQ(list.IndexOfName(L"no separator"), -1);
    EXPECT_EQ(list.Value(L"missing"), L"");
    // SetValue rewrites the first match, spelling included, and leaves "PATH=two"; a name not yet
    // there is added at the end.
    list.SetValue(L"path", L"three");
    list.SetValue(L"New", L"x=y");
    EXPECT_EQ(list.Text(), L"no separator\r\npath=three\r\nPATH=two\r\nCmd=a=b\r\nNew=x=y\r\n");
    // Unlike IndexOfName, this compares whole lines, also ignoring case.
    EXPECT_EQ(list.IndexOf(L"PATH=TWO"), 2);
}

TEST(StringList, FilesKeepTheirTextInEitherEncoding)
{
    TestSupport::TempDir dir;
    const std::wstring text = L"Zw\u00F6lf \u20AC\r\n\r\nend\r\n";
    StringList list;
    list.SetText(text);
    struct Case
    {
        Rtl::TextEncoding encoding;
        std::string mark;
    };
    // LoadFromFile is not told the encoding, so it has to go by the mark. Both rounds save to the
    // same name, so the second must overwrite the first.
    for (const Case &c : {Case{Rtl::TextEncoding::Utf8, "\xEF\xBB\xBF"}, Case{Rtl::TextEncoding::Utf16, "\xFF\xFE"}})
    {
        const std::wstring file = dir.File(L"list.txt");
        ASSERT_TRUE(list.SaveToFile(file, c.encoding));
        EXPECT_EQ(TestSupport::ReadBytes(file).substr(0, c.mark.size()), c.mark);
        StringList read;
        ASSERT_TRUE(read.LoadFromFile(file));
        EXPECT_EQ(read.Text(), text);
    }
    // Without a mark the bytes are UTF-8.
    TestSupport::WriteBytes(dir.File(L"plain.txt"), "caf\xC3\xA9\nx");
    StringList plain;
    ASSERT_TRUE(plain.LoadFromFile(dir.File(L"plain.txt")));
    EXPECT_EQ(plain.Items(), (std::vector<std::wstring>{L"caf\u00E9", L"x"}));
    // A missing file is answered with false and not with an exception.
    EXPECT_FALSE(plain.LoadFromFile(dir.File(L"missing.txt")));
}
