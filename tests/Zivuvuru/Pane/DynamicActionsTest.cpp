// The pane's dynamic actions on real panes of a shown workspace: the filter entries and their
// shortcut registration, the "Copy to" and "Move to" entries per other folder, the transfers they
// run on real files, and the palette that "Copy to..." opens.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Fuzzy/Collection.h"
#include "Fuzzy/Menu.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Beep.h"
#include "Zivuvuru/Shell/FileOperation.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Workspace/IdlePool.h"
#include "Zivuvuru/Pane/ZivuvuruDynamicActions.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/PaneFixture.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

class DynamicActions : public PaneCommandFixture
{
  protected:
    static void Select(TZivuvuruInstance *pane, const std::wstring &name)
    {
        pane->SelectFile(name, true);
        // Copy and Cut follow the selection's attributes, read a moment after the selection changes.
        ASSERT_TRUE(TestSupport::WaitUntil(
            [pane] {
                return pane->View()->SelectedCount() == 1 &&
                       (PaneTestAccess::Selection(pane).AttributesSelection & SFGAO_CANCOPY);
            },
            3000));
    }
    static std::vector<TFuzzyItem> DynamicEntries(TZivuvuruInstance *, TFuzzyItemType type)
    {
        std::vector<TFuzzyItem> result;
        for (const TFuzzyItem &entry : DynamicFuzzyItems())
            if (entry.IsDynamic && entry.FuzzyType == type)
                result.push_back(entry);
        return result;
    }
    // The captions and orders of the pane's transfer entries, "caption=order;" each.
    static std::wstring Transfers(TZivuvuruInstance *pane)
    {
        std::wstring text;
        for (const TFuzzyItem &entry : DynamicEntries(pane, ftItem))
            text += entry.Caption + L"=" + std::to_wstring(entry.Order) + L";";
        return text;
    }
    static Ui::TAction *Transfer(TZivuvuruInstance *pane, const std::wstring &caption)
    {
        for (const TFuzzyItem &entry : DynamicEntries(pane, ftItem))
            if (entry.Caption == caption)
                return entry.Action;
        return nullptr;
    }
    // The captions of the actions in the pane's dynamic list, "caption;" each.
    static std::wstring Captions(TZivuvuruInstance *pane)
    {
        std::wstring text;
        for (size_t i = 0; i < pane->aclActionsDynamic->ActionCount(); ++i)
            text += pane->aclActionsDynamic->Actions(i)->Caption() + L";";
        return text;
    }
};

TEST_F(DynamicActions, FiltersBecomeSetEntriesAndOnlyTheRegisteredListHoldsTheirShortcuts)
{
    TFilters &filters = GetFilters();
    filters.clear();
    const wchar_t *names[] = {L"Video", L"Audio", L"Images", L"Documents"};
    for (int i = 0; i < 4; ++i)
        filters[i + 1] = TFilter{i + 1, names[i], L"*.x" + std::to_wstring(i), L""};
    TZivuvuruInstance *pane = OpenTab(Folder(L"one"));
    TZivuvuruInstance *other = OpenTab(Folder(L"two"));
    ASSERT_TRUE(pane && other);

    pane->GenerateDynamicActions(true);
    const std::vector<TFuzzyItem> entries = DynamicEntries(pane, ftFilters);
    ASSERT_EQ(entries.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].Caption, L"Set " + std::wstring(names[i]));
        EXPECT_EQ(entries[i].Order, 30 + i);
        EXPECT_TRUE(entries[i].AllowEdit);
        EXPECT_EQ(entries[i].Search, L"filters: set " + Rtl::LowerCase(names[i]));
        ASSERT_NE(entries[i].Action, nullptr);
        EXPECT_EQ(entries[i].Action->Name(), L"Filter" + std::to_wstring(i + 1));
        EXPECT_EQ(entries[i].Action->Caption(), names[i]);
        EXPECT_EQ(entries[i].Action->Tag(), i + 1);
    }

    // A shortcut given to Filter1 reaches the maps with this pane's list.
    Ui::TAction *filter1 = pane->aclActionsDynamic->FindAction(L"Filter1");
    ASSERT_EQ(filter1, entries[0].Action);
    const Ui::TShortCut shortCut = Ui::scCtrl | Ui::scAlt | '1';
    filter1->SetShortCut(shortCut);
    RegisterHotkeys(pane->aclActionsDynamic, hlZivuvuru, true);
    EXPECT_EQ(RegisteredDynamicList(hlZivuvuru), pane->aclActionsDynamic);
    EXPECT_EQ(GetHotkeyFromAction(L"Filter1"), shortCut);
    EXPECT_EQ(RegisteredDynamicList(hlZivuvuru)->FindAction(L"Filter1"), filter1);

    // A rebuild without registering leaves another pane's registered list alone...
    other->GenerateDynamicActions(false);
    EXPECT_EQ(RegisteredDynamicList(hlZivuvuru), pane->aclActionsDynamic);
    EXPECT_EQ(GetHotkeyFromAction(L"Filter1"), shortCut);
    // ...and one that registers takes the maps over.
    other->GenerateDynamicActions(true);
    EXPECT_EQ(RegisteredDynamicList(hlZivuvuru), other->aclActionsDynamic);
    EXPECT_EQ(GetHotkeyFromAction(L"Filter1"), 0);
    // The registered list rebuilt without asking stays registered.
    other->GenerateDynamicActions(false);
    EXPECT_EQ(RegisteredDynamicList(hlZivuvuru), other->aclActionsDynamic);
    EXPECT_EQ(other->aclActionsDynamic->ActionCount(),
              DynamicEntries(other, ftFilters).size() + DynamicEntries(other, ftItem).size());
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(DynamicActions, OnePairOfTransferEntriesPerOtherFolder)
{
    GetFilters().clear();
    TZivuvuruInstance *source = OpenTab(Folder(L"alpha"));
    ASSERT_TRUE(OpenTab(Folder(L"beta")));
    ASSERT_TRUE(OpenTab(Folder(L"gamma")));
    // The source's own folder and a second tab on a folder already listed add nothing.
    ASSERT_TRUE(OpenTab(Folder(L"alpha")));
    ASSERT_TRUE(OpenTab(Folder(L"gamma")));
    // A folder named like an archive is a folder.
    ASSERT_TRUE(OpenTab(Folder(L"delta.zip")));
    // The computer folder takes no files.
    TZivuvuruInstance *computer = OpenTab(Folder(L"epsilon"));
    ASSERT_TRUE(source && computer);
    computer->SetPath(L"");
    ASSERT_TRUE(TestSupport::WaitUntil(
        [computer] { return PaneTestAccess::IsPopulated(computer) && computer->Path().empty(); }, 10000));

    source->GenerateDynamicActions(false);
    // Each cell's current pane first, then the most recently active: the tabs opened last lead.
    EXPECT_EQ(Transfers(source), L"Copy to \"delta.zip\"=30;Move to \"delta.zip\"=120;"
                                 L"Copy to \"gamma\"=31;Move to \"gamma\"=121;"
                                 L"Copy to \"beta\"=32;Move to \"beta\"=122;");
    for (const TFuzzyItem &entry : DynamicEntries(source, ftItem))
    {
        EXPECT_FALSE(entry.AllowEdit);
        EXPECT_TRUE(entry.Action->Name().empty()) << "no shortcut can be bound to a transfer";
    }
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(DynamicActions, CopyToAndMoveToTransferTheSelectionIntoTheTarget)
{
    GetFilters().clear();
    const std::wstring alpha = Folder(L"alpha"), beta = Folder(L"beta");
    TestSupport::WriteBytes(alpha + L"\\copied.txt", "c");
    TestSupport::WriteBytes(alpha + L"\\moved.txt", "m");
    TZivuvuruInstance *source = OpenTab(alpha);
    ASSERT_TRUE(source && OpenTab(beta));
    workspace->Tabs()->SetActiveTab(0);
    source->GenerateDynamicActions(false);

    Select(source, L"copied.txt");
    Ui::TAction *copy = Transfer(source, L"Copy to \"beta\"");
    ASSERT_NE(copy, nullptr) << Rtl::ToUtf8(Transfers(source));
    EXPECT_TRUE(copy->Execute());
    // The copy runs on a worker of its own.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return ZivuvuruFileOps::RunningFileOperations() == 0; }, 10000));
    EXPECT_TRUE(TestSupport::FileExists(beta + L"\\copied.txt"));
    EXPECT_TRUE(TestSupport::FileExists(alpha + L"\\copied.txt"));

    Select(source, L"moved.txt");
    Ui::TAction *move = Transfer(source, L"Move to \"beta\"");
    ASSERT_NE(move, nullptr);
    EXPECT_TRUE(move->Execute());
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return ZivuvuruFileOps::RunningFileOperations() == 0; }, 10000));
    EXPECT_TRUE(TestSupport::FileExists(beta + L"\\moved.txt"));
    EXPECT_FALSE(TestSupport::FileExists(alpha + L"\\moved.txt"));
    EXPECT_EQ(TestSupport::ReadBytes(beta + L"\\moved.txt"), "m");
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(DynamicActions, AnActionOfAFreedTargetDoesNothing)
{
    GetFilters().clear();
    const std::wstring alpha = Folder(L"alpha"), beta = Folder(L"beta");
    TestSupport::WriteBytes(alpha + L"\\a.txt", "a");
    TZivuvuruInstance *source = OpenTab(alpha);
    TZivuvuruInstance *target = OpenTab(beta);
    ASSERT_TRUE(source && target);
    workspace->Tabs()->SetActiveTab(0);
    // The target's own list holds the shortcuts until it goes.
    target->GenerateDynamicActions(true);
    source->GenerateDynamicActions(false);
    Ui::TAction *copy = Transfer(source, L"Copy to \"beta\"");
    Ui::TAction *move = Transfer(source, L"Move to \"beta\"");
    ASSERT_TRUE(copy && move);

    Select(source, L"a.txt");
    copy->Update();
    ASSERT_TRUE(copy->Enabled());

    TfrmTabs *tabs = workspace->Tabs();
    tabs->RemoveTab(tabs->tbrTabs->Tabs(1));
    for (TZivuvuruInstance *due : ZivuvuruPoolTesting::Schedule().TakeDue(UINT64_MAX))
        Ui::FreeAndNil(due);
    ASSERT_EQ(source->View()->SelectedCount(), 1);
    EXPECT_EQ(RegisteredDynamicList(hlZivuvuru), nullptr);

    EXPECT_FALSE(copy->Execute());
    // Run past the update as well: the handler itself finds no target.
    copy->OnExecute(copy);
    move->OnExecute(move);
    EXPECT_FALSE(TestSupport::FileExists(beta + L"\\a.txt"));
    EXPECT_TRUE(TestSupport::FileExists(alpha + L"\\a.txt"));
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(DynamicActions, CopyToNeedsAnotherTabAndBeepsWithoutATarget)
{
    GetFilters().clear();
    const std::wstring alpha = Folder(L"alpha");
    TestSupport::WriteBytes(alpha + L"\\a.txt", "a");
    TZivuvuruInstance *pane = OpenTab(alpha);
    ASSERT_NE(pane, nullptr);
    Select(pane, L"a.txt");
    Ui::TAction *copyTo = pane->aclActions->FindAction(L"actCopyTo");
    Ui::TAction *moveTo = pane->aclActions->FindAction(L"actMoveTo");
    ASSERT_TRUE(copyTo && moveTo);
    ASSERT_EQ(workspace->PanelsCount(), 1);
    copyTo->Update();
    moveTo->Update();
    EXPECT_FALSE(copyTo->Enabled());
    EXPECT_FALSE(moveTo->Enabled());

    // A second tab on the same folder enables the command, which finds no entry.
    ASSERT_TRUE(OpenTab(alpha));
    workspace->Tabs()->SetActiveTab(0);
    Select(pane, L"a.txt");
    pane->GenerateDynamicActions(false);
    copyTo->Update();
    EXPECT_TRUE(copyTo->Enabled());
    PaneTestAccess::ShowCopyToPalette(pane);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(PaletteTesting::LastShown(), nullptr);
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(DynamicActions, CopyToOpensThePaletteOnTheCopyEntriesALittleLater)
{
    const std::wstring alpha = Folder(L"alpha");
    TestSupport::WriteBytes(alpha + L"\\a.txt", "a");
    TZivuvuruInstance *pane = OpenTab(alpha);
    ASSERT_TRUE(pane && OpenTab(Folder(L"beta")) && OpenTab(Folder(L"gamma")));
    workspace->Tabs()->SetActiveTab(0);
    Select(pane, L"a.txt");
    pane->GenerateDynamicActions(false);

    Ui::TAction *copyTo = pane->aclActions->FindAction(L"actCopyTo");
    ASSERT_TRUE(copyTo->Execute());
    // The key that asked is finished first.
    EXPECT_EQ(PaletteTesting::LastShown(), nullptr);
    ASSERT_TRUE(TestSupport::WaitUntil([] { return PaletteTesting::LastShown() != nullptr; }, 2000));
    const PaletteTesting::TPaletteRequest &shown = *PaletteTesting::LastShown();
    EXPECT_EQ(shown.InitialText, L"Item: Copy to \"");
    EXPECT_EQ(shown.Zivuvuru, pane);
    EXPECT_EQ(shown.Workspace, workspace.get());
    EXPECT_FALSE(shown.ShowSearchBox);
    ASSERT_EQ(shown.Rows.size(), 2u);
    for (const TFuzzyItem &row : shown.Rows)
        EXPECT_TRUE(row.Caption.starts_with(L"Copy to \"")) << Rtl::ToUtf8(row.Caption);
    EXPECT_EQ(beeps, 0);

    // A pane freed while its palette call waits is left alone.
    PaletteTesting::Reset();
    Ui::TAction *moveTo = pane->aclActions->FindAction(L"actMoveTo");
    ASSERT_TRUE(moveTo->Execute());
    TfrmTabs *tabs = workspace->Tabs();
    tabs->RemoveTab(tabs->tbrTabs->Tabs(0));
    for (TZivuvuruInstance *due : ZivuvuruPoolTesting::Schedule().TakeDue(UINT64_MAX))
        Ui::FreeAndNil(due);
    (void)TestSupport::WaitUntil([] { return false; }, 300);
    EXPECT_EQ(PaletteTesting::LastShown(), nullptr);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(errors.empty()) << FirstError();
}

TEST_F(DynamicActions, RegenerationRebuildsEveryPaneAndRegistersOnlyTheAskingForm)
{
    GetFilters().clear();
    TZivuvuruInstance *first = OpenTab(Folder(L"alpha"));
    TZivuvuruInstance *second = OpenTab(Folder(L"beta"));
    ASSERT_TRUE(first && second);
    first->GenerateDynamicActions(false);
    second->GenerateDynamicActions(false);
    // A tab opened since: only a regeneration lets the others see it.
    ASSERT_TRUE(OpenTab(Folder(L"gamma")));
    EXPECT_EQ(Captions(first), L"beta;beta;");
    const uint64_t before = DynamicActionsTick();
    Sleep(20);

    RegenerateDynamicActions(second);
    EXPECT_EQ(RegisteredDynamicList(hlZivuvuru), second->aclActionsDynamic);
    EXPECT_NE(DynamicActionsTick(), before);
    // Each pane's own list, a "Copy to" and a "Move to" per other folder.
    EXPECT_EQ(Captions(first), L"gamma;gamma;beta;beta;");
    EXPECT_EQ(Captions(second), L"gamma;gamma;alpha;alpha;");

    // Each level keeps its own registered list: the workspace takes its level and leaves the panes'.
    RegenerateDynamicActions(workspace.get());
    EXPECT_EQ(RegisteredDynamicList(hlWorkspace), workspace->ActionsDynamic());
    EXPECT_EQ(RegisteredDynamicList(hlZivuvuru), second->aclActionsDynamic);
    EXPECT_EQ(Captions(first), L"gamma;gamma;beta;beta;");
    EXPECT_TRUE(errors.empty()) << FirstError();
}

} // namespace
