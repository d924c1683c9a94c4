/*
 * Puts real panes and the shell list behind them through changes, then compares what they answer
 * with a second source asked at that moment: a fresh pane, the shell or the list window itself.
 * Where state changes, the answer is also read before the change, so a value kept too long shows
 * up as a mismatch. The panes come from the fixture, and the folders and files they show are made
 * in a temporary directory for each test.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/ShellView/ShellListView.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Panel.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/View/JamExtensions.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/PaneFixture.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

// Real panes in a shown form. The path a pane answers is checked against a pane that never saw
// another folder, so that nothing kept for an earlier folder can answer.
class PerfCache : public FormPaneFixture
{
  protected:
    // The answer is held in a local string because the pane it came from is freed before the
    // return.
    std::wstring FreshPath(const std::wstring &path)
    {
        TZivuvuruInstance *fresh = NewPane();
        fresh->SetPath(path);
        std::wstring answer = PaneTestAccess::GetPath(fresh);
        Ui::FreeAndNil(fresh);
        return answer;
    }
};

const wchar_t kControlPanel[] = L"::{21EC2020-3AEA-1069-A2DD-08002B30309D}";

} // namespace

TEST_F(PerfCache, ThePathFollowsEveryNavigationOfThePane)
{
    TestSupport::TempDir dir;
    CreateDirectoryW(dir.File(L"A").c_str(), nullptr);
    CreateDirectoryW(dir.File(L"B").c_str(), nullptr);
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    // A folder again after others, a special folder, the unavailable-path page and back.
    const std::vector<std::wstring> steps = {dir.File(L"A"), dir.File(L"B"), dir.File(L"A"),       system,
                                             kControlPanel,  dir.File(L"B"), L"\\\\nohost\\share", dir.File(L"A")};
    // One pane takes all the steps, so anything it holds from A is still there when B is entered.
    // A comes back as the third step, after B, and as the eighth, after the network path.
    TZivuvuruInstance *pane = NewPane();
    for (const std::wstring &step : steps)
    {
        SCOPED_TRACE(step);
        pane->SetPath(step);
        const std::wstring answer = PaneTestAccess::GetPath(pane);
        // Nothing navigates between the two reads, so a repeated question must get the same answer
        // as the first.
        EXPECT_EQ(answer, PaneTestAccess::GetPath(pane));
        // For the network step the text given is itself the expected answer. The other steps are
        // compared with a fresh pane, since a place such as the control panel need not answer in
        // the spelling it was given.
        if (step.starts_with(L"\\\\"))
            EXPECT_EQ(answer, step);
        else
            EXPECT_EQ(answer, FreshPath(step));
    }
}

TEST_F(PerfCache, APaneTakenFromThePoolAnswersForItsNewFolder)
{
    TestSupport::TempDir dir;
    CreateDirectoryW(dir.File(L"A").c_str(), nullptr);
    CreateDirectoryW(dir.File(L"B").c_str(), nullptr);
    TZivuvuruInstance *spare = NewPane();
    spare->SetPath(dir.File(L"A"));
    // Makes the pane answer for A once before it is pooled; anything it kept from this read would
    // surface in the check for B below.
    ASSERT_EQ(PaneTestAccess::GetPath(spare), dir.File(L"A"));
    ZivuvuruPool.push_back(spare);

    TTabZivuvuruBrige brige;
    brige.Panel = panel;
    std::wstring caption, path = dir.File(L"B");
    TZivuvuruInstance *pane = CreateZivuvuruInstance(caption, path, &brige, true, false);
    // Stops unless the pooled pane itself came back: a newly made one would pass the path checks
    // without any reuse being tested.
    ASSERT_EQ(pane, spare);
    EXPECT_EQ(PaneTestAccess::GetPath(pane), dir.File(L"B"));
    EXPECT_EQ(path, dir.File(L"B"));
}

TEST_F(PerfCache, AnItemsNameIsTheOneItsAbsoluteIdListHas)
{
    TestSupport::TempDir dir;
    CreateDirectoryW(dir.File(L"Folder").c_str(), nullptr);
    for (const wchar_t *name : {L"plain.txt", L"no extension", L"two.dots.ini"})
        CloseHandle(CreateFileW(dir.File(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    Shl::ShellItem folderItem = Shl::ShellItem::Parse(dir.Path());
    ASSERT_TRUE(folderItem.Valid());
    Rtl::ComPtr<IShellFolder> folder;
    ASSERT_TRUE(SUCCEEDED(SHBindToObject(nullptr, folderItem.IdList(), nullptr, IID_IShellFolder, folder.PutVoid())));
    for (const Shl::ShellItem &child : folderItem.Children())
    {
        // Points into the child's own list rather than to a copy, so it is valid while the child
        // lives and is not freed.
        PCUITEMID_CHILD last = ILFindLastID(child.IdList());
        PWSTR expected = nullptr;
        // The expected name is asked of the shell, not written down, because the normal display
        // name depends on the user's setting for hiding extensions. The caller owns the returned
        // string, hence the CoTaskMemFree at the end of the pass.
        ASSERT_TRUE(SUCCEEDED(SHGetNameFromIDList(child.IdList(), SIGDN_NORMALDISPLAY, &expected)));
        SCOPED_TRACE(expected);
        // The item is built once with its parent folder and last id and once from the absolute
        // list alone; both ways must end in the same name.
        EXPECT_EQ(Shl::TAdmitItem(child.IdList(), folder.Get(), last).DisplayName(), expected);
        EXPECT_EQ(Shl::TAdmitItem(child.IdList()).DisplayName(), expected);
        CoTaskMemFree(expected);
    }
}

// The selected count and the file-edit action are read again after each change of the list,
// whoever makes it: the shell's view, the pane, or a message sent to the list from outside.
TEST_F(PerfCache, TheSelectionReadFollowsEveryChangeOfTheList)
{
    TestSupport::TempDir dir;
    CreateDirectoryW(dir.File(L"Folder").c_str(), nullptr);
    CloseHandle(CreateFileW(dir.File(L"file.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    TZivuvuruInstance *pane = NewPane();
    pane->SetPath(dir.Path());
    // The rows looked up below exist once the listing is done, so the test waits for it first.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return PaneTestAccess::Population(pane).FIsPopulated; }));
    TJamSystemShellView *view = pane->View();
    Ui::TAction *edit = pane->aclActions->FindAction(L"actFileEdit");
    ASSERT_TRUE(view && edit);
    const int file = view->IndexOf(L"file.txt"), folder = view->IndexOf(L"Folder");
    ASSERT_GE(file, 0);
    ASSERT_GE(folder, 0);
    // Folders are listed first: where both are selected, the folder is the first selected row.
    ASSERT_LT(folder, file);
    HWND list = view->ListViewHandle();
    // Changes the selected bit alone, as stateMask names no other. Row -1 applies the state to all
    // rows, which the last step uses to clear the selection.
    const auto sendState = [&](int row, UINT state) {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED;
        item.state = state;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    };
    struct Step
    {
        const char *What;
        std::function<void()> Change;
        int Count;
        bool Editable;
    };
    // The steps build on each other and must keep their order. Removing the folder's row, for
    // example, takes the count from 2 to 1 and leaves the file as the selection, which turns
    // editing on. That removal also shifts the file's row up, so the saved index is stale
    // afterwards and the last step does not use it.
    const std::vector<Step> steps = {
        {"nothing selected", [&] { view->SelectNone(); }, 0, false},
        {"the file by the view", [&] { view->SelectItem(file, SVSI_SELECT | SVSI_DESELECTOTHERS); }, 1, true},
        {"the folder instead", [&] { view->SelectItem(folder, SVSI_SELECT | SVSI_DESELECTOTHERS); }, 1, false},
        {"all", [&] { view->SelectAll(); }, 2, false},
        {"the file off from outside", [&] { sendState(file, 0); }, 1, false},
        {"the file on from outside", [&] { sendState(file, LVIS_SELECTED); }, 2, false},
        {"the folder's row removed", [&] { SendMessageW(list, LVM_DELETEITEM, static_cast<WPARAM>(folder), 0); }, 1,
         true},
        {"none from outside", [&] { sendState(-1, 0); }, 0, false},
    };
    for (const Step &step : steps)
    {
        SCOPED_TRACE(step.What);
        // Read before, so that an answer kept from then would show.
        view->SelCount();
        // Brings the action's state up to date for the old selection, so that the later Update has
        // to change it wherever the rule's answer differs.
        edit->Update();
        step.Change();
        EXPECT_EQ(view->SelCount(), step.Count);
        EXPECT_EQ(view->SelCount(), static_cast<int>(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0)));
        // The action's rule, asked of the shell now.
        const int row = view->SelectedIndex();
        // With nothing selected the row is negative, and the short circuit keeps it from being
        // used to fetch an id list.
        const bool editable = row >= 0 && !Shl::ShellItem(view->ItemIdList(row)).IsFolder();
        EXPECT_EQ(editable, step.Editable);
        edit->Update();
        EXPECT_EQ(edit->Enabled(), editable);
    }
}
