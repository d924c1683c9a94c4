// The file preview that covers a pane: what it shows for which file, and the preview itself over a
// real pane of a temp folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Logger.h"
#include "Fuzzy/Collection.h"
#include "Fuzzy/Menu.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/ShellView/FilePreviewControl.h"
#include "Platform/Text/TextView.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/SpeedButton.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Pane/FilePreview.h"
#include "tests/Support/Screenshot.h"
#include "tests/Zivuvuru/FakeLauncher.h"
#include "tests/Zivuvuru/PaneFixture.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace
{

using PaneTesting::Lower;
using PaneTesting::Pump;
using Text::Language;

std::map<std::wstring, Language> Dictionary(bool windows5x)
{
    return Text::BuildHighlighterMap(Text::DefaultHighlighters(), windows5x).byExtension;
}

TEST(FilePreviewDecision, SizeExtensionAndKindChooseTheView)
{
    const auto windows6 = Dictionary(false);
    const auto windows5 = Dictionary(true);
    struct Case
    {
        const wchar_t *path;
        bool isFolder;
        bool exists;
        uint64_t size;
        bool windows5x;
        TPreviewKind kind;
        Language language;
        bool wordWrap;
    } cases[] = {
        {L"C:\\d\\notes.log", false, true, 20971520, false, TPreviewKind::Text, Language::GeneralText, false},
        {L"C:\\d\\notes.log", false, true, 20971521, false, TPreviewKind::Shell, Language::GeneralText, false},
        {L"C:\\d\\NOTES.LOG", false, true, 10, false, TPreviewKind::Text, Language::GeneralText, true},
        {L"C:\\d\\q.sql", false, true, 524287, false, TPreviewKind::Text, Language::Sql, true},
        {L"C:\\d\\q.sql", false, true, 524288, false, TPreviewKind::Text, Language::Sql, false},
        {L"C:\\d\\a.cpp", false, true, 0, false, TPreviewKind::Text, Language::Cpp, true},
        {L"C:\\d\\a.txt", false, true, 10, false, TPreviewKind::Shell, Language::GeneralText, false},
        {L"C:\\d\\a.txt", false, true, 10, true, TPreviewKind::Text, Language::GeneralText, true},
        {L"C:\\d\\gone.log", false, false, 0, false, TPreviewKind::Shell, Language::GeneralText, false},
        {L"C:\\d\\photo.jpg", false, true, 10, false, TPreviewKind::Shell, Language::GeneralText, false},
        {L"C:\\d\\README", false, true, 10, false, TPreviewKind::Shell, Language::GeneralText, false},
        {L"C:\\d\\sub", true, true, 0, false, TPreviewKind::Nothing, Language::GeneralText, false},
        {L"", false, false, 0, false, TPreviewKind::Nothing, Language::GeneralText, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(std::wstring(c.path) + L" " + std::to_wstring(c.size)));
        const TPreviewDecision d =
            DecidePreview(c.path, c.isFolder, c.exists, c.size, c.windows5x ? windows5 : windows6);
        EXPECT_EQ(d.kind, c.kind);
        if (d.kind == TPreviewKind::Text)
        {
            EXPECT_EQ(d.language, c.language);
            EXPECT_EQ(d.wordWrap, c.wordWrap);
        }
    }
}

TEST(FilePreviewDecision, PathLabelNeverStartsAProgram)
{
    const std::wstring pathext = L".COM;.EXE;.BAT;.CMD;.VBS;.JS;.PS1";
    struct Case
    {
        const wchar_t *path;
        bool opens;
    } cases[] = {
        {L"C:\\d\\tool.exe", false}, {L"C:\\d\\TOOL.EXE", false},  {L"C:\\d\\a.lnk", false},
        {L"C:\\d\\a.scr", false},    {L"C:\\d\\setup.msi", false}, {L"C:\\d\\a.pif", false},
        {L"C:\\d\\a.com", false},    {L"C:\\d\\run.vbs", false},   {L"C:\\d\\x.ps1", false},
        {L"C:\\d\\x.js", false},     {L"C:\\d\\notes.txt", true},  {L"C:\\d\\doc.pdf", true},
        {L"C:\\d\\README", true},    {L"C:\\d\\a.cpp", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PathLabelOpens(c.path, pathext), c.opens) << Rtl::ToUtf8(c.path);
    // Programs stay blocked when PATHEXT is empty or lacks them.
    EXPECT_FALSE(PathLabelOpens(L"C:\\d\\tool.exe", L""));
    EXPECT_TRUE(PathLabelOpens(L"C:\\d\\run.vbs", L".EXE"));
}

// --- the form

class FilePreviewForm : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        logCapture.Start();
    }
    void TearDown() override
    {
        FilePreviewTesting::SetHighlighterSource(nullptr);
        ZivuvuruCommonTesting::SetWindowsVersion(0, 0);
        logCapture.Stop();
        UiTest::TearDown();
    }
    TestSupport::LogCapture logCapture;
};

TEST_F(FilePreviewForm, CollectsEveryKindOfSourceButNotInc)
{
    ZivuvuruCommonTesting::SetWindowsVersion(6, 1);
    TfrmFilePreview form(nullptr);
    const std::map<std::wstring, Language> expected = {
        {L".inf", Language::Ini},
        {L".reg", Language::Ini},
        {L".ini", Language::Ini},
        {L".log", Language::GeneralText},
        {L".md", Language::GeneralText},
        {L".gitignore", Language::GeneralText},
        {L".dfm", Language::FormFiles},
        {L".json", Language::JavaScript},
        {L".js", Language::JavaScript},
        {L".vcxproj", Language::Xml},
        {L".xml", Language::Xml},
        {L".xsd", Language::Xml},
        {L".pyw", Language::Python},
        {L".py", Language::Python},
        {L".xhtml", Language::Html},
        {L".html", Language::Html},
        {L".cs", Language::CSharp},
        {L".cpp", Language::Cpp},
        {L".h", Language::Cpp},
        {L".cu", Language::Cpp},
        {L".css", Language::Css},
        {L".hs", Language::Haskell},
        {L".lhs", Language::Haskell},
        {L".iss", Language::InnoSetup},
        {L".java", Language::Java},
        {L".vbs", Language::VbScript},
        {L".bat", Language::Batch},
        {L".cmd", Language::Batch},
        {L".pl", Language::Perl},
        {L".cgi", Language::Perl},
        {L".php", Language::Php},
        {L".phtml", Language::Php},
        {L".rc", Language::ResourceScript},
        {L".rb", Language::Ruby},
        {L".rbw", Language::Ruby},
        {L".sql", Language::Sql},
        {L".st", Language::StructuredText},
        {L".tcl", Language::Tcl},
        {L".tex", Language::Tex},
        {L".sh", Language::UnixShell},
        {L".bas", Language::VisualBasic},
        {L".asm", Language::X86Assembly},
        {L".pas", Language::Pascal},
        {L".dpk", Language::Pascal},
        {L".idl", Language::CorbaIdl},
    };
    for (const auto &[extension, language] : expected)
    {
        auto found = form.Highlighters.find(extension);
        ASSERT_NE(found, form.Highlighters.end()) << Rtl::ToUtf8(extension);
        EXPECT_EQ(found->second, language) << Rtl::ToUtf8(extension);
    }
    EXPECT_EQ(form.Highlighters.count(L".inc"), 0u);
    EXPECT_EQ(form.Highlighters.count(L".txt"), 0u) << ".txt goes to the shell's preview on Windows 6 and later";
}

TEST_F(FilePreviewForm, LogsAWrongExtensionOfAFilter)
{
    FilePreviewTesting::SetHighlighterSource([] {
        return std::vector<Text::HighlighterFilter>{{Language::Cpp, L"C++ files|*.cpp;*.toolongext;*.inc"}};
    });
    TfrmFilePreview form(nullptr);
    EXPECT_EQ(form.Highlighters.count(L".cpp"), 1u);
    EXPECT_EQ(form.Highlighters.count(L".toolongext"), 0u);
    EXPECT_EQ(form.Highlighters.count(L".inc"), 0u);
    const std::wstring log = logCapture.Text();
    EXPECT_NE(log.find(L"TfrmFilePreview.CollectHighlighters"), std::wstring::npos) << Rtl::ToUtf8(log);
    EXPECT_NE(log.find(L"Wrong extension"), std::wstring::npos);
    EXPECT_NE(log.find(L".toolongext"), std::wstring::npos);
}

TEST_F(FilePreviewForm, UpdateBracketsNestAndAnUnmatchedEndIsLogged)
{
    TfrmFilePreview form(nullptr);
    form.BeginUpdate();
    form.BeginUpdate();
    EXPECT_EQ(form.UpdateCount, 2);
    form.EndUpdate();
    EXPECT_TRUE(form.IsUpdating);
    form.EndUpdate();
    EXPECT_FALSE(form.IsUpdating);
    form.EndUpdate();
    const std::wstring log = logCapture.Text();
    EXPECT_NE(log.find(L"TfrmFilePreview.EndUpdate"), std::wstring::npos);
    EXPECT_NE(log.find(L"not IsUpdating"), std::wstring::npos);
}

// --- a real pane over a temp folder

const std::string LogText = "first line of the log\r\nsecond line\r\n";
const std::string OtherText = "the other log\r\n";
const std::string CppText =
    "// A comment\r\n#include <string>\r\n\r\nint main()\r\n{\r\n    const char *s = \"hello\";\r\n"
    "    for (int i = 0; i < 10; ++i)\r\n        return 42;\r\n}\r\n";

class FilePreviewPane : public PreviewPaneFixture
{
  protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        TestSupport::WriteBytes(files.File(L"a.log"), LogText);
        TestSupport::WriteBytes(files.File(L"b.log"), OtherText);
        TestSupport::WriteBytes(files.File(L"main.cpp"), CppText);
        TestSupport::WriteBytes(files.File(L"tool.exe"), "MZ not really a program");
        std::string binary;
        for (int i = 0; i < 2048; ++i)
            binary += static_cast<char>(i * 7);
        TestSupport::WriteBytes(files.File(L"binary.log"), binary);
        TestSupport::WriteBytes(files.File(L"invalid.cpp"), "int a = 1; // \xC3\x28 \xFF\xFE broken\r\n");
        CreateDirectoryW(files.File(L"sub").c_str(), nullptr);
        ListFiles();
    }
    void TearDown() override
    {
        PaneFixture::TearDown();
    }

    // Selects name in the preview's file list.
    void SelectInPreview(TfrmFilePreview *form, const std::wstring &name)
    {
        const int row = form->shvFiles->IndexOf(files.File(name));
        ASSERT_GE(row, 0) << Rtl::ToUtf8(name);
        form->shvFiles->SelectItem(row, SVSI_SELECT | SVSI_DESELECTOTHERS | SVSI_FOCUSED);
    }
    static bool TextShown(TfrmFilePreview *form, const std::string &bytes)
    {
        std::wstring expected = Rtl::FromUtf8(bytes);
        return TestSupport::WaitUntil(
            [&] { return !form->IsLoadingText() && form->snmMemo->Visible() && form->snmMemo->Text() == expected; },
            5000);
    }
    bool LoggedError()
    {
        const std::wstring log = logCapture.Text();
        return log.find(L"TfrmFilePreview") != std::wstring::npos;
    }
};

TEST_F(FilePreviewPane, ALogShowsItsTextAndTheCopyPath)
{
    TfrmFilePreview *form = OpenPreview(L"a.log");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(pane->ViewMode(), emPreview);
    EXPECT_FALSE(pane->View()->Visible());
    EXPECT_EQ(form->pnlTop->Height(), PaneTestAccess::Controls(pane).pnlTop->Height());
    EXPECT_TRUE(TextShown(form, LogText));
    EXPECT_FALSE(form->jfpPreview->Visible());
    EXPECT_EQ(form->snmMemo->CurrentLanguage(), std::optional<Language>(Language::GeneralText));
    EXPECT_TRUE(form->snmMemo->WordWrap());
    EXPECT_TRUE(form->btnCopyPath->Visible());
    EXPECT_EQ(Lower(form->lblPath->Caption()), Lower(files.File(L"a.log")));
    EXPECT_EQ(Lower(form->SelectedFilePath()), Lower(files.File(L"a.log")));
    // The list holds files only.
    EXPECT_LT(form->shvFiles->IndexOf(files.File(L"sub")), 0);
    EXPECT_GE(form->shvFiles->IndexOf(files.File(L"tool.exe")), 0);
    EXPECT_FALSE(LoggedError()) << Rtl::ToUtf8(logCapture.Text());
}

TEST_F(FilePreviewPane, AFileOverTheLimitGoesToTheShellPreview)
{
    {
        HANDLE file = CreateFileW(files.File(L"huge.log").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size;
        size.QuadPart = static_cast<LONGLONG>(MaxTextPreviewBytes) + 1;
        SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
        SetEndOfFile(file);
        CloseHandle(file);
    }
    pane->View()->Refresh(Shl::TRefreshLevel::rfFull);
    ASSERT_TRUE(TestSupport::WaitUntil(
        [this] { return PaneTestAccess::IsPopulated(pane) && pane->View()->IndexOf(files.File(L"huge.log")) >= 0; },
        10000));
    TfrmFilePreview *form = OpenPreview(L"huge.log");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->jfpPreview->Visible());
    EXPECT_FALSE(form->snmMemo->Visible());
    EXPECT_EQ(Lower(form->jfpPreview->Path()), Lower(files.File(L"huge.log")));
    EXPECT_FALSE(form->IsLoadingText());
    // Wine has no preview handlers: the page shows the file's icon.
    EXPECT_FALSE(form->jfpPreview->ShowsHandler());
    Pump(200);
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"FilePreview_IconPage"));
}

TEST_F(FilePreviewPane, BinaryAndInvalidUtf8FilesPreviewWithoutError)
{
    TfrmFilePreview *form = OpenPreview(L"binary.log");
    ASSERT_NE(form, nullptr);
    for (const wchar_t *name : {L"binary.log", L"invalid.cpp"})
    {
        SelectInPreview(form, name);
        ASSERT_TRUE(TestSupport::WaitUntil(
            [&] { return Lower(form->PreviewPrev) == Lower(files.File(name)) && !form->IsLoadingText(); }, 5000))
            << Rtl::ToUtf8(name);
        EXPECT_TRUE(form->snmMemo->Visible()) << Rtl::ToUtf8(name);
        EXPECT_FALSE(form->snmMemo->Text().empty()) << Rtl::ToUtf8(name);
        Pump(50);
    }
    EXPECT_NE(form->snmMemo->Text().find(L"broken"), std::wstring::npos);
    EXPECT_FALSE(LoggedError()) << Rtl::ToUtf8(logCapture.Text());
}

TEST_F(FilePreviewPane, TwoQuickSelectionsEndOnTheLast)
{
    TfrmFilePreview *form = OpenPreview(L"main.cpp");
    ASSERT_NE(form, nullptr);
    SelectInPreview(form, L"a.log");
    SelectInPreview(form, L"b.log");
    EXPECT_TRUE(TextShown(form, OtherText));
    Pump(200);
    EXPECT_EQ(form->snmMemo->Text(), Rtl::FromUtf8(OtherText)) << "an older read arrived after the newer one";
    EXPECT_EQ(Lower(form->lblPath->Caption()), Lower(files.File(L"b.log")));
}

TEST_F(FilePreviewPane, EscClosesAndSelectsThePreviewedFileInThePane)
{
    TfrmFilePreview *form = OpenPreview(L"a.log");
    ASSERT_NE(form, nullptr);
    SelectInPreview(form, L"b.log");
    ASSERT_TRUE(TextShown(form, OtherText));
    HWND list = form->shvFiles->ListViewHandle();
    ASSERT_NE(list, nullptr);
    PressKey(list, VK_ESCAPE);
    EXPECT_EQ(pane->ViewMode(), emZivuvuru);
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(pane->View()->Visible());
    EXPECT_TRUE(PaneTestAccess::Controls(pane).pnlTop->Visible());
    ASSERT_EQ(pane->View()->SelCount(), 1);
    EXPECT_EQ(pane->View()->SelectedIndex(), pane->View()->IndexOf(files.File(L"b.log")));
    // The preview opens again on the same form, showing afresh.
    TfrmFilePreview *again = OpenPreview(L"a.log");
    EXPECT_EQ(again, form);
    EXPECT_TRUE(TextShown(form, LogText));
}

TEST_F(FilePreviewPane, AFolderShowsNothingAndHidesCopyPath)
{
    TfrmFilePreview *form = OpenPreview(L"sub");
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->btnCopyPath->Visible());
    EXPECT_FALSE(form->lblPath->Visible());
    EXPECT_EQ(form->AttributesSelection, 0u);
    EXPECT_FALSE(form->snmMemo->Visible());
    EXPECT_TRUE(form->jfpPreview->Path().empty());
}

TEST_F(FilePreviewPane, NothingSelectedSelectsTheFirstFile)
{
    TfrmFilePreview *form = OpenPreview(L"");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->shvFiles->SelectedIndex(), 0);
    EXPECT_TRUE(TestSupport::WaitUntil([form] { return !form->PreviewPrev.empty(); }, 2000));
    EXPECT_TRUE(form->btnCopyPath->Visible());
}

TEST_F(FilePreviewPane, ThePathLabelOpensDocumentsButNeverPrograms)
{
    TFakeLauncher launcher;
    TfrmFilePreview *form = OpenPreview(L"tool.exe");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->jfpPreview->Visible());
    form->lblPathClick();
    EXPECT_TRUE(launcher.Calls.empty());
    EXPECT_EQ(beeps, 1);
    SelectInPreview(form, L"a.log");
    ASSERT_TRUE(TextShown(form, LogText));
    form->lblPathClick();
    ASSERT_EQ(launcher.Calls.size(), 1u);
    EXPECT_EQ(Lower(launcher.Calls[0]), Lower(L"execute|" + files.File(L"a.log") + L"|||||1"));
}

TEST_F(FilePreviewPane, CopyPathPutsThePathOnTheClipboard)
{
    TfrmFilePreview *form = OpenPreview(L"a.log");
    ASSERT_NE(form, nullptr);
    form->btnCopyPathClick();
    EXPECT_EQ(Lower(Ui::ClipboardText()), Lower(files.File(L"a.log")));
    EXPECT_EQ(beeps, 0);
}

TEST_F(FilePreviewPane, CommandsFollowThePreviewedFile)
{
    TfrmFilePreview *form = OpenPreview(L"a.log");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->IsCopyEnabled());
    EXPECT_TRUE(form->IsDeleteEnabled());
    PaneTestAccess::Controls(pane).actCopy->Update();
    EXPECT_TRUE(PaneTestAccess::Controls(pane).actCopy->Enabled());
    form->UpdatePreview(Shl::ShellItem());
    EXPECT_FALSE(form->IsCopyEnabled());
    PaneTestAccess::Controls(pane).actCopy->Update();
    EXPECT_FALSE(PaneTestAccess::Controls(pane).actCopy->Enabled());
}

TEST_F(FilePreviewPane, AltAloneInTheTextOpensTheCommandPalette)
{
    TfrmFilePreview *form = OpenPreview(L"a.log");
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(TextShown(form, LogText));
    PaletteTesting::Reset();
    HWND memo = form->snmMemo->Handle();
    PostMessageW(memo, WM_SYSKEYDOWN, VK_MENU, 0x20000001);
    PostMessageW(memo, WM_KEYUP, VK_MENU, 0xC0000001);
    Ui::Application().ProcessMessages();
    EXPECT_NE(PaletteTesting::LastShown(), nullptr);
    // Alt with another key in between is a shortcut, not a palette request.
    PaletteTesting::Reset();
    PostMessageW(memo, WM_SYSKEYDOWN, VK_MENU, 0x20000001);
    PostMessageW(memo, WM_SYSKEYDOWN, 'X', 0x20000001);
    PostMessageW(memo, WM_KEYUP, VK_MENU, 0xC0000001);
    Ui::Application().ProcessMessages();
    EXPECT_EQ(PaletteTesting::LastShown(), nullptr);
}

TEST_F(FilePreviewPane, TheSpareFormIsAdoptedByThePane)
{
    PrecreateFilePreview();
    SelectInPane(L"a.log");
    ASSERT_TRUE(ShowFilePreview(pane));
    TfrmFilePreview *form = PaneTestAccess::FilePreview(pane);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Owner(), pane);
    EXPECT_TRUE(TextShown(form, LogText));
    // Closed and opened again, the pane keeps its own form.
    HideFilePreview(pane);
    ASSERT_TRUE(ShowFilePreview(pane));
    EXPECT_EQ(PaneTestAccess::FilePreview(pane), form);
}

TEST_F(FilePreviewPane, ScreenshotOfAColouredSource)
{
    TfrmFilePreview *form = OpenPreview(L"main.cpp");
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(TextShown(form, CppText));
    EXPECT_EQ(form->snmMemo->CurrentLanguage(), std::optional<Language>(Language::Cpp));
    Pump(200);
    EXPECT_TRUE(TestSupport::SaveScreenshot(workspace->Handle(), L"FilePreview_Cpp"));
}

} // namespace

// The preview's keyboard against its neighbours: the rename box of its file list keeps its keys, Esc
// closes only when it was pressed there, Alt alone means Alt alone, and the path label starts nothing.
namespace
{

using PaneTesting::Lower;
using PaneTesting::Pump;

TEST(ReviewPreviewLabel, InternetShortcutsAndProgramsNeverOpen)
{
    const std::wstring pathext = L".COM;.EXE;.BAT;.CMD;.VBS;.JS;.WSF";
    struct Case
    {
        const wchar_t *path;
        bool opens;
    };
    const Case cases[] = {
        {L"C:\\d\\site.url", false}, {L"C:\\d\\SITE.URL", false}, {L"C:\\d\\a.lnk", false},    {L"C:\\d\\s.scr", false},
        {L"C:\\d\\p.cpl", false},    {L"C:\\d\\x.js", false},     {L"C:\\d\\notes.log", true}, {L"C:\\d\\a.txt", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PathLabelOpens(c.path, pathext), c.opens) << Rtl::ToUtf8(c.path);
}

class ReviewPreview : public PreviewPaneFixture
{
  protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        TestSupport::WriteBytes(files.File(L"a.log"), "the log\r\n");
        TestSupport::WriteBytes(files.File(L"b.log"), "the other\r\n");
        ASSERT_NO_FATAL_FAILURE(ListFiles());
        form = OpenPreview(L"a.log");
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(TestSupport::WaitUntil(
            [this] { return !form->IsLoadingText() && form->snmMemo->Visible() && !form->snmMemo->Text().empty(); },
            5000));
    }

    // Opens the rename box on the preview list's selected file; answers the box.
    HWND StartRename()
    {
        form->shvFiles->SetFocus();
        form->shvFiles->ItemRename();
        Ui::Application().ProcessMessages();
        HWND editor = reinterpret_cast<HWND>(SendMessageW(form->shvFiles->ListViewHandle(), LVM_GETEDITCONTROL, 0, 0));
        EXPECT_NE(editor, nullptr);
        EXPECT_TRUE(form->shvFiles->IsEditMode());
        return editor;
    }
    // A key pressed and released as the keyboard would deliver it: each half to the window that has
    // the focus at that moment.
    static void Press(WORD key)
    {
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
        Ui::Application().ProcessMessages();
        PostMessageW(GetFocus(), WM_KEYUP, key, 0xC0000001);
        Ui::Application().ProcessMessages();
    }

    TfrmFilePreview *form = nullptr;
};

// The rename box of the preview's list is an edit box: Backspace and Ctrl+A edit the name instead of
// taking the pane up a folder or selecting in the hidden list.
TEST_F(ReviewPreview, TheRenameBoxKeepsItsEditingKeys)
{
    struct Case
    {
        WORD key;
        bool ctrl;
    };
    const std::wstring folder = Lower(pane->Path());
    for (const Case c : {Case{VK_BACK, false}, Case{'A', true}})
    {
        HWND editor = StartRename();
        ASSERT_NE(editor, nullptr);
        const int paneSelected = pane->View()->SelCount();
        if (c.ctrl)
            HoldKey(VK_CONTROL, true);
        PostMessageW(editor, WM_KEYDOWN, c.key, 1);
        Ui::Application().ProcessMessages();
        if (c.ctrl)
            HoldKey(VK_CONTROL, false);
        Pump(100);
        EXPECT_EQ(pane->ViewMode(), emPreview) << c.key;
        EXPECT_EQ(Lower(pane->Path()), folder) << c.key;
        EXPECT_EQ(pane->View()->SelCount(), paneSelected) << c.key;
        SendMessageW(form->shvFiles->ListViewHandle(), LVM_CANCELEDITLABEL, 0, 0);
        Ui::Application().ProcessMessages();
    }
    EXPECT_TRUE(TestSupport::FileExists(files.File(L"a.log")));
}

// Esc leaves the preview when it was pressed and released there; an Esc that ends a rename, or one
// whose press went elsewhere (a menu or dialog it closed), is not the preview's.
TEST_F(ReviewPreview, EscClosesOnlyWhenPressedInThePreview)
{
    HWND editor = StartRename();
    ASSERT_NE(editor, nullptr);
    Press(VK_ESCAPE);
    EXPECT_FALSE(form->shvFiles->IsEditMode());
    EXPECT_EQ(pane->ViewMode(), emPreview) << "the Esc that ended the rename closed the preview";
    EXPECT_TRUE(form->Visible());

    form->shvFiles->SetFocus();
    PostMessageW(form->shvFiles->ListViewHandle(), WM_KEYUP, VK_ESCAPE, 0xC0000001);
    Ui::Application().ProcessMessages();
    EXPECT_EQ(pane->ViewMode(), emPreview) << "a release without its press closed the preview";

    Press(VK_ESCAPE);
    EXPECT_EQ(pane->ViewMode(), emZivuvuru);
    EXPECT_FALSE(form->Visible());
}

// Up and Back move the pane's list without SetPath: the preview of the old folder leaves with it; a
// refresh of the same folder keeps it.
TEST_F(ReviewPreview, UpLeavesThePreviewARefreshKeepsIt)
{
    const std::wstring folder = Lower(pane->Path());
    pane->View()->Refresh(Shl::TRefreshLevel::rfFull);
    Pump(200);
    EXPECT_EQ(pane->ViewMode(), emPreview);
    EXPECT_TRUE(form->Visible());
    PaneTestAccess::actUpExecute(pane);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return Lower(pane->Path()) != folder; }, 5000));
    EXPECT_EQ(pane->ViewMode(), emZivuvuru);
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(pane->View()->Visible());
    EXPECT_TRUE(PaneTestAccess::Controls(pane).pnlTop->Visible());
}

// F3 twice before any message runs: the preview is gone again, with nothing of it still working.
TEST_F(ReviewPreview, F3TwiceQuicklyLeavesNothingRunning)
{
    HideFilePreview(pane);
    PaneTestAccess::FilePreviewExecute(pane);
    PaneTestAccess::FilePreviewExecute(pane);
    EXPECT_EQ(pane->ViewMode(), emZivuvuru);
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_FALSE(form->IsLoadingText());
    Pump(300);
    EXPECT_EQ(pane->ViewMode(), emZivuvuru);
    EXPECT_TRUE(pane->View()->Visible());
    EXPECT_EQ(beeps, 0);
}

// The workspace closes while a text is on its way: the pane and its preview go, and the answer finds
// no one to hand its text to.
TEST_F(ReviewPreview, ClosingWithATextOnItsWayIsQuiet)
{
    const int row = form->shvFiles->IndexOf(files.File(L"b.log"));
    ASSERT_GE(row, 0);
    form->shvFiles->SelectItem(row, SVSI_SELECT | SVSI_DESELECTOTHERS | SVSI_FOCUSED);
    EXPECT_TRUE(form->IsLoadingText());
    workspace.reset();
    ClearZivuvuruPool();
    Pump(200);
    EXPECT_TRUE(errors.empty());
}

// A preview opened while the window is hidden (a command from elsewhere) cannot take the focus; its
// set-up still ends, leaving no redraw bracket open.
TEST_F(ReviewPreview, OpeningInAHiddenWindowFinishesItsSetUp)
{
    HideFilePreview(pane);
    workspace->Hide();
    Ui::Application().ProcessMessages();
    logCapture.Stop();
    logCapture.Start();
    ASSERT_TRUE(ShowFilePreview(pane));
    EXPECT_EQ(pane->ViewMode(), emPreview);
    EXPECT_FALSE(form->IsUpdating);
    EXPECT_TRUE(form->IsInit);
    EXPECT_EQ(Lower(form->PreviewPrev), Lower(files.File(L"a.log")));
    EXPECT_EQ(logCapture.Text().find(L"ShowFilePreview"), std::wstring::npos) << Rtl::ToUtf8(logCapture.Text());
    EXPECT_TRUE(errors.empty());
}

// Alt+Tab away from the text and back: the Alt pressed here and the one released here are different
// presses, and no palette opens. The keys go through the application's key preview only: a lone Alt
// handed on to the window would start the system's menu mode.
TEST_F(ReviewPreview, AltTabAwayAndBackOpensNoPalette)
{
    form->snmMemo->SetFocus();
    Ui::Application().ProcessMessages();
    HWND memo = form->snmMemo->Handle();
    auto key = [memo](UINT message, WPARAM vk, LPARAM flags) {
        MSG msg{memo, message, vk, flags, GetTickCount(), {}};
        return Ui::Application().PreTranslateMessage(msg);
    };
    PaletteTesting::Reset();
    key(WM_SYSKEYDOWN, VK_MENU, 0x20000001);
    // The switch takes the focus away; the return gives it back, and the release of the returning
    // Alt arrives here.
    form->shvFiles->SetFocus();
    Ui::Application().ProcessMessages();
    form->snmMemo->SetFocus();
    Ui::Application().ProcessMessages();
    EXPECT_FALSE(key(WM_KEYUP, VK_MENU, 0xC0000001));
    EXPECT_EQ(PaletteTesting::LastShown(), nullptr);
    // Alt alone still opens it.
    key(WM_SYSKEYDOWN, VK_MENU, 0x20000001);
    EXPECT_TRUE(key(WM_KEYUP, VK_MENU, 0xC0000001));
    EXPECT_NE(PaletteTesting::LastShown(), nullptr);
}

} // namespace
