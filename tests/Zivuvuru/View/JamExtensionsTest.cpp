/*
 * Checks how a shell list view's mode, sort order, columns and grouping become codes and texts and
 * are applied again, and how colour rules reach the rows on screen. The first tests run the view
 * without a form, over a fake state object that keeps what it is given and can be told to fail.
 * The later ones put the view on a real form over a temporary folder and compare it with the
 * shell's own answers. Texts pass as optionals throughout: no value means unknown, while an empty
 * text is a real answer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "Color/Collection.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/WindowSubclass.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/View/ShellViewState.h"
#include "Zivuvuru/View/ViewStateText.h"
#include "Zivuvuru/View/JamExtensions.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

namespace
{

using namespace JamViewMode;

// The shell's own keys: name, date modified, size, type.
constexpr GUID Storage = {0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}};
// The four keys share one format GUID and differ only in the number, which is also what follows
// the GUID in the stored texts: 10, 14, 12 and 4.
constexpr PROPERTYKEY KeyName = {Storage, 10};
constexpr PROPERTYKEY KeyDate = {Storage, 14};
constexpr PROPERTYKEY KeySize = {Storage, 12};
constexpr PROPERTYKEY KeyType = {Storage, 4};
constexpr wchar_t StorageText[] = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC}";

// Both halves must match. With one GUID for all four keys here, comparing the GUID alone would
// call them equal.
bool SameKey(const PROPERTYKEY &a, const PROPERTYKEY &b)
{
    return IsEqualGUID(a.fmtid, b.fmtid) && a.pid == b.pid;
}

// A shell view whose state lives in its fields; each call can be made to fail.
class FakeViewState : public IShellViewState
{
  public:
    // This path turns up in expected log lines, such as the one for an empty sort result, so
    // changing it breaks those checks.
    std::wstring FolderPath() override
    {
        return L"C:\\Data";
    }
    bool IsRecycleBin() override
    {
        return recycleBin;
    }
    // The outputs are filled even when the result is a failure, so a caller that ignored the
    // HRESULT would get a plausible mode and fail the tests.
    HRESULT GetViewMode(int &s, int &size) override
    {
        s = style;
        size = iconSize;
        return viewModeResult;
    }
    HRESULT GetSortColumns(std::vector<SORTCOLUMN> &columns) override
    {
        columns = sort;
        return getSortResult;
    }
    // A call is counted before its result is decided, so refused calls count too; the stored order
    // changes only on success.
    HRESULT SetSortColumns(const std::vector<SORTCOLUMN> &columns) override
    {
        ++setSortCalls;
        if (SUCCEEDED(setSortResult))
            sort = columns;
        return setSortResult;
    }
    HRESULT GetColumns(std::vector<PROPERTYKEY> &keys) override
    {
        keys.clear();
        for (const TShellColumn &c : columns)
            keys.push_back(c.Key);
        return getColumnsResult;
    }
    // A key that is not among the columns leaves the width untouched, yet the result is still
    // getWidthResult.
    HRESULT GetColumnWidth(const PROPERTYKEY &key, UINT &width) override
    {
        for (const TShellColumn &c : columns)
            if (SameKey(c.Key, key))
                width = c.Width;
        return getWidthResult;
    }
    // A refused call keeps the old columns. An accepted one replaces them all and drops their
    // widths, so a width of 100 afterwards means that none was set for that column.
    HRESULT SetColumns(const std::vector<PROPERTYKEY> &keys) override
    {
        ++setColumnsCalls;
        if (FAILED(setColumnsResult))
            return setColumnsResult;
        columns.clear();
        for (const PROPERTYKEY &k : keys)
            columns.push_back({k, 100}); // the shell's own width until one is set
        return S_OK;
    }
    // Only the one key in failWidthOf is refused, which lets a test see whether the caller goes on
    // with the remaining columns.
    HRESULT SetColumnWidth(const PROPERTYKEY &key, UINT width) override
    {
        if (SameKey(key, failWidthOf))
            return E_FAIL;
        for (TShellColumn &c : columns)
            if (SameKey(c.Key, key))
                c.Width = width;
        return S_OK;
    }
    HRESULT GetGroupBy(PROPERTYKEY &key, bool &ascending) override
    {
        key = groupKey;
        ascending = groupAscending;
        return getGroupResult;
    }
    HRESULT SetGroupBy(const PROPERTYKEY &key, bool ascending) override
    {
        ++setGroupCalls;
        if (SUCCEEDED(setGroupResult))
        {
            groupKey = key;
            groupAscending = ascending;
            // The fake starts out ungrouped, with S_FALSE. Without this line a grouping just set
            // would still read back as none.
            getGroupResult = S_OK;
        }
        return setGroupResult;
    }

    bool recycleBin = false;
    // Details is the starting mode because columns and grouping are read and applied only there.
    int style = vmDetails, iconSize = isSmall;
    HRESULT viewModeResult = S_OK;
    std::vector<SORTCOLUMN> sort{{KeyName, SORT_ASCENDING}};
    HRESULT getSortResult = S_OK, setSortResult = S_OK;
    int setSortCalls = 0;
    std::vector<TShellColumn> columns{{KeyName, 250}, {KeySize, 90}};
    HRESULT getColumnsResult = S_OK, getWidthResult = S_OK, setColumnsResult = S_OK;
    // Zeroed, it equals none of the keys used here, so no width is refused until a test sets it.
    PROPERTYKEY failWidthOf{};
    int setColumnsCalls = 0;
    PROPERTYKEY groupKey{};
    bool groupAscending = true;
    // S_FALSE stands for a view without grouping. It is a success code, so the reader has to tell
    // it apart from S_OK and from a failure.
    HRESULT getGroupResult = S_FALSE, setGroupResult = S_OK;
    int setGroupCalls = 0;
};

// Holds a view with no parent or form. The view owns the fake through a unique_ptr and the fixture
// keeps only a plain pointer, which is good until another state is handed to the view.
class JamShellView : public testing::Test
{
  protected:
    void SetUp() override
    {
        logCapture.Start();
        auto owned = std::make_unique<FakeViewState>();
        // The plain pointer must be taken before the move, which leaves owned empty.
        fake = owned.get();
        view.SetViewState(std::move(owned));
        IsVistaOrLater = true;
    }
    void TearDown() override
    {
        // One test switches this global off; it is put back here so that later tests do not
        // inherit it.
        IsVistaOrLater = true;
        logCapture.Stop();
    }
    std::wstring Log()
    {
        return logCapture.Text();
    }
    bool Logged(const std::wstring &text)
    {
        return logCapture.Contains(text);
    }

    TestSupport::LogCapture logCapture;
    TJamSystemShellView view;
    FakeViewState *fake = nullptr;
};

} // namespace

// A code is the mode times 1000 plus a last digit for the icon size: 0 goes with isSmall, 2 with
// isMedium and 3 with isLarge. A large icon view is thus 1 * 1000 + 3 = 1003. Each code is read
// back to show that nothing is lost on the way.
TEST_F(JamShellView, ViewCodesReadBackAsTheModeThatShowsThem)
{
    struct Case
    {
        int style, iconSize, code;
        int mode;                 // what the pane applies when the code is read back
        TZivuvuruViewStyle named; // what the view menu checks for it
    } cases[] = {
        {vmIcon, isLarge, 1003, 1, esLargeIcons},      {vmIcon, isMedium, 1002, 1, esMediumIcons},
        {vmSmallIcon, isSmall, 2000, 2, esSmallIcons}, {vmList, isSmall, 3000, 3, esList},
        {vmDetails, isSmall, 4000, 4, esDetails},      {vmThumbnail, isLarge, 5003, 5, esThumbnails},
        {vmTile, isMedium, 6002, 6, esTiles},          {vmContent, isMedium, 7002, 7, esContent},
        {vmAuto, isMedium, -1000, -1, esAuto},
    };
    for (const Case &c : cases)
    {
        fake->style = c.style;
        fake->iconSize = c.iconSize;
        EXPECT_EQ(view.CurrentViewStyle(), c.code) << c.style;
        int mode, size;
        ViewStyleCodeToMode(c.code, mode, size);
        EXPECT_EQ(mode, c.mode) << c.code;
        // The automatic mode carries no size: the fake reports isMedium, but the code is plain
        // -1000 and the size reads back as 0.
        EXPECT_EQ(size, c.style == vmAuto ? 0 : c.iconSize) << c.code;
        EXPECT_EQ(ConvertToViewStyle(c.code), c.named) << c.code;
    }
    // Codes below 1000 are the mode itself.
    int mode, size;
    // Both -1 and -1000 therefore give mode -1 with size 0.
    ViewStyleCodeToMode(-1, mode, size);
    EXPECT_EQ(mode, -1);
    EXPECT_EQ(size, 0);
}

// All three texts differ from the fake's starting state, so the values found afterwards can only
// have come from the texts.
TEST_F(JamShellView, TextsRoundTripThroughTheView)
{
    // The sort text is the GUID, a space, the number, then DRCTN= and the direction: here size,
    // with -1 for descending.
    const std::wstring sort = std::wstring(StorageText) + L" 12DRCTN=-1";
    // The columns text starts with the count; each entry is then GUID;number;width closed by a
    // bar. The shown order is the order of the entries.
    const std::wstring columns =
        std::wstring(L"3|") + StorageText + L";10;300|" + StorageText + L";14;120|" + StorageText + L";12;80|";
    // In the grouping text the last part is the ascending flag, so 0 groups by type in descending
    // order.
    const std::wstring group = std::wstring(StorageText) + L";4;0";

    view.SetSortColumn(sort);
    view.SetColumns(columns);
    view.SetGroupBy(group);

    ASSERT_EQ(fake->sort.size(), 1u);
    EXPECT_TRUE(SameKey(fake->sort[0].propkey, KeySize));
    EXPECT_EQ(fake->sort[0].direction, SORT_DESCENDING);
    ASSERT_EQ(fake->columns.size(), 3u);
    const TShellColumn want[] = {{KeyName, 300}, {KeyDate, 120}, {KeySize, 80}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(SameKey(fake->columns[i].Key, want[i].Key)) << i;
        EXPECT_EQ(fake->columns[i].Width, want[i].Width) << i;
    }
    EXPECT_TRUE(SameKey(fake->groupKey, KeyType));
    EXPECT_FALSE(fake->groupAscending);

    EXPECT_EQ(view.SortColumn(), sort);
    EXPECT_EQ(view.Columns(), columns);
    EXPECT_EQ(view.GroupBy(), group);
    EXPECT_EQ(Log(), L"");

    // Setting what the view already shows asks nothing of the shell.
    view.SetSortColumn(sort);
    // The count stays at 1 from the first call, so the current order is compared before anything
    // is set.
    EXPECT_EQ(fake->setSortCalls, 1);
}

// The reads return optionals, and one without a value is not equal to an empty text. These checks
// therefore also prove that the answer is known.
TEST_F(JamShellView, OutsideDetailsViewColumnsAndGroupingAreEmpty)
{
    // A grouping is put in place first, so that the empty answer can only come from the list mode.
    fake->getGroupResult = S_OK;
    fake->groupKey = KeyType;
    fake->style = vmList;
    EXPECT_EQ(view.Columns(), L"");
    EXPECT_EQ(view.GroupBy(), L"");
    // Nor are they applied there.
    view.SetColumns(std::wstring(L"1|") + StorageText + L";10;300|");
    view.SetGroupBy(std::wstring(StorageText) + L";10;1");
    EXPECT_EQ(fake->setColumnsCalls, 0);
    EXPECT_EQ(fake->setGroupCalls, 0);

    // An ungrouped details view.
    fake->style = vmDetails;
    fake->getGroupResult = S_FALSE;
    EXPECT_EQ(view.GroupBy(), L"");
}

// Each case breaks one call on a new fake, and the flags say which of the four reads must still
// answer. A failed mode read also takes columns and grouping with it, since both depend on knowing
// that the view is in details mode; the sort order does not.
TEST_F(JamShellView, AFailedReadIsUnknownNeverEmpty)
{
    struct Case
    {
        const char *what;
        void (*fail)(FakeViewState &);
        bool style, sort, columns, group; // which reads are still known
        const wchar_t *logged;            // nullptr: nothing
    } cases[] = {
        {"view mode", [](FakeViewState &f) { f.viewModeResult = E_FAIL; }, false, true, false, false,
         L"TJamSystemShellView.CurrentViewStyle MESS: GetViewMode fail"},
        {"sort not implemented", [](FakeViewState &f) { f.getSortResult = E_NOTIMPL; }, true, false, true, true,
         L": TJamSystemShellView.GetSortColumn: GetSortColumns not available PARAMS: 0x80004001"},
        {"sort", [](FakeViewState &f) { f.getSortResult = E_FAIL; }, true, false, true, true,
         L"TJamSystemShellView.GetSortColumn MESS: GetSortColumns fail"},
        {"no sort column", [](FakeViewState &f) { f.sort.clear(); }, true, false, true, true,
         L"TJamSystemShellView.GetSortColumn MESS: Empty result PARAMS: C:\\Data"},
        {"no column manager", [](FakeViewState &f) { f.getColumnsResult = E_NOINTERFACE; }, true, true, false, true,
         nullptr},
        {"columns", [](FakeViewState &f) { f.getColumnsResult = E_FAIL; }, true, true, false, true,
         L"TJamSystemShellView.GetColumns MESS: GetColumns fail"},
        {"a width", [](FakeViewState &f) { f.getWidthResult = E_FAIL; }, true, true, false, true,
         L"TJamSystemShellView.GetColumns MESS: GetColumnInfo fail"},
        {"grouping", [](FakeViewState &f) { f.getGroupResult = E_NOTIMPL; }, true, true, true, false,
         L"TJamSystemShellView.GetGroupBy MESS: GetGroupBy fail"},
        {"no folder view", [](FakeViewState &f) { f.getGroupResult = E_NOINTERFACE; }, true, true, true, false,
         L"TJamSystemShellView.GetGroupBy MESS: Supports IFolderView2 fail"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        auto owned = std::make_unique<FakeViewState>();
        c.fail(*owned);
        // The fake is broken before it is handed over, because the move leaves no pointer to it
        // here.
        view.SetViewState(std::move(owned));
        EXPECT_EQ(view.CurrentViewStyle().has_value(), c.style);
        EXPECT_EQ(view.SortColumn().has_value(), c.sort);
        EXPECT_EQ(view.Columns().has_value(), c.columns);
        EXPECT_EQ(view.GroupBy().has_value(), c.group);
        if (c.logged)
        {
            EXPECT_TRUE(Logged(c.logged)) << Log();
        }
    }
    // The view now holds other states, so the pointer from SetUp must not be used any more.
    fake = nullptr;

    // No shell view shown, or a system that keeps none of the texts: nothing is known.
    view.SetViewState(nullptr);
    EXPECT_FALSE(view.CurrentViewStyle());
    EXPECT_FALSE(view.SortColumn());
    EXPECT_FALSE(view.Columns());
    EXPECT_FALSE(view.GroupBy());
    // This fake answers every call, so the missing values below come from the system flag alone.
    view.SetViewState(std::make_unique<FakeViewState>());
    IsVistaOrLater = false;
    EXPECT_FALSE(view.SortColumn());
    EXPECT_FALSE(view.Columns());
    EXPECT_FALSE(view.GroupBy());
}

// The count in front is only an upper limit: a huge one takes the entries that exist, 1 takes the
// first of two, and a negative one takes none. One unreadable entry drops the whole text, even
// when a good entry stands before it.
TEST_F(JamShellView, BadColumnTextsApplyOnlyWhatTheyHold)
{
    // The GUID text has 38 characters and the rest of the entry 8, 46 in all. The 10000 characters
    // that are read hold 217 whole entries, 9982 characters, and the cut piece of 18 after them is
    // not applied.
    const std::wstring entry = std::wstring(StorageText) + L";10;300|";
    const std::wstring sizeEntry = std::wstring(StorageText) + L";12;80|";
    std::wstring huge = L"999999999|";
    while (huge.size() < 10 * 1024 * 1024)
        huge += entry;
    struct Case
    {
        std::wstring text;
        size_t applied;        // columns the shell is given; 0: it is not asked
        const wchar_t *logged; // nullptr: nothing
    } cases[] = {
        {L"999999999|", 0, nullptr},
        {L"999999999|" + entry + sizeEntry, 2, nullptr},
        {L"-4|" + entry, 0, nullptr},
        {L"1|" + entry + sizeEntry, 1, nullptr},
        {L"3|{bad};x|", 0, L"Common error: '{bad}' is not a valid GUID value for 3|{bad};x|"},
        {L"2|" + entry + StorageText + L";x;80|", 0, L"Common error: 'x' is not a valid integer value"},
        {L"2|" + entry + StorageText + L";12|", 0, L"Common error: '' is not a valid integer value"},
        {L"abc|" + entry, 0, L"Common error: 'abc' is not a valid integer value"},
        {L"no bar", 0, L"Common error: '' is not a valid integer value"},
        // Only the first 10000 characters after the count are read: whole entries there.
        {huge, 10000 / entry.size(), nullptr},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case &c = cases[i];
        SCOPED_TRACE(i);
        auto owned = std::make_unique<FakeViewState>();
        fake = owned.get();
        view.SetViewState(std::move(owned));
        view.SetColumns(c.text);
        // The fake is new in each case, so the count starts at 0. All columns go to the shell in a
        // single call or not at all.
        EXPECT_EQ(fake->setColumnsCalls, c.applied ? 1 : 0);
        if (c.applied)
        {
            // The long text repeats one key, and the fake keeps repeats, so the number of columns
            // equals the number of entries read.
            ASSERT_EQ(fake->columns.size(), c.applied);
            EXPECT_TRUE(SameKey(fake->columns[0].Key, KeyName));
            EXPECT_EQ(fake->columns[0].Width, 300u);
        }
        if (c.logged)
        {
            EXPECT_TRUE(Logged(std::wstring(L"TJamSystemShellView.SetColumns MESS: ") + c.logged)) << Log();
        }
    }
    EXPECT_LT(Log().size(), 10000u) << "a stored text is named only in part";
}

// The sort cases fail at different steps: the direction, the key, or an empty text. The long
// direction is cut to 100 digits, which is still far too large for an integer, so it is refused
// and logged in its cut form.
TEST_F(JamShellView, BadSortAndGroupTextsLeaveTheViewAlone)
{
    const std::wstring key = std::wstring(StorageText) + L" 12";
    struct Case
    {
        std::wstring sort;
        std::wstring logged;
    } cases[] = {
        {key + L"DRCTN=abc", L"SetSortColumn MESS: 'abc' is not a valid integer value PARAMS: "},
        {key, L"SetSortColumn MESS: '' is not a valid integer value PARAMS: "},
        // A direction is read from its first 100 characters.
        {key + L"DRCTN=" + std::wstring(10 * 1024 * 1024, L'1'),
         L"MESS: '" + std::wstring(100, L'1') + L"' is not a valid integer value"},
        {L"{bad} 12DRCTN=1", L"SetSortColumn MESS: PSPropertyKeyFromString fail PARAMS: {bad} 12DRCTN=1"},
        {L"", L"SetSortColumn MESS: Empty value"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.sort.size());
        view.SetSortColumn(c.sort);
        // The count is not reset between cases, so a set made by any one of them would show here.
        EXPECT_EQ(fake->setSortCalls, 0);
        EXPECT_TRUE(Logged(c.logged)) << Log();
    }
    ASSERT_EQ(fake->sort.size(), 1u);
    EXPECT_TRUE(SameKey(fake->sort[0].propkey, KeyName));

    struct GroupCase
    {
        std::wstring text;
        bool applied;
    } groups[] = {
        {L"{bad};4;1", false},
        {std::wstring(StorageText) + L";x;1", false},
        {std::wstring(StorageText) + L";4", false},
        {std::wstring(10 * 1024 * 1024, L'{'), false},
        // The identifier and the flag are read from their first 10 characters.
        {std::wstring(StorageText) + L";4;" + std::wstring(10 * 1024 * 1024, L'0'), true},
    };
    for (const GroupCase &g : groups)
    {
        SCOPED_TRACE(g.text.size());
        // One of these cases does reach the shell, so the count is reset to judge each case alone.
        fake->setGroupCalls = 0;
        view.SetGroupBy(g.text);
        EXPECT_EQ(fake->setGroupCalls, g.applied ? 1 : 0);
    }
    // Only the last case was applied. Its flag is cut to ten zeros, which read as 0, so the fake
    // has gone from ascending to descending.
    EXPECT_TRUE(SameKey(fake->groupKey, KeyType));
    EXPECT_FALSE(fake->groupAscending);
    EXPECT_TRUE(
        Logged(L"TJamSystemShellView.SetGroupBy MESS: Common error: {bad};4;1 '{bad}' is not a valid GUID value"))
        << Log();
    // Two of the grouping and sort texts are over ten million characters long, so quoting either
    // in full would break this limit.
    EXPECT_LT(Log().size(), 30000u) << "a stored text is named only in part";
}

TEST_F(JamShellView, WritesThatTheShellRefusesAreLogged)
{
    // The Recycle Bin keeps its own order.
    fake->recycleBin = true;
    // This asks for size while the fake sorts by name, so the missing call is due to the Recycle
    // Bin and not to an unchanged order.
    view.SetSortColumn(std::wstring(StorageText) + L" 12DRCTN=1");
    EXPECT_EQ(fake->setSortCalls, 0);
    fake->recycleBin = false;

    fake->setSortResult = E_FAIL;
    view.SetSortColumn(std::wstring(StorageText) + L" 12DRCTN=1");
    EXPECT_TRUE(Logged(L"SetSortColumn MESS: SetSortColumns fail for C:\\Data PARAMS: 0x80004005")) << Log();
    // A view that cannot sort at all says so once, not for every listing.
    fake->setSortResult = E_NOTIMPL;
    view.SetSortColumn(std::wstring(StorageText) + L" 12DRCTN=1");
    view.SetSortColumn(std::wstring(StorageText) + L" 12DRCTN=1");
    const std::wstring absent = L": TJamSystemShellView.SetSortColumn: SetSortColumns not available PARAMS: 0x80004001";
    // Equal first and last positions mean one occurrence, but a text that is absent gives npos for
    // both. The check on the next line rules that out.
    EXPECT_EQ(Log().find(absent), Log().rfind(absent)) << Log();
    EXPECT_TRUE(Logged(absent)) << Log();

    // A width the shell refuses leaves the others set.
    fake->failWidthOf = KeyName;
    view.SetColumns(std::wstring(L"2|") + StorageText + L";10;300|" + StorageText + L";12;80|");
    ASSERT_EQ(fake->columns.size(), 2u);
    // The refused name column keeps the 100 it got when the columns were set, while the size
    // column after it still gets its 80.
    EXPECT_EQ(fake->columns[0].Width, 100u);
    EXPECT_EQ(fake->columns[1].Width, 80u);
    EXPECT_TRUE(Logged(L"SetColumns MESS: SetColumnInfo fail")) << Log();

    // Without a column manager nothing is set and nothing is logged.
    fake->setColumnsResult = E_NOINTERFACE;
    // The log already holds the earlier messages of this test, so silence is proved by comparing
    // with this copy rather than with an empty text.
    const std::wstring before = Log();
    view.SetColumns(std::wstring(L"1|") + StorageText + L";14;300|");
    EXPECT_EQ(Log(), before);

    fake->setGroupResult = E_NOTIMPL;
    view.SetGroupBy(std::wstring(StorageText) + L";4;1");
    EXPECT_TRUE(Logged(L"SetGroupBy MESS: SetGroupBy fail")) << Log();
}

namespace
{

// The program's list view on a form, over a folder of our own with three items, its view state read
// from the shell view it shows.
class JamShellViewWindow : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        logCapture.Start();
        IsVistaOrLater = true;
        // Two files and a folder make the three items that ShowFolder waits for; an item added
        // here changes that number and the totals in the colour tests.
        for (const wchar_t *name : {L"a.txt", L"b.log"})
            TestSupport::WriteBytes(dir.File(name), "data");
        CreateDirectoryW(dir.File(L"sub").c_str(), nullptr);
        form = std::make_unique<Ui::TForm>(nullptr);
        form->SetBounds(0, 0, 640, 420);
        view = Ui::CreateControl<TJamSystemShellView>(form.get(), form.get());
        view->SetAlign(Ui::TAlign::alClient);
        form->Show();
    }
    void TearDown() override
    {
        // The form goes first, while the log is still captured and the base fixture is still set
        // up. The plain view pointer must not be used after this.
        form.reset();
        logCapture.Stop();
        UiTest::TearDown();
    }
    // A successful browse does not mean that the rows are there yet, so the wait goes on until all
    // three are listed. It suits only the folder as SetUp leaves it.
    bool ShowFolder()
    {
        return view->BrowseTo(dir.Path()) && TestSupport::WaitUntil([&] { return view->ItemCount() == 3; });
    }
    // Gives an empty pointer when no shell view is shown or the view lacks the interface. The
    // tests take that as a view that cannot answer, not as an error.
    template <class T> Rtl::ComPtr<T> Shown(const IID &iid)
    {
        Rtl::ComPtr<T> out;
        if (view->ShellView())
            view->ShellView()->QueryInterface(iid, out.PutVoid());
        return out;
    }

    TestSupport::LogCapture logCapture;
    TestSupport::TempDir dir;
    std::unique_ptr<Ui::TForm> form;
    TJamSystemShellView *view = nullptr;
};

} // namespace

TEST_F(JamShellViewWindow, IsAWindowOfItsOwnClassThatListsAFolder)
{
    ASSERT_TRUE(ShowFolder());
    // This search covers only direct children of the form, so it checks the window class and the
    // parent together.
    EXPECT_EQ(FindWindowExW(form->Handle(), nullptr, L"TJamSystemShellView", nullptr), view->Handle());
    EXPECT_TRUE(IsWindowVisible(view->Handle()));
    EXPECT_TRUE(IsChild(view->Handle(), view->ListViewHandle()));
    // The list control is asked directly, so the number does not rest on the view's own count.
    EXPECT_EQ(SendMessageW(view->ListViewHandle(), LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamShellViewWindow, ReadsTheModeTheShownViewIsIn)
{
    ASSERT_TRUE(ShowFolder());
    struct Case
    {
        UINT mode;
        int code;
    } cases[] = {{FVM_LIST, 3000}, {FVM_SMALLICON, 2000}, {FVM_DETAILS, 4000}};
    for (const Case &c : cases)
    {
        view->SetViewMode(c.mode);
        // The shell may turn a mode down, so the mode is confirmed before the code is judged.
        ASSERT_EQ(view->ViewMode(), c.mode);
        EXPECT_EQ(view->CurrentViewStyle(), c.code) << c.mode;
    }

    // Icons come in sizes, which only a view that tells its icon size can give.
    view->SetViewMode(FVM_ICON);
    ASSERT_EQ(view->ViewMode(), static_cast<UINT>(FVM_ICON));
    auto view2 = Shown<IFolderView2>(IID_IFolderView2);
    FOLDERVIEWMODE mode;
    int pixels;
    if (view2 && SUCCEEDED(view2->GetViewModeAndIconSize(&mode, &pixels)))
    {
        ASSERT_TRUE(view->CurrentViewStyle());
        // Dividing drops the size digit, since the icon size is up to the system: 1002 and 1003
        // both give 1.
        EXPECT_EQ(*view->CurrentViewStyle() / 1000, 1);
    }
    else
    {
        EXPECT_FALSE(view->CurrentViewStyle());
    }

    // The state follows the view made anew by the next navigation.
    view->SetViewMode(FVM_DETAILS);
    ASSERT_TRUE(view->BrowseTo(dir.File(L"sub")));
    // Both conditions are needed: the path may change while old rows are still counted, and a
    // count of 0 may be seen before the new folder is in place.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return view->ItemCount() == 0 && view->Path().ends_with(L"sub"); }));
    EXPECT_EQ(view->CurrentViewStyle(), 4000);
}

// What a shell view can tell differs between systems, so the expected answers are worked out from
// its own interfaces and not fixed here.
TEST_F(JamShellViewWindow, WhatTheShellCannotTellIsUnknownNeverEmpty)
{
    ASSERT_TRUE(ShowFolder());
    view->SetViewMode(FVM_DETAILS);
    auto view2 = Shown<IFolderView2>(IID_IFolderView2);
    auto columns = Shown<IColumnManager>(IID_IColumnManager);
    int sortCount = 0;
    // A count of 0 is treated like a failure, in line with the fake's case of a view with no sort
    // column.
    const bool sorts = view2 && SUCCEEDED(view2->GetSortColumnCount(&sortCount)) && sortCount > 0;
    PROPERTYKEY key;
    BOOL ascending;
    // An ungrouped view passes as well, since S_FALSE counts as success: its grouping is known and
    // empty.
    const bool groups = view2 && SUCCEEDED(view2->GetGroupBy(&key, &ascending));

    // A view that can tell answers a text; where it cannot, the stored texts must be kept.
    const std::optional<std::wstring> sort = view->SortColumn();
    EXPECT_EQ(sort.has_value(), sorts);
    if (sort)
    {
        EXPECT_NE(sort->find(L"DRCTN="), std::wstring::npos) << *sort;
    }
    const std::optional<std::wstring> shown = view->Columns();
    EXPECT_EQ(shown.has_value(), bool(columns));
    if (shown)
    {
        EXPECT_NE(*shown, L"");
    }
    EXPECT_EQ(view->GroupBy().has_value(), groups);

    // Texts the view cannot take leave it listing as it did.
    view->SetSortColumn(std::wstring(StorageText) + L" 12DRCTN=-1");
    view->SetColumns(std::wstring(L"2|") + StorageText + L";10;300|" + StorageText + L";12;80|");
    view->SetGroupBy(std::wstring(StorageText) + L";4;1");
    EXPECT_EQ(view->ItemCount(), 3);
    EXPECT_EQ(view->CurrentViewStyle(), 4000);
    // Trying to set a text must not make an unknown one look known.
    if (!sorts)
    {
        EXPECT_FALSE(view->SortColumn());
    }
    if (!columns)
    {
        EXPECT_FALSE(view->Columns());
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(JamShellViewWindow, AdmissionNamesEachItemByItsFullPath)
{
    std::vector<std::wstring> paths, fromIdLists;
    // The handler records each item twice, by its own path and by the path the shell makes from
    // its ID list. Returning true keeps the item in the listing.
    view->OnAdmit = [&](const Shl::TAdmitItem &item) {
        paths.push_back(item.Path());
        // The buffer starts zeroed, so an item without a file-system path is recorded as an empty
        // string.
        wchar_t buf[MAX_PATH] = {};
        SHGetPathFromIDListW(item.IdList(), buf);
        fromIdLists.push_back(buf);
        return true;
    };
    // The handler has to be in place before this, because items are admitted while the folder is
    // being listed.
    ASSERT_TRUE(ShowFolder());
    // The order in which the shell hands out items is not fixed, so both sides are compared
    // sorted.
    std::sort(paths.begin(), paths.end());
    std::vector<std::wstring> expected{dir.File(L"a.txt"), dir.File(L"b.log"), dir.File(L"sub")};
    ASSERT_EQ(paths.size(), expected.size());
    // Case is ignored here, as the shell may spell a path differently from the temporary folder's
    // own text.
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(CompareStringOrdinal(paths[i].c_str(), -1, expected[i].c_str(), -1, TRUE), CSTR_EQUAL)
            << paths[i] << " " << expected[i];
    std::sort(fromIdLists.begin(), fromIdLists.end());
    EXPECT_EQ(paths, fromIdLists);

    // Items of a folder outside the file system: those without a file-system path have none.
    paths.clear();
    fromIdLists.clear();
    Shl::Pidl drives;
    ASSERT_TRUE(SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, drives.Put())));
    ASSERT_TRUE(view->BrowseTo(drives.Get()));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return view->ItemCount() > 0; }));
    ASSERT_FALSE(paths.empty());
    // No sorting is needed: each call of the handler adds one entry to both lists, so they are
    // already in step.
    EXPECT_EQ(paths, fromIdLists);
}

TEST_F(JamShellViewWindow, AnEnabledRulePaintsItsFilesInItsColour)
{
    const COLORREF exeText = 6830483; // the default rule of program files
    TestSupport::WriteBytes(dir.File(L"x.exe"), "data");
    TestSupport::TempDir config;
    ZivuvuruConfigurationFolder = config.Path();
    GetColorFilters() = {TColorFilter{true, L".exe", exeText, ColorNotSet}};
    // The rows go by a lookup built from the filters, so each change to the filters has to be
    // followed by a rebuild.
    RebuildColorLookup();
    ASSERT_TRUE(view->BrowseTo(dir.Path()) && TestSupport::WaitUntil([&] { return view->ItemCount() == 4; }));

    int exeRow = -1;
    // The row is found by its text because the sort order is not fixed. Only the first letter is
    // compared, as the shell may hide the extension.
    for (int i = 0; i < view->ItemCount(); ++i)
        if (view->ItemText(i).starts_with(L"x"))
            exeRow = i;
    ASSERT_GE(exeRow, 0);
    // The odd starting background is a marker: finding it unchanged shows that a rule without a
    // background leaves the caller's value alone.
    COLORREF text = 0, back = 0x123456;
    EXPECT_TRUE(view->RuleColors(exeRow, text, back));
    EXPECT_EQ(text, exeText);
    EXPECT_EQ(back, 0x123456u) << "no background of its own, and the list keeps the system's";
    EXPECT_FALSE(view->RuleColors(exeRow == 0 ? 1 : 0, text, back)) << "no rule for the others";

    InvalidateRect(view->ListViewHandle(), nullptr, TRUE);
    auto pixels = TestSupport::CaptureWindow(view->ListViewHandle());
    size_t painted = 0;
    // A pixel is four bytes in the order blue, green, red and a fourth that is ignored, while a
    // COLORREF has red in its lowest byte. For 6830483 the bytes looked for are 104, 57 and 147.
    // Only exact matches count, so blended edges of letters are left out.
    for (size_t i = 0; i + 3 < pixels.Bgra.size(); i += 4)
        if (pixels.Bgra[i] == GetBValue(exeText) && pixels.Bgra[i + 1] == GetGValue(exeText) &&
            pixels.Bgra[i + 2] == GetRValue(exeText))
            ++painted;
    EXPECT_GT(painted, 0u);

    // With no rule enabled the rows keep the list's own colours.
    GetColorFilters()[0].Enabled = false;
    RebuildColorLookup();
    EXPECT_FALSE(view->RuleColors(exeRow, text, back));
    // The filters and the configuration folder are globals, so they are emptied for the tests that
    // follow.
    FreeColorFilters();
    ZivuvuruConfigurationFolder.clear();
    EXPECT_TRUE(errors.empty());
}

// The rules go by each row's shown text, which the shell makes anew on every ask: a paint takes it
// from the list's own ask, painting the rows again does not look for it again, and changed rules
// are applied at the next paint.
TEST_F(JamShellViewWindow, RowsTakeTheirRuleColoursWithoutAskingTheListForTheirTexts)
{
    const COLORREF exeText = 6830483;
    for (const wchar_t *name : {L"x.exe", L"y.exe", L"z.txt"})
        TestSupport::WriteBytes(dir.File(name), "data");
    TestSupport::TempDir config;
    ZivuvuruConfigurationFolder = config.Path();
    GetColorFilters() = {TColorFilter{true, L".exe", exeText, ColorNotSet}};
    RebuildColorLookup();
    ASSERT_TRUE(view->BrowseTo(dir.Path()) && TestSupport::WaitUntil([&] { return view->ItemCount() == 6; }));

    HWND list = view->ListViewHandle();
    int textAsks = 0;
    Ui::TWindowSubclass counter;
    // The subclass sees the messages sent to the list, counts the requests for an item's text, and
    // passes everything on so that the list works as before.
    ASSERT_TRUE(counter.Attach(list, [&](Rtl::WindowMessage &msg) {
        if (msg.Msg == LVM_GETITEMTEXTW)
            ++textAsks;
        counter.DefaultHandler(msg);
    }));
    auto paint = [&] {
        textAsks = 0;
        // RDW_UPDATENOW makes the list paint before the call returns, so the count is complete
        // when it is read.
        RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return textAsks;
    };
    auto exePixels = [&] {
        auto pixels = TestSupport::CaptureWindow(list);
        size_t painted = 0;
        for (size_t i = 0; i + 3 < pixels.Bgra.size(); i += 4)
            if (pixels.Bgra[i] == GetBValue(exeText) && pixels.Bgra[i + 1] == GetGValue(exeText) &&
                pixels.Bgra[i + 2] == GetRValue(exeText))
                ++painted;
        return painted;
    };

    EXPECT_EQ(paint(), 0) << "the first paint has each row's text from the list's own ask";
    const size_t first = exePixels();
    EXPECT_GT(first, 0u);
    EXPECT_EQ(paint(), 0) << "a second paint of the same items asks for no text";
    EXPECT_EQ(exePixels(), first);

    GetColorFilters()[0].Enabled = false;
    RebuildColorLookup();
    // The rule is switched off and then on again with another mask, with no paint in between, so
    // the next paint has to go by the last rebuild alone.
    GetColorFilters()[0].Enabled = true;
    GetColorFilters()[0].Masks = L".txt";
    RebuildColorLookup();
    // The texts do not change with the rules, so even a repaint under new rules must not ask for
    // them.
    EXPECT_EQ(paint(), 0);
    EXPECT_GT(exePixels(), 0u) << "changed rules are applied afresh, now to the .txt rows";
    auto rowOf = [&](const wchar_t *start) {
        for (int i = 0; i < view->ItemCount(); ++i)
            if (view->ItemText(i).starts_with(start))
                return i;
        return -1;
    };
    const int txtRow = rowOf(L"z"), exeRow = rowOf(L"x");
    ASSERT_GE(txtRow, 0);
    ASSERT_GE(exeRow, 0);
    COLORREF text = 0, back = 0;
    // The colour is the same as before, so the pixel count cannot tell which rows have it; asking
    // for one row of each kind can.
    EXPECT_TRUE(view->RuleColors(txtRow, text, back));
    EXPECT_EQ(text, exeText);
    EXPECT_FALSE(view->RuleColors(exeRow, text, back));

    // The handler refers to locals of this test, so it must be off the list before they go out of
    // scope.
    counter.Detach();
    FreeColorFilters();
    ZivuvuruConfigurationFolder.clear();
    EXPECT_TRUE(errors.empty());
}
