/*
 * Keeps one wait form at a time through a file-level reference that showing, hiding and
 * CurrentWaitForm share. Showing disables the covered form and notes it in MainForm; hiding reads
 * MainForm to know which form to enable again, so the two calls belong in pairs.
 */
#include "Common/WaitForm.h"

#include "Common/Logger.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Ui/Application.h"

namespace
{

Ui::ComponentRef<TWaitForm> waitForm;

} // namespace

TWaitForm::TWaitForm(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetBorderStyle(Ui::TBorderStyle::bsDialog);
    SetBorderIcons(0);
    SetPosition(Ui::TPosition::poOwnerFormCenter);
    UseSegoeUIOnVista();
    SetClientWidth(244);
    SetClientHeight(127);

    lblWait = Ui::CreateControl<Ui::TLabel>(this, this);
    lblWait->SetAutoSize(false);
    lblWait->SetAlign(Ui::TAlign::alClient);
    lblWait->SetAlignment(Ui::TAlignment::taCenter);
    lblWait->SetLayout(Ui::TTextLayout::tlCenter);
    lblWait->SetCaption(L"Please wait");
}

void TWaitForm::CreateParams(Ui::TCreateParams &p)
{
    Ui::TForm::CreateParams(p);
    // The dialog frame stays; the caption bar goes.
    p.Style &= ~(WS_CAPTION | WS_SYSMENU);
    p.Style |= WS_POPUP;
}

TWaitForm *CurrentWaitForm()
{
    return waitForm.Get();
}

void ShowWaitForm(Ui::TForm *form)
{
    if (!form)
    {
        XLog::Error(L"ShowWaitForm", L"Form = nil");
        return;
    }
    // A wait form still up would keep its form disabled for good.
    HideWaitForm();
    try
    {
        auto *wait = Ui::Own<TWaitForm>(form);
        // Recorded before the steps that may throw, so a later HideWaitForm still finds a form
        // whose showing failed halfway.
        waitForm = wait;
        wait->lblWait->FontForChange().SetSize(20);
        if (form->HandleAllocated())
            wait->SetPopupParent(form->Handle());
        form->SetEnabled(false);
        wait->MainForm = form;
        wait->Show();
        // The caller's long step will keep the main thread from handling messages, so the pending
        // paints are run now.
        Ui::Application().ProcessMessages();
    }
    catch (...)
    {
        XLog::Error(L"ShowWaitForm", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
    }
}

void HideWaitForm()
{
    TWaitForm *wait = waitForm.Get();
    if (!wait)
        return;
    // Cleared before Close, so code that runs during the closing finds no current wait form and
    // cannot close it twice.
    waitForm.Reset();
    wait->Close();
    // MainForm is a member of the wait form, so it is read before the form is freed.
    if (Ui::TForm *main = wait->MainForm.Get())
        main->SetEnabled(true);
    Ui::FreeAndNil(wait);
}
