/*
 * Lays out a fixed-size prompt that asks what led to an error: a wrapped explanation, a memo and
 * an OK button. The constructor holds all of its behaviour, and the typed text stays in the public
 * memDescription.
 */
#include "Service/BugReportFormDesc.h"

#include <windows.h>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Memo.h"

Tbugreport_description::Tbugreport_description(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetCaption(L"Error description");
    SetBorderStyle(Ui::TBorderStyle::bsDialog);
    SetBorderIcons(Ui::biSystemMenu);
    SetPosition(Ui::TPosition::poOwnerFormCenter);
    SetClientWidth(400);
    SetClientHeight(200);

    auto *cause = Ui::CreateControl<Ui::TLabel>(this, this);
    cause->SetAutoSize(false);
    cause->SetWordWrap(true);
    cause->SetCaption(L"Error cause cannot be determined. Please describe the actions that led to the error.");
    cause->SetBounds(10, 8, 380, 30);
    lblCause = cause;

    memDescription = Ui::CreateControl<Ui::TMemo>(this, this);
    memDescription->SetScrollBars(Ui::TScrollStyle::ssVertical);
    memDescription->SetBounds(10, 42, 380, 118);
    memDescription->SetTabStop(true);

    btnOk = Ui::CreateControl<Ui::TButton>(this, this);
    btnOk->SetCaption(L"OK");
    btnOk->SetBounds(315, 168, 75, 25);
    // The button carries mrOk as its modal result, so it needs no click handler.
    btnOk->SetModalResult(Ui::mrOk);

    // Focus is set at each showing, so typing goes straight into the memo.
    OnShow = [this](Ui::TComponent *) { SetActiveControl(memDescription); };
}
