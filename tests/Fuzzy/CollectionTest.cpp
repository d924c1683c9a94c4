#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Logger.h"
#include "Fuzzy/Collection.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Ui/ActionList.h"
#include "tests/Support/LogCapture.h"

namespace
{

class FuzzyCollection : public testing::Test
{
  protected:
    void SetUp() override
    {
        logCapture.Start();
    }
    void TearDown() override
    {
        logCapture.Stop();
    }
    std::wstring Log()
    {
        return logCapture.Text();
    }
    static std::vector<std::wstring> Captions(const Ui::TComponent *form)
    {
        std::vector<std::wstring> captions;
        for (const TFuzzyEntry &e : FuzzyEntries(form))
            captions.push_back(e.Caption);
        return captions;
    }

    TestSupport::LogCapture logCapture;
    Ui::TComponent paneA{nullptr};
    Ui::TComponent paneB{nullptr};
};

} // namespace

TEST_F(FuzzyCollection, EachFormKeepsItsOwnEntriesStaticBeforeDynamic)
{
    Ui::TActionList list(nullptr);
    Ui::TAction *copy = list.NewAction(L"actCopy");

    FuzzyRegisterInit(&paneA, hlZivuvuru);
    FuzzyRegister(L"Copy", ftItem, copy, 1, true, nullptr);
    FuzzyRegister(L"Go up", ftFolder, nullptr, 2, true, nullptr);
    FuzzyRegisterFinish(&paneA);
    FuzzyRegisterInit(&paneB, hlTabs);
    FuzzyRegister(L"New tab", ftTabs, nullptr, 1, true, nullptr);
    FuzzyRegisterFinish(&paneB);
    FuzzyRegisterDynamicInit(&paneA, hlZivuvuru);
    FuzzyRegisterDynamic(L"Copy to C:\\Data", ftItem, nullptr, 10, false, nullptr);
    FuzzyRegisterDynamicFinish(&paneA);

    EXPECT_EQ(Captions(&paneA), (std::vector<std::wstring>{L"Copy", L"Go up", L"Copy to C:\\Data"}));
    EXPECT_EQ(Captions(&paneB), std::vector<std::wstring>{L"New tab"});
    std::vector<TFuzzyEntry> a = FuzzyEntries(&paneA);
    EXPECT_EQ(a[0].Action, copy);
    EXPECT_FALSE(a[0].IsDynamic);
    EXPECT_TRUE(a[2].IsDynamic);
    EXPECT_EQ(a[1].FuzzyType, ftFolder);

    // Rebuilding the dynamic entries replaces them; the static ones stay.
    FuzzyRegisterDynamicInit(&paneA, hlZivuvuru);
    FuzzyRegisterDynamic(L"Copy to D:\\", ftItem, nullptr, 10, false, nullptr);
    FuzzyRegisterDynamicFinish(&paneA);
    EXPECT_EQ(Captions(&paneA), (std::vector<std::wstring>{L"Copy", L"Go up", L"Copy to D:\\"}));

    FuzzyUnregister(&paneA);
    EXPECT_TRUE(FuzzyEntries(&paneA).empty());
    EXPECT_EQ(Captions(&paneB), std::vector<std::wstring>{L"New tab"});
    FuzzyUnregister(&paneB);
    EXPECT_EQ(Log().find(L"MESS:"), std::wstring::npos) << Log();
}

TEST_F(FuzzyCollection, DynamicEntriesAreFoundByTheirSectionAndCaption)
{
    struct Case
    {
        TFuzzyItemType type;
        const wchar_t *caption;
        const wchar_t *search;
    } cases[] = {
        {ftItem, L"Copy", L"item: copy"},
        {ftFolder, L"Open In New Tab", L"folder: open in new tab"},
        {ftView, L"Details", L"view: details"},
        {ftTabs, L"Close", L"tabs: close"},
        {ftWorkspaces, L"Open Work", L"workspaces: open work"},
        {ftFilters, L"Pictures", L"filters: pictures"},
        {ftMisc, L"Ä Ö", L"misc: ä ö"},
    };
    FuzzyRegisterDynamicInit(&paneA, hlZivuvuru);
    for (const Case &c : cases)
        FuzzyRegisterDynamic(c.caption, c.type, nullptr, 0, false, nullptr);
    FuzzyRegisterDynamicFinish(&paneA);
    std::vector<TFuzzyEntry> entries = FuzzyEntries(&paneA);
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].SearchText, cases[i].search);
    FuzzyUnregister(&paneA);
}

TEST_F(FuzzyCollection, MisuseIsLoggedAndTheCollectionGoesOn)
{
    struct Case
    {
        void (*steps)(Ui::TComponent *form);
        const wchar_t *logged;
    } cases[] = {
        {[](Ui::TComponent *f) {
             FuzzyRegisterInit(f, hlZivuvuru);
             FuzzyRegisterInit(f, hlZivuvuru);
             FuzzyRegisterFinish(f);
         },
         L"FuzzyRegisterInit MESS: IsRegistering"},
        {[](Ui::TComponent *f) { FuzzyRegisterFinish(f); }, L"FuzzyRegisterFinish MESS: not IsRegistering"},
        {[](Ui::TComponent *f) {
             FuzzyRegisterInit(f, hlZivuvuru);
             FuzzyRegisterDynamicInit(f, hlZivuvuru);
             FuzzyRegisterDynamicFinish(f);
         },
         L"FuzzyRegisterDynamicInit MESS: IsRegistering"},
        {[](Ui::TComponent *f) { FuzzyRegisterDynamicFinish(f); },
         L"FuzzyRegisterDynamicFinish MESS: not IsRegistering"},
        {[](Ui::TComponent *f) {
             FuzzyRegisterInit(f, hlZivuvuru);
             FuzzyRegisterFinish(f);
             FuzzyUnregister(f);
             FuzzyUnregister(f);
         },
         L"FuzzyUnregister MESS: Not found"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.logged);
        c.steps(&paneA);
        EXPECT_NE(Log().find(c.logged), std::wstring::npos) << Log();
        FuzzyUnregister(&paneA);
        logCapture.Start();
        DeleteFileW(logCapture.File().c_str());
    }
}

TEST_F(FuzzyCollection, EntriesAddedAfterAMisuseStillReachTheForm)
{
    FuzzyRegisterInit(&paneA, hlZivuvuru);
    FuzzyRegister(L"Lost", ftItem, nullptr, 1, true, nullptr);
    FuzzyRegisterInit(&paneA, hlZivuvuru); // starts afresh
    FuzzyRegister(L"Kept", ftItem, nullptr, 1, true, nullptr);
    FuzzyRegisterFinish(&paneA);
    EXPECT_EQ(Captions(&paneA), std::vector<std::wstring>{L"Kept"});
    FuzzyUnregister(&paneA);
}
