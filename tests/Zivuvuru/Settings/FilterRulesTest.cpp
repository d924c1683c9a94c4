/*
 * Runs the filtering rules of a file pane against tables of cases: whether an item is admitted,
 * whether a row inserted later fails the filters, and whether a new quick-filter text calls for a
 * rebuild of the list. A table row holds the inputs and the expected answer, and one parameterized
 * body turns it into masks, a pane and an item before calling the function under test. The pane
 * struct is given addresses of the mask objects, so these stay alive as locals until the check is
 * done. Folder state comes through a callback with a context pointer, which lets a test hand over
 * a plain bool or a function that throws.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Zivuvuru/Settings/FilterRules.h"
#include "tests/Support/LogCapture.h"

namespace
{

// The context must point to a bool that outlives the item. It is read without a null check, so
// items built with nullptr need the raising callback instead.
bool IsFolderFlag(const void *context)
{
    return *static_cast<const bool *>(context);
}

// Ignores its context, so nullptr will do. Since AdmitItem lets the exception out, a call that
// returns normally with this callback proves that the attribute was not asked for.
bool RaisingIsFolder(const void *)
{
    throw std::runtime_error("attributes failed");
}

// --- admission

struct AdmitCase
{
    const char *Name;
    const wchar_t *Exclude = L"";
    const wchar_t *Include = L"";
    // On by default, so a row that gives masks filters by them. With 0 the same masks are ignored:
    // "NoFilterIndex" admits b.log although the include list is *.jpg.
    int Filter = 1;
    bool DisableTillRefresh = false;
    bool Quick = false;
    // Passed on even when Quick is false, because a text left behind in a closed box must not
    // filter ("QuickClosedFiltersNothing").
    const wchar_t *QuickText = L"";
    const wchar_t *PanePath = L"C:\\t";
    bool ExtensionsHidden = false;
    bool ShowNewItemsAnyway = false;
    // Names the pane already knows, in display form. They matter together with ShowNewItemsAnyway:
    // with {b.log} listed, new.log gets past the quick text "xyz" but b.log stays hidden.
    std::vector<std::wstring> CurrentItems = {};
    const wchar_t *Path = L"";
    // Kept apart from Path because the two can differ: a hidden extension leaves "notes" for
    // notes.TXT, and a drive shows its label.
    const wchar_t *Display = L"";
    bool Folder = false;
    // A row states this only when the item has to be hidden.
    bool Admit = true;
};

class Admission : public ::testing::TestWithParam<AdmitCase>
{
};

// Builds the pane from one row and asks for one decision. The parameter object lives for the whole
// test, so the pane and the item may point straight into it.
TEST_P(Admission, DecidesAsThePaneShows)
{
    const AdmitCase &c = GetParam();
    TFolderFilterMasks masks;
    masks.Load(c.Exclude, c.Include);
    TQuickFilterMask quick;
    // The row stops here if its text does not compile, since the answer would then come from a
    // mask without content. An empty text has to be accepted too.
    ASSERT_TRUE(quick.SetText(c.QuickText));
    TAdmissionPane pane;
    pane.FolderMasks = &masks;
    pane.Filter = c.Filter;
    pane.DisableTillRefresh = c.DisableTillRefresh;
    pane.QuickSearchMode = c.Quick;
    pane.QuickSearchText = c.QuickText;
    pane.QuickMask = &quick;
    pane.PanePath = c.PanePath;
    pane.ExtensionsHidden = c.ExtensionsHidden;
    pane.ShowNewItemsAnyway = c.ShowNewItemsAnyway;
    pane.CurrentItems = &c.CurrentItems;
    TAdmissionItem item{c.Path, c.Display, IsFolderFlag, &c.Folder};
    EXPECT_EQ(AdmitItem(pane, item).CanAdd, c.Admit);
}

// Row names become test names, so they must be unique and made of letters, digits or underscores,
// and the designated initializers must follow the field order. The less obvious rows: "c:" is a
// drive search only when the pane path is empty, where it keeps "Local Disk (C:)" and hides "Data
// (D:)". For "share on net\srv" the text "net" fails, because just the part behind the last
// backslash, "srv", is compared. In C:\t.d\notes the dot belongs to the folder, so "d" finds no
// extension.
INSTANTIATE_TEST_SUITE_P(
    Table, Admission,
    ::testing::Values(
        AdmitCase{.Name = "IncludeKeepsFolder",
                  .Include = L"*.jpg",
                  .Path = L"C:\\t\\sub",
                  .Display = L"sub",
                  .Folder = true},
        AdmitCase{.Name = "IncludeKeepsMatch", .Include = L"*.jpg", .Path = L"C:\\t\\a.JPG", .Display = L"a.JPG"},
        AdmitCase{.Name = "IncludeHidesOther",
                  .Include = L"*.jpg",
                  .Path = L"C:\\t\\b.log",
                  .Display = L"b.log",
                  .Admit = false},
        AdmitCase{
            .Name = "IncludeListOfMasks", .Include = L"*.png;*.jpg", .Path = L"C:\\t\\a.jpg", .Display = L"a.jpg"},
        AdmitCase{.Name = "IncludeStarIsNone", .Include = L"*", .Path = L"C:\\t\\b.log", .Display = L"b.log"},
        AdmitCase{.Name = "ExcludeHidesFolder",
                  .Exclude = L"*.tmp",
                  .Path = L"C:\\t\\x.tmp",
                  .Display = L"x.tmp",
                  .Folder = true,
                  .Admit = false},
        AdmitCase{.Name = "ExcludeBeforeIncludeFolder",
                  .Exclude = L"*.tmp",
                  .Include = L"*.jpg",
                  .Path = L"C:\\t\\x.tmp",
                  .Display = L"x.tmp",
                  .Folder = true,
                  .Admit = false},
        AdmitCase{.Name = "ExcludeKeepsOther", .Exclude = L"*.tmp", .Path = L"C:\\t\\a.jpg", .Display = L"a.jpg"},
        AdmitCase{
            .Name = "NoFilterIndex", .Include = L"*.jpg", .Filter = 0, .Path = L"C:\\t\\b.log", .Display = L"b.log"},
        AdmitCase{.Name = "DisabledTillRefresh",
                  .Include = L"*.jpg",
                  .DisableTillRefresh = true,
                  .Path = L"C:\\t\\b.log",
                  .Display = L"b.log"},
        AdmitCase{.Name = "QuickEmptyAdmits", .Quick = true, .Path = L"C:\\t\\b.log", .Display = L"b.log"},
        AdmitCase{.Name = "QuickNarrows",
                  .Quick = true,
                  .QuickText = L"sys",
                  .Path = L"C:\\w\\notepad.exe",
                  .Display = L"notepad.exe",
                  .Admit = false},
        AdmitCase{.Name = "QuickKeeps",
                  .Quick = true,
                  .QuickText = L"sys",
                  .Path = L"C:\\w\\System32",
                  .Display = L"System32",
                  .Folder = true},
        AdmitCase{.Name = "QuickClosedFiltersNothing",
                  .Filter = 0,
                  .QuickText = L"sys",
                  .Path = L"C:\\w\\notepad.exe",
                  .Display = L"notepad.exe"},
        AdmitCase{.Name = "FolderFilterHiddenStaysHidden",
                  .Exclude = L"*.tmp",
                  .Quick = true,
                  .Path = L"C:\\t\\x.tmp",
                  .Display = L"x.tmp",
                  .Admit = false},
        AdmitCase{.Name = "DriveColonWithPathFiltersNothing",
                  .Quick = true,
                  .QuickText = L"c:",
                  .Path = L"C:\\t\\b.log",
                  .Display = L"b.log"},
        AdmitCase{.Name = "DriveColonEmptyPathKeepsDrive",
                  .Quick = true,
                  .QuickText = L"c:",
                  .PanePath = L"",
                  .Path = L"C:\\",
                  .Display = L"Local Disk (C:)"},
        AdmitCase{.Name = "DriveColonEmptyPathHidesOther",
                  .Quick = true,
                  .QuickText = L"c:",
                  .PanePath = L"",
                  .Path = L"D:\\",
                  .Display = L"Data (D:)",
                  .Admit = false},
        AdmitCase{.Name = "BackslashTextFiltersNothing",
                  .Quick = true,
                  .QuickText = L"c:\\x",
                  .Path = L"C:\\t\\b.log",
                  .Display = L"b.log"},
        AdmitCase{.Name = "LongPathMatchesNamePart",
                  .Quick = true,
                  .QuickText = L"net",
                  .Path = L"\\\\srv\\share",
                  .Display = L"share on net\\srv",
                  .Admit = false},
        AdmitCase{.Name = "HiddenExtensionMatches",
                  .Quick = true,
                  .QuickText = L"txt",
                  .ExtensionsHidden = true,
                  .Path = L"C:\\t\\notes.TXT",
                  .Display = L"notes"},
        AdmitCase{.Name = "HiddenExtensionWithDot",
                  .Quick = true,
                  .QuickText = L".tx",
                  .ExtensionsHidden = true,
                  .Path = L"C:\\t\\notes.txt",
                  .Display = L"notes"},
        AdmitCase{.Name = "ShownExtensionNotSearched",
                  .Quick = true,
                  .QuickText = L"txt",
                  .Path = L"C:\\t\\notes.txt",
                  .Display = L"notes",
                  .Admit = false},
        AdmitCase{.Name = "ExtensionNotFolderPart",
                  .Quick = true,
                  .QuickText = L"d",
                  .ExtensionsHidden = true,
                  .Path = L"C:\\t.d\\notes",
                  .Display = L"notes",
                  .Admit = false},
        AdmitCase{.Name = "NewItemShownAnyway",
                  .Quick = true,
                  .QuickText = L"xyz",
                  .ShowNewItemsAnyway = true,
                  .CurrentItems = {L"b.log"},
                  .Path = L"C:\\t\\new.log",
                  .Display = L"new.log"},
        AdmitCase{.Name = "OldItemStillHidden",
                  .Quick = true,
                  .QuickText = L"xyz",
                  .ShowNewItemsAnyway = true,
                  .CurrentItems = {L"b.log"},
                  .Path = L"C:\\t\\b.log",
                  .Display = L"b.log",
                  .Admit = false},
        AdmitCase{.Name = "NewItemPassesFolderFilter",
                  .Include = L"*.jpg",
                  .ShowNewItemsAnyway = true,
                  .CurrentItems = {L"a.jpg"},
                  .Path = L"C:\\t\\New Folder",
                  .Display = L"New Folder"},
        AdmitCase{.Name = "NewItemsOffHides",
                  .Include = L"*.jpg",
                  .CurrentItems = {L"a.jpg"},
                  .Path = L"C:\\t\\c.log",
                  .Display = L"c.log",
                  .Admit = false}),
    [](const ::testing::TestParamInfo<AdmitCase> &info) { return std::string(info.param.Name); });

// An include list of "*" would let everything through, so none is built and Include stays null.
// The second Load on the same object replaces the first result, and Any then answers for the
// exclude list alone.
TEST(AdmissionMasks, IncludeStarAndEmptyBuildNoList)
{
    TFolderFilterMasks masks;
    masks.Load(L"", L"*");
    EXPECT_FALSE(masks.Any());
    masks.Load(L"*.tmp", L"");
    EXPECT_TRUE(masks.Any());
    EXPECT_EQ(masks.Include, nullptr);
}

// One bad mask discards its whole list: "*.jpg" is valid, but "[!" beside it leaves no include
// filter at all. A damaged setting therefore shows too much rather than hiding files.
TEST(AdmissionMasks, InvalidStoredFilterIsLoggedAndFiltersNothing)
{
    TestSupport::LogCapture log;
    log.Start();
    TFolderFilterMasks masks;
    masks.Load(L"[", L"*.jpg;[!");
    EXPECT_FALSE(masks.Any());
    EXPECT_TRUE(log.Contains(L"TFolderFilterMasks.Load"));
    log.Stop();
}

// The include masks ask for the folder attribute only for a file that fails them.
TEST(AdmissionMasks, FolderAttributeAskedOnlyWhenNeeded)
{
    TFolderFilterMasks masks;
    masks.Load(L"*.tmp", L"*.jpg");
    TAdmissionPane pane;
    pane.FolderMasks = &masks;
    pane.Filter = 1;
    // a.jpg passes the exclude list and matches the include list, which settles the answer before
    // the folder question comes up.
    TAdmissionItem matching{L"C:\\t\\a.jpg", L"a.jpg", RaisingIsFolder, nullptr};
    EXPECT_TRUE(AdmitItem(pane, matching).CanAdd);
    // The exclude list applies to files and folders alike, so x.tmp is refused without knowing
    // which it is.
    TAdmissionItem excluded{L"C:\\t\\x.tmp", L"x.tmp", RaisingIsFolder, nullptr};
    EXPECT_FALSE(AdmitItem(pane, excluded).CanAdd);
    // b.log fails the include list, and only being a folder could still admit it. The callback
    // runs, and AdmitItem passes its exception on to the caller.
    TAdmissionItem other{L"C:\\t\\b.log", L"b.log", RaisingIsFolder, nullptr};
    EXPECT_THROW(AdmitItem(pane, other), std::runtime_error);
}

// --- odd quick-filter texts

TEST(QuickFilterMask, TextWithoutWildcardIsContained)
{
    // Without a wildcard the text gets a star on both sides and is found anywhere in a name. A "?"
    // or "*" in the text leaves it as typed, so "*.txt" does not turn into "**.txt*".
    EXPECT_EQ(TQuickFilterMask::MaskText(L"ab"), L"*ab*");
    EXPECT_EQ(TQuickFilterMask::MaskText(L"a?c"), L"a?c");
    EXPECT_EQ(TQuickFilterMask::MaskText(L"*.txt"), L"*.txt");
}

// While a set such as "[a" is still being typed the text is invalid for a moment; the list then
// keeps filtering by the last good text instead of jumping back to everything.
TEST(QuickFilterMask, InvalidTextKeepsThePreviousMask)
{
    // Gives 31 stars that are kept apart by letters, 62 characters in total. This is refused,
    // whereas 31 stars in a row are accepted further down.
    std::wstring separatedStars;
    for (int i = 0; i < 31; ++i)
        separatedStars += L"*a";
    const std::wstring invalid[] = {L"[", L"[!", L"a[", L"[]", separatedStars};
    for (const std::wstring &text : invalid)
    {
        // A fresh mask for each text, so that one refused text cannot influence the check of the
        // next.
        TQuickFilterMask mask;
        ASSERT_TRUE(mask.SetText(L"cat"));
        EXPECT_FALSE(mask.SetText(text)) << text.size();
        // "Concatenate" contains "cat" and "dog" does not, so together the two checks show that
        // the old mask is still in force and not merely that some mask exists.
        EXPECT_TRUE(mask.Matches(L"Concatenate")) << text.size();
        EXPECT_FALSE(mask.Matches(L"dog")) << text.size();
    }
}

// With no earlier mask to fall back on, a refused text leaves the object without a mask, and such
// an object matches every name.
TEST(QuickFilterMask, InvalidFirstTextFiltersNothing)
{
    TQuickFilterMask mask;
    EXPECT_FALSE(mask.SetText(L"["));
    EXPECT_FALSE(mask.HasMask());
    EXPECT_TRUE(mask.Matches(L"anything"));
}

TEST(QuickFilterMask, StarRunsAndLongTextsCompileAndMatch)
{
    TQuickFilterMask mask;
    EXPECT_TRUE(mask.SetText(std::wstring(31, L'*'))); // a run of stars is one wildcard
    EXPECT_TRUE(mask.Matches(L"x"));

    // Far longer than MAX_PATH. 260 letters cannot contain 10000, so the first match must fail,
    // while the same text between "a" and "b" must be found.
    const std::wstring longText(10000, L'x');
    EXPECT_TRUE(mask.SetText(longText));
    EXPECT_FALSE(mask.Matches(std::wstring(260, L'x')));
    EXPECT_TRUE(mask.Matches(L"a" + longText + L"b"));

    // Yields 100 stars, one at each multiple of 100, with 5000 "?" and 4900 "x" between them: a
    // pattern that makes a backtracking matcher try very many splits.
    std::wstring mixed;
    for (int i = 0; i < 10000; ++i)
        mixed += (i % 100 == 0) ? L'*' : (i % 2 ? L'?' : L'x');
    mask.SetText(mixed); // either compiles or keeps the mask; it must not hang or crash
    mask.Matches(std::wstring(MAX_PATH, L'x'));
}

// --- rows added by change notification

struct InsertedCase
{
    const char *Name;
    const wchar_t *Include;
    bool Quick;
    const wchar_t *QuickText;
    const wchar_t *Path;
    bool Fails;
};

class InsertedRow : public ::testing::TestWithParam<InsertedCase>
{
};

// Asks the opposite question to the admission table: true means that the row fails a filter.
// Without an active filter the answer has to be false, whatever the name.
TEST_P(InsertedRow, FailsOnlyUnderAFilter)
{
    const InsertedCase &c = GetParam();
    TFolderFilterMasks masks;
    masks.Load(L"", c.Include);
    TQuickFilterMask quick;
    quick.SetText(c.QuickText);
    TAdmissionPane pane;
    pane.FolderMasks = &masks;
    pane.Filter = 1;
    pane.QuickSearchMode = c.Quick;
    pane.QuickSearchText = c.QuickText;
    pane.QuickMask = &quick;
    pane.PanePath = L"C:\\t";
    // The rows describe files, so the include list applies to them; a folder would pass it.
    const bool folder = false;
    // Cuts the name out behind the last backslash: in "C:\t\c.log" it stands at 4, so the name
    // starts at 5 and is "c.log".
    const std::wstring name(c.Path + std::wstring(c.Path).rfind(L'\\') + 1);
    TAdmissionItem item{c.Path, name, IsFolderFlag, &folder};
    EXPECT_EQ(InsertedRowFailsAdmission(pane, item), c.Fails);
}

// An include list of "*" and an open but empty quick box both count as no filter, so c.log passes
// in these rows.
INSTANTIATE_TEST_SUITE_P(
    Table, InsertedRow,
    ::testing::Values(InsertedCase{"NoFilter", L"", false, L"", L"C:\\t\\c.log", false},
                      InsertedCase{"IncludeStarIsNoFilter", L"*", false, L"", L"C:\\t\\c.log", false},
                      InsertedCase{"FolderFilterFails", L"*.jpg", false, L"", L"C:\\t\\c.log", true},
                      InsertedCase{"FolderFilterPasses", L"*.jpg", false, L"", L"C:\\t\\d.jpg", false},
                      InsertedCase{"QuickFilterFails", L"", true, L"sys", L"C:\\t\\c.log", true},
                      InsertedCase{"QuickFilterPasses", L"", true, L"sys", L"C:\\t\\sys.log", false},
                      InsertedCase{"QuickBoxEmpty", L"", true, L"", L"C:\\t\\c.log", false}),
    [](const ::testing::TestParamInfo<InsertedCase> &info) { return std::string(info.param.Name); });

// c.log fails "*.jpg", so the folder question is asked and throws. Unlike AdmitItem, this function
// catches the exception, logs its own name with the message, and answers false so that the row
// stays.
TEST(InsertedRowFailure, RaisingTestIsLoggedAndAdmits)
{
    TestSupport::LogCapture log;
    log.Start();
    TFolderFilterMasks masks;
    masks.Load(L"", L"*.jpg");
    TAdmissionPane pane;
    pane.FolderMasks = &masks;
    pane.Filter = 1;
    TAdmissionItem item{L"C:\\t\\c.log", L"c.log", RaisingIsFolder, nullptr};
    EXPECT_FALSE(InsertedRowFailsAdmission(pane, item));
    EXPECT_TRUE(log.Contains(L"InsertedRowFailsAdmission"));
    EXPECT_TRUE(log.Contains(L"attributes failed"));
    log.Stop();
}

// --- the rebuild decision

struct RebuildCase
{
    const char *Name;
    const wchar_t *Text;
    // The text in force before the change. The decision depends on the step from this text to the
    // new one, not on the new text alone.
    const wchar_t *Previous;
    const wchar_t *PanePath;
    // True when nothing is listed at present. A narrower text cannot bring anything back into an
    // empty list, which saves the rebuild.
    bool ListEmpty;
    bool Rebuild;
};

class QuickRebuild : public ::testing::TestWithParam<RebuildCase>
{
};

TEST_P(QuickRebuild, Decides)
{
    const RebuildCase &c = GetParam();
    // The braces fill the argument by position, and the three texts share one type, so swapping
    // two of them would still compile and quietly test something else.
    EXPECT_EQ(QuickFilterNeedsRebuild({c.Text, c.Previous, c.PanePath, c.ListEmpty}), c.Rebuild);
}

// With an empty list, "a" to "ab" needs no rebuild, but "a" to "b", "ab" to "a" and "a" to "a*"
// do, because names hidden before may match now. Texts that look like a path or a variable, or
// equal the pane's path in another case, count as no filter: "c:\x" after "" changes nothing,
// while after "ab" the old filter must be lifted.
INSTANTIATE_TEST_SUITE_P(
    Table, QuickRebuild,
    ::testing::Values(RebuildCase{"FirstLetter", L"a", L"", L"C:\\t", false, true},
                      RebuildCase{"FirstLetterEmptyList", L"a", L"", L"C:\\t", true, false},
                      RebuildCase{"NarrowsList", L"ab", L"a", L"C:\\t", false, true},
                      RebuildCase{"NarrowsEmptyList", L"ab", L"a", L"C:\\t", true, false},
                      RebuildCase{"OtherTextEmptyList", L"b", L"a", L"C:\\t", true, true},
                      RebuildCase{"ShorterEmptyList", L"a", L"ab", L"C:\\t", true, true},
                      RebuildCase{"WildcardEmptyList", L"a*", L"a", L"C:\\t", true, true},
                      RebuildCase{"BackToEmpty", L"", L"a", L"C:\\t", true, true},
                      RebuildCase{"EmptyStaysEmpty", L"", L"", L"C:\\t", false, false},
                      RebuildCase{"PathLike", L"c:\\x", L"", L"C:\\t", false, false},
                      RebuildCase{"PathLikeAfterFilter", L"c:\\x", L"ab", L"C:\\t", false, true},
                      RebuildCase{"PathLikeAfterPath", L"c:\\xy", L"c:\\x", L"C:\\t", false, false},
                      RebuildCase{"Variable", L"%windir%", L"", L"C:\\t", false, false},
                      RebuildCase{"DriveColonWithPath", L"c:", L"", L"C:\\t", false, false},
                      RebuildCase{"DriveColonEmptyPath", L"c:", L"", L"", false, true},
                      RebuildCase{"EqualsPath", L"desktop", L"", L"Desktop", false, false},
                      RebuildCase{"LeavesPath", L"", L"desktop", L"Desktop", false, false}),
    [](const ::testing::TestParamInfo<RebuildCase> &info) { return std::string(info.param.Name); });

} // namespace
