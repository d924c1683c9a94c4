/*
 * Collects a message from the user and mails it with the sender's address and a system report,
 * both as the body and as a temporary text file. ShowFeedbackForm creates the form, FeedbackTexts
 * supplies the wording for its type, and btnSendClick checks the input, writes the file and hands
 * everything to UploadOnWorker. That function keeps processing window messages while it waits, so
 * clicks and even the destruction of the form can happen in the middle of a send; sending_ and the
 * alive token exist for this. XInternet::SendMail does the upload unless SetFeedbackUpload has
 * installed a replacement.
 */
#include "Service/Feedback.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Common/Logger.h"
#include "Common/Settings.h"
#include "Common/WaitForm.h"
#include "Common/XSystem.h"
#include "Common/XWindow.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Files.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Memo.h"
#include "Platform/Ui/Timer.h"
#include "Service/XInternet.h"

namespace
{

// Empty means that the mail goes through SendMail. The worker thread reads it without a lock, so
// it has to be set while no upload runs.
TFeedbackUpload upload;

constexpr uint32_t UploadTimeOut = 10000;

bool Upload(const std::wstring &from, const std::wstring &subject, const std::wstring &path,
            const Rtl::StringList &body)
{
    if (upload)
        return upload(from, subject, path, body);
    return XInternet::SendMail(from, subject, path, body, nullptr, UploadTimeOut);
}

// Runs the upload on a worker while the main thread keeps its windows alive; the worker owns copies of
// everything it sends. False also when the upload raised.
bool UploadOnWorker(const std::wstring &from, const std::wstring &subject, const std::wstring &path,
                    const Rtl::StringList &body)
{
    // Held by both threads through a shared_ptr. Sent can be a plain bool because the worker
    // writes it before Done, and the main thread reads it only after seeing Done and joining.
    struct Job
    {
        std::wstring From, Subject, Path;
        Rtl::StringList Body;
        std::atomic<bool> Done{false};
        bool Sent = false;
    };
    auto job = std::make_shared<Job>();
    job->From = from;
    job->Subject = subject;
    job->Path = path;
    job->Body = body;
    // Manual reset keeps the event signalled once the worker has set it. If it cannot be created,
    // the loop below polls Done every 10 ms instead.
    HANDLE doneEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread worker([job, doneEvent] {
        // An exception leaving a thread function would terminate the process, so it is logged here
        // and Sent keeps its false.
        try
        {
            job->Sent = Upload(job->From, job->Subject, job->Path, job->Body);
        }
        catch (...)
        {
            XLog::Error(L"TfrmFeedback.btnSendClick", L"Upload fail", Rtl::ExceptionMessage(std::current_exception()));
        }
        // Reached after a failure too, otherwise the waiting loop would not end. Done comes before
        // the event, so a wait woken by the event finds it already true.
        job->Done = true;
        if (doneEvent)
            SetEvent(doneEvent);
    });
    while (!job->Done)
    {
        // Returns when the worker finishes, when input arrives or after 100 ms, whichever comes
        // first; Done decides whether to go on.
        if (doneEvent)
            MsgWaitForMultipleObjects(1, &doneEvent, FALSE, 100, QS_ALLINPUT);
        else
            Sleep(10);
        Ui::Application().ProcessMessages();
    }
    // The join has to come before CloseHandle: the main thread may see Done while the worker has
    // yet to call SetEvent on that handle.
    worker.join();
    if (doneEvent)
        CloseHandle(doneEvent);
    return job->Sent;
}

// Over the form that asked, so that the answer cannot land behind it.
int Message(Ui::TForm *form, const std::wstring &text, UINT flags)
{
    XLog::Info(L"TfrmFeedback.btnSendClick", text);
    HWND owner = form && form->HandleAllocated() ? form->Handle() : nullptr;
    return MessageBoxW(owner, text.c_str(), Ui::Application().Title().c_str(), flags);
}

} // namespace

TFeedbackTexts FeedbackTexts(TFeedbackType type)
{
    switch (type)
    {
    case ftUninstall:
        return {L"What should be changed about the program to encourage you to keep using it?",
                L"Your email (optional):", L"Quorvelle Zivuvuru uninstall feedback"};
    case ftContact:
        return {L"Please include your contact details along with a brief message and we'll contact you as quickly "
                L"as possible",
                L"Your email (required):", L"Quorvelle Zivuvuru contact"};
    case ftSurvey:
        return {L"What can be changed about the program to make it perfect for you?", L"Your email (optional):",
                L"Quorvelle Zivuvuru feedback"};
    }
    // A type outside the cases gives empty texts; FormShow and btnSendClick recognise it by that
    // and log it.
    return {};
}

TfrmFeedback::TfrmFeedback(Ui::TComponent *owner, TFeedbackType type) : Ui::TForm(owner), feedbackType_(type)
{
    SetCaption(L"Quorvelle Zivuvuru");
    SetBorderStyle(Ui::TBorderStyle::bsDialog);
    SetBorderIcons(Ui::biSystemMenu);
    SetKeyPreview(true);
    UseSegoeUIOnVista();
    SetClientWidth(440);
    SetClientHeight(292);

    lblDescription = Ui::CreateControl<Ui::TLabel>(this, this);
    lblDescription->SetAutoSize(false);
    lblDescription->SetWordWrap(true);
    lblDescription->SetLayout(Ui::TTextLayout::tlCenter);
    lblDescription->SetBounds(12, 6, 416, 46);

    memMessage = Ui::CreateControl<Ui::TMemo>(this, this);
    memMessage->SetScrollBars(Ui::TScrollStyle::ssVertical);
    memMessage->SetBounds(12, 56, 416, 184);

    lblEmail = Ui::CreateControl<Ui::TLabel>(this, this);
    lblEmail->SetBounds(12, 258, 120, 17);
    edtEmail = Ui::CreateControl<Ui::TEdit>(this, this);
    edtEmail->SetBounds(140, 254, 200, 23);

    btnSend = Ui::CreateControl<Ui::TButton>(this, this);
    btnSend->SetCaption(L"Send");
    btnSend->SetBounds(353, 253, 75, 25);
    btnSend->OnClick = [this](Ui::TComponent *) { btnSendClick(); };

    // Runs from construction and fires after a second; Timer1Timer switches it off, so it works
    // once.
    Timer1 = Ui::Own<Ui::TTimer>(this);
    Timer1->SetInterval(1000);
    Timer1->SetOnTimer([this](Ui::TComponent *) { Timer1Timer(); });
    Timer1->SetEnabled(true);

    OnShow = [this](Ui::TComponent *) { FormShow(); };
    OnClose = [this](Ui::TComponent *, Ui::TCloseAction &action) {
        // A modeless form is gone once closed; the modal one is freed by whoever showed it.
        if (!Modal())
            action = Ui::TCloseAction::caFree;
    };
}

void TfrmFeedback::FormShow()
{
    edtEmail->SetCaption(UserEmail);
    const TFeedbackTexts texts = FeedbackTexts(feedbackType_);
    if (texts.Description.empty())
        XLog::Error(L"TfrmFeedback.FormShow", L"FeedbackType unknown", std::to_wstring(int(feedbackType_)));
    else
    {
        lblEmail->SetCaption(texts.EmailLabel);
        lblDescription->SetCaption(texts.Description);
    }
    // Has to follow the label's caption, as the box fills the space between label and button. With
    // the label at 12 and 120 wide, it starts at 12 + 120 + 7 = 139 and is 353 - 12 - 139 = 202
    // wide.
    edtEmail->SetLeft(lblEmail->Left() + lblEmail->Width() + 7);
    edtEmail->SetWidth(btnSend->Left() - 12 - edtEmail->Left());
    memMessage->SetFocus();
}

void TfrmFeedback::Timer1Timer()
{
    Timer1->SetEnabled(false);
    if (HandleAllocated() && IsWindowVisible(Handle()))
        XWindow::MoveWindowToFront(Handle(), false);
}

void TfrmFeedback::btnSendClick()
{
    // The message loop in UploadOnWorker can deliver another click while the first one is still
    // being handled.
    if (sending_)
        return;
    const std::wstring message = Rtl::Trim(memMessage->Caption());
    // Counted after trimming: eight characters are refused, nine are accepted.
    if (message.size() <= 8)
    {
        Message(this, L"Please write your message", MB_OK | MB_ICONERROR);
        return;
    }
    const std::wstring email = Rtl::Trim(edtEmail->Caption());
    if (feedbackType_ == ftContact && email.empty())
    {
        Message(this, L"Please enter your e-mail address", MB_OK | MB_ICONERROR);
        return;
    }
    // The address is remembered before the upload, so it is kept even if sending fails. A failure
    // to save the settings is only logged and does not stop the message.
    if (!email.empty())
    {
        UserEmail = email;
        try
        {
            XSettings::SaveSettings();
        }
        catch (...)
        {
            XLog::Error(L"TfrmFeedback.btnSendClick", L"SaveSettings fail",
                        Rtl::ExceptionMessage(std::current_exception()));
        }
    }
    const std::wstring subject = FeedbackTexts(feedbackType_).Subject;
    if (subject.empty())
        XLog::Error(L"TfrmFeedback.btnSendClick", L"FeedbackType unknown", std::to_wstring(int(feedbackType_)));

    // The order is message, blank line, address, two blank lines, system report. Without an
    // address its line stays, but empty.
    Rtl::StringList body = memMessage->Lines();
    body.Add(L"");
    body.Add(email);
    body.Add(L"");
    body.Add(L"");
    Rtl::StringList report;
    report.SetText(XSystem::GetSystemInfo(false));
    body.AddStrings(report);

    // The name is appended directly, so the folder has to end with a separator.
    const std::wstring file = GetDataFolder() + L"feedback.txt";
    Rtl::ForceDirectories(GetDataFolder());
    if (!body.SaveToFile(file, Rtl::TextEncoding::Utf16))
        XLog::Error(L"TfrmFeedback.btnSendClick", L"SaveToFile fail", file, GetLastError());

    sending_ = true;
    // Taken before messages are processed, because afterwards this may be gone and its members
    // could not be asked. Up to the check below, only locals and free functions are used.
    auto alive = AliveToken();
    ShowWaitForm(this);
    const bool sent = UploadOnWorker(email, subject, file, body);
    // Nothing of the message stays behind, whatever the upload did.
    if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES && !DeleteFileW(file.c_str()))
        XLog::Error(L"TfrmFeedback.btnSendClick", L"DeleteFile fail", file, GetLastError());
    // Comes before the alive check, so that the wait window also goes away when the form was
    // destroyed during the upload.
    HideWaitForm();
    if (!*alive)
        return;
    sending_ = false;

    // Uninstall feedback gets no answer in either case; the form just closes.
    if (feedbackType_ == ftContact || feedbackType_ == ftSurvey)
    {
        if (sent)
        {
            Message(this,
                    feedbackType_ == ftContact && !email.empty() ? L"Thank you. We will reply to you shortly."
                                                                 : L"Thank you.",
                    MB_OK | MB_ICONINFORMATION);
            SetModalResult(Ui::mrOk);
        }
        else
        {
            XLog::Error(L"TfrmFeedback.btnSendClick", L"SendMail fail", subject);
            Message(this, L"Sorry, it was not possible to send it from the program but you can do it on our site",
                    MB_OK);
            XInternet::OpenURLinBrowser(XSettings::WebFeedbackGeneral(ixZivuvuru) + L"&src=failed");
        }
    }
    // Asked again because the message boxes above run a message loop of their own. The form closes
    // after a failed upload as well.
    if (*alive)
        Close();
}

// Returns only after closing for ftUninstall, which is shown modally, and at once for the other
// types. An exception on the way is logged and does not reach the caller.
void ShowFeedbackForm(Ui::TForm *owner, TFeedbackType type)
{
    try
    {
        auto *form = Ui::Own<TfrmFeedback>(owner, type);
        const bool ownerShown = owner && owner->HandleAllocated();
        if (type == ftContact)
        {
            if (ownerShown)
                form->SetPopupParent(owner->Handle());
        }
        else
        {
            // A button of its own on the taskbar, above every other window.
            form->SetFormStyle(Ui::TFormStyle::fsStayOnTop);
            // Set before the form is shown, since these values apply when its window is created.
            // The assignment replaces the extended style instead of adding to it.
            form->OnCreateParams = [](Ui::TCreateParams &p) {
                p.ExStyle = WS_EX_APPWINDOW | WS_EX_TOPMOST;
                p.WndParent = nullptr;
            };
        }
        // Centres over the owner only if that has a window; otherwise the screen is used.
        if (ownerShown)
        {
            const POINT at = Ui::CenterOn(owner->BoundsRect(), form->Width(), form->Height());
            form->SetBounds(at.x, at.y, form->Width(), form->Height());
        }
        else
            form->SetPosition(Ui::TPosition::poScreenCenter);
        if (type == ftSurvey)
            form->SetCaption(L"Help us make " + form->Caption() + L" perfect for you");
        if (type == ftUninstall)
        {
            form->ShowModal();
            // OnClose leaves a modal form alone, so it is freed here; the modeless ones free
            // themselves on closing.
            Ui::FreeAndNil(form);
        }
        else
            form->Show();
    }
    catch (...)
    {
        XLog::Error(L"ShowFeedbackForm", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
    }
}

// An empty function brings SendMail back.
void SetFeedbackUpload(TFeedbackUpload u)
{
    upload = std::move(u);
}
