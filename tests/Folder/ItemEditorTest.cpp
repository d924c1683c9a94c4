// The favourite editor shown for real and worked from inside its loop: texts typed, the group list
// chosen from, OK clicked and Enter and Esc pressed through the form's own key path; message boxes, the
// group-name query and the file-open dialog answered by the test.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Common/Paths.h"
#include "Folder/Ui/ItemEditor.h"
#include "Folder/ListHost.h"
#include "Folder/Ui/Favorites.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/CheckBox.h"
#include "Platform/Ui/ComboBox.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/FormIcon.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Pictures.h"
#include "Platform/Ui/SpeedButton.h"
#include "tests/Folder/FavoritesTestSupport.h"
#include "tests/Support/ModalDialog.h"
#include "tests/Support/Screenshot.h"

using namespace FavoritesTest;
using namespace FolderCollection;
using TestSupport::ReadBytes;

namespace
{

// The built folder-menu program, kept loaded: the editor's browse button and the folder-menu
// program's window icon come from it.
HMODULE ProgramModule()
{
    // Loaded at the first call and kept for the life of the process. Null if the program has not
    // been built; SetUp checks for that.
    static HMODULE module = [] {
        std::wstring tree = Rtl::ProgramFilePath();
        tree.resize(tree.find_last_of(L'\\'));     // ...\tests
        tree.resize(tree.find_last_of(L'\\') + 1); // the build tree
        // Mapped for its resources only, so none of the program's code runs in the test process.
        return LoadLibraryExW((tree + L"QuorvelleFolder.exe").c_str(), nullptr,
                              LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }();
    return module;
}

// A row of the group list chosen as the user chooses it: the list's selection and its notice.
void ChooseGroupRow(TfrmFolderEditor &form, int row)
{
    // CB_SETCURSEL changes the selection without telling the parent, so the notice a user's choice
    // would cause is sent by hand. Both are sent, not posted: the form's handler, the group-name
    // query included, has finished when this returns.
    HWND combo = form.cbbGroup->Handle();
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
}

// Posted rather than sent, so that the key passes through the message loop, where the form can act
// on it before the edit does. The messages have run by the time this returns, so the dialog may
// already be closed. 0xC0000001 is repeat count 1 with the two bits that mark a release.
void PressKey(HWND wnd, WORD key)
{
    PostMessageW(wnd, WM_KEYDOWN, key, 1);
    PostMessageW(wnd, WM_KEYUP, key, 0xC0000001);
    Ui::Application().ProcessMessages();
}

class ItemEditor : public FavoritesFixture, public TestSupport::AskedBoxes
{
  protected:
    void SetUp() override
    {
        FavoritesFixture::SetUp();
        Ui::Application().ResetTerminated();
        ASSERT_NE(ProgramModule(), nullptr);
        Ui::SetPictureModule(ProgramModule());
        // Made anew with the program's pictures, as the main program's build.
        FolderEditorTesting::FreeForm();
        SetFolderListHost(nullptr);
        StartAnswering();
        // The usual reply to a message box; a case that needs another sets it in its own steps.
        answer = IDYES;
        Ui::SetInputQueryHook([this](const std::wstring &prompt, std::wstring &value) {
            // Noted before the answer is decided, so a cancelled query is recorded too.
            prompts.push_back(prompt);
            // Without a name the query counts as cancelled; a blank name is still an answer and
            // reaches the editor.
            if (!groupName)
                return false;
            value = *groupName;
            return true;
        });
        // Both functions read the fixture's fields when they are called, so a test may change uac
        // or chosen at any time after SetUp.
        FolderEditorTesting::SetSystem({[this] { return uac; },
                                        [this](const std::wstring &initial, bool pickFolder) {
                                            // The kind of dialog is folded into the recorded text,
                                            // so one comparison checks the starting folder and
                                            // whether folders were asked for.
                                            browsed.push_back(initial + (pickFolder ? L" [folders]" : L""));
                                            return chosen;
                                        }});
    }
    void TearDown() override
    {
        // The form goes first, while the hooks it might call are still in place. The hooks capture
        // this fixture, so they are taken out before it is destroyed.
        FolderEditorTesting::FreeForm();
        FolderEditorTesting::SetSystem({});
        Ui::SetInputQueryHook(nullptr);
        StopAnswering();
        SetFolderListHost(nullptr);
        Ui::SetPictureModule(nullptr);
        // Runs what is still queued before the favourites fixture is torn down.
        Ui::Application().ProcessMessages();
        FavoritesFixture::TearDown();
    }

    // Runs show, which opens the editor, and inside its loop runs steps on the shown form. A form the
    // steps leave open without an answer is closed.
    bool WithEditor(const std::function<void(TfrmFolderEditor &)> &steps, const std::function<bool()> &show)
    {
        bool ran = false;
        Ui::CallDelayed(10, [&] {
            TfrmFolderEditor *form = FolderEditorTesting::Form();
            // A failed ASSERT leaves only this lambda. ran then stays false, and the check after
            // show fails too.
            ASSERT_TRUE(form && form->Visible());
            ran = true;
            steps(*form);
            // A dialog that the steps have already ended is left alone, so its answer stands.
            if (form->Visible() && form->ModalResult() == Ui::mrNone)
                form->Close();
        });
        const bool result = show();
        // Catches an editor that returned without running its loop, where the expectations inside
        // the steps would have been skipped silently.
        EXPECT_TRUE(ran);
        return result;
    }
    bool Edit(const TFavoritePtr &favorite, const std::function<void(TfrmFolderEditor &)> &steps)
    {
        return WithEditor(steps, [&] { return ShowFolderFavoriteEditor(favorite, {400, 200}, L"Edit", 0, nullptr); });
    }

    // "[n]" sections of favourites (type 0) and groups (type 3).
    static std::string Section(int index, const std::wstring &path, const std::wstring &caption, int type = 0,
                               int group = 0)
    {
        return "[" + std::to_string(index) + "]\r\nPath=" + Rtl::ToUtf8(path) + "\r\nCaption=" + Rtl::ToUtf8(caption) +
               "\r\nItemType=" + std::to_string(type) + "\r\nGroupIndex=" + std::to_string(group) + "\r\n\r\n";
    }
    // Compares the exact letter case and finds groups as well as favourites. Null if there is
    // none, so callers that go straight on to a field rely on the entry being there.
    static TFavoritePtr ByCaption(const std::wstring &caption)
    {
        for (const TFavoritePtr &f : GetFavoriteCollection())
            if (f->Caption == caption)
                return f;
        return nullptr;
    }

    bool uac = true;
    // What the browse dialog returns; empty stands for a cancelled one.
    std::wstring chosen;
    std::vector<std::wstring> browsed;
    // No value means that the user cancels the query, which is different from entering a blank
    // name.
    std::optional<std::wstring> groupName;
    std::vector<std::wstring> prompts;
};

} // namespace

TEST_F(ItemEditor, EdgeCasesOfOK)
{
    // Each case works on a fresh collection of Docs and Music in the main list, edits Music, and
    // is then judged by the editor's answer, the message boxes and the collection.
    struct Case
    {
        const char *name;
        // What the user does in the dialog; the editor is opened on the favourite captioned "Music".
        std::function<void(TfrmFolderEditor &)> steps;
        bool confirmed;
        // The exact texts in the order shown; an empty list means that no box may appear.
        std::vector<std::wstring> boxes;
        // Checked on the collection after the dialog ended.
        std::function<void()> check;
    };
    const std::wstring docs = Folder(L"Docs"), music = Folder(L"Music");
    auto enter = [](TfrmFolderEditor &form) { PressKey(form.edtCaption->Handle(), VK_RETURN); };
    auto noGroup = [](const std::wstring &caption) {
        // The caption is captured by value, because the returned check runs long after the
        // parameter is gone.
        return [caption] { EXPECT_EQ(FindFavoriteByCaption(caption), nullptr) << caption; };
    };
    const Case cases[] = {
        {"blank caption",
         [&](TfrmFolderEditor &form) {
             // Spaces alone count as an empty field. The dialog stays open after the message, and
             // WithEditor then closes it, which makes the answer false.
             Type(form.edtCaption, L"   ");
             enter(form);
             EXPECT_TRUE(form.Visible());
         },
         false,
         {L"Please fill all fields"},
         [&] { EXPECT_NE(ByCaption(L"Music"), nullptr); }},
        {"a bare program name",
         [&](TfrmFolderEditor &form) {
             Type(form.edtPath, L"notepad.exe");
             enter(form);
         },
         true,
         {},
         [&] {
             const std::wstring program = XFile::TestFileName(L"notepad.exe", L"", false);
             // Makes sure the expected value is a full path; otherwise two bare names could match
             // and prove nothing.
             EXPECT_NE(program.find(L'\\'), std::wstring::npos) << program;
             EXPECT_EQ(ByCaption(L"Music")->Path, program);
         }},
        {"a missing path asked, No stays",
         [&](TfrmFolderEditor &form) {
             // Set before the click, since the question comes up while OK is being handled. The
             // loop puts IDYES back for the next case.
             answer = IDNO;
             Type(form.edtPath, dir.File(L"Missing"));
             form.btnOK->Click();
             EXPECT_TRUE(form.Visible());
         },
         false,
         {L"The path is not exist. Are you sure you want to use it?"},
         [&] { EXPECT_EQ(ByCaption(L"Music")->Path, music); }},
        {"a missing path asked, Yes keeps it",
         [&](TfrmFolderEditor &form) {
             Type(form.edtPath, dir.File(L"Missing"));
             enter(form);
         },
         true,
         {L"The path is not exist. Are you sure you want to use it?"},
         [&] { EXPECT_EQ(ByCaption(L"Music")->Path, dir.File(L"Missing")); }},
        {"a caption taken in another letter case",
         [&](TfrmFolderEditor &form) {
             // Docs is the other entry, so only a comparison that ignores case finds the clash.
             Type(form.edtCaption, L"DOCS");
             enter(form);
         },
         false,
         {L"An item with this name already exists"},
         [&] { EXPECT_NE(ByCaption(L"Music"), nullptr); }},
        {"a path taken in another letter case",
         [&](TfrmFolderEditor &form) {
             Type(form.edtPath, Rtl::UpperCase(docs));
             enter(form);
         },
         false,
         {L"An item with this path already exists"},
         [&] { EXPECT_EQ(ByCaption(L"Music")->Path, music); }},
        {"Work created and cancelled",
         [&](TfrmFolderEditor &form) {
             groupName = L"Work";
             // With no groups yet, row 0 is the main list and row 1 creates a group. Once Work
             // exists it takes row 1, and creating moves down to row 2.
             ChooseGroupRow(form, 1);
             EXPECT_EQ(form.cbbGroup->Caption(), L"Work");
             // The group joins the collection as soon as it is named, while the dialog is still
             // open, so cancelling has to take it out again.
             EXPECT_NE(FindFavoriteGroup(1), nullptr);
             PressKey(form.edtCaption->Handle(), VK_ESCAPE);
         },
         false,
         {},
         [&] {
             EXPECT_EQ(FindFavoriteGroup(1), nullptr);
             EXPECT_EQ(ReadBytes(FileName()).find("Caption=Work"), std::string::npos);
             EXPECT_EQ(prompts, std::vector<std::wstring>{L"Please enter a group name"});
         }},
        {"Work created and chosen",
         [&](TfrmFolderEditor &form) {
             groupName = L"Work";
             ChooseGroupRow(form, 1);
             enter(form);
         },
         true,
         {},
         [&] {
             ASSERT_NE(FindFavoriteGroup(1), nullptr);
             EXPECT_EQ(FindFavoriteGroup(1)->Caption, L"Work");
             EXPECT_EQ(ByCaption(L"Music")->GroupIndex, 1);
             EXPECT_NE(ReadBytes(FileName()).find("Caption=Work"), std::string::npos);
         }},
        {"a blank group name makes no group",
         [&](TfrmFolderEditor &form) {
             groupName = L"  ";
             ChooseGroupRow(form, 1);
             // The selection falls back to the main list instead of staying on the row that
             // creates a group.
             EXPECT_EQ(form.cbbGroup->ItemIndex(), 0);
             enter(form);
         },
         true,
         {},
         [&] {
             EXPECT_EQ(FindFavoriteGroup(1), nullptr);
             EXPECT_EQ(ByCaption(L"Music")->GroupIndex, 0);
         }},
        {"a group name taken in another letter case",
         [&](TfrmFolderEditor &form) {
             groupName = L"Work";
             ChooseGroupRow(form, 1);
             groupName = L"WORK";
             // Row 2 is the creating row now that Work holds row 1. The name is refused and the
             // selection returns to Work.
             ChooseGroupRow(form, 2);
             EXPECT_EQ(form.cbbGroup->ItemIndex(), 1);
             // Back to the main list before confirming, which leaves Work without a member.
             ChooseGroupRow(form, 0);
             enter(form);
         },
         true,
         {L"The group with this name already exists"},
         // Created in the dialog and left: gone again.
         noGroup(L"Work")},
        {"Esc closes",
         [&](TfrmFolderEditor &form) {
             Type(form.edtCaption, L"Changed");
             PressKey(form.edtCaption->Handle(), VK_ESCAPE);
             EXPECT_FALSE(form.Visible());
         },
         false,
         {},
         [&] { EXPECT_EQ(FindFavoriteByCaption(L"Changed"), nullptr); }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Nothing may carry over from the case before: the collection, the file, the recorded
        // texts and the answers all start anew.
        FolderCollectionTesting::Reset();
        WriteFavorites(Section(0, docs, L"Docs") + Section(1, music, L"Music"));
        boxes.clear();
        prompts.clear();
        answer = IDYES;
        groupName.reset();
        // No key press may reach an edit as a character: an edit beeps at Enter and Esc.
        std::vector<WPARAM> characters;
        // Watches every message the loop takes. A WM_CHAR would mean that Enter or Esc was
        // translated and passed on to the edit instead of being used up by the form.
        const int hook = Ui::Application().AddMessageHook([&](MSG &msg, bool &) {
            if (msg.message == WM_CHAR)
                characters.push_back(msg.wParam);
        });
        const bool result = Edit(ByCaption(L"Music"), [&](TfrmFolderEditor &form) { c.steps(form); });
        // The hook refers to characters, which ends with this pass of the loop.
        Ui::Application().RemoveMessageHook(hook);
        EXPECT_EQ(result, c.confirmed);
        EXPECT_EQ(BoxTexts(), c.boxes);
        EXPECT_EQ(characters, std::vector<WPARAM>{});
        EXPECT_TRUE(IsFolderEditorClosed());
        c.check();
    }
}

TEST_F(ItemEditor, TheComputerFolderShowsItsNameAndKeepsAnEmptyPath)
{
    // An empty path is how the computer folder is stored; the name in the path box is only for
    // display.
    WriteFavorites(Section(0, L"", L"My computer"));
    std::wstring shown;
    EXPECT_TRUE(Edit(GetFavoriteCollection()[0], [&](TfrmFolderEditor &form) {
        shown = form.edtPath->Text();
        PressKey(form.edtPath->Handle(), VK_RETURN);
    }));
    EXPECT_EQ(shown, GetMyComputerName());
    EXPECT_FALSE(shown.empty());
    // The displayed name is neither saved as a path nor, as the empty list of boxes shows,
    // questioned as a missing one.
    EXPECT_EQ(GetFavoriteCollection()[0]->Path, L"");
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{});
}

TEST_F(ItemEditor, AGroupsLastMemberMovedOutRemovesTheGroup)
{
    const std::wstring docs = Folder(L"Docs"), music = Folder(L"Music");
    // Group 1, Old, has Docs as its only member, and group 2, Other, has Music.
    WriteFavorites(Section(0, L"", L"Old", 3, 1) + Section(1, docs, L"Docs", 0, 1) + Section(2, L"", L"Other", 3, 2) +
                   Section(3, music, L"Music", 0, 2));
    // The entry's own group is preselected; the first row puts it into the main list.
    EXPECT_TRUE(Edit(ByCaption(L"Docs"), [&](TfrmFolderEditor &form) {
        EXPECT_TRUE(form.cbbGroup->Visible());
        // The main list, Old, Other and the row that creates a group.
        EXPECT_EQ(form.cbbGroup->Items().Count(), 4u);
        EXPECT_EQ(form.cbbGroup->Items()[0], L"Show in main list");
        EXPECT_EQ(form.cbbGroup->Items()[3], L"Create a new group");
        ChooseGroupRow(form, 0);
        PressKey(form.edtCaption->Handle(), VK_RETURN);
    }));
    // Moving Docs out emptied Old, so it is gone from the collection and the file, while Other
    // still has Music and stays.
    EXPECT_EQ(FindFavoriteGroup(1), nullptr);
    EXPECT_NE(FindFavoriteGroup(2), nullptr);
    EXPECT_EQ(ByCaption(L"Docs")->GroupIndex, 0);
    EXPECT_EQ(ReadBytes(FileName()).find("Caption=Old"), std::string::npos);
}

// A group keeps its index when renamed (its members would lose it otherwise), and has no path that the
// computer folder's empty one could clash with.
TEST_F(ItemEditor, ARenamedGroupKeepsItsMembers)
{
    const std::wstring docs = Folder(L"Docs");
    // The computer entry and the group both have an empty path, so a path check that did not leave
    // groups out would report a clash here.
    WriteFavorites(Section(0, L"", L"Computer") + Section(1, L"", L"Work", 3, 1) + Section(2, docs, L"Docs", 0, 1));
    EXPECT_TRUE(Edit(ByCaption(L"Work"), [&](TfrmFolderEditor &form) {
        // A group cannot be put into another group, so the choice is hidden.
        EXPECT_FALSE(form.cbbGroup->Visible());
        Type(form.edtCaption, L"Projects");
        PressKey(form.edtCaption->Handle(), VK_RETURN);
    }));
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{});
    ASSERT_NE(FindFavoriteGroup(1), nullptr);
    EXPECT_EQ(FindFavoriteGroup(1)->Caption, L"Projects");
    EXPECT_EQ(ByCaption(L"Docs")->GroupIndex, 1);
    // Matches the three lines as one run, which ties the new caption to the same type and index in
    // the saved file.
    EXPECT_NE(ReadBytes(FileName()).find("Caption=Projects\r\nItemType=3\r\nGroupIndex=1"), std::string::npos);
}

TEST_F(ItemEditor, TheAdministratorBoxShowsForProgramsWhereUserAccountControlIs)
{
    const std::wstring program = dir.File(L"tool.exe"), document = dir.File(L"notes.txt");
    // The files are made for real, so that the paths exist when the editor opens on them.
    TestSupport::WriteBytes(program, "MZ");
    TestSupport::WriteBytes(document, "notes");
    struct Case
    {
        // Refers to the strings declared above the table, which outlive it.
        const std::wstring &path;
        bool uac;
        // What the editor should offer: the parameters box enabled and the administrator box
        // visible. Without User Account Control a program still takes parameters but shows no
        // administrator box; a document gets neither.
        bool parameters, admin;
    } cases[] = {
        {program, true, true, true},
        {program, false, true, false},
        {document, true, false, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.path) + (c.uac ? " with UAC" : " without UAC"));
        FolderCollectionTesting::Reset();
        WriteFavorites(Section(0, c.path, L"Entry"));
        uac = c.uac;
        bool parameters = false, admin = false;
        // The steps only look, so WithEditor closes the form and the answer does not matter.
        Edit(GetFavoriteCollection()[0], [&](TfrmFolderEditor &form) {
            parameters = form.edtParams->Enabled();
            admin = form.chkAsAdmin->Visible();
        });
        EXPECT_EQ(parameters, c.parameters);
        EXPECT_EQ(admin, c.admin);
    }
}

TEST_F(ItemEditor, TheBrowseButtonAsksForAFileOrAFolder)
{
    const std::wstring docs = Folder(L"Docs");
    const std::wstring document = dir.File(L"notes.txt"), program = dir.File(L"tool.exe");
    TestSupport::WriteBytes(document, "notes");
    TestSupport::WriteBytes(program, "MZ");
    WriteFavorites(Section(0, docs, L"Docs") + Section(1, document, L"Notes"));

    // A file: any file, from the file's folder; a program chosen takes parameters.
    chosen = program;
    EXPECT_TRUE(Edit(ByCaption(L"Notes"), [&](TfrmFolderEditor &form) {
        EXPECT_FALSE(form.edtParams->Enabled());
        form.btnOpenDir->Click();
        EXPECT_EQ(form.edtPath->Text(), program);
        EXPECT_TRUE(form.edtParams->Enabled());
        EXPECT_TRUE(form.chkAsAdmin->Visible());
        Type(form.edtParams, L"-x");
        form.chkAsAdmin->SetChecked(true);
        form.btnOK->Click();
    }));
    // The document's folder without the folders mark: one request, for a file.
    EXPECT_EQ(browsed, std::vector<std::wstring>{dir.Path()});
    ASSERT_NE(FolderCollection::FindFavoriteByPath(program), nullptr);
    EXPECT_EQ(FolderCollection::FindFavoriteByPath(program)->Params, L"-x");
    EXPECT_TRUE(FolderCollection::FindFavoriteByPath(program)->AsAdmin);

    // A folder: folders only, from the folder itself; cancelling keeps the path.
    browsed.clear();
    // An empty choice makes the browse dialog count as cancelled.
    chosen.clear();
    EXPECT_FALSE(Edit(ByCaption(L"Docs"), [&](TfrmFolderEditor &form) {
        form.btnOpenDir->Click();
        EXPECT_EQ(form.edtPath->Text(), docs);
    }));
    EXPECT_EQ(browsed, std::vector<std::wstring>{docs + L" [folders]"});
}

// The other program saves and this one reloads while the dialog is open: OK still lands on the entry
// as the file now holds it, and keeps what the other program wrote.
TEST_F(ItemEditor, AReloadWhileTheEditorIsOpenLosesNothing)
{
    const std::wstring docs = Folder(L"Docs"), other = Folder(L"Other");
    WriteFavorites(Section(0, docs, L"Docs"));
    // Holds on to the entry, so it stays valid after the reload has replaced the collection's
    // objects.
    TFavoritePtr held = GetFavoriteCollection()[0];
    EXPECT_TRUE(Edit(held, [&](TfrmFolderEditor &form) {
        const std::wstring temp = FileName() + L".other";
        TestSupport::WriteBytes(temp, kBom + Section(0, other, L"Other") + Section(1, docs, L"Docs") + kClosing);
        // Written beside the real file and moved over it, so the favourites file is replaced in
        // one step and is not seen half written.
        ASSERT_TRUE(MoveFileExW(temp.c_str(), FileName().c_str(), MOVEFILE_REPLACE_EXISTING));
        FolderCollection::ReloadFavorites();
        // Proves that the reload made new objects: the editor now holds an entry that is no longer
        // in the collection and has to find its successor when OK is pressed.
        ASSERT_EQ(GetFavoriteCollection().IndexOf(held.get()), -1);
        Type(form.edtCaption, L"Documents");
        PressKey(form.edtCaption->Handle(), VK_RETURN);
    }));
    const std::string saved = ReadBytes(FileName());
    EXPECT_NE(saved.find("Caption=Documents"), std::string::npos);
    EXPECT_NE(saved.find("Caption=Other"), std::string::npos);
    // The old caption must be gone, which shows that the entry was changed in place and not added
    // a second time.
    EXPECT_EQ(saved.find("Caption=Docs\r\n"), std::string::npos);
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"Other", L"Documents"}));
}

TEST_F(ItemEditor, AddToFavoritesStoresOnlyWhatTheEditorConfirms)
{
    const std::wstring docs = Folder(L"Docs"), projects = Folder(L"Projects");
    WriteFavorites(Section(0, L"", L"Work", 3, 1) + Section(1, docs, L"Docs", 0, 1));
    auto add = [&](const std::function<void(TfrmFolderEditor &)> &steps) {
        return WithEditor(steps, [&] {
            // Asks for the projects folder in group 1, which is Work.
            return FavoriteCommands::ShowAddToFavorites(projects, {300, 200}, -1, 1, L"", L"", nullptr);
        });
    };
    std::wstring title;
    EXPECT_FALSE(add([&](TfrmFolderEditor &form) {
        title = form.Caption();
        PressKey(form.edtCaption->Handle(), VK_ESCAPE);
    }));
    EXPECT_EQ(title, L"Add to Favorites");
    EXPECT_EQ(FolderCollection::FindFavoriteByPath(projects), nullptr);
    // Checked in the file as well as in the collection, so a favourite stored before the
    // confirmation would show in either.
    EXPECT_EQ(ReadBytes(FileName()).find("Projects"), std::string::npos);

    EXPECT_TRUE(add([&](TfrmFolderEditor &form) {
        // The proposed caption is the folder's own name, and the group asked for is already
        // chosen.
        EXPECT_EQ(form.edtCaption->Text(), L"Projects");
        EXPECT_EQ(form.cbbGroup->Caption(), L"Work");
        EXPECT_TRUE(TestSupport::SaveScreenshot(form.Handle(), L"TfrmFolderEditor_Adding"));
        Type(form.edtCaption, L"My projects");
        PressKey(form.edtCaption->Handle(), VK_RETURN);
    }));
    ASSERT_NE(FolderCollection::FindFavoriteByPath(projects), nullptr);
    EXPECT_EQ(FolderCollection::FindFavoriteByPath(projects)->Caption, L"My projects");
    EXPECT_EQ(FolderCollection::FindFavoriteByPath(projects)->GroupIndex, 1);
    EXPECT_NE(ReadBytes(FileName()).find("Caption=My projects"), std::string::npos);

    // A favourite already there, asked for in another group: the editor shows it there.
    EXPECT_TRUE(WithEditor(
        [&](TfrmFolderEditor &form) {
            // Only a new favourite gets the title Add to Favorites; for one that exists the title
            // is empty.
            EXPECT_EQ(form.Caption(), L"");
            // Docs is stored in group 1, but the editor opens on the main list that was asked for,
            // and OK moves it there.
            EXPECT_EQ(form.cbbGroup->ItemIndex(), 0);
            form.btnOK->Click();
        },
        [&] {
            return FavoriteCommands::ShowAddToFavorites(docs, {300, 200}, -1, 0, L"", L"", nullptr);
        }));
    EXPECT_EQ(FolderCollection::FindFavoriteByPath(docs)->GroupIndex, 0);
    // The group kept its other member.
    EXPECT_NE(FindFavoriteGroup(1), nullptr);
}

TEST_F(ItemEditor, ASecondEditWhileOneIsOpenIsRefused)
{
    const std::wstring docs = Folder(L"Docs"), music = Folder(L"Music");
    WriteFavorites(Section(0, docs, L"Docs") + Section(1, music, L"Music"));
    // Starts as true, so only a real refusal can turn it to false.
    bool second = true;
    EXPECT_TRUE(Edit(ByCaption(L"Docs"), [&](TfrmFolderEditor &form) {
        Type(form.edtCaption, L"Documents");
        // Were the second one shown, nothing would close it but this.
        const Ui::DelayedCallId rescue = Ui::CallDelayed(300, [&] { form.Close(); });
        second = ShowFolderFavoriteEditor(ByCaption(L"Music"), {0, 0}, L"Second", 0, nullptr);
        // Cancelled at once; otherwise the timer could close the first editor before its answer,
        // or fire after the form reference has gone out of use.
        Ui::CancelDelayed(rescue);
        // The refusal must leave the open editor as it was, down to the text already typed.
        EXPECT_EQ(form.edtCaption->Text(), L"Documents");
        PressKey(form.edtCaption->Handle(), VK_RETURN);
    }));
    EXPECT_FALSE(second);
    EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"Documents", L"Music"}));
}

TEST_F(ItemEditor, TheEditorLooksRightEditingAGroupedFavorite)
{
    const std::wstring docs = Folder(L"Docs");
    WriteFavorites(Section(0, L"", L"Work", 3, 1) + Section(1, docs, L"Docs", 0, 1));
    // Kept outside the steps, so the width can be compared after the dialog has ended.
    RECT client{};
    EXPECT_FALSE(WithEditor(
        [&](TfrmFolderEditor &form) {
            GetClientRect(form.Handle(), &client);
            wchar_t className[64] = {};
            GetClassNameW(form.Handle(), className, 64);
            EXPECT_STREQ(className, L"TfrmFolderEditor");
            EXPECT_EQ(form.cbbGroup->Caption(), L"Work");
            // Every control inside the client area, the labels left of their boxes.
            for (Ui::TControl *c : std::initializer_list<Ui::TControl *>{form.edtCaption, form.edtPath, form.btnOpenDir,
                                                                         form.edtParams, form.cbbGroup, form.btnOK})
            {
                EXPECT_LE(c->Left() + c->Width(), client.right);
                EXPECT_LE(c->Top() + c->Height(), client.bottom);
            }
            EXPECT_LT(form.lblGroup->Left() + form.lblGroup->Width(), form.cbbGroup->Left());
            EXPECT_TRUE(Ui::HasNamedPicture(L"IconOpenDir"));
            EXPECT_TRUE(TestSupport::SaveScreenshot(form.Handle(), L"TfrmFolderEditor_Editing"));
        },
        [&] {
            return ShowFolderFavoriteEditor(ByCaption(L"Docs"), {300, 200}, L"Favorite Editor", 1, nullptr);
        }));
    EXPECT_EQ(client.right, 345);
}

TEST_F(ItemEditor, TheFolderProgramsEditorHasATaskbarButtonAndTheProgramsIcon)
{
    // The form is made anew under the folder program's host, because the one made before would
    // keep the window it already had.
    FolderEditorTesting::FreeForm();
    SetFolderListHost(&FolderProgramListHost());
    const std::wstring docs = Folder(L"Docs");
    WriteFavorites(Section(0, docs, L"Docs"));
    LONG_PTR exStyle = 0;
    // Starts as a value that is not null, so the null expected below can only come from GetWindow.
    HWND owner = reinterpret_cast<HWND>(1);
    HICON icon = nullptr;
    Edit(GetFavoriteCollection()[0], [&](TfrmFolderEditor &form) {
        exStyle = GetWindowLongPtrW(form.Handle(), GWL_EXSTYLE);
        // Read while the dialog is open. A top-level window with WS_EX_APPWINDOW and no owner gets
        // a taskbar button.
        owner = GetWindow(form.Handle(), GW_OWNER);
        icon = reinterpret_cast<HICON>(SendMessageW(form.Handle(), WM_GETICON, ICON_SMALL, 0));
    });
    EXPECT_TRUE(exStyle & WS_EX_APPWINDOW);
    EXPECT_EQ(owner, nullptr);
    EXPECT_NE(icon, nullptr);
    // The form object is still there after the dialog has closed, so its icon name can be read
    // now.
    EXPECT_EQ(Ui::FormIconName(*FolderEditorTesting::Form()), L"AMAINICONF");
}
