// The feedback form, real and headless: its texts by kind, what it refuses, and its upload to the
// service stand-in with the failure path into the user's browser.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Common/Settings.h"
#include "Common/WaitForm.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Memo.h"
#include "Service/Feedback.h"
#include "Service/XInternet.h"
#include "tests/Service/InternetTestSupport.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/SystemDialog.h"
#include "tests/Support/UrlRecorder.h"

namespace
{

using TestSupport::DialogAnswerer;
using TestSupport::Json;
using TestSupport::ServiceStub;

// Not the contact form's own caption: the answerer closes every window of its caption that has no "OK".
constexpr const wchar_t *Title = L"Quorvelle Zivuvuru messages";

// The feedback form that ShowFeedbackForm made over owner.
TfrmFeedback *FormOf(Ui::TForm &owner)
{
    // Returns the first feedback form among the owner's components and passes over other kinds, or
    // gives nullptr when there is none. With two forms over one owner only the first would be
    // found, so each test frees its form, or waits for it to go, before showing the next.
    for (size_t i = 0; i < owner.ComponentCount(); ++i)
        if (auto *form = dynamic_cast<TfrmFeedback *>(owner.Components(i)))
            return form;
    return nullptr;
}

// The tests ask only that this file is absent after a send. What it held has to be read through
// the path handed to the upload function, while the upload runs.
std::wstring FeedbackFile()
{
    return GetDataFolder() + L"feedback.txt";
}

// Takes each two bytes as one UTF-16 unit, since wchar_t has two bytes on Windows: 10 bytes give 5
// units, and an odd last byte is dropped by the division. The byte-order mark is not removed here,
// so the caller cuts it off first.
std::wstring Utf16(const std::string &bytes)
{
    return std::wstring(reinterpret_cast<const wchar_t *>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

// Adds to the internet fixture a visible owner form for the feedback forms to sit over, and an
// application title by which the answerers recognise the message boxes.
class Feedback : public TestSupport::InternetTest
{
  protected:
    void SetUp() override
    {
        TestSupport::InternetTest::SetUp();
        // A skip or a failed ASSERT in the base SetUp returns from that function only, so this one
        // has to look for itself and stop. Without the check it would go on to show windows for a
        // test that is not going to run.
        if (IsSkipped() || HasFatalFailure())
            return;
        oldTitle = Ui::Application().Title();
        Ui::Application().SetTitle(Title);
        // The fixed bounds are what the centring checks calculate with, so a change here must be
        // repeated in the expected Left and Top.
        owner.SetBounds(100, 80, 800, 600);
        owner.Show();
    }
    void TearDown() override
    {
        // Drops the test's upload function first: its captures refer to locals of a test body that
        // has already ended.
        SetFeedbackUpload(nullptr);
        // A test that stops at a failed ASSERT can leave its form behind. It is freed here, before
        // the title and the service settings are put back.
        if (TfrmFeedback *form = FormOf(owner))
            Ui::FreeAndNil(form);
        Ui::Application().SetTitle(oldTitle);
        TestSupport::InternetTest::TearDown();
    }
    TfrmFeedback *Show(TFeedbackType type)
    {
        // Contact and survey forms are modeless, so this call returns while the form is still open
        // and it can then be looked up. The uninstall form is modal and would hold the caller here
        // until it closes.
        ShowFeedbackForm(&owner, type);
        TfrmFeedback *form = FormOf(owner);
        // EXPECT is used because ASSERT needs a function that returns void. The callers therefore
        // repeat the check with ASSERT_NE before they use the pointer.
        EXPECT_NE(form, nullptr);
        return form;
    }
    // Types the message and address and presses Send, as the user does.
    static void Send(TfrmFeedback *form, const std::wstring &message, const std::wstring &email)
    {
        form->memMessage->SetCaption(message);
        form->edtEmail->SetCaption(email);
        // SendMessageW returns only when the click has been handled, including any message box
        // opened on the way. A DialogAnswerer for that box must therefore exist before Send is
        // called, or nobody would press its OK.
        SendMessageW(form->btnSend->Handle(), BM_CLICK, 0, 0);
    }

    Ui::TForm owner{nullptr};
    std::wstring oldTitle;
};

} // namespace

// Contact and survey go through the same checks one after the other. The uninstall kind is modal
// and would block the loop, so only its texts are compared here, and its window has a test of its
// own.
TEST_F(Feedback, EachKindShowsItsTextsAndSitsOverItsOwner)
{
    struct Case
    {
        TFeedbackType type;
        const wchar_t *caption;
        const wchar_t *description;
        const wchar_t *emailLabel;
        const wchar_t *subject;
        bool ownWindow; // own taskbar button and on top, instead of staying above the owner
        const wchar_t *shot;
    } cases[] = {
        {ftContact, L"Quorvelle Zivuvuru",
         L"Please include your contact details along with a brief message and we'll contact you as quickly as "
         L"possible",
         L"Your email (required):", L"Quorvelle Zivuvuru contact", false, L"TfrmFeedback-contact"},
        {ftSurvey, L"Help us make Quorvelle Zivuvuru perfect for you",
         L"What can be changed about the program to make it perfect for you?", L"Your email (optional):",
         L"Quorvelle Zivuvuru feedback", true, L"TfrmFeedback-survey"},
    };
    // Set before the forms are made, to show that each kind fills its address box from the stored
    // address.
    UserEmail = L"me@example.org";
    for (const Case &c : cases)
    {
        SCOPED_TRACE(Rtl::ToUtf8(c.caption));
        TfrmFeedback *form = Show(c.type);
        ASSERT_NE(form, nullptr);
        HWND wnd = form->Handle();
        EXPECT_TRUE(IsWindowVisible(wnd));
        wchar_t name[64] = {};
        GetClassNameW(wnd, name, 64);
        EXPECT_STREQ(name, L"TfrmFeedback");
        EXPECT_FALSE(form->Modal());
        EXPECT_EQ(form->Caption(), c.caption);
        EXPECT_EQ(form->lblDescription->Caption(), c.description);
        EXPECT_EQ(form->lblEmail->Caption(), c.emailLabel);
        EXPECT_EQ(FeedbackTexts(c.type).Subject, c.subject);
        EXPECT_EQ(form->edtEmail->Caption(), L"me@example.org") << "the stored address";
        // The label's width depends on its text, which differs by kind, so the box has to follow
        // the label: one at 10 that is 120 wide puts the box at 137.
        EXPECT_EQ(form->edtEmail->Left(), form->lblEmail->Left() + form->lblEmail->Width() + 7);
        // Centred over the owner set up at 100, 80 with 800 by 600: a form 400 wide would start at
        // 100 + (800 - 400) / 2 = 300. The division drops an odd pixel.
        EXPECT_EQ(form->Left(), 100 + (800 - form->Width()) / 2);
        EXPECT_EQ(form->Top(), 80 + (600 - form->Height()) / 2);
        const LONG_PTR ex = GetWindowLongPtrW(wnd, GWL_EXSTYLE);
        // Two kinds of owner are in play. The survey form is still a component of owner, which is
        // how FormOf finds it, yet its window has no owner window. The contact form has both.
        if (c.ownWindow)
        {
            EXPECT_EQ(GetWindow(wnd, GW_OWNER), nullptr);
            EXPECT_TRUE(ex & WS_EX_APPWINDOW);
            EXPECT_TRUE(ex & WS_EX_TOPMOST);
        }
        else
        {
            EXPECT_EQ(GetWindow(wnd, GW_OWNER), owner.Handle());
            EXPECT_FALSE(ex & WS_EX_TOPMOST);
        }
        // Only gives the screenshot something to show; nothing is sent in this test.
        form->memMessage->SetCaption(L"How do I open a folder in a new tab?");
        TestSupport::SaveScreenshot(wnd, c.shot);
        // Freed within the loop, so that the next Show finds the new form and not this one.
        Ui::FreeAndNil(form);
    }
    EXPECT_EQ(FeedbackTexts(ftUninstall).Subject, L"Quorvelle Zivuvuru uninstall feedback");
    EXPECT_EQ(FeedbackTexts(ftUninstall).Description,
              L"What should be changed about the program to encourage you to keep using it?");
}

TEST_F(Feedback, AShortMessageOrAMissingContactAddressIsRefused)
{
    int uploads = 0;
    // Reports success without calling the service, so the count alone tells whether a message got
    // past the form's checks.
    SetFeedbackUpload([&](const std::wstring &, const std::wstring &, const std::wstring &, const Rtl::StringList &) {
        ++uploads;
        return true;
    });
    // The message is measured after trimming and needs more than 8 characters: "  12345678 \r\n"
    // leaves 8 and is refused, " 123456789 " leaves 9 and is sent. A contact address of blanks
    // counts as missing, while a survey goes out with none.
    struct Case
    {
        const char *what;
        TFeedbackType type;
        std::wstring message;
        std::wstring email;
        const wchar_t *refusal; // null: sent
    } cases[] = {
        {"contact without address", ftContact, L"A question of mine", L"   ", L"Please enter your e-mail address"},
        {"contact with address", ftContact, L"A question of mine", L"q@x.org", nullptr},
        {"8 characters after trimming", ftSurvey, L"  12345678 \r\n", L"", L"Please write your message"},
        {"9 characters", ftSurvey, L" 123456789 ", L"", nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The counter runs on through the cases, so each one compares against its own starting
        // value.
        const int before = uploads;
        TfrmFeedback *form = Show(c.type);
        ASSERT_NE(form, nullptr);
        // The handle is kept because a form that was sent goes away by itself. IsWindow can still
        // be asked about the handle when the form pointer may no longer be used.
        HWND wnd = form->Handle();
        {
            // Refused or sent, the form answers with a box that has an OK button. The block ends
            // the answerer before the next case makes another one for the same caption.
            DialogAnswerer answer(Title, L"OK");
            Send(form, c.message, c.email);
            ASSERT_TRUE(answer.WaitSeen());
        }
        if (c.refusal)
        {
            EXPECT_EQ(uploads, before);
            EXPECT_TRUE(IsWindowVisible(wnd)) << "the form stays for the user to mend";
            // The log is not restarted between cases. The two refusals have different texts, so
            // one cannot pass for the other.
            EXPECT_TRUE(log.Contains(c.refusal));
            Ui::FreeAndNil(form);
        }
        else
        {
            EXPECT_EQ(uploads, before + 1);
            // The window may outlast the box by a moment, hence the wait and not a single look.
            EXPECT_TRUE(TestSupport::WaitUntil([&] { return !IsWindow(wnd); })) << "sent: the form is gone";
        }
    }
}

TEST_F(Feedback, AContactRequestIsUploadedWithTheMessageFileAndTheBody)
{
    // The real upload, with a look at the file on its way.
    std::string fileBytes;
    Rtl::StringList sentBody;
    DWORD uploadThread = 0;
    bool waitFormShown = false;
    // Gathers what can be seen only during the upload, namely the thread, the wait form and the
    // file's bytes, and then sends for real. The variables captured by reference are compared once
    // the box has been answered.
    SetFeedbackUpload([&](const std::wstring &from, const std::wstring &subject, const std::wstring &path,
                          const Rtl::StringList &body) {
        uploadThread = GetCurrentThreadId();
        HWND wait = FindWindowW(L"TWaitForm", nullptr);
        waitFormShown = wait && IsWindowVisible(wait);
        fileBytes = TestSupport::ReadBytes(path);
        sentBody = body;
        return XInternet::SendMail(from, subject, path, body, nullptr, 10000);
    });
    TfrmFeedback *form = Show(ftContact);
    ASSERT_NE(form, nullptr);
    HWND wnd = form->Handle();
    {
        DialogAnswerer thanks(Title, L"OK");
        // The blanks around the address are deliberate: the stored address, the file and the
        // request must all carry it trimmed.
        Send(form, L"How do I pin a folder?\r\nSecond line", L" ask@example.org ");
        ASSERT_TRUE(thanks.WaitSeen());
    }
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !IsWindow(wnd); }));
    EXPECT_NE(uploadThread, GetCurrentThreadId()) << "the upload runs on a worker";
    EXPECT_TRUE(waitFormShown) << "under the wait form";
    EXPECT_FALSE(TestSupport::FileExists(FeedbackFile()));
    EXPECT_EQ(UserEmail, L"ask@example.org");
    EXPECT_TRUE(log.Contains(L"Thank you. We will reply to you shortly."));

    // The file: UTF-16 with its byte-order mark, the message, a blank, the address, two blanks, the report.
    ASSERT_GE(fileBytes.size(), 2u);
    EXPECT_EQ(fileBytes.substr(0, 2), std::string("\xFF\xFE"));
    // Skips the two bytes of the mark, so that the conversion starts at the first character of the
    // message.
    const std::wstring fileText = Utf16(fileBytes.substr(2));
    // Only the beginning is fixed text. The report behind it varies, so the comparison with the
    // body that was handed to the upload covers the rest.
    EXPECT_TRUE(fileText.starts_with(L"How do I pin a folder?\r\nSecond line\r\n\r\nask@example.org\r\n\r\n\r\n"))
        << Rtl::ToUtf8(fileText.substr(0, 200));
    EXPECT_EQ(fileText, sentBody.Text());

    auto requests = stub.Requests(L"service");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0][L"path"].text, L"/sent-bug-report/");
    const Json &parts = requests[0][L"upload"][L"parts"];
    // The parts come in a fixed order: the file, the subject, the address and the body. The
    // address arrives percent-encoded, its @ as %40.
    ASSERT_EQ(parts.items.size(), 4u);
    EXPECT_EQ(parts[0][L"filename"].text, L"feedback.txt");
    EXPECT_EQ(parts[0][L"size"].Int(), static_cast<long long>(fileBytes.size()));
    EXPECT_EQ(parts[1][L"text"].text, L"Quorvelle Zivuvuru contact");
    EXPECT_EQ(parts[2][L"text"].text, L"ask%40example.org");
    // The body: UTF-8 behind its byte-order mark.
    const std::string bodyUtf8 = "\xEF\xBB\xBF" + Rtl::ToUtf8(sentBody.Text());
    EXPECT_EQ(parts[3][L"size"].Int(), static_cast<long long>(bodyUtf8.size()));
    if (!parts[3][L"text"].IsNull())
    {
        EXPECT_EQ(parts[3][L"text"].text, L"\ufeff" + sentBody.Text());
    }
}

TEST_F(Feedback, AFailedUploadAlwaysLeadsToTheContactPageAndLeavesNoFile)
{
    // In place before the first failed send, because the failure path opens an address in the
    // user's browser.
    TestSupport::UrlRecorder recorder;
    ASSERT_TRUE(recorder.Installed());
    // Empties the installation key for this test and writes its string values back at the end, so
    // nothing an installation left there can be read meanwhile.
    TestSupport::InstallKeyBackup installKey;
    ServiceStub::Script({{"/sent-bug-report/", R"({"status":500,"body":"broken"})"}});
    struct Case
    {
        const char *what;
        TFeedbackType type;
        std::wstring email;
        std::wstring tail; // of the contact page's address
    } cases[] = {
        {"contact", ftContact, L"a&b#c@x.org", L"&mail=a%26b%23c%40x.org&src=failed"},
        // Not "Thank you.": nothing was sent.
        {"survey without address", ftSurvey, L"", L"&ver=%20&src=failed"},
    };
    std::vector<std::wstring> expected;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // A send stores the address it was given, so the first case's address would otherwise
        // still be there in the second.
        UserEmail.clear();
        // Requests are counted from this mark on, which is why each case expects exactly one.
        stub.Mark();
        TfrmFeedback *form = Show(c.type);
        ASSERT_NE(form, nullptr);
        HWND wnd = form->Handle();
        {
            DialogAnswerer sorry(Title, L"OK");
            Send(form, L"Something to tell you", c.email);
            ASSERT_TRUE(sorry.WaitSeen());
        }
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return !IsWindow(wnd); }));
        EXPECT_EQ(stub.Requests(L"service").size(), 1u);
        EXPECT_FALSE(TestSupport::FileExists(FeedbackFile()));
        EXPECT_FALSE(log.Contains(L"Thank you."));
        EXPECT_TRUE(
            log.Contains(L"Sorry, it was not possible to send it from the program but you can do it on our site"));
        // Worked out after the send, because the address just given becomes part of it although
        // the call takes only the program index.
        expected.push_back(XSettings::WebFeedbackGeneral(ixZivuvuru) + L"&src=failed");
        EXPECT_TRUE(expected.back().ends_with(c.tail)) << Rtl::ToUtf8(expected.back());
        // The recorder also keeps its entries across the cases, so the wait is for one address in
        // the first round and two in the second. The full lists are compared after the loop, which
        // would show an extra or repeated opening.
        ASSERT_TRUE(recorder.WaitFor(expected.size()));
    }
    EXPECT_EQ(recorder.Urls(), expected);
}

TEST_F(Feedback, AnUploadThatRaisesTakesTheFailurePathAndLeavesNoFile)
{
    TestSupport::UrlRecorder recorder;
    ASSERT_TRUE(recorder.Installed());
    bool fileThere = false;
    SetFeedbackUpload(
        [&](const std::wstring &, const std::wstring &, const std::wstring &path, const Rtl::StringList &) -> bool {
            // Noted before the throw, so that the file's absence later means it was removed and
            // not that it was never written.
            fileThere = TestSupport::FileExists(path);
            throw std::runtime_error("no network layer");
        });
    TfrmFeedback *form = Show(ftSurvey);
    ASSERT_NE(form, nullptr);
    {
        DialogAnswerer sorry(Title, L"OK");
        Send(form, L"Something to tell you", L"s@x.org");
        ASSERT_TRUE(sorry.WaitSeen());
    }
    EXPECT_TRUE(fileThere);
    EXPECT_FALSE(TestSupport::FileExists(FeedbackFile()));
    EXPECT_TRUE(recorder.WaitFor(1));
    // The exception must not leave the wait form standing.
    EXPECT_EQ(CurrentWaitForm(), nullptr);
}

TEST_F(Feedback, UninstallFeedbackIsModalOnItsOwnAndSendsWithoutAWord)
{
    int uploads = 0;
    std::wstring subject;
    SetFeedbackUpload([&](const std::wstring &, const std::wstring &s, const std::wstring &, const Rtl::StringList &) {
        ++uploads;
        subject = s;
        // Reports a failure on purpose. For the other kinds this leads to an apology and the
        // contact page, while here the form has to close without either box.
        return false;
    });
    bool inside = false;
    // Queued before the form is shown, because ShowFeedbackForm does not return until the modal
    // form has closed. The steps run from the form's own message loop, and the locals they capture
    // stay alive because this test is waiting in that call.
    Ui::CallDelayed(20, [&] {
        // Found by window class, since this form is shown without an owner whose components could
        // be searched.
        HWND wnd = FindWindowW(L"TfrmFeedback", nullptr);
        auto *form = dynamic_cast<TfrmFeedback *>(Ui::TControl::FromHandle(wnd));
        if (!form)
            return;
        inside = true;
        EXPECT_TRUE(form->Modal());
        EXPECT_EQ(form->Caption(), L"Quorvelle Zivuvuru");
        EXPECT_EQ(form->lblEmail->Caption(), L"Your email (optional):");
        EXPECT_EQ(GetWindow(wnd, GW_OWNER), nullptr);
        EXPECT_TRUE(GetWindowLongPtrW(wnd, GWL_EXSTYLE) & WS_EX_APPWINDOW);
        // A failed upload of the uninstall's feedback asks the leaving user nothing more.
        Send(form, L"Too many windows for me", L"");
    });
    ShowFeedbackForm(nullptr, ftUninstall);
    EXPECT_TRUE(inside) << "the form did not show";
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(subject, L"Quorvelle Zivuvuru uninstall feedback");
    EXPECT_EQ(FindWindowW(L"TfrmFeedback", nullptr), nullptr) << "freed after its showing";
    EXPECT_FALSE(log.Contains(L"Sorry"));
    EXPECT_FALSE(TestSupport::FileExists(FeedbackFile()));
}
