// The palette's catalogue: registration and its misuse, the pinned commands and "commands.ini",
// and the list assembled for one showing over a real pane in a shown workspace.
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
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Pane/ZivuvuruDynamicActions.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/PaneFixture.h"

namespace
{

class FuzzyCollection : public testing::Test
{
  protected:
    void SetUp() override
    {
        logCapture.Start();
        FuzzyTesting::Reset();
    }
    void TearDown() override
    {
        FuzzyUnregisterQuietly(&formA);
        FuzzyUnregisterQuietly(&formB);
        FuzzyTesting::Reset();
        logCapture.Stop();
    }
    static void FuzzyUnregisterQuietly(Ui::TComponent *form)
    {
        if (RegisteredFuzzyItems(form))
            FuzzyUnregister(form);
    }
    std::wstring Log() const
    {
        return logCapture.Text();
    }
    static std::vector<std::wstring> Captions(const std::vector<TFuzzyItem> *items)
    {
        std::vector<std::wstring> captions;
        if (items)
            for (const TFuzzyItem &item : *items)
                captions.push_back(item.Caption);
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
    void SetUp() override
    {
        logCapture.Start();
        savedFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = config.Path();
        FuzzyTesting::Reset();
    }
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
        TestSupport::WriteBytes(File(), "[Pinned]\r\n" + lines + "[IntegrityCheckingSignature]\r\nFinish=Success\r\n");
        FuzzyTesting::Reset();
    }
    // The [Pinned] lines of the file as saved, by name.
    std::map<std::wstring, int> Saved() const
    {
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
    EXPECT_EQ(RegisteredFuzzyItems(&formB)->front().Level, hlTabs);
    EXPECT_TRUE(DynamicFuzzyItems().front().IsDynamic);
    EXPECT_EQ(DynamicFuzzyItems().front().Order, 30);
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
    FuzzyRegisterDynamic(L"Copy", ftMisc, copy, nullptr, false, 1);
    FuzzyRegisterDynamicFinish(&formA);
    EXPECT_EQ(FuzzyTypeOfAction(L"actCopy"), ftMisc);

    FuzzyUnregister(&formA);
    EXPECT_EQ(RegisteredFuzzyItems(&formA), nullptr);
    EXPECT_TRUE(DynamicFuzzyItems().empty()) << "the entries of a form that went hold its freed actions";
    EXPECT_EQ(RegisteredFuzzyForms(), std::vector<Ui::TComponent *>{&formB});
    EXPECT_EQ(Log().find(L"MESS:"), std::wstring::npos) << Rtl::ToUtf8(Log());
}

TEST_F(FuzzyCollection, EntriesAreFoundByTheirSectionAndCaption)
{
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
    const std::vector<TFuzzyItem> *items = RegisteredFuzzyItems(&formA);
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->size(), std::size(cases));
    for (size_t i = 0; i < items->size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ((*items)[i].Section, cases[i].section);
        EXPECT_EQ((*items)[i].Search, cases[i].search);
    }
    EXPECT_NE(Log().find(L"CreateFuzzyItem MESS: FuzzyType unknown"), std::wstring::npos) << Rtl::ToUtf8(Log());
}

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
        EXPECT_EQ(std::count(RegisteredFuzzyForms().begin(), RegisteredFuzzyForms().end(), &formA), 0);
        logCapture.Start();
    }
}

TEST_F(FuzzyCollection, TheListenerHearsOfAnUnregisteredFormAfterTheCatalogueLetItGo)
{
    const auto saved = FuzzyTesting::UnregisterListener();
    std::vector<Ui::TComponent *> heard;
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

TEST_F(FuzzyPins, PinsKeepTheirFileOrderAndAreSavedBackFromOne)
{
    WritePins("actC=9\r\nactA=2\r\nactD=7\r\nactB=5\r\nactZero=0\r\nactText=x\r\n");
    EXPECT_EQ(Order({L"actC", L"actA", L"actB", L"actD", L"actZero", L"actText"}), L"actA,actB,actD,actC");
    EXPECT_EQ(CommandPinnedIndex(L"actA"), 2);

    CommandPinnedRemove(L"actD");
    EXPECT_EQ(Saved(), (std::map<std::wstring, int>{{L"actA", 1}, {L"actB", 2}, {L"actC", 3}}));
    EXPECT_EQ(Order({L"actC", L"actA", L"actB"}), L"actA,actB,actC");
    EXPECT_EQ(CommandPinnedIndex(L"actC"), 3);
}

TEST_F(FuzzyPins, ADraggedPinLandsBeforeATargetAboveItAndAfterOneBelowIt)
{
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
        WritePins("X=1\r\nY=2\r\nZ=3\r\n");
        CommandPinnedMove(c.dragged, c.target);
        EXPECT_EQ(Order({L"X", L"Y", L"Z"}), c.order);
        // Saved 1, 2, 3 in the new order.
        const std::map<std::wstring, int> saved = Saved();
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

    EXPECT_EQ(CommandPinnedAdd(L"actCopy"), 1);
    EXPECT_TRUE(logCapture.Contains(L"CommandPinnedAdd MESS: Already exists PARAMS: actCopy"))
        << Rtl::ToUtf8(logCapture.Text());
    EXPECT_EQ(Saved(), (std::map<std::wstring, int>{{L"actCopy", 1}, {L"actPaste", 2}}));

    CommandPinnedRemove(L"actCopy");
    CommandPinnedRemove(L"actCopy");
    EXPECT_TRUE(logCapture.Contains(L"CommandPinnedRemove MESS: Non exists PARAMS: actCopy"))
        << Rtl::ToUtf8(logCapture.Text());
    // The next run reads what this one saved.
    FuzzyTesting::Reset();
    EXPECT_EQ(CommandPinnedIndex(L"actCopy"), 0);
    EXPECT_EQ(CommandPinnedIndex(L"actPaste"), 1);
}

TEST_F(FuzzyPins, AnUnloadableFileMeansNoPins)
{
    // Not UTF-8, and no earlier copy to fall back on.
    TestSupport::WriteBytes(
        File(), "[Pinned]\r\nactA=1\r\nact\xC3\x28=2\r\n[IntegrityCheckingSignature]\r\nFinish=Success\r\n");
    EXPECT_EQ(CommandPinnedIndex(L"actA"), 0);
    EXPECT_TRUE(logCapture.Contains(L"LoadPinnedCommands")) << Rtl::ToUtf8(logCapture.Text());
    // Pinning goes on and writes a good file.
    EXPECT_EQ(CommandPinnedAdd(L"actB"), 1);
    EXPECT_EQ(Saved(), (std::map<std::wstring, int>{{L"actB", 1}}));
}

namespace
{

// The list assembled over a real pane in a shown workspace. The tab set and the workspace window
// register marker entries so that each part of the list shows where it came from.
class FuzzyPalette : public PaneFixture
{
  protected:
    void SetUp() override
    {
        StartPaneTest();
        FuzzyTesting::Reset();
        TFilters &filters = GetFilters();
        filters.clear();
        filters[1] = TFilter{1, L"Video", L"*.avi", L""};
        ShowWorkspace();
    }
    void TearDown() override
    {
        FuzzyTesting::Reset();
        GetFilters().clear();
        EndPaneTest();
    }
    TZivuvuruInstance *OpenTab(const std::wstring &name)
    {
        const std::wstring path = folders.File(name);
        CreateDirectoryW(path.c_str(), nullptr);
        TZivuvuruInstance *pane = AddTab(path);
        EXPECT_TRUE(pane && TestSupport::WaitUntil([pane] { return pane->IsPopulated(); }, 10000));
        return pane;
    }
    void RegisterMarkers()
    {
        TfrmTabs *tabs = workspace->Tabs();
        FuzzyUnregister(tabs);
        FuzzyRegisterInit(tabs, hlTabs);
        FuzzyRegister(L"Tab set mark", ftTabs, tabsMark, nullptr, true, 1);
        FuzzyRegisterFinish(tabs);
        FuzzyUnregister(workspace.get());
        FuzzyRegisterInit(workspace.get(), hlWorkspace);
        FuzzyRegister(L"Workspace mark", ftWorkspaces, workspaceMark, nullptr, true, 1);
        FuzzyRegisterFinish(workspace.get());
    }
    static bool InList(Ui::TActionList *list, Ui::TAction *action)
    {
        for (size_t i = 0; list && i < list->ActionCount(); ++i)
            if (list->Actions(i) == action)
                return true;
        return false;
    }
    // Where each entry of the list came from, one word per run of entries.
    std::wstring Origins(TZivuvuruInstance *pane, const std::vector<TFuzzyItem> &list)
    {
        TfrmTabs *tabs = workspace->Tabs();
        std::vector<std::wstring> runs;
        for (const TFuzzyItem &item : list)
        {
            std::wstring origin = L"?";
            const std::vector<TFuzzyItem> *own = RegisteredFuzzyItems(pane);
            if (item.Action == tabsMark)
                origin = L"tabset";
            else if (item.Action == workspaceMark)
                origin = L"workspace";
            else if (item.IsDynamic && InList(pane->aclActionsDynamic, item.Action))
                origin = L"pane-dynamic";
            else if (item.IsDynamic && InList(tabs->aclActionsDynamic, item.Action))
                origin = L"tabset-dynamic";
            else if (own && std::any_of(own->begin(), own->end(),
                                        [&](const TFuzzyItem &o) { return o.Action == item.Action; }))
                origin = L"pane";
            if (runs.empty() || runs.back() != origin)
                runs.push_back(origin);
        }
        std::wstring text;
        for (const std::wstring &run : runs)
            text += (text.empty() ? L"" : L",") + run;
        return text;
    }
    std::wstring Expected() const
    {
        TfrmTabs *tabs = workspace->Tabs();
        const bool tabsDynamic = tabs->aclActionsDynamic && tabs->aclActionsDynamic->ActionCount() > 0;
        return std::wstring(L"pane,pane-dynamic,tabset,") + (tabsDynamic ? L"tabset-dynamic," : L"") + L"workspace";
    }

    TestSupport::TempDir folders;
    Ui::TActionList markers{nullptr};
    Ui::TAction *tabsMark = markers.NewAction(L"actTestTabsMark");
    Ui::TAction *workspaceMark = markers.NewAction(L"actTestWorkspaceMark");
};

} // namespace

TEST_F(FuzzyPalette, TheListRunsPaneStaticPaneDynamicTabSetAndWorkspace)
{
    RegisterMarkers();
    TZivuvuruInstance *pane = OpenTab(L"alpha");
    ASSERT_NE(pane, nullptr);
    const std::vector<TFuzzyItem> *own = RegisteredFuzzyItems(pane);
    ASSERT_TRUE(own && own->size() >= 3);
    // Three of the pane's commands pinned out of order in the file, one of them unknown here.
    const std::wstring a = (*own)[0].Action->Name(), b = (*own)[1].Action->Name(), c = (*own)[2].Action->Name();
    TestSupport::WriteBytes(configDir.File(L"commands.ini"),
                            Rtl::ToUtf8(L"[Pinned]\r\n" + c + L"=9\r\n" + a + L"=2\r\nactElsewhere=4\r\n" + b +
                                        L"=5\r\n[IntegrityCheckingSignature]\r\nFinish=Success\r\n"));

    int pinnedCount = -1;
    const std::vector<TFuzzyItem> &list = BuildPaletteList(pane, pinnedCount);
    EXPECT_EQ(Origins(pane, list), Expected());
    EXPECT_EQ(pinnedCount, 3);
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list[0].PinnedIndex, 2);
    EXPECT_EQ(list[1].PinnedIndex, 5);
    EXPECT_EQ(list[2].PinnedIndex, 9);
    const auto filter = std::find_if(list.begin(), list.end(), [](const TFuzzyItem &i) { return i.IsDynamic; });
    ASSERT_NE(filter, list.end());
    EXPECT_EQ(filter->Caption, L"Set Video");
    const auto mark = std::find_if(list.begin(), list.end(), [&](const TFuzzyItem &i) { return i.Action == tabsMark; });
    ASSERT_NE(mark, list.end());
    EXPECT_EQ(mark->Level, hlTabs);
    EXPECT_TRUE(errors.empty());

    // A pane out of its tab set gives what it has.
    TTabZivuvuruBrige *brige = pane->TabZivuvuruBrige;
    TfrmTabs *tabs = std::exchange(brige->FormTabs, nullptr);
    SetDynamicActionsTick(PaletteBuildTick());
    BuildPaletteList(pane, pinnedCount);
    brige->FormTabs = tabs;
    EXPECT_EQ(Origins(pane, list), L"pane,pane-dynamic");
    EXPECT_TRUE(logCapture.Contains(L"BuildPaletteList MESS: No tab set")) << Rtl::ToUtf8(logCapture.Text());
}

TEST_F(FuzzyPalette, TheListIsReusedUntilSomethingItShowsChanges)
{
    RegisterMarkers();
    TZivuvuruInstance *pane = OpenTab(L"alpha");
    TZivuvuruInstance *other = OpenTab(L"beta");
    ASSERT_TRUE(pane && other);
    const std::wstring pinName = RegisteredFuzzyItems(pane)->front().Action->Name();
    const struct
    {
        const char *change;
        std::function<TZivuvuruInstance *()> step; // answers the pane the palette shows next
        bool rebuilds;
    } cases[] = {
        {"nothing", [&] { return pane; }, false},
        {"regeneration",
         [&] {
             RegenerateDynamicActions(pane);
             return pane;
         },
         true},
        {"another pane", [&] { return other; }, true},
        {"pin added",
         [&] {
             CommandPinnedAdd(pinName);
             return pane;
         },
         true},
        {"pin moved",
         [&] {
             CommandPinnedMove(pinName, pinName);
             return pane;
         },
         false},
        {"pin removed",
         [&] {
             CommandPinnedRemove(pinName);
             return pane;
         },
         true},
    };
    // Past the listings' stamps.
    Sleep(20);
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.change);
        // A fresh list for the pane to start from, as after a listing completed.
        SetDynamicActionsTick(PaletteBuildTick());
        int pinnedCount = -1;
        BuildPaletteList(pane, pinnedCount);
        ASSERT_GE(pinnedCount, 0);
        const uint64_t built = PaletteBuildTick();
        Sleep(20);
        TZivuvuruInstance *next = c.step();
        EXPECT_EQ(NeedsPaletteRebuild(next), c.rebuilds);
        pinnedCount = -1;
        const std::vector<TFuzzyItem> &list = BuildPaletteList(next, pinnedCount);
        EXPECT_EQ(PaletteBuildTick() != built, c.rebuilds);
        EXPECT_EQ(pinnedCount >= 0, c.rebuilds) << "the count is written only by a new assembly";
        EXPECT_FALSE(list.empty());
        Sleep(20);
    }
    // The pin added shows in the next list.
    CommandPinnedAdd(pinName);
    int pinnedCount = -1;
    const std::vector<TFuzzyItem> &list = BuildPaletteList(pane, pinnedCount);
    EXPECT_EQ(pinnedCount, 1);
    EXPECT_EQ(list.front().PinnedIndex, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(FuzzyPalette, AFreedPaneTakesItsListAlong)
{
    TZivuvuruInstance *pane = OpenTab(L"alpha");
    ASSERT_TRUE(pane && OpenTab(L"beta"));
    Sleep(20);
    int pinnedCount = -1;
    const std::vector<TFuzzyItem> &list = BuildPaletteList(pane, pinnedCount);
    ASSERT_FALSE(list.empty());
    ASSERT_FALSE(NeedsPaletteRebuild(pane));

    TfrmTabs *tabs = workspace->Tabs();
    tabs->RemoveTab(tabs->tbrTabs->Tabs(0));
    for (TZivuvuruInstance *due : ZivuvuruPoolTesting::Schedule().TakeDue(UINT64_MAX))
        Ui::FreeAndNil(due);
    // Its entries held its actions; a pane made later at the same address must not find them.
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(NeedsPaletteRebuild(pane));
    EXPECT_TRUE(errors.empty());
}
