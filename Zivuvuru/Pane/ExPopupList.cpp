#include "Zivuvuru/Pane/ExPopupList.h"

#include <memory>

#include "Platform/Ui/Application.h"
#include "Platform/Ui/Form.h"
#include "Common/WorkspaceMessages.h"

namespace
{

bool loopActive = false;
// A menu takes the foreground for the popup list's window before it opens, which deactivates the
// form the user works in: that form is the one to hear of the menu.
Ui::ComponentRef<Ui::TForm> formBeforeMenu;

void NotifyActiveForm(LPARAM state)
{
    Ui::TForm *form = Ui::Application().ActiveForm();
    if (!form)
        form = formBeforeMenu.Get();
    // Sent, so that the form has taken note before the menu goes on.
    if (form && form->HandleAllocated())
        SendMessageW(form->Handle(), WM_WORKSPACE_POPUP_STATE, WorkspaceGuardAck, state);
}

} // namespace

bool PopupMenuLoopActive()
{
    return loopActive;
}

void TExPopupList::WndProc(Rtl::WindowMessage &msg)
{
    switch (msg.Msg)
    {
    case WM_ACTIVATE:
        if (LOWORD(msg.WParam) != WA_INACTIVE)
        {
            Ui::TControl *previous = Ui::TControl::FindControl(reinterpret_cast<HWND>(msg.LParam));
            formBeforeMenu = previous ? previous->TopForm() : nullptr;
        }
        break;
    case WM_ENTERMENULOOP:
        loopActive = true;
        NotifyActiveForm(1);
        break;
    case WM_EXITMENULOOP:
        loopActive = false;
        NotifyActiveForm(2);
        formBeforeMenu = nullptr;
        break;
    case WM_MENUSELECT:
        if (HIWORD(msg.WParam) == 0xFFFF && msg.LParam == 0)
            loopActive = false;
        break;
    }
    Ui::TPopupList::WndProc(msg);
}

void InstallExPopupList()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    Ui::SetPopupList(std::make_unique<TExPopupList>());
}
