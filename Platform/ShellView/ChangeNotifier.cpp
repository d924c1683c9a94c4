#include "Platform/ShellView/ChangeNotifier.h"

#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/UtilityWindow.h"

namespace Shl
{

namespace
{

// The message our window is registered with; the window is ours alone, so any private number serves.
constexpr UINT kNotifyMessage = WM_APP + 88;

std::wstring PathOf(PCIDLIST_ABSOLUTE idList)
{
    wchar_t buf[MAX_PATH];
    return idList && SHGetPathFromIDListW(idList, buf) ? std::wstring(buf) : std::wstring();
}

} // namespace

TChangeNotifier::TChangeNotifier(Ui::TComponent *owner) : Ui::TComponent(owner)
{
}

TChangeNotifier::~TChangeNotifier()
{
    BeginDestroy();
    Deregister();
}

void TChangeNotifier::SetEvents(LONG events)
{
    if (events == events_)
        return;
    events_ = events;
    if (enabled_)
    {
        Deregister();
        Register();
    }
}

void TChangeNotifier::SetRoot(const std::wstring &root)
{
    if (root == root_)
        return;
    root_ = root;
    if (enabled_)
    {
        Deregister();
        Register();
    }
}

void TChangeNotifier::SetRecursive(bool recursive)
{
    if (recursive == recursive_)
        return;
    recursive_ = recursive;
    if (enabled_)
    {
        Deregister();
        Register();
    }
}

void TChangeNotifier::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled_)
        Register();
    else
        Deregister();
}

void TChangeNotifier::Register()
{
    if (events_ == 0)
        return;
    ShellItem root = root_.empty() ? ShellItem::Desktop() : ShellItem::Parse(root_);
    if (!root.Valid())
        return;
    if (!window_)
        window_ = std::make_unique<Ui::TUtilityWindow>(
            [this](Rtl::WindowMessage &msg) {
                if (msg.Msg == kNotifyMessage)
                    Receive(msg.WParam, msg.LParam);
                else
                    msg.Result = window_->DefaultResult(msg);
            },
            Ui::TUtilityWindow::TKind::MessageOnly);
    SHChangeNotifyEntry entry{root.IdList(), recursive_};
    // The new delivery hands us a shared block to lock, so the item lists are read where the shell
    // put them whichever process announced the change.
    int sources = SHCNRF_InterruptLevel | SHCNRF_ShellLevel | SHCNRF_NewDelivery;
    if (recursive_)
        sources |= SHCNRF_RecursiveInterrupt;
    id_ = SHChangeNotifyRegister(window_->Handle(), sources, events_, kNotifyMessage, 1, &entry);
}

void TChangeNotifier::Deregister()
{
    if (id_ != 0)
        SHChangeNotifyDeregister(id_);
    id_ = 0;
}

void TChangeNotifier::Receive(WPARAM wParam, LPARAM lParam)
{
    // An announcement sent before we deregistered, or under an earlier set of events, may still
    // arrive; it is not for us any more.
    if (!enabled_ || id_ == 0)
        return;
    PIDLIST_ABSOLUTE *idLists = nullptr;
    LONG event = 0;
    HANDLE lock =
        SHChangeNotification_Lock(reinterpret_cast<HANDLE>(wParam), static_cast<DWORD>(lParam), &idLists, &event);
    if (!lock)
        return;
    std::wstring path1 = idLists ? PathOf(idLists[0]) : std::wstring();
    std::wstring path2 = idLists ? PathOf(idLists[1]) : std::wstring();
    SHChangeNotification_Unlock(lock);
    event &= ~SHCNE_INTERRUPT;
    if ((event & events_) == 0)
        return;
    // Last: the handler may free the notifier.
    Ui::FireEvent(OnChange, this, event, path1, path2);
}

} // namespace Shl
