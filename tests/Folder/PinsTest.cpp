// The pins of one program: shortcuts resolved, codes 17 and 18 of the other program (every atom deleted
// once, bad ones ignored), the notifications sent, and the recent folders of a finished file operation.
// The shell, the other program and the lists are replaced by a recorder; shortcuts are real files.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Common/XFile.h"
#include "Folder/Model/Services.h"
#include "Folder/Model/Pins.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

namespace
{

// Runs the pin functions against a fake system that writes down what they ask of it, so a test can
// compare the pin list, the messages, the recorded folders and the refreshes after a step. The
// fixture clears the pins and installs the fake before a test and undoes both afterwards. Pins,
// recorder and log outlive a pass of a table loop, so the loops reset them or compare with counts
// taken at the start of the pass. Atoms are real entries of Windows' global table, which other
// processes share, so the helpers count references and use up the ones they add.
struct Sent
{
    TPeerCommand Code;
    std::wstring Text;
};

// Stands in for the surroundings of the pins. The answers come from plain public fields that a
// test sets before a step, and the calls are kept in counters and vectors that it reads
// afterwards. Nothing here clears itself between steps.
class FakeSystem : public PinsTesting::ISystem
{
  public:
    DWORD Now() override
    {
        return now;
    }
    bool RecentListsFollowChanges() override
    {
        // The main program's lists follow changes and the folder program's do not, so this one
        // flag decides whether a test may expect refreshes.
        return !folderProgram;
    }
    // The shell's caption: the last part of the path.
    void PathAndCaption(std::wstring &path, std::wstring &caption) override
    {
        ++captionsAsked;
        // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text
        // becomes the last part. C:\Work\Alone gives "Shell Alone"; the prefix shows that a
        // caption came from here and not from a message. The path itself is left as it came.
        caption = L"Shell " + path.substr(path.find_last_of(L'\\') + 1);
    }
    bool IsSpecialFolderName(const std::wstring &name) override
    {
        return Rtl::LowerCase(name) == L"libraries";
    }
    bool Send(TPeerCommand code, LPARAM lParam) override
    {
        const ATOM atom = static_cast<ATOM>(lParam);
        // An atom's name has at most 255 characters, so 261 holds it with its terminator. The text
        // must be read before the delete below, which may free the atom.
        wchar_t text[261] = {};
        GlobalGetAtomNameW(atom, text, 261);
        sent.push_back({code, text});
        // Kept so that a test can look up afterwards whether the atom is still in the table,
        // whichever side had to delete it.
        lastAtom = atom;
        // A receiver deletes what arrived.
        if (postArrives)
            GlobalDeleteAtom(atom);
        // On false the atom still has the sender's reference, as after a failed post, and giving
        // it back is up to the code under test.
        return postArrives;
    }
    bool OtherProgramRuns() override
    {
        return otherRuns;
    }
    void RecordRecent(const std::wstring &path, bool notify) override
    {
        // The flag is folded into the text, so one string comparison checks both the path and the
        // notify argument.
        recorded.push_back(path + (notify ? L" notify" : L""));
    }
    void RefreshContainers() override
    {
        ++refreshes;
    }

    // A clock that moves only when a test sets it, so Opened can be compared exactly.
    DWORD now = 1000;
    bool folderProgram = false;
    bool postArrives = true;
    bool otherRuns = false;
    ATOM lastAtom = 0;
    std::vector<Sent> sent;
    std::vector<std::wstring> recorded;
    int refreshes = 0;
    int captionsAsked = 0; // the shell's parser reached
};

// Gives a test an empty pin list, a started log and its own recorder and temporary folder.
class Pins : public testing::Test
{
  protected:
    void SetUp() override
    {
        log.Start();
        PinsTesting::Reset();
        // The module gets a pointer to a member of the fixture, so it must be taken back in
        // TearDown before the fixture is destroyed.
        PinsTesting::SetSystem(&sys);
    }
    void TearDown() override
    {
        PinsTesting::SetSystem(nullptr);
        PinsTesting::Reset();
        log.Stop();
    }

    static std::vector<TRecentFolder> All()
    {
        // AppendPins adds to the list it is given, so starting from an empty one yields the pins
        // alone, in their order.
        std::vector<TRecentFolder> list;
        AppendPins(list);
        return list;
    }
    static std::vector<std::wstring> Paths()
    {
        std::vector<std::wstring> paths;
        for (const TRecentFolder &pin : All())
            paths.push_back(pin.Path);
        return paths;
    }
    // An atom with two references: the code under test must take exactly one of them.
    static ATOM TwiceReferenced(const std::wstring &text)
    {
        const ATOM atom = GlobalAddAtomW(text.c_str());
        // Adding a name that exists returns the same atom and raises its count, so the value from
        // the first call stands for both references.
        GlobalAddAtomW(text.c_str());
        return atom;
    }
    static bool Exists(ATOM atom)
    {
        wchar_t text[261];
        return GlobalGetAtomNameW(atom, text, 261) != 0;
    }
    // One reference left, and gone after the test takes it.
    static bool DeletedOnce(ATOM atom)
    {
        // Uses up the last reference, so ask once per atom. If the code took none, two are left
        // and the atom survives the delete below: false. If it took one, the delete frees it:
        // true. If it took both, the atom is already gone here: false.
        if (!Exists(atom))
            return false;
        GlobalDeleteAtom(atom);
        return !Exists(atom);
    }

    size_t Count(const std::wstring &line) const
    {
        // Reads the whole captured log, including lines from earlier passes of a loop, so callers
        // in a loop subtract a count taken before the step.
        const std::wstring text = log.Text();
        size_t n = 0;
        for (size_t at = text.find(line); at != std::wstring::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    }

    TestSupport::LogCapture log;
    TestSupport::TempDir dir;
    FakeSystem sys;
};

TEST_F(Pins, AShortcutToAFolderPinsTheFolderAndToAnythingElseTheShortcut)
{
    const std::wstring folder = dir.File(L"Reports");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    TestSupport::WriteBytes(dir.File(L"notes.txt"), "text");
    ASSERT_TRUE(XFile::CreateShortcut(folder, L"ToFolder", dir.Path(), L"", L"", 2, -1));
    ASSERT_TRUE(XFile::CreateShortcut(dir.File(L"notes.txt"), L"ToFile", dir.Path(), L"", L"", 2, -1));
    // Has the extension of a shortcut but not its content, so resolving it fails and the .lnk path
    // itself must be pinned.
    TestSupport::WriteBytes(dir.File(L"Broken.lnk"), "no link");

    const struct
    {
        std::wstring pinned;
        std::wstring expected;
    } cases[] = {
        {dir.File(L"ToFolder.lnk"), folder},
        {dir.File(L"ToFile.lnk"), dir.File(L"ToFile.lnk")},
        {dir.File(L"Broken.lnk"), dir.File(L"Broken.lnk")},
        {folder, folder},
    };
    for (const auto &c : cases)
    {
        PinsTesting::Reset();
        sys.recorded.clear();
        sys.sent.clear();
        sys.refreshes = 0;
        PinPath(L"", c.pinned, true);
        // Both sides are lowered because the case of a resolved path is not part of what is
        // tested.
        const std::wstring expected = Rtl::LowerCase(c.expected);
        ASSERT_EQ(All().size(), 1u) << c.pinned.c_str();
        EXPECT_EQ(Rtl::LowerCase(All()[0].Path), expected) << c.pinned.c_str();
        EXPECT_TRUE(IsPinned(c.expected)) << c.pinned.c_str();
        ASSERT_EQ(sys.recorded.size(), 1u) << c.pinned.c_str();
        EXPECT_EQ(Rtl::LowerCase(sys.recorded[0]), expected + L" notify") << "and recorded as a recent folder";
        ASSERT_EQ(sys.sent.size(), 1u) << c.pinned.c_str();
        EXPECT_EQ(sys.sent[0].Code, pcRecentPinAdd);
        // Compared with the stored record instead of a fixed caption: whichever caption PinPath
        // settled on, the other program must be sent the same one.
        EXPECT_EQ(sys.sent[0].Text, All()[0].Caption + L"||" + All()[0].Path);
        EXPECT_EQ(sys.refreshes, 0) << "a pin from a menu leaves the rebuild to its caller";
    }
}

TEST_F(Pins, PinsOfTheOtherProgramArePinnedHereWithoutNotifyingBack)
{
    const struct
    {
        std::wstring text;
        std::wstring caption;
        std::wstring path;
    } cases[] = {
        {L"QZ Pin||C:\\Work\\Pinned", L"QZ Pin", L"C:\\Work\\Pinned"},
        {L"||C:\\Work\\NoCaption", L"Shell NoCaption", L"C:\\Work\\NoCaption"}, // the caption from the shell
        {L"C:\\Work\\Alone", L"Shell Alone", L"C:\\Work\\Alone"},               // the whole text is the path
        {L"Share||\\\\Server\\Share\\Dir", L"Share", L"\\\\Server\\Share\\Dir"},
        {L"Q\tZ\x1b||C:\\Work\\Con\rtrol\n", L"QZ", L"C:\\Work\\Control"}, // nothing for a menu to trip on
    };
    for (const auto &c : cases)
    {
        PinsTesting::Reset();
        sys.refreshes = 0;
        // Gives each pass its own time, 1010 for the first case and 1050 for the fifth, so Opened
        // has to come from this pass.
        sys.now += 10;
        const ATOM atom = TwiceReferenced(c.text);
        PinsHandleMessages(pcRecentPinAdd, atom);
        EXPECT_TRUE(DeletedOnce(atom)) << c.text.c_str();
        const std::vector<TRecentFolder> pins = All();
        ASSERT_EQ(pins.size(), 1u) << c.text.c_str();
        EXPECT_EQ(pins[0].Caption, c.caption);
        EXPECT_EQ(pins[0].Path, c.path);
        EXPECT_EQ(pins[0].FavoriteType, ftRecentPin);
        EXPECT_EQ(pins[0].Opened, sys.now);
        EXPECT_TRUE(IsPinned(Rtl::UpperCase(c.path))) << "the case of a path does not matter";
        EXPECT_EQ(sys.refreshes, 1) << "the main program's recent lists show it";

        // The removal text is the bare path, without caption or separator, and in lower case to
        // show that matching ignores case. The add atom must be gone by now: atom names are
        // matched without regard to case and keep their first spelling, so for the case whose
        // whole text is the path a leftover would bring back the old capitals.
        const ATOM removal = TwiceReferenced(Rtl::LowerCase(c.path));
        PinsHandleMessages(pcRecentPinRemove, removal);
        EXPECT_TRUE(DeletedOnce(removal)) << c.text.c_str();
        EXPECT_FALSE(IsPinned(c.path)) << c.text.c_str();
        // One refresh for the add and one for the removal.
        EXPECT_EQ(sys.refreshes, 2);
    }
    EXPECT_TRUE(sys.sent.empty()) << "nothing goes back to the sender";
}

// Any program can post code 17. A pin whose path the folder menu never pins (a Unix-style path, a
// switch, a device, a shell word) is logged and dropped before the shell sees it for a caption; the
// shell's names of virtual folders still arrive.
TEST_F(Pins, PinsOfAStrangerThatNameNoFolderAreRefused)
{
    const struct
    {
        std::wstring text;
        bool pinned;
    } cases[] = {
        {L"2728||/w x", false},
        {L"||/w x", false},
        {L"/foo", false},
        {L"4294967295||\\\\.\\pipe\\x", false},
        {L"Caption||Libraries\\/w x", false},
        {L"Caption||shell:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", false},
        {L"||Libraries\\Music", true},
        {L"Computer||::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", true},
        {L"||C:\\Work", true},
    };
    for (const auto &c : cases)
    {
        PinsTesting::Reset();
        sys.refreshes = 0;
        sys.captionsAsked = 0;
        // Taken per pass, because the log still holds the refusals of earlier cases.
        const size_t refusals = Count(L"No folder path, refused");
        const ATOM atom = TwiceReferenced(c.text);
        PinsHandleMessages(pcRecentPinAdd, atom);
        EXPECT_TRUE(DeletedOnce(atom)) << Rtl::ToUtf8(c.text);
        EXPECT_EQ(All().size(), c.pinned ? 1u : 0u) << Rtl::ToUtf8(c.text);
        // Accepted pins are not checked for this, since some bring their own caption and others
        // leave it empty.
        if (!c.pinned)
        {
            EXPECT_EQ(sys.captionsAsked, 0) << Rtl::ToUtf8(c.text) << ": the shell never saw it";
        }
        EXPECT_EQ(sys.refreshes, c.pinned ? 1 : 0) << Rtl::ToUtf8(c.text);
        EXPECT_EQ(Count(L"No folder path, refused") - refusals, c.pinned ? 0u : 1u) << Rtl::ToUtf8(c.text);
    }
    EXPECT_TRUE(sys.sent.empty());
}

TEST_F(Pins, UnreadableOrEmptyMessagesAndUnknownPathsChangeNothing)
{
    // With both flags off this pin causes no refresh, so the count of 0 expected at the end
    // belongs to the messages alone.
    PinsAdd(L"Kept", L"C:\\Kept", false, false);
    const ATOM noPath = TwiceReferenced(L"Caption only||");
    const ATOM bare = TwiceReferenced(L"||");
    const ATOM unpinned = TwiceReferenced(L"c:\\not pinned");
    // Made last: a freed atom's value is handed out again.
    const ATOM gone = GlobalAddAtomW(L"QzPinsTest gone atom");
    GlobalDeleteAtom(gone);

    PinsHandleMessages(pcRecentPinAdd, gone);
    PinsHandleMessages(pcRecentPinAdd, noPath);
    PinsHandleMessages(pcRecentPinRemove, bare);
    PinsHandleMessages(pcRecentPinAdd, 5); // no atom at all: left alone
    PinsHandleMessages(pcRecentPinRemove, unpinned);
    // An unknown code with no atom must only leave a log line.
    PinsHandleMessages(99, 0);

    EXPECT_EQ(Paths(), std::vector<std::wstring>{L"C:\\Kept"});
    EXPECT_EQ(sys.refreshes, 0);
    // A message that changes nothing still costs its atom one reference. The freed atom and the
    // value 5 are left out, as the test holds no references to them.
    for (ATOM atom : {noPath, bare, unpinned})
        EXPECT_TRUE(DeletedOnce(atom));
    const std::wstring text = log.Text();
    // Only the presence of a line is checked, so "Empty path" does not tell whether the add or the
    // removal wrote it.
    for (const wchar_t *line : {L"GlobalGetAtomName fail", L"Empty path", L"Not an atom",
                                L"Not found PARAMS: c:\\not pinned", L"PinsHandleMessages MESS: Unknown"})
        EXPECT_NE(text.find(line), std::wstring::npos) << Rtl::ToUtf8(line);
}

// Kept as designed: a second pin of a pinned folder is a second record, so the folder stays pinned
// until both are removed. The list keeps the order of pinning.
TEST_F(Pins, EveryPinIsARecordAndOneUnpinRemovesTheFirst)
{
    PinsAdd(L"A", L"C:\\A", false, false);
    sys.now = 2000;
    PinsAdd(L"B", L"C:\\B", false, false);
    sys.now = 3000;
    // The same folder as the first pin in other case: it gets its own record and keeps its own
    // spelling.
    PinsAdd(L"A again", L"c:\\a", false, false);
    EXPECT_EQ(Paths(), (std::vector<std::wstring>{L"C:\\A", L"C:\\B", L"c:\\a"}));
    PinsRemove(L"C:\\A", false);
    EXPECT_EQ(Paths(), (std::vector<std::wstring>{L"C:\\B", L"c:\\a"}));
    EXPECT_TRUE(IsPinned(L"C:\\A"));
    // The remaining record is the one pinned at 3000, so the removal took the older one from 1000.
    EXPECT_EQ(All()[1].Opened, 3000u);
    PinsRemove(L"C:\\A", false);
    EXPECT_FALSE(IsPinned(L"C:\\A"));

    std::vector<TRecentFolder> list{{L"Dialog", L"C:\\Dialog", 5, ftRecentDialog}};
    AppendPins(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Path, L"C:\\Dialog") << "pins go after what the list holds";
    EXPECT_EQ(list[1].Caption, L"B");
}

TEST_F(Pins, TheOtherProgramIsToldAndAPostThatFailedGivesItsAtomBack)
{
    struct Case
    {
        const char *name;
        bool folderProgram;
        bool arrives;
        bool otherRuns;
        // True only where the other program runs and the post still failed; a program that is not
        // running is no failure worth a line.
        bool logged;
    } cases[] = {
        {"arrives", false, true, true, false},
        {"not running", false, false, false, false},
        {"running, post failed", false, false, true, true},
        {"in the folder program", true, true, true, false},
    };
    for (const Case &c : cases)
    {
        PinsTesting::Reset();
        // Assigns into the same object, so the pointer given to SetSystem stays good while all
        // fields return to their defaults. The case's settings must therefore follow this line.
        sys = FakeSystem{};
        const size_t addFailures = Count(L"WM_ZIVUVURU_FOLDER_RECENT_PIN_ADD failed");
        const size_t removeFailures = Count(L"WM_ZIVUVURU_FOLDER_RECENT_PIN_REMOVE failed");
        sys.folderProgram = c.folderProgram;
        sys.postArrives = c.arrives;
        sys.otherRuns = c.otherRuns;
        PinsAdd(L"Cap", L"C:\\Work\\Mixed", true, true);
        ASSERT_EQ(sys.sent.size(), 1u) << c.name;
        EXPECT_EQ(sys.sent[0].Code, pcRecentPinAdd);
        EXPECT_EQ(sys.sent[0].Text, L"Cap||C:\\Work\\Mixed");
        // Gone in both outcomes: the fake receiver deletes an atom that arrived, and the sender
        // has to delete one that did not.
        EXPECT_FALSE(Exists(sys.lastAtom)) << c.name;
        PinsRemove(L"C:\\Work\\Mixed", true);
        ASSERT_EQ(sys.sent.size(), 2u) << c.name;
        EXPECT_EQ(sys.sent[1].Code, pcRecentPinRemove);
        // A removal sends the path in lower case and without a caption, while the add above kept
        // the case.
        EXPECT_EQ(sys.sent[1].Text, L"c:\\work\\mixed");
        EXPECT_FALSE(Exists(sys.lastAtom)) << c.name;
        // The folder program's menu fills its recent list at every show.
        EXPECT_EQ(sys.refreshes, c.folderProgram ? 0 : 2) << c.name;
        EXPECT_EQ(Count(L"WM_ZIVUVURU_FOLDER_RECENT_PIN_ADD failed") - addFailures, c.logged ? 1u : 0u) << c.name;
        EXPECT_EQ(Count(L"WM_ZIVUVURU_FOLDER_RECENT_PIN_REMOVE failed") - removeFailures, c.logged ? 1u : 0u) << c.name;
    }
}

TEST_F(Pins, AFileOperationRecordsOneToThreeTargetFolders)
{
    // Quotes and a trailing backslash are stripped before recording, so "C:\a\" in quotes becomes
    // C:\a. Four paths are over the limit and record nothing at all, not the first three.
    const struct
    {
        std::vector<std::wstring> paths;
        std::vector<std::wstring> recorded;
    } cases[] = {
        {{L"\"C:\\a\\\""}, {L"C:\\a notify"}},
        {{L"C:\\a", L"C:\\b\\", L"C:\\c"}, {L"C:\\a notify", L"C:\\b notify", L"C:\\c notify"}},
        {{L"C:\\a", L"C:\\b", L"C:\\c", L"C:\\d"}, {}},
        {{}, {}},
    };
    for (const auto &c : cases)
    {
        sys.recorded.clear();
        sys.refreshes = 0;
        AddPathsToRecent(c.paths, true);
        EXPECT_EQ(sys.recorded, c.recorded) << c.paths.size();
        // Three recorded folders still cause a single refresh, and a list that records nothing
        // causes none.
        EXPECT_EQ(sys.refreshes, c.recorded.empty() ? 0 : 1) << c.paths.size();
    }
    EXPECT_TRUE(All().empty()) << "recent folders are no pins";
}

} // namespace
