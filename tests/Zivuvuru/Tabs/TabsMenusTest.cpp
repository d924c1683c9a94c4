// The tab set's menus on real tab sets with bare panes: the new-tab button, the tab menu, the
// workspace menu and its commands, the options' effects and the tab set's palette entries.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Folder/Ui/Favorites.h"
#include "Fuzzy/Collection.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/CheckBox.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/ShortCut.h"
#include "Platform/Ui/SpeedButton.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Tabs/TabsMenusRules.h"
#include "Zivuvuru/Workspace/WorkspaceEditor.h"
#include "Zivuvuru/Workspace/WorkspaceFile.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "tests/Support/MenuShot.h"
#include "tests/Zivuvuru/FakeLauncher.h"
#include "tests/Zivuvuru/PaneTestAccess.h"
#include "tests/Zivuvuru/TabsWindowFixture.h"
#include "tests/Zivuvuru/WorkspaceTestAccess.h"

namespace
{

using namespace TabsMenusRules;

// Favourites the test names; every path it holds is one.
class FakeFavorites : public IFavoriteServices
{
  public:
    FakeFavorites()
    {
        // Being alive is what makes this the program's favourites service: a local variable in a
        // test is enough, and it must outlast the menu calls that ask it.
        SetFavoriteServices(this);
    }
    ~FakeFavorites() override
    {
        // Sets the service to none rather than back to an earlier one, so two of these must not
        // overlap.
        SetFavoriteServices(nullptr);
    }
    // Compares the text exactly, case included. The address returned only means "found": it points
    // to the list of paths, not to a TFavorite, and must not be read through.
    TFavorite *FindFavoriteByPath(const std::wstring &path) override
    {
        for (const std::wstring &p : Paths)
            if (p == path)
                return reinterpret_cast<TFavorite *>(&Paths);
        return nullptr;
    }
    bool ShowAddToFavorites(const std::wstring &, POINT, int, const std::wstring &, const std::wstring &, HWND) override
    {
        return false;
    }
    void RemoveFromFavorites(TFavorite *) override
    {
    }
    // Public so that a test can change the favourites between two openings of the same menu.
    std::vector<std::wstring> Paths;
};

// Adds to the window fixture what menu commands need: answers to questions, saved regular
// workspaces and steps to run inside the modal editor.
class TabsMenus : public TabsWindowTesting::TabsWindow
{
  protected:
    void SetUp() override
    {
        TabsWindow::SetUp();
        // Questions are noted and answered without a message box, which would wait for a user.
        // Answer is read when the question comes, so a test can change it between two commands.
        Ui::SetAskUserHook([this](const std::wstring &text, UINT) {
            Asked.push_back(text);
            return Answer;
        });
    }
    void TearDown() override
    {
        // The hook is static and would otherwise stand in for the real editor in later tests,
        // several of which need that editor.
        TfrmWorkspace::EditWorkspaceHook = nullptr;
        // Also static: once the notice has shown, a later test would wait for it in vain unless
        // the flag is put back.
        TfrmTabs::RestartNoticeShown = false;
        TabsWindow::TearDown();
    }

    // A regular workspace "001"-style window with one tab set on the paths, listed and saved.
    TfrmWorkspace *Regular(const std::wstring &name, const std::wstring &id, const std::vector<std::wstring> &paths,
                           int iconIndex = 1)
    {
        TfrmWorkspace *w = CreateWorkspaceForm(name, id);
        // Kept in the fixture's list, through which a test can also find the window again and free
        // it early.
        madeElsewhere.emplace_back(w);
        w->SetIconIndex(iconIndex);
        TfrmTabs *set = CreateTabsForm(gpLeftTop, w);
        for (const std::wstring &path : paths)
            set->AddZivuvuru(L"", path, true, false, -1, false);
        set->SetActiveTab(0);
        w->AddToGrid(gpLeftTop, set, 400, false);
        w->SetActiveTabs(set);
        // Set by hand because nothing here calls Show on the window.
        WorkspaceTestAccess::WasVisible(w) = true;
        AddOrUpdateWorkspace(w, false, true, -1);
        return w;
    }
    // The captions of the workspace entries (between the menu's first two lines).
    static std::vector<Ui::TMenuItem *> WorkspaceEntries(TfrmTabs *set)
    {
        std::vector<Ui::TMenuItem *> entries;
        Ui::TMenuItem *m = set->pmnWorkspace->Items();
        // The first two items are skipped and the walk ends at the next separator or at the end of
        // the menu. A menu with fewer than three items gives an empty list.
        for (size_t i = 2; i < m->Count() && !m->Items(i)->IsLine(); ++i)
            entries.push_back(m->Items(i));
        return entries;
    }
    // Looks at the top level only, not into submenus, and gives null when no item has the name.
    static Ui::TMenuItem *Named(Ui::TPopupMenu *menu, const std::wstring &name)
    {
        for (size_t i = 0; i < menu->Items()->Count(); ++i)
            if (menu->Items()->Items(i)->Name() == name)
                return menu->Items()->Items(i);
        return nullptr;
    }

    // Runs steps inside the modal loop of the real workspace editor the next command opens; an editor
    // the steps left open is closed as Esc closes it.
    void InEditor(std::function<void(TWorkspaceEditor &)> steps)
    {
        // Must be called before the command that opens the editor: that command does not return
        // until the editor closes, and the delayed call runs from its message loop. The steps are
        // copied, since this method has returned by then.
        Ui::CallDelayed(10, [this, steps] {
            TWorkspaceEditor *form = WorkspaceEditorForm();
            ASSERT_NE(form, nullptr);
            // Counted only once the editor has been found, so a test that checks EditorRuns knows
            // its steps really ran.
            ++EditorRuns;
            steps(*form);
            // Without this, steps that leave the editor open would keep the command, and the test
            // with it, waiting. A result already set means the editor is closing by itself.
            if (form->Modal() && form->ModalResult() == Ui::mrNone)
                form->Close();
        });
    }
    // Replaces the whole text through the window, as a message rather than through the edit's own
    // methods, then lets waiting messages run so the next step sees their effects.
    static void Type(Ui::TEdit *edit, const std::wstring &text)
    {
        SendMessageW(edit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        Ui::Application().ProcessMessages();
    }

    std::vector<std::wstring> Asked;
    // Yes by default, so only a test about refusing has to set it.
    int Answer = IDYES;
    int EditorRuns = 0;
};

TEST(TabsMenusRules, NewTabButtonChoosesComputerOrCopy)
{
    struct Case
    {
        int Setting;
        TNewTab Choice;
        bool Invalid;
        bool DuplicateOffered;
    };
    // 0 is the computer, 1 is a copy, and 7 stands for values outside the known ones: it falls
    // back to the computer and is reported as invalid.
    const Case cases[] = {
        {0, TNewTab::Computer, false, true}, {1, TNewTab::Duplicate, false, false}, {7, TNewTab::Computer, true, true}};
    for (const Case &c : cases)
    {
        // Starts as the opposite of what is expected, so the function has to write the flag in
        // both cases; leaving it alone fails.
        bool invalid = !c.Invalid;
        EXPECT_EQ(NewTabChoice(c.Setting, invalid), c.Choice) << c.Setting;
        EXPECT_EQ(invalid, c.Invalid) << c.Setting;
        // The separate duplicate command is hidden only when the button itself duplicates, so the
        // invalid 7 still offers it.
        EXPECT_EQ(DuplicateVisible(c.Setting), c.DuplicateOffered) << c.Setting;
    }
}

TEST(TabsMenusRules, WorkspaceEntriesComeInReverseListOrderWithTheOwnOneUnmarked)
{
    // Each source gives, in order: ID, name in the list, loaded, temporary, window name, tab name,
    // icon number and whether it is the asking window's own.
    std::vector<TWorkspaceSource> list(3);
    list[0] = {L"001", L"Listed", false, false, L"", L"", 4, false};
    list[1] = {L"002", L"Old", true, false, L"Window", L"Tab", 7, true};
    list[2] = {L"TMP5", L"Listed tmp", true, true, L"Temp", L"Documents", 1, false};

    const std::vector<TWorkspaceEntry> entries = WorkspaceMenuEntries(list);

    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Caption, L"Documents"); // a loaded temporary one: its tab's name
    // The name is "Workspace" followed by the ID, the same form the dynamic actions and the stored
    // shortcuts use.
    EXPECT_EQ(entries[0].ActionName, L"WorkspaceTMP5");
    // Icon numbers count from 1 and image indexes from 0, so icon 1 becomes image 0, and icon 4
    // below becomes image 3.
    EXPECT_EQ(entries[0].ImageIndex, 0);
    EXPECT_EQ(entries[1].Caption, L"Window"); // a loaded regular one: its window's name
    EXPECT_TRUE(entries[1].Own);
    // The own entry gets no image although its source has icon 7.
    EXPECT_EQ(entries[1].ImageIndex, -1);
    EXPECT_EQ(entries[2].Caption, L"Listed"); // not loaded: the list's name
    EXPECT_EQ(entries[2].ImageIndex, 3);
}

TEST(TabsMenusRules, CopiedAddressOfADriveEndsWithItsBackslash)
{
    // On Windows a bare "D:" means the current folder of that drive, so the copied text needs the
    // backslash to name its root. Other paths, and an empty one, stay as they are.
    EXPECT_EQ(AddressText(L"D:"), L"D:\\");
    EXPECT_EQ(AddressText(L"D:\\Data"), L"D:\\Data");
    EXPECT_EQ(AddressText(L""), L"");
}

TEST_F(TabsMenus, NewTabOpensTheComputerOrACopyRightOfTheSelectedTab)
{
    struct Case
    {
        int Setting;
        const wchar_t *Tabs;
        bool Logged;
    };
    // In the expected text commas part the tabs, and the empty place in the rows for 0 and 7 is
    // the computer tab. The new tab is always second, directly after the selected C:\\A.
    const Case cases[] = {{0, L"C:\\A,,~C:\\B", false}, {1, L"C:\\A,C:\\A,~C:\\B", false}, {7, L"C:\\A,,~C:\\B", true}};
    for (const Case &c : cases)
    {
        // A new window for each row, so the tabs opened for an earlier setting do not count.
        TfrmTabs *set = NewWorkspace()->Tabs();
        Fill(set, {L"C:\\A", L"C:\\B"});
        NewTabButton = static_cast<uint8_t>(c.Setting);
        // Remembers where the log ends now. The search below starts there, so a message from an
        // earlier row cannot be taken for this one's.
        const size_t logged = log.Text().size();

        set->actNewTab->Execute();

        EXPECT_EQ(Paths(set), c.Tabs) << c.Setting;
        EXPECT_EQ(set->ActiveTabIndex(), 1) << c.Setting;
        const bool invalidLogged = log.Text().find(L"NewTabButton invalid", logged) != std::wstring::npos;
        EXPECT_EQ(invalidLogged, c.Logged) << c.Setting;
        EXPECT_TRUE(set->StateChanged);
    }
}

TEST_F(TabsMenus, TheTabMenuOffersDuplicateUnlessTheNewTabButtonDuplicates)
{
    Fill(tabs, {L"C:\\A", L"C:\\B"});
    // The order matters: ending with 0 leaves the duplicate item visible for the click after the
    // loop.
    for (int setting : {1, 0})
    {
        NewTabButton = static_cast<uint8_t>(setting);
        // Stands in for the right click, which would choose the tab the menu is about. The popup
        // handler is then called directly and no menu appears.
        tabs->tbrTabs->PopupTab = tabs->tbrTabs->Tabs(0);
        tabs->pmnTabs->OnPopup(tabs->pmnTabs);
        EXPECT_EQ(tabs->mitDuplicatetheTab->Visible(), setting == 0);
    }
    // The duplicate lands right of the selected tab and is selected.
    tabs->mitDuplicatetheTab->Click();
    EXPECT_EQ(Paths(tabs), L"C:\\A,C:\\A,~C:\\B");
    EXPECT_EQ(tabs->ActiveTabIndex(), 1);
}

TEST_F(TabsMenus, TheTabMenuMakesALazyTabsPaneAndOffersAddOrRemoveFavourite)
{
    FakeFavorites favorites;
    const std::wstring folder = configDir.Path() + L"Fav";
    // The folder must really exist, since the menu offers to add only folders.
    CreateDirectoryW(folder.c_str(), nullptr);
    Fill(tabs, {folder, L"C:\\Nowhere\\file.txt"});
    tabs->tbrTabs->PopupTab = tabs->tbrTabs->Tabs(1);
    // Makes sure the pane is missing before the menu opens; otherwise finding one afterwards would
    // prove nothing.
    ASSERT_EQ(tabs->Brige(1)->ZivuvuruInstance, nullptr);

    tabs->pmnTabs->OnPopup(tabs->pmnTabs);

    EXPECT_NE(tabs->Brige(1)->ZivuvuruInstance, nullptr);
    // Not a folder: nothing to add.
    EXPECT_FALSE(tabs->mitAddtoFavorites->Visible());
    // The two items take turns: where adding is not offered, removing shows, even though this path
    // is no favourite.
    EXPECT_TRUE(tabs->mitRemovefromFavorites->Visible());

    // A real folder while the favourites are still empty: the case in which adding is offered.
    tabs->tbrTabs->PopupTab = tabs->tbrTabs->Tabs(0);
    tabs->pmnTabs->OnPopup(tabs->pmnTabs);
    EXPECT_TRUE(tabs->mitAddtoFavorites->Visible());
    EXPECT_FALSE(tabs->mitRemovefromFavorites->Visible());

    // Only the favourites change; tab and folder stay the same, so the switch from add to remove
    // comes from the lookup alone.
    favorites.Paths = {folder};
    tabs->pmnTabs->OnPopup(tabs->pmnTabs);
    EXPECT_FALSE(tabs->mitAddtoFavorites->Visible());
    EXPECT_TRUE(tabs->mitRemovefromFavorites->Visible());
}

TEST_F(TabsMenus, TheWorkspaceMenuShowsItsOwnEntryBoldAndDisabledOnce)
{
    TfrmWorkspace *alpha = Regular(L"Alpha", L"001", {L"C:\\A"}, 4);
    Regular(L"Beta", L"002", {L"C:\\B"}, 6);
    TfrmTabs *set = alpha->Tabs();

    // Opened twice because the entries are put in on each opening: if the old ones stayed, the
    // second count would be 4 instead of 2.
    for (int opening = 0; opening < 2; ++opening)
    {
        set->pmnWorkspace->OnPopup(set->pmnWorkspace);
        const std::vector<Ui::TMenuItem *> entries = WorkspaceEntries(set);
        ASSERT_EQ(entries.size(), 2u) << opening;
        // Beta was listed last and comes first, as the menu runs through the list backwards.
        EXPECT_EQ(entries[0]->Caption(), L"Beta");
        EXPECT_TRUE(entries[0]->Enabled());
        EXPECT_FALSE(entries[0]->Default());
        // Beta's icon 6 becomes image 5. Alpha, with icon 4, has no image because it is the own
        // entry.
        EXPECT_EQ(entries[0]->ImageIndex(), 5);
        EXPECT_EQ(entries[1]->Caption(), L"Alpha");
        EXPECT_TRUE(entries[1]->Default());
        EXPECT_FALSE(entries[1]->Enabled());
        EXPECT_EQ(entries[1]->ImageIndex(), -1);
    }
}

TEST_F(TabsMenus, SaveCurrentStateIsDisabledWhileChangesSaveThemselvesAndHiddenWhenTemporary)
{
    TfrmWorkspace *regular = Regular(L"Alpha", L"001", {L"C:\\A"});
    struct Case
    {
        TfrmTabs *Set;
        bool SaveChanges;
        bool Visible;
        bool Enabled;
    };
    // The first two rows use one regular workspace with the setting on and off; the third is the
    // fixture's temporary one, whose item is hidden but not disabled.
    const Case cases[] = {
        {regular->Tabs(), true, true, false}, {regular->Tabs(), false, true, true}, {tabs, false, false, true}};
    for (const Case &c : cases)
    {
        // Set before the popup handler runs, since that is where the item's state is worked out.
        WorkspaceOf(c.Set)->SetSaveChanges(c.SaveChanges);
        c.Set->pmnWorkspace->OnPopup(c.Set->pmnWorkspace);
        Ui::TMenuItem *save = Named(c.Set->pmnWorkspace, L"mitSavecurrentstate");
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->Visible(), c.Visible) << c.SaveChanges;
        EXPECT_EQ(save->Enabled(), c.Enabled) << c.SaveChanges;
        // Editing and deleting are shown or hidden together with saving: a temporary workspace
        // offers none of the three.
        EXPECT_EQ(Named(c.Set->pmnWorkspace, L"mitEditthisWorkspace")->Visible(), c.Visible);
        EXPECT_EQ(Named(c.Set->pmnWorkspace, L"mitDeletethisWorkspace")->Visible(), c.Visible);
    }
}

TEST_F(TabsMenus, SaveAsNewTakesTheStateShownNow)
{
    TfrmWorkspace *alpha = Regular(L"Alpha", L"001", {L"C:\\A"});
    TfrmTabs *set = alpha->Tabs();
    // A tab opened after the last save.
    set->AddZivuvuru(L"", L"C:\\Later", true, false, -1, false);
    // Takes the place of the editor. It checks that a new workspace starts with an empty name and
    // no icon, not with Alpha's, then fills in the values as a user would.
    TfrmWorkspace::EditWorkspaceHook = [](TfrmWorkspace *, std::wstring &caption, const std::wstring &, int &iconIndex,
                                          bool &saveChanges, bool &autoLoad) {
        EXPECT_TRUE(caption.empty());
        EXPECT_EQ(iconIndex, -1);
        caption = L"Gamma";
        iconIndex = 3;
        saveChanges = true;
        autoLoad = false;
        // 1 is taken as OK; the cancelling test returns 2.
        return 1;
    };

    set->actWorkSaveAs->Execute();

    // 002 is the next ID, as only 001 is in use.
    TWorkspaceItem *item = FindWorkspaceItem(L"002");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->Workspace, nullptr);
    // The command made this window, not Regular, so the test adds it to the fixture's list itself.
    madeElsewhere.emplace_back(item->Workspace);
    EXPECT_EQ(item->Name, L"Gamma");
    TWorkspaceSnapshot saved;
    ASSERT_TRUE(ReadWorkspaceFile(WorkspaceFileName(L"002"), saved));
    EXPECT_EQ(saved.Name, L"Gamma");
    // Two tabs: C:\\A from the last save and C:\\Later, which was only on screen. Copying the old
    // file would give one.
    ASSERT_EQ(saved.Cells[0].Tabs.size(), 2u);
    EXPECT_EQ(saved.Cells[0].Tabs[1].Path, L"C:\\Later");
    EXPECT_EQ(saved.IconIndex, 3);
    EXPECT_TRUE(saved.SaveChanges);
    // The workspace it came from keeps its own file.
    TWorkspaceSnapshot original;
    ASSERT_TRUE(ReadWorkspaceFile(WorkspaceFileName(L"001"), original));
    // Still the one tab Regular saved; the later tab must not have been written here as well.
    EXPECT_EQ(original.Cells[0].Tabs.size(), 1u);
}

TEST_F(TabsMenus, CancellingSaveAsNewChangesNothing)
{
    TfrmWorkspace *alpha = Regular(L"Alpha", L"001", {L"C:\\A"});
    TfrmWorkspace::EditWorkspaceHook = [](TfrmWorkspace *, std::wstring &caption, const std::wstring &, int &, bool &,
                                          bool &) {
        // The name is changed before cancelling, so the test shows that an edit is dropped, not
        // merely that nothing was edited.
        caption = L"Gamma";
        return 2;
    };
    alpha->Tabs()->mitSaveasNewWorkspaceClick();
    EXPECT_EQ(FindWorkspaceItem(L"002"), nullptr);
    EXPECT_FALSE(TestSupport::FileExists(WorkspaceFileName(L"002")));
}

TEST_F(TabsMenus, TheRealEditorRenamesTheWorkspaceEverywhereAndItsCancelChangesNothing)
{
    TfrmWorkspace *alpha = Regular(L"Alpha", L"001", {L"C:\\A"});
    TfrmTabs *set = alpha->Tabs();
    // Makes the workspace's open action under the old name before the rename, so that the end of
    // the test can see whether it follows.
    set->GenerateDynamicActions(true);

    InEditor([](TWorkspaceEditor &form) {
        EXPECT_EQ(form.edtCaption->Text(), L"Alpha");
        Type(form.edtCaption, L"Other");
        form.chkAutoLoad->SetChecked(true);
        // Left open: closed as Esc closes it.
    });
    set->actWorkEdit->Execute();
    EXPECT_EQ(alpha->WorkSpaceName(), L"Alpha");
    EXPECT_FALSE(alpha->AutoLoad());
    TWorkspaceSnapshot saved;
    // The file is read as well as the window's state, as a cancel that still saved would show only
    // there.
    ASSERT_TRUE(ReadWorkspaceFile(WorkspaceFileName(L"001"), saved));
    EXPECT_EQ(saved.Name, L"Alpha");
    EXPECT_FALSE(saved.AutoLoad);

    InEditor([](TWorkspaceEditor &form) {
        // The spaces around the name are trimmed: the window, the list, the file and the action
        // are all expected to hold "Beta".
        Type(form.edtCaption, L" Beta ");
        form.chkAutoLoad->SetChecked(true);
        form.chkSaveChanges->SetChecked(true);
        form.btnOk->Click();
        EXPECT_EQ(form.ModalResult(), Ui::mrOk);
    });
    set->actWorkEdit->Execute();

    // Both sets of steps must have run, or the expectations inside them would have passed without
    // being checked.
    EXPECT_EQ(EditorRuns, 2);
    // Keeping its own place in the list must not make the workspace's new name count as already
    // taken.
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(alpha->WorkSpaceName(), L"Beta");
    EXPECT_TRUE(alpha->AutoLoad());
    EXPECT_TRUE(alpha->SaveChanges());
    ASSERT_NE(FindWorkspaceItem(L"001"), nullptr);
    EXPECT_EQ(FindWorkspaceItem(L"001")->Name, L"Beta");
    ASSERT_TRUE(ReadWorkspaceFile(WorkspaceFileName(L"001"), saved));
    EXPECT_EQ(saved.Name, L"Beta");
    EXPECT_TRUE(saved.AutoLoad);
    EXPECT_TRUE(saved.SaveChanges);
    // The open action (the palette's entry, the shortcut's holder) carries the new name, not the one
    // edited away.
    ASSERT_EQ(set->aclActionsDynamic->ActionCount(), 1u);
    EXPECT_EQ(set->aclActionsDynamic->Actions(0)->Caption(), L"Beta");
}

TEST_F(TabsMenus, SaveAsNewWithTheRealEditorRefusesTheNameOfTheWorkspaceItCopies)
{
    TfrmWorkspace *alpha = Regular(L"Alpha", L"001", {L"C:\\A"});
    InEditor([](TWorkspaceEditor &form) {
        EXPECT_EQ(form.edtCaption->Text(), L"");
        // Differs from "Alpha" only in case and is refused all the same, so names are compared
        // without regard to case.
        Type(form.edtCaption, L"alpha");
        form.btnOk->Click();
        // A refused name leaves the editor open for another try. InEditor then closes it, which
        // ends the command as cancelled.
        EXPECT_EQ(form.ModalResult(), Ui::mrNone);
    });
    alpha->Tabs()->actWorkSaveAs->Execute();
    EXPECT_EQ(EditorRuns, 1);
    EXPECT_EQ(Asked, std::vector<std::wstring>{L"An item with this name already exists"});
    EXPECT_EQ(FindWorkspaceItem(L"002"), nullptr);
    EXPECT_FALSE(TestSupport::FileExists(WorkspaceFileName(L"002")));
}

// The user closes the workspace window while its editor shows: the editor closes with it, as
// cancelled. An OK on an editor left showing would make regular a temporary workspace that is no
// longer listed ("Not found") and save nothing.
TEST_F(TabsMenus, TheEditorClosesWithItsWorkspaceWindow)
{
    workspace->Show(-1);
    AddOrUpdateWorkspace(workspace, false, false, 1);
    // The window has to be temporary, since the checks below are about it not becoming a regular
    // one.
    ASSERT_TRUE(workspace->IsTemporary());
    InEditor([this](TWorkspaceEditor &form) {
        Type(form.edtCaption, L"Kept");
        // Closes the window from inside the editor's own modal loop, while the save command is
        // still waiting for its result.
        workspace->Close();
        EXPECT_EQ(form.ModalResult(), Ui::mrCancel);
        // Runs only if the editor stayed open. The OK then lets the harm show in the log, the list
        // and the files checked below.
        if (form.ModalResult() == Ui::mrNone)
            form.btnOk->Click();
    });
    tabs->actWorkSaveAs->Execute();
    EXPECT_EQ(EditorRuns, 1);
    // The command has returned by now. The form itself still exists and is only asked whether it
    // is modal.
    EXPECT_FALSE(WorkspaceEditorForm()->Modal());
    EXPECT_FALSE(Logged(L"Not found"));
    EXPECT_EQ(FindWorkspaceItem(L"001"), nullptr);
    EXPECT_FALSE(TestSupport::FileExists(WorkspaceFileName(L"001")));
}

TEST_F(TabsMenus, DeleteAsksAndRemovesTheWorkspaceWithItsFile)
{
    TfrmWorkspace *alpha = Regular(L"Alpha", L"001", {L"C:\\A"});
    ASSERT_TRUE(TestSupport::FileExists(WorkspaceFileName(L"001")));
    // The workspace's open shortcut, kept in "shortcuts.ini".
    alpha->Tabs()->GenerateDynamicActions(true);
    const Ui::TShortCut key = Ui::TextToShortCut(L"Ctrl+Shift+1");
    // The shortcut is stored under the name of the open action, which GenerateDynamicActions has
    // just made for this workspace.
    ChangeHotkey(L"Workspace001", key, true);
    const std::wstring shortcuts = ZivuvuruConfigurationFolder + L"shortcuts.ini";
    // Reads the file itself, so a change made only in memory does not count. A missing entry gives
    // an empty text.
    auto savedShortcut = [&shortcuts] {
        wchar_t text[64] = {};
        GetPrivateProfileStringW(L"Shortcuts", L"Workspace001", L"", text, 64, shortcuts.c_str());
        return std::wstring(text);
    };
    // The shortcut must be on disk before the deletion, or its absence at the end would mean
    // nothing.
    ASSERT_EQ(savedShortcut(), Ui::ShortCutToText(key));

    // Refusing comes first, while the workspace still exists, and must leave it listed.
    Answer = IDNO;
    alpha->Tabs()->actWorkDelete->Execute();
    EXPECT_NE(FindWorkspaceItem(L"001"), nullptr);

    Answer = IDYES;
    alpha->Tabs()->actWorkDelete->Execute();

    // Two questions, one per command: the refused one counts too.
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_EQ(Asked[1], L"Are you sure you want to delete the workspace?");
    EXPECT_EQ(FindWorkspaceItem(L"001"), nullptr);
    EXPECT_FALSE(TestSupport::FileExists(WorkspaceFileName(L"001")));
    // Still reads the window, so the test relies on the command hiding it without freeing it at
    // once.
    EXPECT_FALSE(alpha->Visible());
    // A later workspace given the ID must not find the shortcut, even when this run ends now.
    EXPECT_EQ(savedShortcut(), L"");
}

TEST_F(TabsMenus, OldSchoolShortcutsToggleBothWaysAndStampThePalette)
{
    const auto &table = OldSchoolShortcuts();
    // Turns the table's text into a key and back, so the comparison does not depend on how the
    // table spells it. An unknown action gives an empty text.
    auto shortcutOf = [&](const std::wstring &action, bool on) {
        for (const TOldSchoolShortcut &row : table)
            if (action == row.Action)
                return Ui::ShortCutToText(Ui::TextToShortCut(on ? row.On : row.Off));
        return std::wstring();
    };
    EXPECT_EQ(shortcutOf(L"actRefresh", true), L"Ctrl+R");
    EXPECT_EQ(shortcutOf(L"actRefresh", false), L"F5");
    EXPECT_EQ(shortcutOf(L"actSearchFiles", true), L"Alt+F7");
    EXPECT_EQ(shortcutOf(L"actSearchFiles", false), L"Ctrl+F");

    uint64_t now = 1'000'000;
    // The clock stands still unless the test moves it, so the stamp can be compared exactly. It
    // reads the local variable by reference.
    Rtl::SetTickSource([&now] { return now; });
    UseOldSchoolShortcuts = false;
    tabs->pmnOptions->OnPopup(tabs->pmnOptions);
    EXPECT_FALSE(tabs->mitUseoldschoolshortcuts1->Checked());

    tabs->mitUseoldschoolshortcuts1->Click();
    EXPECT_TRUE(UseOldSchoolShortcuts);
    EXPECT_EQ(DynamicActionsTick(), now);
    EXPECT_EQ(Ui::ShortCutToText(GetHotkeyFromAction(L"actRefresh")), L"Ctrl+R");
    EXPECT_EQ(Ui::ShortCutToText(GetHotkeyFromAction(L"actSearchFiles")), L"Alt+F7");
    // F5 changes hands: refresh gives it up for Ctrl+R and copying takes it. Both have to switch
    // together, or one key would belong to two actions.
    EXPECT_EQ(Ui::ShortCutToText(GetHotkeyFromAction(L"actCopyTo")), L"F5");
    // The check mark is brought up to date when the menu opens, so the handler runs again before
    // it is read.
    tabs->pmnOptions->OnPopup(tabs->pmnOptions);
    EXPECT_TRUE(tabs->mitUseoldschoolshortcuts1->Checked());

    // Moves the clock to 1,000,500, so the second stamp cannot be mistaken for the one left by the
    // first click.
    now += 500;
    tabs->mitUseoldschoolshortcuts1->Click();
    EXPECT_FALSE(UseOldSchoolShortcuts);
    EXPECT_EQ(DynamicActionsTick(), now);
    EXPECT_EQ(Ui::ShortCutToText(GetHotkeyFromAction(L"actRefresh")), L"F5");
    EXPECT_EQ(Ui::ShortCutToText(GetHotkeyFromAction(L"actSearchFiles")), L"Ctrl+F");
    EXPECT_EQ(Ui::ShortCutToText(GetHotkeyFromAction(L"actCopyTo")), L"F6");
    // The tick source refers to the local variable now, so it must be removed before the test
    // ends.
    Rtl::SetTickSource(nullptr);
}

TEST_F(TabsMenus, TheRestartNoticeShowsOncePerRun)
{
    tabs->pmnOptions->OnPopup(tabs->pmnOptions);
    // The items are found by position, and the captions checked below make a changed menu order
    // fail here rather than switch the wrong button.
    Ui::TMenuItem *first = tabs->mitButtons->Items(0);  // "Open new tab"
    Ui::TMenuItem *second = tabs->mitButtons->Items(6); // "Back"
    ASSERT_EQ(first->Caption(), L"Open new tab");
    ASSERT_EQ(second->Caption(), L"Back");
    EXPECT_TRUE(first->Checked());
    EXPECT_TRUE(second->Checked());

    first->Click();
    second->Click();

    // Each setting changes with its own click, although the notice speaks of a restart.
    EXPECT_FALSE(Buttons.NewTab);
    EXPECT_FALSE(Buttons.Back);
    // Two clicks but one question: the second change finds the notice already shown.
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0], L"The changes will apply after restarting.");
}

TEST_F(TabsMenus, FolderOptionsStartsRundll32ByItsSystemPathAndExplainsOnce)
{
    TFakeLauncher launcher;
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    // The launcher joins the parts of a call with bars. The full system path is expected, so
    // Windows need not search for the program; the last part is the show command, 1 for
    // SW_SHOWNORMAL.
    const std::wstring expected = std::wstring(L"execute|") + system +
                                  L"\\rundll32.exe||shell32.dll,Options_RunDLL 0|||" + std::to_wstring(SW_SHOWNORMAL);
    // Starts as not yet explained. The first click sets it, so the second starts the program again
    // without the explanation.
    HintOptions = false;

    tabs->mitFolderOptions->Click();
    tabs->mitFolderOptions->Click();

    ASSERT_EQ(launcher.Calls.size(), 2u);
    EXPECT_EQ(launcher.Calls[0], expected);
    EXPECT_EQ(launcher.Calls[1], expected);
    EXPECT_TRUE(HintOptions);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_NE(Asked[0].find(L"inherits many settings"), std::wstring::npos);
}

TEST_F(TabsMenus, TheTabSetRegistersItsPaletteEntries)
{
    const std::vector<TFuzzyStaticItem> *items = RegisteredFuzzyItems(tabs);
    ASSERT_NE(items, nullptr);
    struct Row
    {
        const wchar_t *Action;
        const wchar_t *Caption;
        TFuzzyItemType Type;
        int Order;
    };
    // The rows stand in the order of registration, which the loop compares by index, not in the
    // order of their numbers. A number may recur under another type, as 60 does for tabs and
    // folders.
    const Row expected[] = {
        {L"actNewTab", L"Open new tab", ftTabs, 10},
        {L"actCloseTab", L"Close the Tab", ftTabs, 11},
        {L"actCloseAll", L"Close all tabs", ftTabs, 12},
        {L"actCloseOtherTabs", L"Close other tabs", ftTabs, 13},
        {L"actCloseToRight", L"Close tabs to the right", ftTabs, 14},
        {L"actReopenClosed", L"Reopen closed tab", ftTabs, 15},
        {L"actVertSplit", L"Vertical split", ftTabs, 20},
        {L"actHorSplit", L"Horizontal split", ftTabs, 30},
        {L"actOpenAddress", L"Open address from the Clipboard", ftTabs, 60},
        {L"actMoveToNew", L"Move to a new workspace", ftTabs, 70},
        {L"actSelectNextTab", L"Select next tab", ftTabs, 80},
        {L"actAddToFavs", L"Add to Favorites", ftFolder, 90},
        {L"actRemoveFromFavs", L"Remove from Favorites", ftFolder, 100},
        {L"actCopyAddress", L"Copy address to the Clipboard", ftFolder, 60},
        {L"actShowHiddenRefresh", L"Show hidden items till refresh", ftFolder, 150},
        {L"actWorkTemp", L"Create Temporary Workspace", ftWorkspaces, 10},
        {L"actWorkSave", L"Save current state", ftWorkspaces, 100},
        {L"actWorkEdit", L"Edit this Workspace...", ftWorkspaces, 110},
        {L"actWorkDelete", L"Delete this Workspace", ftWorkspaces, 120},
        {L"actWorkSaveAs", L"Save as New Workspace...", ftWorkspaces, 130},
        {L"actColorFilters", L"Color filters...", ftFilters, 108},
    };
    // An entry added to the palette needs a row here too. The loop indexes both lists together, so
    // a difference in length must stop the test first.
    ASSERT_EQ(items->size(), std::size(expected));
    for (size_t i = 0; i < items->size(); ++i)
    {
        const TFuzzyItem &item = (*items)[i];
        ASSERT_NE(item.Action, nullptr) << i;
        EXPECT_EQ(item.Action->Name(), expected[i].Action);
        EXPECT_EQ(item.Caption, expected[i].Caption) << expected[i].Action;
        EXPECT_EQ(item.FuzzyType, expected[i].Type) << expected[i].Action;
        // The section is expected to be the one that belongs to the type, so the table does not
        // repeat it.
        EXPECT_EQ(item.Section, FuzzySectionName(expected[i].Type)) << expected[i].Action;
        EXPECT_EQ(item.Order, expected[i].Order) << expected[i].Action;
        EXPECT_TRUE(item.AllowEdit) << expected[i].Action;
        EXPECT_EQ(item.ImageList, nullptr) << expected[i].Action;
    }
}

TEST_F(TabsMenus, AClickOnTheWorkspacesOrOptionsButtonDropsItsMenu)
{
    // The button settings are shared, and the new tab set needs the workspaces button on while it
    // is made. They are put back right after that, before a failed assertion could leave the test.
    const TButtonSettings saved = Buttons;
    Buttons.Workspaces = true;
    auto *set = Ui::Own<TfrmTabs>(workspace, workspace);
    Buttons = saved;
    set->SetParent(workspace);
    set->SetBounds(0, 0, 600, 300);
    set->SetVisible(true);
    Ui::Application().ProcessMessages();
    for (Ui::TSpeedButton *button : {set->btnWorkspace, set->btnOptions})
    {
        const std::string name = Rtl::ToUtf8(button->Name());
        ASSERT_TRUE(button->Visible()) << name;
        // The click reaches the button the way the mouse gives it.
        POINT at{3, 3};
        // The messages below go to the window given here, not to the button directly.
        const HWND strip = PaneTestAccess::MouseWindow(button, at);
        // The click runs inside this call, which watches for the menu while it is open and keeps
        // its captions for the checks below.
        const TestSupport::MenuShot shot =
            TestSupport::TakeMenuShot(workspace->Handle(), L"TabsMenu_" + button->Name(), [&] {
                SendMessageW(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
                SendMessageW(strip, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
            });
        EXPECT_TRUE(shot.Seen) << name;
        // A menu that opens without entries would pass the check above, so the captions are
        // checked as well.
        EXPECT_FALSE(shot.Captions.empty()) << name;
    }
}

TEST_F(TabsMenus, TheHorizontalSplitIsSpelledSoInEveryMenuAndHintWhileItsStoredNamesStay)
{
    std::vector<std::wstring> texts;
    // A std::function because it calls itself for submenus; it takes caption and hint at each
    // level.
    std::function<void(Ui::TMenuItem *)> walk = [&](Ui::TMenuItem *item) {
        texts.push_back(item->Caption());
        texts.push_back(item->Hint());
        for (size_t i = 0; i < item->Count(); ++i)
            walk(item->Items(i));
    };
    for (Ui::TPopupMenu *menu :
         {tabs->pmnNewTab, tabs->pmnCloseTabs, tabs->pmnSplit, tabs->pmnTabs, tabs->pmnWorkspace, tabs->pmnOptions})
        walk(menu->Items());
    // Actions are gathered separately, as their texts need not appear in one of the menus above.
    for (size_t i = 0; i < tabs->aclButtons->ActionCount(); ++i)
    {
        texts.push_back(tabs->aclButtons->Actions(i)->Caption());
        texts.push_back(tabs->aclButtons->Actions(i)->Hint());
    }
    texts.push_back(tabs->btnHorisontal->Hint());
    // Compared in lower case, so a capital letter at the start cannot hide the spelling. Only
    // shown texts are checked, not the names of members.
    for (const std::wstring &text : texts)
        EXPECT_EQ(Rtl::LowerCase(text).find(L"horisontal"), std::wstring::npos) << Rtl::ToUtf8(text);
    EXPECT_EQ(tabs->actHorSplit->Hint(), L"Horizontal split");
    EXPECT_EQ(tabs->mitHorisontalsplit->Caption(), L"Horizontal split");
    // The name shortcuts.ini and commands.ini store stays.
    EXPECT_EQ(tabs->actHorSplit->Name(), L"actHorSplit");
}

TEST_F(TabsMenus, EachWorkspaceGetsAnOpenActionWhoseShortcutsOneTabSetHolds)
{
    TfrmWorkspace *alpha = Regular(L"Alpha", L"001", {L"C:\\A"});
    Regular(L"Beta", L"002", {L"C:\\B"});
    TfrmTabs *set = alpha->Tabs();

    // True also registers this tab set as the holder of the shortcuts; the call with false further
    // down only rebuilds a set's own actions.
    set->GenerateDynamicActions(true);

    ASSERT_NE(set->aclActionsDynamic, nullptr);
    ASSERT_EQ(set->aclActionsDynamic->ActionCount(), 2u);
    // Actions follow the list order, 001 and then 002, while the workspace menu shows the same
    // list backwards.
    EXPECT_EQ(set->aclActionsDynamic->Actions(0)->Name(), L"Workspace001");
    EXPECT_EQ(set->aclActionsDynamic->Actions(1)->Caption(), L"Beta");
    EXPECT_EQ(RegisteredDynamicList(hlTabs), set->aclActionsDynamic);
    const std::vector<TFuzzyItem> &dynamic = DynamicFuzzyItems();
    ASSERT_EQ(dynamic.size(), 2u);
    // The palette puts "Open " before the name; the action's own caption is the bare name.
    EXPECT_EQ(dynamic[0].Caption, L"Open Alpha");
    // Numbers start at 20 and go up by one with the position in the list, so Beta gets 21.
    EXPECT_EQ(dynamic[0].Order, 20);
    EXPECT_EQ(dynamic[1].Order, 21);
    EXPECT_EQ(dynamic[1].FuzzyType, ftWorkspaces);
    // The own workspace's action is disabled.
    set->aclActionsDynamic->Actions(0)->Update();
    EXPECT_FALSE(set->aclActionsDynamic->Actions(0)->Enabled());
    set->aclActionsDynamic->Actions(1)->Update();
    EXPECT_TRUE(set->aclActionsDynamic->Actions(1)->Enabled());

    // Another tab set rebuilding without registering leaves the shortcuts where they are.
    tabs->GenerateDynamicActions(false);
    // There is one holder at a time, and tabs must not have taken its place.
    EXPECT_EQ(RegisteredDynamicList(hlTabs), set->aclActionsDynamic);
    // A tab set that goes away takes its registration along.
    for (Ui::ComponentRef<TfrmWorkspace> &ref : madeElsewhere)
        if (TfrmWorkspace *w = ref.Get(); w == alpha)
            Ui::FreeAndNil(w);
    // Freeing the window took set with it, so set must not be used here. A registration left
    // behind would point to a list that is gone.
    EXPECT_EQ(RegisteredDynamicList(hlTabs), nullptr);
}

} // namespace
