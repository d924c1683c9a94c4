/*
 * Drives drops through a real tab set and checks which tabs open, which file is pinned and what
 * the user is asked. Most tests make items in a temporary folder, wrap them in a shell data object
 * or a WM_DROPFILES handle, hand that to the bar or the strip, and read the tab paths back. Hooks
 * answer the question and the command editor, recording what they were shown. The helpers that
 * give points on the bar read the member tabs, so a test working on another tab set stores it
 * there first. The last tests call the handlers for dragged tabs directly, with no data object.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "Folder/Ui/ItemEditor.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/SpeedButton.h"
#include "Zivuvuru/Settings/IndividualSettings.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "tests/Autoplay/AutoplayDataObject.h"
#include "tests/Zivuvuru/TabsWindowFixture.h"

namespace
{

using TabsWindowTesting::TabsWindow;

// Drops of real items of a folder of the test's own, onto a real tab set: the shell's data objects
// for the OLE targets, a built drop handle for WM_DROPFILES.
class TabsDrop : public TabsWindow
{
  protected:
    void SetUp() override
    {
        TabsWindow::SetUp();
        IndividualSettingsTesting::Reset();
        // Answers in place of the message box, which would otherwise hold up the test. Answer is
        // read when the question comes, so a test can change it between two drops.
        Ui::SetAskUserHook([this](const std::wstring &text, UINT flags) {
            Questions.push_back(text);
            EXPECT_EQ(flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
            return Answer;
        });
        // The caption is recorded as the editor receives it, which shows what the caller proposed
        // before a user could edit it. The result stands for OK (true) or Cancel (false).
        CommandEditorTesting::SetHook([this](TEditedCommand &command, const std::wstring &title) {
            EditorTitles.push_back(title);
            EditorCaptions.push_back(command.Caption);
            return EditorAnswer;
        });
        // Tests move the real mouse cursor, so its place is kept here and given back in TearDown.
        GetCursorPos(&savedCursor);
    }
    void TearDown() override
    {
        SetCursorPos(savedCursor.x, savedCursor.y);
        CommandEditorTesting::SetHook(nullptr);
        IndividualSettingsTesting::Reset();
        TabsWindow::TearDown();
    }

    // The folder's path without its trailing backslash.
    std::wstring Folder() const
    {
        std::wstring f = items.Path();
        // Relies on the path of the temporary folder ending in a backslash; without one this would
        // cut a letter off the name.
        f.pop_back();
        return f;
    }
    // Makes folders "d0", "d1", ... and returns their names.
    std::vector<std::wstring> Folders(int count)
    {
        std::vector<std::wstring> names;
        for (int i = 0; i < count; ++i)
        {
            names.push_back(L"d" + std::to_wstring(i));
            CreateDirectoryW(items.File(names.back()).c_str(), nullptr);
        }
        return names;
    }
    std::wstring File(const std::wstring &name)
    {
        // The bare name is returned, not the path, because Drop and DropHandle take names relative
        // to the test's folder.
        TestSupport::WriteBytes(items.File(name), "text");
        return name;
    }
    // The tab paths of the named items.
    std::wstring Expected(const std::vector<std::wstring> &names) const
    {
        std::wstring text;
        for (const std::wstring &name : names)
            text += (text.empty() ? L"" : L",") + items.File(name);
        return text;
    }
    // The tabs' paths in order, whether their panes were made yet or not.
    static std::wstring Shown(TfrmTabs *set)
    {
        std::wstring text = Paths(set);
        std::erase(text, L'~');
        return text;
    }
    // Drops the shell's data object of names on target at screen point p; the effect answered.
    DWORD Drop(IDropTarget *target, const std::vector<std::wstring> &names, POINT p)
    {
        Rtl::ComPtr<IDataObject> data = AutoplayTesting::ShellDataObject(Folder(), names);
        EXPECT_TRUE(data) << "no data object";
        // The effect goes both ways: the source passes in what it allows and the target overwrites
        // it with its choice. It is therefore filled again before Drop, or the answer to DragEnter
        // would limit the second call.
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        EXPECT_EQ(target->DragEnter(data.Get(), MK_LBUTTON, {p.x, p.y}, &effect), S_OK);
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        // The key state is 0 because the mouse button is up by the time of a drop.
        EXPECT_EQ(target->Drop(data.Get(), 0, {p.x, p.y}, &effect), S_OK);
        return effect;
    }
    // A WM_DROPFILES handle of the named items.
    HGLOBAL DropHandle(const std::vector<std::wstring> &names) const
    {
        std::wstring list;
        // Each path ends in a null and one more null closes the list, so two paths a and b become
        // a, null, b, null, null. Without the last one a reader would run past the end.
        for (const std::wstring &name : names)
            list += items.File(name) + L'\0';
        list += L'\0';
        // The block holds the header and, right behind it, the text; the size of the text is
        // counted in bytes, hence the factor of sizeof(wchar_t). The handle is not freed here,
        // since by the contract of WM_DROPFILES its receiver releases it with DragFinish.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
        auto *df = static_cast<DROPFILES *>(GlobalLock(h));
        // pFiles is an offset in bytes from the start of the header, not a pointer. fWide tells
        // the reader that the text is UTF-16.
        df->pFiles = sizeof(DROPFILES);
        df->fWide = TRUE;
        std::memcpy(reinterpret_cast<BYTE *>(df) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
        GlobalUnlock(h);
        return h;
    }
    // A screen point on the bar right of every tab.
    POINT BarEmptyPoint() const
    {
        // Two pixels inside the right edge: this is empty only while the tabs leave room at the
        // end of the bar.
        return tabs->tbrTabs->ClientToScreen({tabs->tbrTabs->Width() - 2, 5});
    }
    POINT TabCentre(int index) const
    {
        RECT r = tabs->tbrTabs->Tabs(index)->DisplayRect();
        return tabs->tbrTabs->ClientToScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // The mouse cursor over the middle of a control.
    static void CursorOver(Ui::TControl *control)
    {
        POINT p = control->ClientToScreen({control->Width() / 2, control->Height() / 2});
        SetCursorPos(p.x, p.y);
    }
    bool PinnedIn(const std::wstring &folder, const std::wstring &file)
    {
        TIndividualSettings settings;
        // The settings are fetched anew on each call, so the answer reflects what was stored and
        // not what the editor hook saw. Paths are compared without regard to case.
        GetIndividualSettings(folder, Shl::ShellItem(), settings);
        for (const TIndividualCommand &c : settings.Commands)
            if (_wcsicmp(c.Command.c_str(), file.c_str()) == 0)
                return true;
        return false;
    }

    TestSupport::TempDir items;
    int Answer = IDYES;
    bool EditorAnswer = true;
    std::vector<std::wstring> Questions, EditorTitles, EditorCaptions;
    POINT savedCursor{};
};

TEST_F(TabsDrop, TenDroppedFoldersAskFirstAndNoEndsTheDrop)
{
    struct Case
    {
        int Count;
        int Answer;
        bool Asked;
        bool Opened;
    };
    // Nine folders open although the answer is set to No, which shows that the question was never
    // put. Ten folders ask, and the answer then decides.
    const Case cases[] = {{9, IDNO, false, true}, {10, IDNO, true, false}, {10, IDYES, true, true}};
    std::vector<std::wstring> names = Folders(10);
    for (const Case &c : cases)
    {
        // A new workspace for each case keeps the tabs of the case before out of the comparison.
        TfrmTabs *set = NewWorkspace()->Tabs();
        ASSERT_NE(set->TabBarDropTarget(), nullptr);
        Questions.clear();
        Answer = c.Answer;
        std::vector<std::wstring> dropped(names.begin(), names.begin() + c.Count);
        // Must come before BarEmptyPoint, which measures the bar of tabs.
        tabs = set;

        const DWORD effect = Drop(set->TabBarDropTarget(), dropped, BarEmptyPoint());

        EXPECT_EQ(Questions.size(), c.Asked ? 1u : 0u) << c.Count;
        if (c.Asked && !Questions.empty())
        {
            EXPECT_EQ(Questions[0], L"Are you sure you want to proceed with 10 items?");
        }
        EXPECT_EQ(Shown(set), c.Opened ? Expected(dropped) : L"") << c.Count << " " << c.Answer;
        if (c.Opened)
        {
            // The last folder dropped ends up active: nine folders give index 8.
            EXPECT_EQ(set->ActiveTabIndex(), c.Count - 1);
        }
        // The drop opens tabs only: the source never learns of a move.
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_LINK));
    }
}

// The question runs a message loop: the tab set asked for may be gone when the answer comes.
TEST_F(TabsDrop, ATabSetGoneWhileItsDropAsksOpensNothing)
{
    // Ten is the smallest count that brings up the question, and the question is where the tab set
    // gets freed.
    std::vector<std::wstring> names = Folders(10);
    for (bool strip : {false, true})
    {
        TfrmWorkspace *w = NewWorkspace();
        TfrmTabs *set = w->Tabs();
        tabs = set;
        // Held as the drag loop holds its target, which outlives the registration.
        Rtl::ComPtr<IDropTarget> target(strip ? set->StripDropTarget() : set->TabBarDropTarget());
        ASSERT_TRUE(target) << strip;
        // This reference keeps the drop target alive while the hook frees the tab set that handed
        // it out, as Drop is still running on it.
        target->AddRef();
        const size_t made = Made.size();
        // Replaces the fixture's hook. The workspace is taken off the fixture's list while w still
        // points to it, then freed and set to null, so the list keeps no pointer to a freed
        // object. The Yes asks the drop to go on although its tab set is gone.
        Ui::SetAskUserHook([&](const std::wstring &, UINT) {
            std::erase(workspaces, w);
            Ui::FreeAndNil(w);
            return IDYES;
        });

        Drop(target.Get(), names, strip ? POINT{0, 0} : BarEmptyPoint());

        // A null here proves that the question was put; without it the unchanged count of panes
        // below would mean little.
        EXPECT_EQ(w, nullptr);
        EXPECT_EQ(Made.size(), made) << strip;
    }
}

TEST_F(TabsDrop, ALoneFileIsPinnedToTheCurrentFolderAndBesideAFolderItIsStrange)
{
    // The tab set shows the test's own folder, which makes that the current folder the file is
    // pinned to.
    Fill(tabs, {Folder()});
    const std::wstring text = File(L"notes.txt");
    std::vector<std::wstring> folder = Folders(1);

    Drop(tabs->TabBarDropTarget(), {text}, BarEmptyPoint());

    ASSERT_EQ(EditorTitles.size(), 1u);
    EXPECT_EQ(EditorTitles[0], L"Pin file to current folder");
    EXPECT_EQ(EditorCaptions[0], L"notes.txt");
    EXPECT_TRUE(PinnedIn(Folder(), items.File(text)));
    // Pinning opens no tab, and the workspace is not left in an update.
    EXPECT_EQ(tabs->GetCount(), 1);
    EXPECT_FALSE(workspace->IsUpdating());

    Drop(tabs->TabBarDropTarget(), {text, folder[0]}, BarEmptyPoint());

    // Still one title: the editor did not open for the second drop. The file was logged instead,
    // and the folder beside it opened behind the current tab.
    EXPECT_EQ(EditorTitles.size(), 1u);
    EXPECT_TRUE(Logged(L"Strange file")) << log.Text();
    EXPECT_EQ(Shown(tabs), Folder() + L"," + Expected(folder));
}

// The editor's OK is not the answer: a file pinned there already is not added again.
TEST_F(TabsDrop, PinningAnswersWhetherTheCommandWasAdded)
{
    Fill(tabs, {Folder()});
    const std::wstring tool = items.File(File(L"Tool.EXE"));

    EXPECT_TRUE(PinFileToFolder(tabs->CurrentZivuvuru(), tool));
    EXPECT_EQ(EditorCaptions.back(), L"Tool");
    // The second call differs only in that the file is pinned already. The editor opens and
    // answers OK, yet the result is false.
    EXPECT_FALSE(PinFileToFolder(tabs->CurrentZivuvuru(), tool));
    EditorAnswer = false;
    EXPECT_FALSE(PinFileToFolder(tabs->CurrentZivuvuru(), items.File(File(L"other.txt"))));
    EXPECT_FALSE(PinnedIn(Folder(), items.File(L"other.txt")));
    // Three calls, three editors: neither the duplicate nor the cancelled pin skips the dialog.
    EXPECT_EQ(EditorTitles.size(), 3u);
    EXPECT_FALSE(workspace->IsUpdating());
}

TEST_F(TabsDrop, AZipFileOpensAsATabBeforeTheTabItWasDroppedOn)
{
    Fill(tabs, {L"C:\\A", L"C:\\B"});
    const std::wstring zip = File(L"pack.zip");
    // Forgets the panes made by Fill, so that Made holds just those the drop makes.
    Made.clear();

    // Tab 1 is C:\B. The zip file takes index 1 and pushes C:\B to index 2.
    Drop(tabs->TabBarDropTarget(), {zip}, TabCentre(1));

    // The tab is selected, so its pane is made now, for the zip file (a bare pane cannot tell its path).
    ASSERT_EQ(tabs->GetCount(), 3);
    EXPECT_EQ(tabs->ActiveTabIndex(), 1);
    EXPECT_EQ(Made, std::vector<std::wstring>{items.File(zip)});
    EXPECT_EQ(tabs->Brige(1)->InitPath, items.File(zip));
    EXPECT_EQ(TfrmTabs::TabPath(tabs->tbrTabs->Tabs(2)), L"C:\\B");
    EXPECT_TRUE(EditorTitles.empty());
}

TEST_F(TabsDrop, TheStripTakesDropsOnlyOnItsSplitButtons)
{
    Fill(tabs, {L"C:\\A"});
    // Brings the split buttons up to date for the tab just filled; the assertion below needs the
    // vertical one to be available.
    tabs->UpdateSeparateButtons();
    IDropTarget *strip = tabs->StripDropTarget();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(tabs->SplitButtonAvailable(tabs->btnVertical));
    std::vector<std::wstring> names = Folders(3);
    Rtl::ComPtr<IDataObject> data = AutoplayTesting::ShellDataObject(Folder(), names);
    // The point handed over stays the same throughout. The strip finds its button by the real
    // mouse cursor, so moving the cursor is what changes the answer from none to copy.
    const POINTL anywhere{0, 0};

    CursorOver(tabs->tbrTabs);
    DWORD effect = DROPEFFECT_COPY;
    strip->DragEnter(data.Get(), MK_LBUTTON, anywhere, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    ASSERT_EQ(tabs->SplitButtonFromPoint(), TfrmTabs::TSplitButton::spNone);

    CursorOver(tabs->btnVertical);
    ASSERT_EQ(tabs->SplitButtonFromPoint(), TfrmTabs::TSplitButton::spVertical);
    effect = DROPEFFECT_COPY;
    // The cursor moved after DragEnter, so the refusal given there has to be revised by DragOver.
    strip->DragOver(MK_LBUTTON, anywhere, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    effect = DROPEFFECT_COPY;
    strip->Drop(data.Get(), 0, anywhere, &effect);

    TfrmTabs *right = workspace->TabsAt(gpRightTop);
    ASSERT_NE(right, nullptr);
    // Of d0, d1 and d2 the first goes to the new tab set on the right and the others become tabs
    // behind C:\A. The last of them is selected at index 2 on the left, while the right set
    // becomes the active one.
    EXPECT_EQ(Shown(right), items.File(names[0]));
    EXPECT_EQ(Shown(tabs), L"C:\\A," + Expected({names[1], names[2]}));
    EXPECT_EQ(tabs->ActiveTabIndex(), 2);
    EXPECT_EQ(workspace->ActiveTabs(), right);
}

TEST_F(TabsDrop, DropFilesMessagesTakeTenOnTheBarAndTwentyOneOnTheStrip)
{
    // More than either limit, so both targets have to cut the list.
    std::vector<std::wstring> names = Folders(25);
    struct Case
    {
        bool Strip;
        size_t Taken;
    };
    for (const Case c : {Case{false, 10}, Case{true, 21}})
    {
        TfrmTabs *set = NewWorkspace()->Tabs();
        CursorOver(set->tbrTabs); // on no tab and on no split button
        HWND wnd = c.Strip ? set->pnlTop->Handle() : set->tbrTabs->Handle();

        // SendMessageW returns only after the message was handled, so the tabs can be checked at
        // once.
        SendMessageW(wnd, WM_DROPFILES, reinterpret_cast<WPARAM>(DropHandle(names)), 0);

        EXPECT_EQ(Shown(set), Expected(std::vector<std::wstring>(names.begin(), names.begin() + c.Taken))) << c.Strip;
        EXPECT_EQ(set->ActiveTabIndex(), static_cast<int>(c.Taken) - 1);
    }
    // Both drops take ten items or more, a number that makes an OLE drop ask, but a WM_DROPFILES
    // drop asks nothing.
    EXPECT_TRUE(Questions.empty());
}

TEST_F(TabsDrop, ADragRestingOnATabSelectsItAndOneThatLeavesSelectsNothing)
{
    std::vector<std::wstring> names = Folders(1);
    Rtl::ComPtr<IDataObject> data = AutoplayTesting::ShellDataObject(Folder(), names);
    for (bool leave : {true, false})
    {
        TfrmTabs *set = NewWorkspace()->Tabs();
        tabs = set;
        Fill(set, {L"C:\\A", L"C:\\B"});
        IDropTarget *bar = set->TabBarDropTarget();
        const POINT p = TabCentre(1);
        DWORD effect = DROPEFFECT_COPY;
        bar->DragEnter(data.Get(), MK_LBUTTON, {p.x, p.y}, &effect);
        effect = DROPEFFECT_COPY;
        bar->DragOver(MK_LBUTTON, {p.x, p.y}, &effect);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
        // Leaving before the wait begins must cancel the pending selection.
        if (leave)
            bar->DragLeave();

        // When the drag left, the wait has to run out in full, so it is the shorter one. It must
        // still exceed the time a drag has to rest on a tab, or that case would prove nothing.
        const bool selected = TestSupport::WaitUntil([&] { return set->ActiveTabIndex() == 1; }, leave ? 800 : 3000);

        EXPECT_EQ(selected, !leave) << leave;
        if (!leave)
            bar->DragLeave();
    }
}

// A tab dragged onto another tab set's split button: the only tab is copied, one of two moves.
TEST_F(TabsDrop, ATabDraggedOntoASplitButtonIsCopiedWhenItIsTheOnlyOne)
{
    struct Case
    {
        std::vector<std::wstring> SourceTabs;
        const wchar_t *SourceLeft;
    };
    // With C:\X alone the source keeps its tab and the target gets a copy. With C:\X and C:\Y the
    // active C:\Y moves over and C:\X stays.
    const Case cases[] = {{{L"C:\\X"}, L"C:\\X"}, {{L"C:\\X", L"C:\\Y"}, L"C:\\X"}};
    for (const Case &c : cases)
    {
        TfrmWorkspace *target = NewWorkspace();
        Fill(target->Tabs(), {L"C:\\A"});
        target->Tabs()->UpdateSeparateButtons();
        TfrmTabs *source = NewWorkspace()->Tabs();
        Fill(source, c.SourceTabs);
        // The drag handlers receive only the source bar and no tab, so the tab to be taken is
        // marked by making it active.
        source->SetActiveTab(static_cast<int>(c.SourceTabs.size()) - 1);
        // Starts as false, so a true can come only from the handler.
        bool accept = false;
        target->Tabs()->pnlTopDragOver(target->Tabs()->btnVertical, source->tbrTabs, 0, 0, accept);
        EXPECT_TRUE(accept);

        target->Tabs()->pnlTopDragDrop(target->Tabs()->btnVertical, source->tbrTabs, 0, 0);

        TfrmTabs *right = target->TabsAt(gpRightTop);
        ASSERT_NE(right, nullptr);
        EXPECT_EQ(Shown(right), c.SourceTabs.back());
        EXPECT_EQ(Shown(source), c.SourceLeft);
        EXPECT_EQ(target->ActiveTabs(), right);
    }
}

} // namespace

namespace
{

using TabsDropOnBar = TabsWindowTesting::TabsWindow;

// A tab of another bar dropped on this bar moves here and takes the place of the tab it was dropped on.
TEST_F(TabsDropOnBar, ATabOfAnotherBarMovesToTheTabItIsDroppedOn)
{
    Fill(tabs, {L"C:\\A", L"C:\\B"});
    tabs->SetActiveTab(1);
    TfrmTabs *source = NewWorkspace()->Tabs();
    Fill(source, {L"C:\\X", L"C:\\Y"});
    source->SetActiveTab(1);
    bool accept = false;
    tabs->tbrTabsDragOver(tabs->tbrTabs, source->tbrTabs, 0, 0, accept);
    EXPECT_TRUE(accept);
    // DisplayRect is in the bar's own coordinates, which the drop handler takes as they are; the
    // OLE tests convert theirs to the screen.
    RECT r = tabs->tbrTabs->Tabs(0)->DisplayRect();

    tabs->tbrTabsDragDrop(tabs->tbrTabs, source->tbrTabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2);

    // The active C:\Y lands on tab 0, moves C:\A and C:\B one place to the right and is selected
    // there. The source is left with C:\X.
    EXPECT_EQ(Paths(tabs), L"C:\\Y,C:\\A,C:\\B");
    EXPECT_EQ(tabs->ActiveTabIndex(), 0);
    EXPECT_EQ(TfrmTabs::TabPath(source->tbrTabs->Tabs(0)), L"C:\\X");
    EXPECT_EQ(source->GetCount(), 1);
    EXPECT_FALSE(workspace->IsUpdating());
}

} // namespace
