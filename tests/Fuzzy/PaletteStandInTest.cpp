// The command palette's recorded requests: which registered entries of the pane and the workspace
// a search text leaves, and the beep when none is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fuzzy/Collection.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Component.h"
#include "tests/Support/LogCapture.h"

namespace
{

// Drives ShowCommandPalette without a window and checks the request it records. SetUp registers
// entries for three forms, and each test passes the pane, with or without the workspace, plus a
// search text, then reads the result back through PaletteTesting::LastShown. The beep hook counts
// into the fixture, so a test can tell a search that found nothing from a request that was simply
// not shown. TearDown undoes the registrations and the hook while the forms and the counter still
// exist.
class PaletteStandIn : public testing::Test
{
  protected:
    void SetUp() override
    {
        logCapture.Start();
        PaletteTesting::Reset();
        Ui::SetErrorBeepHook([this] { ++beeps; });
        FuzzyRegisterInit(&pane, hlZivuvuru);
        FuzzyRegister(L"Copy to...", ftItem, nullptr, 20, true, nullptr);
        FuzzyRegister(L"Refresh", ftFolder, nullptr, 1, true, nullptr);
        FuzzyRegisterFinish(&pane);
        // A second batch for the same form: the empty search expects its rows after those of the
        // first batch, so it must add to them, not replace them.
        FuzzyRegisterDynamicInit(&pane, hlZivuvuru);
        FuzzyRegisterDynamic(L"Copy to \"Data\"", ftItem, nullptr, 30, false, nullptr);
        FuzzyRegisterDynamic(L"Move to \"Data\"", ftItem, nullptr, 120, false, nullptr);
        FuzzyRegisterDynamic(L"Set Video", ftFilters, nullptr, 30, true, nullptr);
        FuzzyRegisterDynamicFinish(&pane);
        FuzzyRegisterInit(&workspace, hlWorkspace);
        FuzzyRegister(L"Copy workspace", ftWorkspaces, nullptr, 5, true, nullptr);
        FuzzyRegisterFinish(&workspace);
        // No test passes this form to the palette. Its entry would match the text of the second
        // case, Item: Copy to ", so a row from it there means forms were mixed up.
        FuzzyRegisterInit(&elsewhere, hlZivuvuru);
        FuzzyRegister(L"Copy to \"Other\"", ftItem, nullptr, 30, false, nullptr);
        FuzzyRegisterFinish(&elsewhere);
    }
    void TearDown() override
    {
        for (Ui::TComponent *form : {&pane, &workspace, &elsewhere})
            FuzzyUnregister(form);
        PaletteTesting::Reset();
        Ui::SetErrorBeepHook(nullptr);
        logCapture.Stop();
    }

    TestSupport::LogCapture logCapture;
    Ui::TComponent pane{nullptr};
    Ui::TComponent workspace{nullptr};
    Ui::TComponent elsewhere{nullptr};
    int beeps = 0;
};

} // namespace

TEST_F(PaletteStandIn, RowsAreTheEntriesOfThePaneAndTheWorkspaceThatBeginWithTheText)
{
    const struct
    {
        std::wstring text;
        // Joined into one string, so a wrong order or an extra row fails as well; empty means the
        // request is refused with one beep.
        std::wstring rows; // captions, "|" after each
    } cases[] = {
        {L"", L"Copy to...|Refresh|Copy to \"Data\"|Move to \"Data\"|Set Video|Copy workspace|"},
        {L"Item: Copy to \"", L"Copy to \"Data\"|"},
        {L"ITEM: copy TO", L"Copy to...|Copy to \"Data\"|"},
        {L"filters: set", L"Set Video|"},
        {L"Workspaces: ", L"Copy workspace|"},
        // The search text starts with the section: a caption alone finds nothing.
        {L"Copy", L""},
        {L"Item: Move to \"Other", L""},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.text));
        // A refused request leaves the earlier one recorded, so without this the "Copy" case would
        // still find the request of "Workspaces: ".
        PaletteTesting::Reset();
        beeps = 0;
        const bool shown = ShowCommandPalette(&pane, &workspace, true, true, false, c.text);
        EXPECT_EQ(shown, !c.rows.empty());
        EXPECT_EQ(beeps, c.rows.empty() ? 1 : 0);
        const TPaletteRequest *request = PaletteTesting::LastShown();
        ASSERT_EQ(request != nullptr, shown);
        if (!request)
            continue;
        std::wstring rows;
        for (const TFuzzyEntry &row : request->Rows)
            rows += row.Caption + L"|";
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(request->Zivuvuru, &pane);
        EXPECT_EQ(request->Workspace, &workspace);
        EXPECT_EQ(request->InitialText, c.text);
        EXPECT_TRUE(request->AllowBasicOperations);
        EXPECT_FALSE(request->ShowSearchBox);
    }
}

TEST_F(PaletteStandIn, ARequestWithNoRowKeepsTheLastShownAndOneNotShownDoesNothing)
{
    ASSERT_TRUE(ShowCommandPalette(&pane, nullptr, false, true, true, L"folder:"));
    EXPECT_FALSE(ShowCommandPalette(&pane, nullptr, false, true, true, L"nothing"));
    EXPECT_EQ(beeps, 1);
    ASSERT_NE(PaletteTesting::LastShown(), nullptr);
    EXPECT_EQ(PaletteTesting::LastShown()->InitialText, L"folder:");
    // "item:" would leave three rows of the pane; only the false fourth argument stops the
    // showing, hence no second beep.
    EXPECT_FALSE(ShowCommandPalette(&pane, nullptr, false, false, true, L"item:"));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(PaletteTesting::LastShown()->InitialText, L"folder:");
}
