/*
 * Checks the debug window: its layout, the copying and clearing of log lines, loading log files
 * from a folder, and the rule of one window per process. Most tests build a form of their own and
 * click its buttons, with the real clipboard as the result. Exceptions that reach the
 * application's handler are collected by the fixture and fail the test at its end.
 */
#include <gtest/gtest.h>

#include "Common/DebugForm.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Clipboard.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/TempDir.h"

namespace
{

class DebugFormTest : public ::testing::Test
{
  protected:
    // The handler stores only the message. It captures the fixture, so it must be taken off again
    // before the fixture is destroyed.
    void SetUp() override
    {
        Ui::Application().OnException = [this](const void *, const std::exception_ptr &e) {
            errors.push_back(Rtl::ExceptionMessage(e));
        };
    }
    void TearDown() override
    {
        // Messages still queued are handled while the handler is in place, so an exception raised
        // by one of them is counted too.
        Ui::Application().ProcessMessages();
        Ui::Application().OnException = nullptr;
        EXPECT_TRUE(errors.empty());
    }
    // Saves in UTF-16, the encoding the log files are given in these tests. The function returns
    // void because ASSERT_TRUE leaves by a plain return.
    static void WriteLog(const std::wstring &path, const std::wstring &text)
    {
        Rtl::StringList l;
        l.SetText(text);
        ASSERT_TRUE(l.SaveToFile(path, Rtl::TextEncoding::Utf16));
    }
    std::vector<std::wstring> errors;
    TestSupport::TempDir dir;
};

} // namespace

TEST_F(DebugFormTest, LayoutAndCaption)
{
    // The title is set before the form is created, as the expected caption includes it.
    Ui::Application().SetTitle(L"Quorvelle Zivuvuru");
    TDebugForm form(nullptr);
    EXPECT_EQ(form.Caption(), L"Debug window - Quorvelle Zivuvuru");
    form.Show();
    EXPECT_EQ(form.ClientWidth(), 711);
    EXPECT_EQ(form.ClientHeight(), 297);
    EXPECT_EQ(form.pnlTop->Height(), 25);
    EXPECT_EQ(form.memLog->Top(), 25);
    // The log fills what the strip leaves: 297 - 25 = 272 pixels.
    EXPECT_EQ(form.memLog->Height(), 297 - 25);
    // Left to right at the right edge: filter, "Copy filtered", "Copy all", "Clear all".
    EXPECT_LT(form.edtFilter->Left(), form.SpTBXSpeedButton3->Left());
    EXPECT_LT(form.SpTBXSpeedButton3->Left(), form.SpTBXSpeedButton2->Left());
    EXPECT_LT(form.SpTBXSpeedButton2->Left(), form.SpTBXSpeedButton1->Left());
    EXPECT_GT(form.SpTBXSpeedButton1->Left() + form.SpTBXSpeedButton1->Width(), 700);
    EXPECT_EQ(form.edtFilter->Width(), 81);
    EXPECT_EQ(form.SpTBXSpeedButton3->Width(), 74);

    // The strip's controls stay at the right edge when the window grows.
    int fromRight = form.ClientWidth() - form.SpTBXSpeedButton1->Left();
    form.SetWidth(form.Width() + 100);
    EXPECT_EQ(form.ClientWidth() - form.SpTBXSpeedButton1->Left(), fromRight);
}

// The edit box is trimmed and takes precedence; when it is empty the clipboard's text is the
// filter, and when both are empty all lines are copied. Matching respects case, so "error" finds
// just the line "INFO: error text".
TEST_F(DebugFormTest, CopyFilteredTakesTheEditBoxThenTheClipboard)
{
    TDebugForm form(nullptr);
    Rtl::StringList lines;
    lines.SetText(L"INFO: started\r\nERROR (): Open fail\r\nINFO: error text\r\nERROR (): Save fail\r\n");
    form.memLog->SetLines(lines);
    struct
    {
        const wchar_t *Edit;
        const wchar_t *Clipboard;
        const wchar_t *Copied;
    } cases[] = {
        {L"ERROR", L"", L"ERROR (): Open fail\r\nERROR (): Save fail\r\n"},
        {L"", L"ERROR", L"ERROR (): Open fail\r\nERROR (): Save fail\r\n"},
        {L"  Save ", L"ERROR", L"ERROR (): Save fail\r\n"},
        {L"", L"", L"INFO: started\r\nERROR (): Open fail\r\nINFO: error text\r\nERROR (): Save fail\r\n"},
        {L"error", L"", L"INFO: error text\r\n"},
    };
    for (auto &c : cases)
    {
        form.edtFilter->SetText(c.Edit);
        // Each click replaces the clipboard with its result, so the filter text has to be put
        // there anew for every case.
        ASSERT_TRUE(Ui::SetClipboardText(c.Clipboard));
        form.SpTBXSpeedButton3->Click();
        EXPECT_EQ(Ui::ClipboardText(), c.Copied)
            << "edit '" << Rtl::ToUtf8(c.Edit) << "' clipboard '" << Rtl::ToUtf8(c.Clipboard) << "'";
    }
    // The edit box still holds "error" from the last case; copying everything ignores it.
    form.SpTBXSpeedButton2->Click();
    EXPECT_EQ(Ui::ClipboardText(), lines.Text());
    form.SpTBXSpeedButton1->Click();
    EXPECT_EQ(form.memLog->Text(), L"");
}

// LoadLogs returns false and leaves the text alone when it finds no log. Otherwise it replaces the
// text, so a repeated call does not double the lines.
TEST_F(DebugFormTest, LoadsThePreviousLogFirstAndNeverTwice)
{
    TDebugForm form(nullptr);
    form.memLog->SetText(L"kept");
    EXPECT_FALSE(form.LoadLogs(dir.Path(), L"zivuvuru"));
    EXPECT_EQ(form.memLog->Text(), L"kept");

    WriteLog(dir.File(L"zivuvuru.log"), L"main 1\r\nmain 2\r\n");
    EXPECT_TRUE(form.LoadLogs(dir.Path(), L"zivuvuru"));
    EXPECT_EQ(form.memLog->Text(), L"main 1\r\nmain 2\r\n");

    WriteLog(dir.File(L"zivuvuru_prev.log"), L"old 1\r\n");
    // A log under another base name in the same folder must not be picked up.
    WriteLog(dir.File(L"folder.log"), L"other program\r\n");
    EXPECT_TRUE(form.LoadLogs(dir.Path(), L"zivuvuru"));
    EXPECT_TRUE(form.LoadLogs(dir.Path(), L"zivuvuru"));
    // The previous log was written to disk after the main one here, yet its lines come first: the
    // order follows the names, not the file times.
    EXPECT_EQ(form.memLog->Text(), L"old 1\r\nmain 1\r\nmain 2\r\n");

    Rtl::StringList many;
    for (int i = 0; i < 200; ++i)
        many.Add(L"line " + std::to_wstring(i));
    many.SaveToFile(dir.File(L"zivuvuru.log"), Rtl::TextEncoding::Utf16);
    form.LoadLogs(dir.Path(), L"zivuvuru");
    form.Show();
    form.ScrollToEnd();
    // With the line of the previous log there are 201 lines. A top line above 150 shows that the
    // view went to the end instead of staying at the start.
    EXPECT_GT(form.memLog->TopLine(), 150);
    TestSupport::SaveScreenshot(form.Handle(), L"DebugForm");
}

// Closing hides the window without destroying it, so the next call shows the same object again.
TEST_F(DebugFormTest, OneWindowPerProcess)
{
    ShowDebugWindow();
    TDebugForm *first = DebugForm();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Visible());
    EXPECT_EQ(first->Owner(), &Ui::Application());
    ShowDebugWindow();
    EXPECT_EQ(DebugForm(), first);
    // Continues the search among top-level windows behind the first one; a second debug window
    // there would be found by its class name.
    EXPECT_EQ(FindWindowExW(nullptr, first->Handle(), L"TDebugForm", nullptr), nullptr);
    first->Close();
    EXPECT_FALSE(first->Visible());
    ShowDebugWindow();
    EXPECT_EQ(DebugForm(), first);
    EXPECT_TRUE(first->Visible());
    // The window belongs to the application and outlives this test, so it is hidden to stay out of
    // the way of later ones.
    first->Hide();
}
