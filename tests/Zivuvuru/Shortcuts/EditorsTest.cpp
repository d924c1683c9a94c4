// The two editor dialogs: the shortcut editor of the palette and the workspace editor, shown for
// real and driven from inside their modal loops.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Fuzzy/Item.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/CheckBox.h"
#include "Platform/Ui/ComboBoxEx.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/HotKey.h"
#include "Platform/Ui/ImageList.h"
#include "Zivuvuru/Program/PaletteHost.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Shortcuts/HotkeyEditor.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Workspace/WorkspaceEditor.h"
#include "Zivuvuru/Workspace/WorkspaceEditorRules.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ModalDialog.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"
#include "tests/Zivuvuru/ProgramFixture.h"

namespace
{

// Fills just the three fields that the rules under test look at. The pointer is handed to the
// caller, and pushing it into a TWorkspaceList passes the ownership on to the list.
std::unique_ptr<TWorkspaceItem> Item(const std::wstring &name, const std::wstring &id, int icon)
{
    auto item = std::make_unique<TWorkspaceItem>();
    item->Name = name;
    item->ID = id;
    item->IconIndex = icon;
    return item;
}

// Drops one trailing backslash at most, so "C:\Dir\" and "C:\Dir" compare as equal when the
// working directory of a link is checked. The empty test comes first because back() on an empty
// string is undefined.
std::wstring WithoutBackslash(std::wstring path)
{
    if (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

// Returns bare names without the folder, in the order the file system gives them. Skipping names
// that start with a dot removes "." and "..", but a file such as ".x" would be skipped as well. A
// folder that can't be read gives an empty vector, the same as an empty one.
std::vector<std::wstring> FilesIn(const TestSupport::TempDir &dir)
{
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(dir.File(L"*").c_str(), &found);
    // FindFirstFileW reports failure with INVALID_HANDLE_VALUE, not with null, and such a handle
    // must not reach FindNextFileW or FindClose.
    if (find == INVALID_HANDLE_VALUE)
        return files;
    // The first entry is already in found when the loop starts, so the body has to run before
    // FindNextFileW fetches the next one.
    do
        if (found.cFileName[0] != L'.')
            files.push_back(found.cFileName);
    while (FindNextFileW(find, &found));
    FindClose(find);
    return files;
}

// The built program file, kept loaded for the process: the editor, made once, takes its icons from
// it when it is made.
HMODULE IconModule()
{
    // The static runs the load once, and a failure is remembered as null for the rest of the
    // process. The flags map the file for its resources alone, without running its code, which is
    // enough for LoadImageW.
    static HMODULE program = LoadLibraryExW(TestProgram::ProgramPath().c_str(), nullptr,
                                            LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    return program;
}

// Message boxes, beeps and the save dialog answered by the test; the configuration (and so the
// workspace list and "shortcuts.ini") in a folder of its own; the workspace icons from the built
// program file.
class Editors : public UiTest, public TestSupport::AskedBoxes
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Kept before the folder is redirected, because TearDown puts this value back. The
        // redirection in turn comes before the resets, so settings and shortcuts read from then on
        // belong to the temporary folder.
        savedFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = configDir.Path();
        ZivuvuruCommonTesting::ResetSettings();
        WorkspaceListTesting::Reset();
        HotkeysTesting::Reset();
        InstallPaletteHost();
        // A fatal failure here leaves SetUp at once and the test body is not run, but TearDown
        // still is. That is why TearDown has to cope with hooks that were not installed.
        ASSERT_NE(IconModule(), nullptr);
        WorkspaceEditorTesting::SetIconModule(IconModule());
        // An editor an earlier test of the exe made has no icons of the program: the next one is
        // made with them.
        if (TWorkspaceEditor *stale = WorkspaceEditorForm())
            Ui::FreeAndNil(stale);
        StartAnswering();
        Ui::SetErrorBeepHook([this] { ++beeps; });
        // Stands in for the save dialog. It notes what the editor proposed before it decides, so a
        // cancelled call leaves a record too. An empty chosen answers as Cancel; otherwise the
        // path is put into the dialog and the call reports success.
        Ui::SetSaveDialogHook([this](Ui::TFileSaveDialog &dialog) {
            folders.push_back(dialog.Folder);
            proposed.push_back(dialog.FileName);
            // The filters of successive calls are appended to one string, so three dialogs with
            // one filter each leave "Shortcut|*.lnk;" three times in a row.
            for (const auto &type : dialog.FileTypes)
                types += type.DisplayName + L"|" + type.FileMask + L";";
            if (chosen.empty())
                return false;
            dialog.FileName = chosen;
            return true;
        });
    }
    void TearDown() override
    {
        StopAnswering();
        // Both hooks capture this fixture, so they have to go before it is destroyed; a later beep
        // or dialog would otherwise call into a dead object.
        Ui::SetErrorBeepHook(nullptr);
        Ui::SetSaveDialogHook(nullptr);
        UiTest::TearDown();
        // The message shows the first error only. The inner check is needed because the streamed
        // text is built from errors[0], which doesn't exist when the vector is empty.
        EXPECT_TRUE(errors.empty()) << Rtl::ToUtf8(errors.empty() ? L"" : errors[0]);
        HotkeysTesting::Reset();
        WorkspaceListTesting::Reset();
        ZivuvuruCommonTesting::ResetSettings();
        // Put back last, so that the resets above still run against the temporary folder and not
        // against the folder that was set before the test.
        ZivuvuruConfigurationFolder = savedFolder;
    }

    // EditWorkspace for a workspace without a window, with steps run inside its modal loop; a dialog
    // the steps left open is closed as Esc closes it.
    int EditNew(const std::function<void(TWorkspaceEditor &)> &steps, Ui::TForm *over = nullptr)
    {
        // The name, icon and two flags are the fixture's own members and work in both directions:
        // a test sets them before the call and reads what the editor wrote back after it. The
        // return value is the modal result. A null over means that there is no calling form to
        // centre on.
        return TestSupport::RunInsideModalLoop(WorkspaceEditorForm, steps, CloseForm, [&] {
            return EditWorkspace(over, nullptr, caption, L"QuorvelleZivuvuruTest", icon, saveChanges, autoLoad);
        });
    }
    // EditShortcut over no palette and no workspace, with steps inside its modal loop.
    bool EditKey(Ui::TShortCut &shortCut, const std::function<void(TfrmHotkeyEditor &)> &steps,
                 Ui::TForm *palette = nullptr)
    {
        // The shortcut goes in as the initial value and comes back changed only when the editor
        // was confirmed with a different one; the result tells the two outcomes apart.
        return TestSupport::RunInsideModalLoop(HotkeyEditorForm, steps, CloseForm,
                                               [&] { return EditShortcut(palette, nullptr, shortCut); });
    }
    static void CloseForm(Ui::TForm &form)
    {
        form.Close();
    }

    // A key pressed in the hot-key control as the user presses it, Ctrl first when it is held. The
    // control reads the key of its characters from their scan code.
    static void PressInto(TfrmHotkeyEditor &form, WORD key, bool ctrl)
    {
        HWND wnd = form.htkHotkey->Handle();
        // Builds lParam as Windows does for a real key: repeat count 1 in the low word, the scan
        // code from bit 16 up, and for a release the two top bits, previously down and now going
        // up. With scan code 0x2E a press gives 0x002E0001 and a release 0xC02E0001.
        auto keyMessage = [wnd](UINT message, WORD vk, bool up) {
            LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
            PostMessageW(wnd, message, vk, 1 | scan | (up ? 0xC0000000 : 0));
        };
        // The messages are only posted here and get handled in ProcessMessages, so Ctrl has to
        // stay held until that call returns. Released earlier, the key would be handled as if
        // pressed alone. The release of Ctrl is posted afterwards and needs a second round of
        // messages.
        HoldKey(VK_CONTROL, ctrl);
        if (ctrl)
            keyMessage(WM_KEYDOWN, VK_CONTROL, false);
        keyMessage(WM_KEYDOWN, key, false);
        keyMessage(WM_KEYUP, key, true);
        Ui::Application().ProcessMessages();
        HoldKey(VK_CONTROL, false);
        if (ctrl)
            keyMessage(WM_KEYUP, VK_CONTROL, true);
        Ui::Application().ProcessMessages();
    }
    TestSupport::TempDir configDir;
    std::wstring savedFolder;
    // Counts the error beeps since the start of the test; reserved keys and a link that can't be
    // written are told by it.
    int beeps = 0;
    std::wstring chosen; // empty: the save dialog is cancelled
    // One entry per save dialog, cancelled ones included: the folder it opened in and the file
    // name it offered.
    std::vector<std::wstring> folders, proposed;
    std::wstring types;
    std::wstring caption;
    // Counted from 1, while the combo box counts from 0, so icon 4 is row 3. A 0 lets the editor
    // preselect the first free icon.
    int icon = 0;
    bool saveChanges = false, autoLoad = false;
};

} // namespace

// ---------------------------------------------------------------- the rules

TEST(WorkspaceEditorRules, NamesAreCheckedAgainstTheOtherWorkspacesIgnoringCase)
{
    TWorkspaceList list;
    list.push_back(Item(L"Work", L"001", 9));
    list.push_back(Item(L"Home", L"002", 10));
    // Exactly at the limit and therefore accepted; the last case adds one character to it and is
    // refused.
    const std::wstring longest(MaxWorkspaceNameLength, L'x');
    struct Case
    {
        // ownID names the workspace being edited, whose own entry must not count as a clash. That
        // is why "WORK" passes for 001, which is "Work" itself, but "work" fails for 002. An empty
        // ID matches no entry, so a new workspace is compared with the whole list.
        std::wstring name, ownID, error;
    } cases[] = {
        {L"WORK", L"001", L""}, // its own name in another case
        {L"work", L"002", L"An item with this name already exists"},
        {L"HOME", L"", L"An item with this name already exists"}, // a workspace not listed yet
        {L"Play", L"001", L""},
        {L"", L"001", L"Please fill all fields"},
        {L"1|Work", L"003", L"The name must not contain \"|\""},
        {L"Work|", L"001", L"The name must not contain \"|\""},
        {longest, L"003", L""},
        {longest + L"y", L"003", L"The name must not be longer than 100 characters"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WorkspaceNameError(c.name, c.ownID, &list), c.error)
            << Rtl::ToUtf8(c.name) << " " << Rtl::ToUtf8(c.ownID);
}

TEST(WorkspaceEditorRules, ANewWorkspaceTakesTheFirstIconFromNineUpThatNobodyHas)
{
    struct Case
    {
        // The search fills gaps and doesn't depend on the order of the list: with 10, 9 and 12 in
        // use it gives 11, with 9 and 11 it gives 10. Icons 1 to 8 play no part, so having them
        // all in use still gives 9.
        std::vector<int> used;
        int expected;
    } cases[] = {
        {{}, 9}, {{1, 2, 3, 4, 5, 6, 7, 8}, 9}, {{9, 10}, 11}, {{10, 9, 12}, 11}, {{9, 11}, 10},
    };
    for (const Case &c : cases)
    {
        TWorkspaceList list;
        for (int used : c.used)
            list.push_back(Item(L"W" + std::to_wstring(used), std::to_wstring(100 + used), used));
        EXPECT_EQ(FirstFreeWorkspaceIcon(&list), c.expected) << testing::PrintToString(c.used);
    }
    // With each icon from 9 to WorkspaceIconCount in use there is nothing left to offer, and the
    // answer is 0, which is no icon number. A null list counts as an empty one and gives 9.
    TWorkspaceList full;
    for (int used = 9; used <= WorkspaceIconCount; ++used)
        full.push_back(Item(L"W", std::to_wstring(100 + used), used));
    EXPECT_EQ(FirstFreeWorkspaceIcon(&full), 0);
    EXPECT_EQ(FirstFreeWorkspaceIcon(nullptr), 9);
}

TEST(WorkspaceEditorRules, TheShortcutFileEndsInLnk)
{
    struct Case
    {
        // Only a final ".lnk", in any case, is cut from the name. "Work.txt" stays whole, since
        // the ending belongs to the name the user typed, and the dot in "v1.5 Work" must not be
        // taken for the start of an extension. The folder keeps its trailing backslash.
        const wchar_t *chosen, *folder, *name;
    } cases[] = {
        {L"C:\\Desk\\Work", L"C:\\Desk\\", L"Work"},           {L"C:\\Desk\\Work.lnk", L"C:\\Desk\\", L"Work"},
        {L"C:\\Desk\\Work.LNK", L"C:\\Desk\\", L"Work"},       {L"C:\\Desk\\Work.txt", L"C:\\Desk\\", L"Work.txt"},
        {L"C:\\Desk\\v1.5 Work", L"C:\\Desk\\", L"v1.5 Work"},
    };
    for (const Case &c : cases)
    {
        std::wstring folder, name;
        ShortcutFileParts(c.chosen, folder, name);
        EXPECT_EQ(folder, c.folder) << Rtl::ToUtf8(c.chosen);
        EXPECT_EQ(name, c.name) << Rtl::ToUtf8(c.chosen);
    }
}

TEST(HotkeyEditorRules, TheBasicEditingKeysHelpAndClosingAreReserved)
{
    struct Case
    {
        // A shortcut is the key code with modifier flags combined into it, and it has to match as
        // a whole: Ctrl+C is reserved but Ctrl+Shift+C is not, F4 only together with Alt, F1 only
        // without Ctrl. The value 0 means no shortcut and must stay allowed, so that a shortcut
        // can be removed.
        Ui::TShortCut shortCut;
        bool reserved;
    } cases[] = {
        {Ui::scCtrl | 'A', true},    {Ui::scCtrl | 'Z', true},
        {Ui::scCtrl | 'X', true},    {Ui::scCtrl | 'C', true},
        {Ui::scCtrl | 'V', true},    {VK_F1, true},
        {Ui::scAlt | VK_F4, true},   {Ui::scCtrl | Ui::scShift | 'C', false},
        {Ui::scCtrl | 'B', false},   {VK_F4, false},
        {Ui::scCtrl | VK_F1, false}, {0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsReservedShortCut(c.shortCut), c.reserved) << Rtl::ToUtf8(Ui::ShortCutToText(c.shortCut));
}

// ---------------------------------------------------------------- the workspace editor

TEST_F(Editors, TheWorkspaceEditorRefusesBlankBarredAndTakenNamesAndStaysOpen)
{
    // The edited workspace is passed as null and so has no entry of its own; the name "Other" is
    // therefore taken for it.
    GetWorkspaces()->push_back(Item(L"Other", L"001", 9));
    caption = L"Start";
    int result = EditNew([&](TWorkspaceEditor &form) {
        EXPECT_EQ(form.Caption(), L"Workspace Editor");
        EXPECT_EQ(form.edtCaption->Text(), L"Start");
        EXPECT_TRUE(form.btnShortcut->Enabled());
        // The shortcut button follows the text of the edit: without a name there is nothing a link
        // could open.
        Type(form.edtCaption, L"");
        EXPECT_FALSE(form.btnShortcut->Enabled());

        // One character over the limit of 100.
        const std::wstring tooLong(101, L'n');
        // The name is trimmed before it is checked, and the comparison ignores case: " other "
        // clashes with "Other", and three blanks count as an empty name. After each refusal the
        // modal result must still be mrNone, or the modal loop would end and the next name could
        // not be tried.
        for (const std::wstring &name : {std::wstring(L"A|B"), tooLong, std::wstring(L" other "), std::wstring(L"   ")})
        {
            Type(form.edtCaption, name);
            form.btnOk->Click();
            EXPECT_EQ(form.ModalResult(), Ui::mrNone) << Rtl::ToUtf8(name);
        }
        // The trimmed name is written back into the edit: blanks leave it empty.
        EXPECT_EQ(form.edtCaption->Text(), L"");
        // One box for each refused name, in the order in which the names were typed.
        EXPECT_EQ(BoxTexts(),
                  (std::vector<std::wstring>{L"The name must not contain \"|\"",
                                             L"The name must not be longer than 100 characters",
                                             L"An item with this name already exists", L"Please fill all fields"}));
        // The masks keep just the button and icon bits, so other flags of the box don't affect the
        // comparison.
        for (const Box &box : boxes)
            EXPECT_EQ(box.Flags & (MB_ICONMASK | MB_TYPEMASK), static_cast<UINT>(MB_OK | MB_ICONERROR));

        Type(form.edtCaption, L"  New one ");
        // Enter in the name confirms.
        PressKey(form.edtCaption->Handle(), VK_RETURN);
        EXPECT_EQ(form.ModalResult(), Ui::mrOk);
    });
    EXPECT_EQ(result, Ui::mrOk);
    EXPECT_EQ(caption, L"New one");
    // Still the four refusals: confirming a valid name asks nothing and reports nothing.
    EXPECT_EQ(boxes.size(), 4u);
}

TEST_F(Editors, TheWorkspaceEditorPreselectsTheFirstFreeIconAndWritesBackEvenWhenCancelled)
{
    GetWorkspaces()->push_back(Item(L"Nine", L"001", 9));
    GetWorkspaces()->push_back(Item(L"Ten", L"002", 10));
    caption = L"  Fresh ";
    icon = 0;
    autoLoad = true;
    saveChanges = false;
    int result = EditNew([&](TWorkspaceEditor &form) {
        EXPECT_EQ(form.ImageList1->Width(), 32);
        EXPECT_EQ(form.ImageList1->Count(), WorkspaceIconCount);
        EXPECT_EQ(form.ComboBoxEx1->Count(), WorkspaceIconCount);
        // Icons 9 and 10 belong to listed workspaces, so the search from 9 up ends at 11, which is
        // row 10 of the combo box.
        EXPECT_EQ(form.ComboBoxEx1->ItemIndex(), 10); // icon 11
        EXPECT_TRUE(form.chkAutoLoad->Checked());
        EXPECT_FALSE(form.chkSaveChanges->Checked());
        // Changed just before Esc so that the write-back can be seen: saveChanges went in as false
        // and has to come out as true although the result is mrCancel. A caller that must not take
        // over cancelled values has to look at the result.
        form.chkSaveChanges->SetChecked(true);
        PressKey(form.edtCaption->Handle(), VK_ESCAPE);
        EXPECT_EQ(form.ModalResult(), Ui::mrCancel);
    });
    EXPECT_EQ(result, Ui::mrCancel);
    EXPECT_EQ(icon, 11);
    EXPECT_EQ(caption, L"Fresh");
    EXPECT_TRUE(saveChanges);
    EXPECT_TRUE(autoLoad);
    EXPECT_TRUE(boxes.empty());

    // The program carries every icon in both sizes: the data form's small list takes them too.
    for (int n = 1; n <= WorkspaceIconCount; ++n)
        for (int size : {16, 32})
        {
            const std::wstring name = L"Icon_" + std::to_wstring(n);
            HANDLE image = LoadImageW(IconModule(), name.c_str(), IMAGE_ICON, size, size, 0);
            ICONINFO info{};
            BITMAP bits{};
            // GetIconInfo hands out new copies of the colour and mask bitmaps, which the caller
            // has to delete. The icon was loaded without LR_SHARED, so it needs DestroyIcon as
            // well; the loop would otherwise leave handles behind for each icon and size.
            ASSERT_TRUE(image && GetIconInfo(static_cast<HICON>(image), &info)) << n;
            GetObjectW(info.hbmColor, sizeof(bits), &bits);
            EXPECT_EQ(bits.bmWidth, size) << n;
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
            DestroyIcon(static_cast<HICON>(image));
        }

    // A workspace that has its icon keeps it; the editor is centred over the calling form.
    Ui::TForm over(nullptr);
    // The odd position and size make the rounding matter: for an editor 400 wide the left edge is
    // 101 + (601 - 400) / 2 = 201, with the half pixel cut off.
    over.SetBounds(101, 51, 601, 401);
    icon = 4;
    EditNew(
        [&](TWorkspaceEditor &form) {
            EXPECT_EQ(form.ComboBoxEx1->ItemIndex(), 3);
            EXPECT_EQ(form.Left(), 101 + (601 - form.Width()) / 2);
            EXPECT_EQ(form.Top(), 51 + (401 - form.Height()) / 2);
        },
        &over);
    EXPECT_EQ(icon, 4);
}

TEST_F(Editors, EachIconIsPickedInTheRealComboByKeyAndByMouse)
{
    caption = L"Icons";
    icon = 1;
    int result = EditNew([&](TWorkspaceEditor &form) {
        HWND comboEx = form.ComboBoxEx1->Handle();
        // A ComboBoxEx control is a wrapper around an ordinary combo box, its child window. Focus,
        // keys and the drop-down state are handled by that child, so the test talks to it
        // directly.
        auto combo = reinterpret_cast<HWND>(SendMessageW(comboEx, CBEM_GETCOMBOCONTROL, 0, 0));
        ASSERT_NE(combo, nullptr);
        COMBOBOXINFO info{};
        // cbSize has to be set before the call, or GetComboBoxInfo fails. The test needs the
        // structure for hwndList, the window of the drop-down list.
        info.cbSize = sizeof(info);
        ASSERT_TRUE(GetComboBoxInfo(combo, &info));
        const int count = form.ComboBoxEx1->Count();
        ASSERT_EQ(count, WorkspaceIconCount);
        int selects = 0;
        // The handler refers to a local counter, while the form lives on after these steps; it is
        // therefore taken off again before the lambda ends.
        form.ComboBoxEx1->OnSelect = [&](Ui::TComponent *) { ++selects; };
        auto open = [&] {
            SetFocus(combo);
            SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
            Ui::Application().ProcessMessages();
        };

        // The open list shows many rows, not a sliver.
        open();
        RECT list{};
        GetWindowRect(info.hwndList, &list);
        EXPECT_GE(list.bottom - list.top, 200);
        TestSupport::SaveScreenshot(info.hwndList, L"WorkspaceEditorIconList");
        // With the list open, Esc belongs to the list. It must fold up and leave the dialog
        // running; the same key would otherwise cancel the editor.
        PressKey(combo, VK_ESCAPE);
        EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
        EXPECT_TRUE(form.Modal());

        // Down, then Enter, from the first icon to the last.
        form.ComboBoxEx1->SetItemIndex(0);
        for (int i = 1; i < count; ++i)
        {
            open();
            PressKey(combo, VK_DOWN);
            PressKey(combo, VK_RETURN);
            EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), 0) << i;
            EXPECT_EQ(form.ComboBoxEx1->ItemIndex(), i);
            EXPECT_EQ(form.ModalResult(), Ui::mrNone) << i; // Enter chose the icon, not OK
        }
        // One selection for each confirmed row. Setting the index from code and leaving the list
        // with Esc must not be reported as a choice of the user.
        EXPECT_EQ(selects, count - 1);

        // A click on a row of the open list.
        for (int i : {0, 5, count - 1})
        {
            open();
            // Scrolls the row into view first; the rectangle of a row outside the visible part
            // would give a point that can't be clicked.
            SendMessageW(info.hwndList, LB_SETTOPINDEX, i, 0);
            RECT row{};
            ASSERT_NE(SendMessageW(info.hwndList, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&row)), LB_ERR);
            // The rectangle is in client coordinates of the list, which is also what the mouse
            // messages expect, so the middle of the row can be passed on unconverted.
            const LPARAM at = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
            SendMessageW(info.hwndList, WM_MOUSEMOVE, 0, at);
            SendMessageW(info.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageW(info.hwndList, WM_LBUTTONUP, 0, at);
            Ui::Application().ProcessMessages();
            EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), 0) << i;
            EXPECT_EQ(form.ComboBoxEx1->ItemIndex(), i);
        }
        form.ComboBoxEx1->OnSelect = nullptr;
        form.btnOk->Click();
    });
    EXPECT_EQ(result, Ui::mrOk);
    // The last click chose row count - 1, which is icon number WorkspaceIconCount when counted
    // from 1.
    EXPECT_EQ(icon, WorkspaceIconCount);
}

TEST_F(Editors, CreateShortcutWritesALinkThatOpensTheWorkspaceByName)
{
    // Apart from the configuration folder, so that a listing of it shows links and nothing the
    // program saves for itself.
    TestSupport::TempDir desk;
    caption = L"Work";
    EditNew([&](TWorkspaceEditor &form) {
        // Cancelled: nothing is written and the editor stays.
        form.btnShortcut->Click();
        EXPECT_TRUE(FilesIn(desk).empty());
        EXPECT_TRUE(form.Modal());
        EXPECT_EQ(form.ModalResult(), Ui::mrNone);

        // The hook reads chosen at each click, so changing it here decides the answer of the next
        // dialog. It is given without an extension; the editor has to add ".lnk".
        chosen = desk.File(L"Work");
        form.btnShortcut->Click();
        // Into a folder that is not there: the error beep.
        chosen = desk.File(L"Missing\\Work");
        form.btnShortcut->Click();
        EXPECT_EQ(form.ModalResult(), Ui::mrNone);
        TestSupport::SaveScreenshot(form.Handle(), L"WorkspaceEditor");
    });
    // Three clicks, three dialogs: the cancelled one and the one with the missing folder are
    // recorded as well. The ASSERT guards the indexing below.
    ASSERT_EQ(folders.size(), 3u);
    wchar_t desktop[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_DESKTOP, nullptr, SHGFP_TYPE_CURRENT, desktop);
    // The desktop until a file was chosen, then the folder of that file.
    EXPECT_EQ(folders[0], desktop);
    EXPECT_EQ(folders[1], desktop);
    EXPECT_EQ(folders[2], desk.Path());
    EXPECT_EQ(proposed[0], L"Work");
    EXPECT_EQ(types, L"Shortcut|*.lnk;Shortcut|*.lnk;Shortcut|*.lnk;");
    // Only the missing folder beeps. Cancelling is silent, and so is success.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(FilesIn(desk), std::vector<std::wstring>{L"Work.lnk"});

    // The file is read back through the Shell's own link object, so the test checks what Windows
    // will see and not the bytes. This needs COM to be initialised on the thread.
    Rtl::ComPtr<IShellLinkW> link;
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid()));
    auto file = link.As<IPersistFile>();
    ASSERT_TRUE(file);
    ASSERT_HRESULT_SUCCEEDED(file->Load(desk.File(L"Work.lnk").c_str(), STGM_READ));
    wchar_t text[MAX_PATH] = {};
    link->GetArguments(text, MAX_PATH);
    EXPECT_STREQ(text, L"/w Work");
    const std::wstring program = Rtl::ProgramFilePath();
    link->GetWorkingDirectory(text, MAX_PATH);
    EXPECT_TRUE(Rtl::SameText(WithoutBackslash(text), WithoutBackslash(Rtl::ExtractFilePath(program))))
        << Rtl::ToUtf8(text);
    // SLGP_RAWPATH returns the path as it is stored, without expanding environment variables.
    link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    EXPECT_TRUE(Rtl::SameText(text, program)) << Rtl::ToUtf8(text);
    int showCmd = 0;
    link->GetShowCmd(&showCmd);
    EXPECT_EQ(showCmd, SW_SHOWNORMAL);
}

// ---------------------------------------------------------------- the shortcut editor

TEST_F(Editors, TheShortcutEditorRefusesReservedKeysAndAsksBeforeTakingAnothersShortcut)
{
    Ui::TActionList actions(nullptr);
    auto *refresh = Ui::Own<Ui::TAction>(&actions);
    refresh->SetName(L"actRefresh");
    refresh->SetShortCut(VK_F5);
    refresh->SetActionList(&actions);
    auto *closeTab = Ui::Own<Ui::TAction>(&actions);
    closeTab->SetName(L"actCloseTab");
    closeTab->SetShortCut(Ui::scCtrl | 'W');
    closeTab->SetActionList(&actions);
    // Registering is what makes Ctrl+W count as taken; an action that merely exists in a list
    // would not be found as its holder.
    RegisterHotkeys(&actions, hlTabs, false);

    Ui::TShortCut shortCut = VK_F5;
    bool changed = EditKey(shortCut, [&](TfrmHotkeyEditor &form) {
        EXPECT_EQ(form.ShortCut(), VK_F5);
        EXPECT_EQ(form.ShortCutInitial, VK_F5);
        // Ctrl+C is reserved, so it is refused while typing: one beep, and the control keeps F5.
        PressInto(form, 'C', true);
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(form.ShortCut(), VK_F5);

        // A shortcut held by another action is accepted by the control without a beep. The
        // question comes only with OK.
        PressInto(form, 'W', true);
        EXPECT_EQ(form.ShortCut(), Ui::scCtrl | 'W');
        EXPECT_EQ(beeps, 1);
        // With No the editor stays open and the user can press another key; ModalResult has to
        // remain mrNone. The Yes further down answers a second box, which makes two in all.
        answer = IDNO;
        form.btnOk->Click();
        EXPECT_EQ(form.ModalResult(), Ui::mrNone);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, L"This shortcut is already in use. Would you like to overwrite it?");
        EXPECT_EQ(boxes[0].Flags & (MB_ICONMASK | MB_TYPEMASK), static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
        TestSupport::SaveScreenshot(form.Handle(), L"ShortcutEditor");
        answer = IDYES;
        // Enter is the OK button's.
        PressKey(form.htkHotkey->Handle(), VK_RETURN);
        EXPECT_EQ(form.ModalResult(), Ui::mrOk);
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(shortCut, Ui::scCtrl | 'W');
    EXPECT_EQ(boxes.size(), 2u);

    // A free shortcut is taken without a question; the unchanged one cancels; so does Esc. Over the
    // palette the editor is centred and owned by it.
    Ui::TForm palette(nullptr);
    palette.SetBounds(201, 101, 401, 301);
    // The palette is not shown here, so its window has to be created before its handle can serve
    // as the owner of the editor.
    palette.HandleNeeded();
    shortCut = VK_F5;
    EXPECT_TRUE(EditKey(
        shortCut,
        [&](TfrmHotkeyEditor &form) {
            EXPECT_EQ(form.PopupParent(), palette.Handle());
            EXPECT_EQ(form.Left(), 201 + (401 - form.Width()) / 2);
            EXPECT_EQ(form.Top(), 101 + (301 - form.Height()) / 2);
            PressInto(form, 'R', true);
            // 96 dpi is 100 % and 144 dpi is 150 %. The scaling is set back to 96 afterwards
            // because later calls may show the same form again.
            for (int dpi : {96, 144})
            {
                form.ScaleForDpi(dpi);
                TestSupport::SaveScreenshot(form.Handle(), L"ShortcutEditor_" + std::to_wstring(dpi));
            }
            form.ScaleForDpi(96);
            form.btnOk->Click();
        },
        &palette));
    EXPECT_EQ(shortCut, Ui::scCtrl | 'R');
    EXPECT_EQ(boxes.size(), 2u);
    // The editor starts with Ctrl+R and nothing is pressed, so OK has nothing to change and ends
    // as mrCancel; the caller gets false and need not save.
    EXPECT_FALSE(EditKey(shortCut, [&](TfrmHotkeyEditor &form) {
        form.btnOk->Click();
        EXPECT_EQ(form.ModalResult(), Ui::mrCancel);
    }));
    // Ctrl+T was typed but not confirmed, so the variable has to keep Ctrl+R.
    EXPECT_FALSE(EditKey(shortCut, [&](TfrmHotkeyEditor &form) {
        PressInto(form, 'T', true);
        PressKey(form.htkHotkey->Handle(), VK_ESCAPE);
        EXPECT_EQ(form.ModalResult(), Ui::mrCancel);
    }));
    EXPECT_EQ(shortCut, Ui::scCtrl | 'R');
    // The list is a local object; it has to leave the registry before it is destroyed.
    UnregisterActionList(&actions);
}

// A request while the editor shows (from another window's palette) takes the dialog over; the earlier
// one ends as cancelled.
TEST_F(Editors, ASecondRequestWhileTheShortcutEditorShowsTakesItOver)
{
    Ui::TShortCut first = VK_F5, second = VK_F6;
    bool secondAnswer = false;
    // The second call runs nested inside the modal loop of the first. When it has ended, control
    // returns to the first call, which must see itself as cancelled: it returns false and leaves
    // its F5 alone, although the shared form was confirmed with Ctrl+R.
    const bool firstAnswer = EditKey(first, [&](TfrmHotkeyEditor &) {
        secondAnswer = EditKey(second, [&](TfrmHotkeyEditor &form) {
            EXPECT_EQ(form.ShortCutInitial, VK_F6);
            PressInto(form, 'R', true);
            form.btnOk->Click();
        });
    });
    EXPECT_FALSE(firstAnswer);
    EXPECT_EQ(first, VK_F5);
    EXPECT_TRUE(secondAnswer);
    EXPECT_EQ(second, Ui::scCtrl | 'R');
    // The form itself survives both calls and is kept for the next request; only its modal state
    // has ended.
    ASSERT_NE(HotkeyEditorForm(), nullptr);
    EXPECT_FALSE(HotkeyEditorForm()->Modal());
}

// The window an editor serves may go while the editor shows. The workspace editor ends with it, as
// cancelled, and forgets it; the shortcut editor asks for its workspace again afterwards and brings
// back only one that is still there and shown.
TEST_F(Editors, AnEditorOutlivesNoWindowItServes)
{
    auto over = std::make_unique<Ui::TForm>(nullptr);
    over->SetBounds(100, 100, 500, 400);
    over->Show();
    caption = L"Before";
    const int result = EditNew(
        [&](TWorkspaceEditor &form) {
            Type(form.edtCaption, L"After");
            // Destroys the calling form while the editor's modal loop is still running. The result
            // has to be mrCancel right away, without a further message, and the editor must not
            // touch the form when it closes.
            over.reset();
            EXPECT_EQ(form.ModalResult(), Ui::mrCancel);
        },
        over.get());
    EXPECT_EQ(result, Ui::mrCancel);
    // The editor object has to exist still, since it is kept for later calls; a dialog destroyed
    // together with its owner would make this call fail.
    EXPECT_FALSE(WorkspaceEditorForm()->Modal());

    TestSupport::LogCapture log;
    log.Start();
    auto workspace = std::make_unique<TfrmWorkspace>(nullptr);
    workspace->Show(-1);
    // Like EditKey, but with a workspace window in place of a palette as the window the editor
    // serves.
    auto editFor = [&](TfrmWorkspace *w, Ui::TShortCut &shortCut,
                       const std::function<void(TfrmHotkeyEditor &)> &steps) {
        return TestSupport::RunInsideModalLoop(HotkeyEditorForm, steps, CloseForm,
                                               [&] { return EditShortcut(nullptr, w, shortCut); });
    };
    Ui::TShortCut shortCut = VK_F11;
    answer = IDYES; // should a shortcut be held already
    // Hidden as a closed workspace window is.
    EXPECT_TRUE(editFor(workspace.get(), shortCut, [&](TfrmHotkeyEditor &form) {
        PressInto(form, 'J', true);
        workspace->Hide();
        form.btnOk->Click();
    }));
    EXPECT_EQ(shortCut, Ui::scCtrl | 'J');
    EXPECT_FALSE(log.Contains(L"not IsWindowVisible")) << Rtl::ToUtf8(log.Text());
    // Freed: the dialog, owned by the window, goes with it, as cancelled.
    EXPECT_FALSE(editFor(workspace.get(), shortCut, [&](TfrmHotkeyEditor &form) {
        PressInto(form, 'K', true);
        workspace.reset();
        form.btnOk->Click();
    }));
    EXPECT_EQ(shortCut, Ui::scCtrl | 'J');
    log.Stop();
}

// An action not registered now (a workspace not loaded, a filter of a pane not made yet) takes its
// stored shortcut when it comes: that shortcut is taken, and giving it away leaves the entry without one.
TEST_F(Editors, TheShortcutEditorCountsAShortcutOfAStoredEntryAsTaken)
{
    constexpr Ui::TShortCut Ctrl7 = Ui::scCtrl | '7', CtrlJ = Ui::scCtrl | 'J', CtrlW = Ui::scCtrl | 'W',
                            CtrlR = Ui::scCtrl | 'R';
    struct
    {
        // The cases separate four situations: an entry without a registered action counts as
        // holder; entries are ignored when HasManualHotkeys is 0; for a registered action its
        // present shortcut counts and not its stored one; and a registered holder is asked about
        // without a file.
        const char *Name;
        const char *File; // "shortcuts.ini" before the run; empty: none
        WORD Key;         // pressed with Ctrl
        Ui::TShortCut ShortCut;
        bool Asked;
        const wchar_t *StoredHolder; // the entry that loses the shortcut; null: none
    } cases[] = {
        {"stored entry of a workspace not loaded",
         "[General]\r\nHasManualHotkeys=1\r\n[Shortcuts]\r\nWorkspace007=Ctrl+7\r\n", '7', Ctrl7, true,
         L"Workspace007"},
        {"stored entry of a filter, among others",
         "[General]\r\nHasManualHotkeys=1\r\n[Shortcuts]\r\nFilter2=Ctrl+8\r\nFilter3=Ctrl+7\r\n", '7', Ctrl7, true,
         L"Filter3"},
        {"entries the file does not apply", "[General]\r\nHasManualHotkeys=0\r\n[Shortcuts]\r\nWorkspace007=Ctrl+7\r\n",
         '7', Ctrl7, false, nullptr},
        {"the old entry of a registered action that has moved on",
         "[General]\r\nHasManualHotkeys=1\r\n[Shortcuts]\r\nactCloseTab=Ctrl+J\r\n", 'J', CtrlJ, false, nullptr},
        {"a registered holder", "", 'W', CtrlW, true, nullptr},
        {"a free shortcut", "", 'R', CtrlR, false, nullptr},
    };
    for (auto &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The cases share one folder and one registry. Both are emptied in each round, together
        // with the ".prev" and ".temp" files, so that no shortcut of an earlier case can be found.
        HotkeysTesting::Reset();
        for (const wchar_t *name : {L"shortcuts.ini", L"shortcuts.ini.prev", L"shortcuts.ini.temp"})
            DeleteFileW(configDir.File(name).c_str());
        // The byte order mark and the closing signature section are added here, so a case lists
        // only the entries it is about. Cases with an empty text run without a file.
        if (*c.File)
            TestSupport::WriteBytes(configDir.File(L"shortcuts.ini"),
                                    std::string("\xEF\xBB\xBF") + c.File +
                                        "[IntegrityCheckingSignature]\r\nFinish=Success\r\n");
        Ui::TActionList paneActions(nullptr), tabActions(nullptr);
        paneActions.NewAction(L"actRefresh")->SetShortCut(VK_F5);
        tabActions.NewAction(L"actCloseTab")->SetShortCut(CtrlW);
        RegisterHotkeys(&paneActions, hlZivuvuru, false);
        RegisterHotkeys(&tabActions, hlTabs, false);
        // The registered action's entry is read in; its move since is not saved yet.
        if (GetHotkeyFromAction(L"actCloseTab") == CtrlJ)
            ChangeHotkey(L"actCloseTab", Ui::scCtrl | 'K', false);

        // The boxes add up over the rounds; cleared here, the count below tells only about this
        // case.
        boxes.clear();
        answer = IDYES;
        Ui::TShortCut shortCut = VK_F5;
        EXPECT_TRUE(EditKey(shortCut, [&](TfrmHotkeyEditor &form) {
            PressInto(form, c.Key, true);
            form.btnOk->Click();
        }));
        EXPECT_EQ(shortCut, c.ShortCut);
        EXPECT_EQ(boxes.size(), c.Asked ? 1u : 0u);

        // The palette's row then gives the shortcut to its action.
        ChangeHotkey(L"actRefresh", shortCut, true);
        EXPECT_EQ(GetActionIDFromHotkey(c.ShortCut), L"actRefresh");
        EXPECT_EQ(ShortCutHolder(c.ShortCut), L"actRefresh");
        if (c.StoredHolder)
        {
            // The default "?" tells a missing entry from an empty one. The entry has to be there
            // with no value: were it missing, nothing would record that the action has lost its
            // shortcut.
            Rtl::MemIniFile saved(configDir.File(L"shortcuts.ini"));
            EXPECT_EQ(saved.ReadString(L"Shortcuts", c.StoredHolder, L"?"), L"");
            // Plays the action that arrives late, as when its workspace is loaded. It must come
            // without a shortcut and must not take the key back from actRefresh.
            Ui::TActionList later(nullptr);
            later.NewAction(c.StoredHolder);
            RegisterHotkeys(&later, hlWorkspace, true);
            EXPECT_EQ(GetHotkeyFromAction(c.StoredHolder), 0) << "the action comes without the shortcut";
            EXPECT_EQ(GetActionIDFromHotkey(c.ShortCut), L"actRefresh");
            UnregisterActionList(&later);
        }
        UnregisterActionList(&paneActions);
        UnregisterActionList(&tabActions);
    }
}

TEST_F(Editors, APaletteRowTakesAShortcutFromItsHolderWhichIsSavedWithoutOneAndStaysSoAfterARestart)
{
    Ui::TActionList paneActions(nullptr), tabActions(nullptr);
    Ui::TAction *refresh = paneActions.NewAction(L"actRefresh");
    refresh->SetShortCut(VK_F5);
    tabActions.NewAction(L"actCloseTab")->SetShortCut(Ui::scCtrl | 'W');
    // Used twice: for the first start and, after the reset, for the restart.
    auto registerAll = [&] {
        RegisterHotkeys(&paneActions, hlZivuvuru, false);
        RegisterHotkeys(&tabActions, hlTabs, false);
    };
    registerAll();
    TFuzzyItem entry;
    entry.Caption = L"Refresh";
    entry.Action = refresh;
    entry.AllowEdit = true;
    entry.FuzzyType = ftFolder;
    Ui::TForm host(nullptr);
    host.SetBounds(0, 0, 400, 100);
    auto *row = Ui::CreateControl<TFuzzyMenuItem>(&host, &host, entry, false);
    row->SetBounds(0, 0, 400, row->Height());
    // Marks the shortcut part of the row as the one under the mouse, so that the click opens the
    // editor.
    row->HotPart = FuzzyRow::fbHotkey;

    bool ran = false;
    answer = IDYES;
    // MouseClick doesn't return until the editor is closed, so the steps have to be queued before
    // it and are run from inside the modal loop. The flag ran proves that they did; without it, a
    // click that opens nothing would go unnoticed here.
    Ui::CallDelayed(10, [&] {
        TfrmHotkeyEditor *form = HotkeyEditorForm();
        ASSERT_NE(form, nullptr);
        ran = true;
        EXPECT_EQ(form->ShortCutInitial, VK_F5);
        PressInto(*form, 'W', true);
        form->btnOk->Click();
        // If OK was refused, the editor is closed here; the modal loop would otherwise wait for
        // input that nobody gives, and the test would hang.
        if (form->Modal() && form->ModalResult() == Ui::mrNone)
            form->Close();
    });
    row->MouseClick();
    EXPECT_TRUE(ran);
    EXPECT_EQ(BoxTexts(),
              std::vector<std::wstring>{L"This shortcut is already in use. Would you like to overwrite it?"});
    EXPECT_EQ(GetHotkeyFromAction(L"actRefresh"), Ui::scCtrl | 'W');
    EXPECT_EQ(GetHotkeyFromAction(L"actCloseTab"), 0);
    // Read from the file, not from memory: the former holder must be stored with an empty value,
    // for which the default "?" would show up if the entry were missing.
    Rtl::MemIniFile saved(configDir.File(L"shortcuts.ini"));
    EXPECT_EQ(saved.ReadString(L"Shortcuts", L"actRefresh"), L"Ctrl+W");
    EXPECT_EQ(saved.ReadString(L"Shortcuts", L"actCloseTab", L"?"), L"");

    // Stands for a restart: the registry is emptied and the actions are registered anew against
    // the saved file. The empty entry of actCloseTab has to hold, or both actions would claim
    // Ctrl+W.
    HotkeysTesting::Reset();
    registerAll();
    EXPECT_EQ(GetHotkeyFromAction(L"actRefresh"), Ui::scCtrl | 'W');
    EXPECT_EQ(GetHotkeyFromAction(L"actCloseTab"), 0);
    EXPECT_EQ(GetActionIDFromHotkey(Ui::scCtrl | 'W'), L"actRefresh");
}
