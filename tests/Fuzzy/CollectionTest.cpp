// The palette's catalogue: registration and its misuse, the pinned commands and "commands.ini",
// and the list assembled for one showing from the forms the host names.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/Globals.h"
#include "Fuzzy/Collection.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Form.h"
#include "tests/Fuzzy/FakePaletteHost.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

namespace
{

// Fixture for registration itself. The catalogue is state shared by the whole process, so a test
// must leave no form in it; the two forms here are bare components whose addresses serve as the
// keys of their entries.
class FuzzyCollection : public testing::Test
{
  protected:
    void SetUp() override
    {
        logCapture.Start();
        FuzzyTesting::Reset();
    }
    // Runs while the fixture's members still live: the forms leave the catalogue before they and
    // the action list are destroyed, so no entry is left pointing at a dead form or action.
    void TearDown() override
    {
        FuzzyUnregisterQuietly(&formA);
        FuzzyUnregisterQuietly(&formB);
        FuzzyTesting::Reset();
        logCapture.Stop();
    }
    // Asks before unregistering, because FuzzyUnregister logs "Not found" for a form the catalogue
    // does not hold. A test may therefore unregister its forms itself, or not register them at
    // all.
    static void FuzzyUnregisterQuietly(Ui::TComponent *form)
    {
        if (RegisteredFuzzyItems(form))
            FuzzyUnregister(form);
    }
    std::wstring Log() const
    {
        return logCapture.Text();
    }
    // Of a form's static entries or of the dynamic ones.
    template <typename TEntry> static std::vector<std::wstring> Captions(const std::vector<TEntry> *items)
    {
        // A static entry is turned into a full TFuzzyItem to reach its caption; a dynamic one is
        // just copied. A null list gives an empty result, so an unregistered form and a form
        // without entries look the same here, and a test that must tell them apart compares the
        // pointer with null.
        std::vector<std::wstring> captions;
        if (items)
            for (const TEntry &entry : *items)
                captions.push_back(TFuzzyItem(entry).Caption);
        return captions;
    }

    TestSupport::LogCapture logCapture;
    Ui::TComponent formA{nullptr};
    Ui::TComponent formB{nullptr};
    Ui::TActionList actions{nullptr};
};

// Pins kept in "commands.ini" of a configuration folder of the test's own.
class FuzzyPins : public testing::Test
{
  protected:
    // The folder is switched before the reset, so the pins that are read next come from the test's
    // own folder and not from the one set before.
    void SetUp() override
    {
        logCapture.Start();
        savedFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = config.Path();
        FuzzyTesting::Reset();
    }
    // The pins of this test are forgotten before the former folder returns; otherwise a later test
    // in the same process could still see them.
    void TearDown() override
    {
        FuzzyTesting::Reset();
        ZivuvuruConfigurationFolder = savedFolder;
        logCapture.Stop();
    }
    std::wstring File() const
    {
        return config.File(L"commands.ini");
    }
    // A complete file with the given [Pinned] lines; the next use of the pins reads it.
    void WritePins(const std::string &lines)
    {
        // The lines given must end in a line break, since the next section's header is appended
        // directly behind them.
        TestSupport::WriteBytes(File(), "[Pinned]\r\n" + lines + "[IntegrityCheckingSignature]\r\nFinish=Success\r\n");
        // The reset drops the pins already read but leaves registered forms in place: the palette
        // tests register theirs in SetUp, call this afterwards and still find their entries.
        FuzzyTesting::Reset();
    }
    // The [Pinned] lines of the file as saved, by name.
    std::map<std::wstring, int> Saved() const
    {
        // Reads the file afresh rather than asking the catalogue, so a test can compare what was
        // written with what is held in memory. A value that is no number comes back as 0.
        std::map<std::wstring, int> pins;
        Rtl::MemIniFile ini(File());
        Rtl::StringList names;
        ini.ReadSection(L"Pinned", names);
        for (const std::wstring &name : names)
            pins[name] = ini.ReadInteger(L"Pinned", name, 0);
        return pins;
    }
    // The pinned names ordered by their positions, "A,B,C".
    static std::wstring Order(std::vector<std::wstring> names)
    {
        // Index 0 stands for "not pinned", so such names drop out. Names with equal positions
        // would keep the order in which the caller gave them.
        std::erase_if(names, [](const std::wstring &n) { return CommandPinnedIndex(n) == 0; });
        std::stable_sort(names.begin(), names.end(), [](const std::wstring &a, const std::wstring &b) {
            return CommandPinnedIndex(a) < CommandPinnedIndex(b);
        });
        std::wstring text;
        for (const std::wstring &name : names)
            text += (text.empty() ? L"" : L",") + name;
        return text;
    }

    TestSupport::LogCapture logCapture;
    TestSupport::TempDir config;
    std::wstring savedFolder;
};

} // namespace

// Static entries are kept per form, while there is a single dynamic list that the latest
// registration replaces. The test walks through both, then through the type lookup by action name,
// and last through the removal of a form.
TEST_F(FuzzyCollection, EachFormKeepsItsStaticEntriesAndTheDynamicOnesBelongToTheLastRegistrant)
{
    Ui::TAction *copy = actions.NewAction(L"actCopy");
    Ui::TAction *newTab = actions.NewAction(L"actNewTab");
    Ui::TAction *copyTo = actions.NewAction();

    FuzzyRegisterInit(&formA, hlZivuvuru);
    FuzzyRegister(L"Copy", ftItem, copy, nullptr, true, 1);
    FuzzyRegister(L"Go up", ftFolder, nullptr, nullptr, false, 2);
    FuzzyRegisterFinish(&formA);
    FuzzyRegisterInit(&formB, hlTabs);
    FuzzyRegister(L"New tab", ftTabs, newTab, nullptr, true, 1);
    FuzzyRegisterFinish(&formB);
    FuzzyRegisterDynamicInit(&formA, hlZivuvuru);
    FuzzyRegisterDynamic(L"Copy to \"Data\"", ftItem, copyTo, nullptr, false, 30);
    FuzzyRegisterDynamicFinish(&formA);

    EXPECT_EQ(Captions(RegisteredFuzzyItems(&formA)), (std::vector<std::wstring>{L"Copy", L"Go up"}));
    EXPECT_EQ(Captions(RegisteredFuzzyItems(&formB)), std::vector<std::wstring>{L"New tab"});
    EXPECT_EQ(Captions(&DynamicFuzzyItems()), std::vector<std::wstring>{L"Copy to \"Data\""});
    EXPECT_EQ(RegisteredFuzzyForms(), (std::vector<Ui::TComponent *>{&formA, &formB}));
    const TFuzzyItem &first = RegisteredFuzzyItems(&formA)->front();
    EXPECT_EQ(first.Action, copy);
    EXPECT_EQ(first.Level, hlZivuvuru);
    EXPECT_TRUE(first.AllowEdit);
    EXPECT_FALSE(first.IsDynamic);
    EXPECT_EQ(first.PinnedIndex, 0);
    EXPECT_EQ(TFuzzyItem(RegisteredFuzzyItems(&formB)->front()).Level, hlTabs);
    EXPECT_TRUE(DynamicFuzzyItems().front().IsDynamic);
    EXPECT_EQ(DynamicFuzzyItems().front().Order, 30);
    // The lookup goes by the action's name and not by the caption: "New tab" was registered with
    // the action named actNewTab. A name that was not registered falls back to ftMisc.
    EXPECT_EQ(FuzzyTypeOfAction(L"actNewTab"), ftTabs);
    EXPECT_EQ(FuzzyTypeOfAction(L"actNeverRegistered"), ftMisc);

    // The next form's dynamic entries replace the list; the static ones stay with their forms.
    FuzzyRegisterDynamicInit(&formB, hlTabs);
    FuzzyRegisterDynamic(L"Workspace Work", ftWorkspaces, nullptr, nullptr, true, 10);
    FuzzyRegisterDynamicFinish(&formB);
    EXPECT_EQ(Captions(&DynamicFuzzyItems()), std::vector<std::wstring>{L"Workspace Work"});
    EXPECT_EQ(Captions(RegisteredFuzzyItems(&formA)), (std::vector<std::wstring>{L"Copy", L"Go up"}));

    // The last registration of a name gives its type.
    FuzzyRegisterDynamicInit(&formA, hlZivuvuru);
    // The same action was registered as ftItem above, so the lookup for actCopy changes from
    // ftItem to ftMisc although formA's static entry is still there.
    FuzzyRegisterDynamic(L"Copy", ftMisc, copy, nullptr, false, 1);
    FuzzyRegisterDynamicFinish(&formA);
    EXPECT_EQ(FuzzyTypeOfAction(L"actCopy"), ftMisc);

    // formA registered the dynamic list last, so that list goes with it. formB's static entries do
    // not depend on it and stay.
    FuzzyUnregister(&formA);
    EXPECT_EQ(RegisteredFuzzyItems(&formA), nullptr);
    EXPECT_TRUE(DynamicFuzzyItems().empty()) << "the entries of a form that went hold its freed actions";
    EXPECT_EQ(RegisteredFuzzyForms(), std::vector<Ui::TComponent *>{&formB});
    EXPECT_EQ(Log().find(L"MESS:"), std::wstring::npos) << Rtl::ToUtf8(Log());
}

TEST_F(FuzzyCollection, EntriesAreFoundByTheirSectionAndCaption)
{
    // The search text is the section, a colon, a space and the caption, in lower case: "Folder"
    // and "Open In New Tab" give "folder: open in new tab". The umlauts check that lowering goes
    // beyond ASCII, and the cast to 7 gives a type with no section of its own, which lands under
    // "Misc".
    const struct
    {
        TFuzzyItemType type;
        const wchar_t *caption;
        const wchar_t *section;
        const wchar_t *search;
    } cases[] = {
        {ftItem, L"Copy", L"Item", L"item: copy"},
        {ftFolder, L"Open In New Tab", L"Folder", L"folder: open in new tab"},
        {ftView, L"Details", L"View", L"view: details"},
        {ftTabs, L"Close", L"Tabs", L"tabs: close"},
        {ftWorkspaces, L"Open Work", L"Workspaces", L"workspaces: open work"},
        {ftFilters, L"Pictures", L"Filters", L"filters: pictures"},
        {ftMisc, L"Ä Ö", L"Misc", L"misc: ä ö"},
        {static_cast<TFuzzyItemType>(7), L"Odd", L"Misc", L"misc: odd"},
    };
    FuzzyRegisterInit(&formA, hlZivuvuru);
    for (const auto &c : cases)
        FuzzyRegister(c.caption, c.type, nullptr, nullptr, false, 0);
    FuzzyRegisterFinish(&formA);
    const std::vector<TFuzzyStaticItem> *items = RegisteredFuzzyItems(&formA);
    ASSERT_NE(items, nullptr);
    // The loop below pairs entries and cases by index, which holds because a form's entries keep
    // the order of their registration.
    ASSERT_EQ(items->size(), std::size(cases));
    for (size_t i = 0; i < items->size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ((*items)[i].Shared->Section, cases[i].section);
        EXPECT_EQ((*items)[i].Shared->Search, cases[i].search);
    }
    // The unknown type is reported, yet its entry was registered all the same, as the size check
    // above shows.
    EXPECT_NE(Log().find(L"CreateFuzzyItem MESS: FuzzyType unknown"), std::wstring::npos) << Rtl::ToUtf8(Log());
}

// A wrong order of calls must neither throw nor leave the catalogue stuck. Each case runs its
// steps on formA, then looks for the message and for the entries that remain.
TEST_F(FuzzyCollection, MisuseIsLoggedAndTheCatalogueGoesOn)
{
    Ui::TAction *a = actions.NewAction(L"actA");
    const struct
    {
        std::function<void(Ui::TComponent *form)> steps;
        const wchar_t *logged;
        std::vector<std::wstring> entries; // of the form afterwards
    } cases[] = {
        {[](Ui::TComponent *f) {
             // The second Init comes without a Finish in between: it is logged and drops what was
             // collected so far, so "Lost" does not reach the form's list.
             FuzzyRegisterInit(f, hlZivuvuru);
             FuzzyRegister(L"Lost", ftItem, nullptr, nullptr, true, 1);
             FuzzyRegisterInit(f, hlZivuvuru); // starts afresh
             FuzzyRegister(L"Kept", ftItem, nullptr, nullptr, true, 1);
             FuzzyRegisterFinish(f);
         },
         L"FuzzyRegisterInit MESS: IsRegistering",
         {L"Kept"}},
        {[](Ui::TComponent *f) { FuzzyRegisterFinish(f); }, L"FuzzyRegisterFinish MESS: not IsRegistering", {}},
        {[](Ui::TComponent *f) {
             // Static and dynamic registration share one "registering" state, so an open static
             // one makes the dynamic Init complain. The static part gets no Finish and formA stays
             // unregistered; the dynamic Finish closes the state, which the next case relies on
             // when it expects "not IsRegistering".
             FuzzyRegisterInit(f, hlZivuvuru);
             FuzzyRegisterDynamicInit(f, hlZivuvuru);
             FuzzyRegisterDynamicFinish(f);
         },
         L"FuzzyRegisterDynamicInit MESS: IsRegistering",
         {}},
        {[](Ui::TComponent *f) { FuzzyRegisterDynamicFinish(f); },
         L"FuzzyRegisterDynamicFinish MESS: not IsRegistering",
         {}},
        {[](Ui::TComponent *f) {
             FuzzyRegisterInit(f, hlZivuvuru);
             FuzzyRegisterFinish(f);
             FuzzyUnregister(f);
             FuzzyUnregister(f);
         },
         L"FuzzyUnregister MESS: Not found",
         {}},
        // A form registering again gets its new list in place of the old one.
        {[a](Ui::TComponent *f) {
             FuzzyRegisterInit(f, hlZivuvuru);
             FuzzyRegister(L"Old", ftItem, a, nullptr, true, 1);
             FuzzyRegisterFinish(f);
             FuzzyRegisterInit(f, hlZivuvuru);
             FuzzyRegister(L"New", ftView, a, nullptr, true, 1);
             FuzzyRegisterFinish(f);
         },
         L"FuzzyRegisterFinish MESS: Already registered",
         {L"New"}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.logged));
        c.steps(&formA);
        EXPECT_NE(Log().find(c.logged), std::wstring::npos) << Rtl::ToUtf8(Log());
        EXPECT_EQ(Captions(RegisteredFuzzyItems(&formA)), c.entries);
        FuzzyUnregisterQuietly(&formA);
        // One unregistering must be enough even after the last case, which registers the form
        // twice: the form may stand in the list of forms just once.
        EXPECT_EQ(std::count(RegisteredFuzzyForms().begin(), RegisteredFuzzyForms().end(), &formA), 0);
        logCapture.Start();
    }
}

TEST_F(FuzzyCollection, TheListenerHearsOfAnUnregisteredFormAfterTheCatalogueLetItGo)
{
    // There is one listener for the process, so the present one is kept and put back at the end.
    // The test's listener refers to local variables; an ASSERT between the two calls could return
    // early and leave it installed after they are gone.
    const auto saved = FuzzyTesting::UnregisterListener();
    std::vector<Ui::TComponent *> heard;
    // Starts as true, so the check at the end also fails if the listener is not called at all.
    bool stillRegistered = true;
    SetFuzzyUnregisterListener([&](Ui::TComponent *form) {
        heard.push_back(form);
        stillRegistered = RegisteredFuzzyItems(form) != nullptr;
    });
    FuzzyRegisterInit(&formA, hlZivuvuru);
    FuzzyRegisterFinish(&formA);
    FuzzyUnregister(&formA);
    FuzzyUnregister(&formB); // never registered: nothing to tell
    SetFuzzyUnregisterListener(saved);
    EXPECT_EQ(heard, std::vector<Ui::TComponent *>{&formA});
    EXPECT_FALSE(stillRegistered);
}

// Positions in the file may have gaps and stand in any order: 9, 2, 7 and 5 sort to A, B, D, C. A
// value of 0 or one that is no number means no pin.
TEST_F(FuzzyPins, PinsKeepTheirFileOrderAndAreSavedBackFromOne)
{
    WritePins("actC=9\r\nactA=2\r\nactD=7\r\nactB=5\r\nactZero=0\r\nactText=x\r\n");
    EXPECT_EQ(Order({L"actC", L"actA", L"actB", L"actD", L"actZero", L"actText"}), L"actA,actB,actD,actC");
    // Reading does not renumber: actA keeps the 2 of the file until a change is saved.
    EXPECT_EQ(CommandPinnedIndex(L"actA"), 2);

    // Removing D leaves A=2, B=5 and C=9, which are renumbered to 1, 2 and 3 both in the file and
    // in memory. The lines of actZero and actText are not written back.
    CommandPinnedRemove(L"actD");
    EXPECT_EQ(Saved(), (std::map<std::wstring, int>{{L"actA", 1}, {L"actB", 2}, {L"actC", 3}}));
    EXPECT_EQ(Order({L"actC", L"actA", L"actB"}), L"actA,actB,actC");
    EXPECT_EQ(CommandPinnedIndex(L"actC"), 3);
}

TEST_F(FuzzyPins, ADraggedPinLandsBeforeATargetAboveItAndAfterOneBelowIt)
{
    // The start is X, Y, Z. Z dropped on X, which lies above it, goes before X and gives Z,X,Y; X
    // dropped on Z, which lies below it, goes after Z and gives Y,Z,X.
    const struct
    {
        const wchar_t *dragged, *target, *order;
    } cases[] = {
        {L"Z", L"X", L"Z,X,Y"}, {L"X", L"Z", L"Y,Z,X"}, {L"Y", L"X", L"Y,X,Z"},
        {L"X", L"Y", L"Y,X,Z"}, {L"Y", L"Z", L"X,Z,Y"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.order));
        // Written anew for each case, because the move before has changed both the file and the
        // pins in memory.
        WritePins("X=1\r\nY=2\r\nZ=3\r\n");
        CommandPinnedMove(c.dragged, c.target);
        EXPECT_EQ(Order({L"X", L"Y", L"Z"}), c.order);
        // Saved 1, 2, 3 in the new order.
        const std::map<std::wstring, int> saved = Saved();
        // Collects the names by the exact positions 1 to 3. A gap would lose a name and a shared
        // position would misplace one, so the comparison checks the numbering as well as the
        // order.
        std::wstring savedOrder;
        for (int position = 1; position <= 3; ++position)
            for (const auto &[name, p] : saved)
                if (p == position)
                    savedOrder += (savedOrder.empty() ? L"" : L",") + name;
        EXPECT_EQ(savedOrder, c.order);
    }
    EXPECT_EQ(logCapture.Text().find(L"MESS:"), std::wstring::npos) << Rtl::ToUtf8(logCapture.Text());
}

TEST_F(FuzzyPins, ANewPinGoesLastAPinTwiceStaysOneAndPinsOutliveTheRun)
{
    EXPECT_EQ(CommandPinnedIndex(L"actCopy"), 0) << "no file: no pins";
    EXPECT_EQ(CommandPinnedAdd(L"actCopy"), 1);
    EXPECT_EQ(CommandPinnedAdd(L"actPaste"), 2);
    EXPECT_EQ(logCapture.Text().find(L"MESS:"), std::wstring::npos) << Rtl::ToUtf8(logCapture.Text());

    // Pinning again returns the position the command already has and adds no second line; the log
    // tells of it.
    EXPECT_EQ(CommandPinnedAdd(L"actCopy"), 1);
    EXPECT_TRUE(logCapture.Contains(L"CommandPinnedAdd MESS: Already exists PARAMS: actCopy"))
        << Rtl::ToUtf8(logCapture.Text());
    EXPECT_EQ(Saved(), (std::map<std::wstring, int>{{L"actCopy", 1}, {L"actPaste", 2}}));

    // The first call removes the pin and moves actPaste from 2 to 1. The second finds nothing to
    // remove and just logs that.
    CommandPinnedRemove(L"actCopy");
    CommandPinnedRemove(L"actCopy");
    EXPECT_TRUE(logCapture.Contains(L"CommandPinnedRemove MESS: Non exists PARAMS: actCopy"))
        << Rtl::ToUtf8(logCapture.Text());
    // The next run reads what this one saved.
    FuzzyTesting::Reset();
    EXPECT_EQ(CommandPinnedIndex(L"actCopy"), 0);
    EXPECT_EQ(CommandPinnedIndex(L"actPaste"), 1);
}

// The byte C3 opens a two-byte UTF-8 character, but 28 cannot continue it, so the text does not
// decode.
TEST_F(FuzzyPins, AnUnloadableFileMeansNoPins)
{
    // Not UTF-8, and no earlier copy to fall back on.
    TestSupport::WriteBytes(
        File(), "[Pinned]\r\nactA=1\r\nact\xC3\x28=2\r\n[IntegrityCheckingSignature]\r\nFinish=Success\r\n");
    // The line of actA is well formed by itself; its index of 0 shows that the file is refused as
    // a whole and not line by line.
    EXPECT_EQ(CommandPinnedIndex(L"actA"), 0);
    EXPECT_TRUE(logCapture.Contains(L"LoadPinnedCommands")) << Rtl::ToUtf8(logCapture.Text());
    // Pinning goes on and writes a good file.
    EXPECT_EQ(CommandPinnedAdd(L"actB"), 1);
    EXPECT_EQ(Saved(), (std::map<std::wstring, int>{{L"actB", 1}}));
}

namespace
{

// The list of one showing over a pane whose tab set and workspace the host names; each form
// registers a few entries, the pane and the tab set dynamic ones too.
class FuzzyPaletteList : public FuzzyPins
{
  protected:
    void SetUp() override
    {
        FuzzyPins::SetUp();
        Register(&pane, hlZivuvuru, {L"actCopy", L"actPaste"});
        Register(&tabs, hlTabs, {L"actNewTab"});
        Register(&workspace, hlWorkspace, {L"actNewWorkspace"});
        host.dynamicEntries[&pane] = {hlZivuvuru, {Entry(L"actFilterVideo", ftFilters)}};
        host.dynamicEntries[&tabs] = {hlTabs, {Entry(L"actWorkspace1", ftWorkspaces)}};
        // The host names the tab set and the workspace for a pane. The form "other" has no such
        // entry here, so a test that lists it must add one.
        host.sources[&pane] = {&tabs, &workspace};
    }
    void TearDown() override
    {
        // A test may have installed a clock that reads one of its local variables, which is gone
        // by now, so the default source returns before anything else asks for the time.
        Rtl::SetTickSource(nullptr);
        // The forms leave while they and their actions are still alive. Tests unregister some of
        // them on their own, hence the check first.
        for (Ui::TForm *form : {&pane, &other, &tabs, &workspace})
            if (RegisteredFuzzyItems(form))
                FuzzyUnregister(form);
        FuzzyPins::TearDown();
    }
    // The name serves as caption and as action name alike, so a list of captions can be read as a
    // list of commands and compared with the names in "commands.ini".
    void Register(Ui::TForm *form, THotkeyLevel level, std::initializer_list<const wchar_t *> names)
    {
        FuzzyRegisterInit(form, level);
        for (const wchar_t *name : names)
            FuzzyRegister(name, ftItem, actions.NewAction(name), nullptr, true, 1);
        FuzzyRegisterFinish(form);
    }
    // Builds an entry for the host to hand out without registering it. Its level is not given here
    // but stands beside the entries in host.dynamicEntries.
    TFuzzyItem Entry(const wchar_t *name, TFuzzyItemType type)
    {
        TFuzzyItem entry;
        CreateFuzzyItem(name, type, actions.NewAction(name), entry, nullptr, false, true, 1);
        return entry;
    }
    static std::wstring Captions(const std::vector<TFuzzyItem> &list)
    {
        std::wstring text;
        for (const TFuzzyItem &item : list)
            text += (text.empty() ? L"" : L",") + item.Caption;
        return text;
    }

    FuzzyTestSupport::FakePaletteHost host;
    Ui::TActionList actions{nullptr};
    Ui::TForm pane{nullptr}, other{nullptr}, tabs{nullptr}, workspace{nullptr};
};

} // namespace

TEST_F(FuzzyPaletteList, TheListRunsPaneStaticPaneDynamicTabSetTabSetDynamicAndWorkspace)
{
    // Two of the three pins occur in the list, so the count is 2 and actElsewhere is passed over.
    // The entries carry the file's own numbers, 2 and 7, and pinned ones are not moved to the
    // front: actNewTab stays fourth.
    WritePins("actNewTab=7\r\nactElsewhere=3\r\nactCopy=2\r\n");
    // Starts at a value no count can have, so the check proves that the call sets it.
    int pinnedCount = -1;
    const std::vector<TFuzzyItem> &list = BuildPaletteList(&pane, pinnedCount);
    EXPECT_EQ(Captions(list), L"actCopy,actPaste,actFilterVideo,actNewTab,actWorkspace1,actNewWorkspace");
    EXPECT_EQ(host.generated, (std::vector<Ui::TForm *>{&pane, &tabs})) << "a workspace has no dynamic entries";
    EXPECT_EQ(pinnedCount, 2);
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].PinnedIndex, 2);
    EXPECT_EQ(list[3].PinnedIndex, 7);
    EXPECT_TRUE(list[2].IsDynamic);
    EXPECT_EQ(list[2].Level, hlZivuvuru);
    EXPECT_EQ(list[4].Level, hlTabs);
    EXPECT_EQ(logCapture.Text().find(L"MESS:"), std::wstring::npos) << Rtl::ToUtf8(logCapture.Text());
}

TEST_F(FuzzyPaletteList, AMissingTabSetOrWorkspaceIsLoggedWithThePanesPathAndTheRestIsListed)
{
    // Without a tab set the list ends after the pane's own entries, and the workspace is left out
    // even though the host names it. Without a workspace just the last part is missing.
    const struct
    {
        TPaletteSources sources;
        const wchar_t *captions;
        const wchar_t *logged;
    } cases[] = {
        {{nullptr, &workspace},
         L"actCopy,actPaste,actFilterVideo",
         L"BuildPaletteList MESS: No tab set PARAMS: C:\\Pane"},
        {{&tabs, nullptr},
         L"actCopy,actPaste,actFilterVideo,actNewTab,actWorkspace1",
         L"BuildPaletteList MESS: No workspace PARAMS: C:\\Pane"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.logged));
        host.sources[&pane] = c.sources;
        // A stamp equal to the tick of the last assembly counts as newer, so the list kept from
        // the case before is out of date although the pane is the same.
        SetDynamicActionsTick(PaletteBuildTick());
        int pinnedCount = -1;
        EXPECT_EQ(Captions(BuildPaletteList(&pane, pinnedCount)), c.captions);
        EXPECT_TRUE(logCapture.Contains(c.logged)) << Rtl::ToUtf8(logCapture.Text());
    }
    // Without a pane there is nothing to list.
    int pinnedCount = -1;
    EXPECT_TRUE(BuildPaletteList(nullptr, pinnedCount).empty());
    EXPECT_EQ(pinnedCount, 0);
    EXPECT_TRUE(logCapture.Contains(L"BuildPaletteList MESS: No pane")) << Rtl::ToUtf8(logCapture.Text());
}

TEST_F(FuzzyPaletteList, TheListIsKeptForItsPaneUntilTheDynamicStampMovesAndGoesWithAFormItTook)
{
    Register(&other, hlZivuvuru, {L"actOther"});
    // The clock stands still unless the test moves it, which makes "the same tick" and "later"
    // exact.
    uint64_t now = 5000;
    Rtl::SetTickSource([&now] { return now; });
    int pinnedCount = -1;
    // Held as a reference on purpose: the last checks see the kept list itself being emptied,
    // which a copy would not show.
    const std::vector<TFuzzyItem> &list = BuildPaletteList(&pane, pinnedCount);
    ASSERT_FALSE(list.empty());
    EXPECT_FALSE(NeedsPaletteRebuild(&pane));
    EXPECT_TRUE(NeedsPaletteRebuild(&other));
    EXPECT_TRUE(NeedsPaletteRebuild(nullptr));
    // A stamp in the same tick as the assembly counts as newer.
    SetDynamicActionsTick(now);
    EXPECT_TRUE(NeedsPaletteRebuild(&pane));

    // The list is now assembled at 5010 while the stamp is still 5000, so the stamp is older and
    // the list counts as current again.
    now += 10;
    BuildPaletteList(&pane, pinnedCount);
    EXPECT_FALSE(NeedsPaletteRebuild(&pane));
    // The tab set's actions are in the list: its going takes the list along.
    FuzzyUnregister(&tabs);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(NeedsPaletteRebuild(&pane));
}

// Every pane registers the same commands: the catalogue keeps their texts once, each pane's entries
// run that pane's own actions, and a pane that goes leaves the others' entries whole.
TEST_F(FuzzyPaletteList, PanesShareTheirEntriesTextsAndEachRunsItsOwnActions)
{
    // Two panes register the same commands, each with its own actions.
    auto firstActions = std::make_unique<Ui::TActionList>(nullptr);
    // These actions and the form "third" below are locals and die before TearDown runs, so their
    // forms must be unregistered within the test.
    Ui::TActionList otherActions{nullptr};
    std::vector<std::wstring> ran;
    auto registerLike = [&](Ui::TForm *form, Ui::TActionList &list, const wchar_t *who) {
        FuzzyRegisterInit(form, hlZivuvuru);
        for (const wchar_t *name : {L"actCopy", L"actPaste"})
        {
            Ui::TAction *action = list.NewAction(name);
            action->OnExecute = [&ran, who, name](Ui::TComponent *) { ran.push_back(std::wstring(who) + name); };
            FuzzyRegister(name, ftItem, action, nullptr, true, 1);
        }
        FuzzyRegisterFinish(form);
    };
    // SetUp registered the same two commands for this pane. They must go before the count is
    // taken, or the first registration below would find them there and add nothing.
    FuzzyUnregister(&pane);
    // The tab set and the workspace keep their entries, so the counts below are compared with this
    // figure and not with zero.
    const size_t sharedBefore = FuzzyTesting::SharedStaticItems();
    registerLike(&pane, *firstActions, L"first:");
    EXPECT_EQ(FuzzyTesting::SharedStaticItems(), sharedBefore + 2);
    registerLike(&other, otherActions, L"second:");
    EXPECT_EQ(FuzzyTesting::SharedStaticItems(), sharedBefore + 2) << "the second pane adds no entry of its own";
    // An entry that differs in anything but its action is an entry of its own.
    Ui::TComponent third{nullptr};
    FuzzyRegisterInit(&third, hlZivuvuru);
    // Differs from the panes' actCopy in the edit flag, which is false here. The missing action
    // alone would not make it an entry of its own.
    FuzzyRegister(L"actCopy", ftItem, nullptr, nullptr, false, 1);
    FuzzyRegisterFinish(&third);
    EXPECT_EQ(FuzzyTesting::SharedStaticItems(), sharedBefore + 3);

    // Refers to the list held by the catalogue and must not be used once the pane is unregistered
    // below.
    const std::vector<TFuzzyStaticItem> &first = *RegisteredFuzzyItems(&pane);
    const std::vector<TFuzzyStaticItem> &second = *RegisteredFuzzyItems(&other);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    for (size_t i = 0; i < first.size(); ++i)
    {
        const TFuzzyItem a = first[i], b = second[i];
        // Two null pointers would also compare equal, so this makes the next check meaningful:
        // both captions point at one stored text and are not merely alike.
        EXPECT_NE(a.Caption.Shared(), nullptr);
        EXPECT_EQ(a.Caption.Shared(), b.Caption.Shared()) << a.Caption;
        EXPECT_EQ(a.Section.Shared(), b.Section.Shared()) << a.Caption;
        EXPECT_EQ(a.Search.Shared(), b.Search.Shared()) << a.Caption;
        EXPECT_NE(a.Action, b.Action) << a.Caption;
    }

    // The first pane goes with its actions; the second pane's list reads and runs as before.
    host.sources[&other] = {&tabs, &workspace};
    // The entries go first and the actions after them, so the catalogue holds no pointer to a
    // freed action at any moment.
    FuzzyUnregister(&pane);
    firstActions.reset();
    EXPECT_EQ(FuzzyTesting::SharedStaticItems(), sharedBefore + 3) << "the second pane still holds them";
    int pinnedCount = 0;
    const std::vector<TFuzzyItem> &list = BuildPaletteList(&other, pinnedCount);
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0].Caption, L"actCopy");
    EXPECT_EQ(list[0].Search, L"item: actcopy");
    EXPECT_EQ(list[1].Caption, L"actPaste");
    // Runs the whole list, the tab set's and the workspace's commands included. Those have no
    // handler that writes to "ran", so exactly the second pane's two remain, and a "first:" among
    // them would mean an action of the pane that went.
    for (const TFuzzyItem &item : list)
        if (item.Action)
            item.Action->Execute();
    EXPECT_EQ(ran, (std::vector<std::wstring>{L"second:actCopy", L"second:actPaste"}));

    // The two shared entries lose their last holder with "other" and the separate one goes with
    // "third", which takes the count from three above the start back to the start.
    FuzzyUnregister(&other);
    FuzzyUnregister(&third);
    EXPECT_EQ(FuzzyTesting::SharedStaticItems(), sharedBefore) << "the last holder takes them along";
}
