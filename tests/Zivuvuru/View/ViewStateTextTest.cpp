/*
 * Checks the texts that hold a view's sort column, column list, grouping and style code. The first
 * test writes each value, compares the exact text and parses it back; the second feeds damaged and
 * odd texts to the parsers, which return false and put the reason in their error argument. The
 * last covers LoggedText, which bounds how much of a text is shown, also inside such an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Zivuvuru/View/ViewStateText.h"

namespace
{

using namespace JamViewMode;

constexpr GUID Storage = {0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}};
constexpr PROPERTYKEY KeyName = {Storage, 10};
constexpr PROPERTYKEY KeySize = {Storage, 12};
constexpr PROPERTYKEY KeyType = {Storage, 4};
// Storage in text form; the expected texts are built from it, so the two must change together.
const std::wstring StorageText = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC}";

// The three keys share one fmtid, so the pid has to be compared as well to tell them apart.
bool SameKey(const PROPERTYKEY &a, const PROPERTYKEY &b)
{
    return IsEqualGUID(a.fmtid, b.fmtid) && a.pid == b.pid;
}

TEST(ViewStateText, EachTextReadsBackAsWhatWroteIt)
{
    const std::optional<std::wstring> sort = SortColumnText({KeySize, SORT_DESCENDING});
    ASSERT_TRUE(sort);
    // Nothing separates the pid from DRCTN=: pid 12 and SORT_DESCENDING, which is -1, run together
    // as 12DRCTN=-1.
    EXPECT_EQ(*sort, StorageText + L" 12DRCTN=-1");
    SORTCOLUMN column{};
    std::wstring error;
    ASSERT_TRUE(ParseSortColumnText(*sort, column, error)) << error;
    EXPECT_TRUE(SameKey(column.propkey, KeySize));
    EXPECT_EQ(column.direction, SORT_DESCENDING);

    const std::wstring columnsText = ColumnsText({{KeyName, 300}, {KeySize, 80}});
    // The column count comes first, then GUID;pid;width for each column, and a bar closes the last
    // entry too.
    EXPECT_EQ(columnsText, L"2|" + StorageText + L";10;300|" + StorageText + L";12;80|");
    std::vector<TShellColumn> columns;
    ASSERT_TRUE(ParseColumnsText(columnsText, columns, error)) << error;
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_TRUE(SameKey(columns[1].Key, KeySize));
    EXPECT_EQ(columns[1].Width, 80u);
    EXPECT_EQ(ColumnsText({}), L"0|");

    EXPECT_EQ(GroupByText(KeyType, false), StorageText + L";4;0");
    PROPERTYKEY key{};
    // Starts as the opposite of the expected value, so the parser has to set it.
    bool ascending = true;
    ASSERT_TRUE(ParseGroupByText(StorageText + L";4;0", key, ascending, error)) << error;
    EXPECT_TRUE(SameKey(key, KeyType));
    EXPECT_FALSE(ascending);

    struct Code
    {
        // modeSize stands apart from iconSize because the size does not always survive: vmAuto
        // with isMedium gives -1000, which reads back as mode -1 and size 0.
        int style, iconSize, code, mode, modeSize;
    } codes[] = {
        {vmIcon, isLarge, 1003, 1, isLarge},
        {vmTile, isMedium, 6002, 6, isMedium},
        {vmAuto, isMedium, -1000, -1, 0},
    };
    for (const Code &c : codes)
    {
        EXPECT_EQ(ViewStyleCode(c.style, c.iconSize), c.code) << c.style;
        int mode = 0, size = 0;
        ViewStyleCodeToMode(c.code, mode, size);
        EXPECT_EQ(mode, c.mode) << c.code;
        EXPECT_EQ(size, c.modeSize) << c.code;
    }
    // Codes of older files are the mode itself.
    int mode = 0, size = 1;
    // size starts at 1, so the 0 expected below must be written by the call.
    ViewStyleCodeToMode(4, mode, size);
    EXPECT_EQ(mode, 4);
    EXPECT_EQ(size, 0);
}

TEST(ViewStateText, DamagedTextsFailAndSayWhy)
{
    const std::wstring entry = StorageText + L";10;300|";
    struct Case
    {
        char kind; // 's' sort, 'c' columns, 'g' grouping
        std::wstring text;
        bool ok;
        std::wstring error;
        // A failed read leaves none: the text with a good first entry and pid x in the second
        // still expects 0.
        size_t columns; // of a column text read
    } cases[] = {
        {'s', StorageText + L" 12DRCTN=0", true, L"", 0}, // earlier files: 0 is descending
        {'s', StorageText + L" 12", false, L"'' is not a valid integer value", 0},
        {'s', StorageText + L" 12DRCTN=up", false, L"'up' is not a valid integer value", 0},
        {'s', L"{bad} 12DRCTN=1", false, L"PSPropertyKeyFromString fail", 0},
        {'c', L"no bar", false, L"'' is not a valid integer value", 0},
        {'c', L"abc|" + entry, false, L"'abc' is not a valid integer value", 0},
        {'c', L"3|{bad};x|", false, L"'{bad}' is not a valid GUID value", 0},
        {'c', L"2|" + entry + StorageText + L";x;80|", false, L"'x' is not a valid integer value", 0},
        // A count beyond the entries written reads only the entries; one below reads no further.
        {'c', L"9|" + entry + entry, true, L"", 2},
        {'c', L"1|" + entry + entry, true, L"", 1},
        {'c', L"-4|" + entry, true, L"", 0},
        {'g', StorageText + L";4", false, L"'' is not a valid integer value", 0},
        {'g', L"{bad};4;1", false, L"'{bad}' is not a valid GUID value", 0},
        {'g', StorageText + L";4;1", true, L"", 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.kind << " " << std::string(c.text.begin(), c.text.end()));
        std::wstring error;
        bool ok = false;
        std::vector<TShellColumn> columns;
        if (c.kind == 's')
        {
            SORTCOLUMN column{};
            ok = ParseSortColumnText(c.text, column, error);
            if (ok)
            {
                // column starts zeroed, so the stored 0 must be turned into SORT_DESCENDING; a
                // sort row that succeeds is held to this direction.
                EXPECT_EQ(column.direction, SORT_DESCENDING);
            }
        }
        else if (c.kind == 'c')
            ok = ParseColumnsText(c.text, columns, error);
        else
        {
            PROPERTYKEY key{};
            bool ascending = false;
            ok = ParseGroupByText(c.text, key, ascending, error);
            if (ok)
            {
                EXPECT_TRUE(ascending);
            }
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(columns.size(), c.columns);
    }
}

TEST(ViewStateText, ALoggedTextIsCutAfterItsLimit)
{
    EXPECT_EQ(LoggedText(L"short"), L"short");
    const std::wstring exact(MaxLoggedText, L'x');
    EXPECT_EQ(LoggedText(exact), exact);
    // The two characters past the limit give way to three dots, so the result is one longer than
    // the input.
    EXPECT_EQ(LoggedText(exact + L"yz"), exact + L"...");
    // A damaged text is named only in part in the error too.
    std::vector<TShellColumn> columns;
    std::wstring error;
    EXPECT_FALSE(ParseColumnsText(std::wstring(5000, L'7') + L"x|", columns, error));
    EXPECT_EQ(error, L"'" + std::wstring(MaxLoggedText, L'7') + L"...' is not a valid integer value");
}

} // namespace
