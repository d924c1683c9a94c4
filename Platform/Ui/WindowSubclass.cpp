#include "Platform/Ui/WindowSubclass.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "Platform/Ui/Application.h"

namespace Ui
{

// The subclasses of one window, in the order attached: the last attached gets a message first.
struct TSubclassChain
{
    WNDPROC Original = nullptr;
    std::vector<TWindowSubclass *> Subclasses;

    static LRESULT CALLBACK Proc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT Call(const std::shared_ptr<TSubclassChain> &chain, size_t level, HWND wnd, UINT message,
                        WPARAM wParam, LPARAM lParam);
};

namespace
{

// A window's messages arrive on its own thread, so each thread keeps the chains of its windows.
std::unordered_map<HWND, std::shared_ptr<TSubclassChain>> &Chains()
{
    thread_local std::unordered_map<HWND, std::shared_ptr<TSubclassChain>> chains;
    return chains;
}

std::shared_ptr<TSubclassChain> ChainOf(HWND wnd)
{
    auto it = Chains().find(wnd);
    return it != Chains().end() ? it->second : nullptr;
}

// The chain leaves the window once no subclass is left, if our procedure is still the window's;
// a procedure put in place over ours keeps calling ours, which then only passes messages on.
void Unhook(HWND wnd, const std::shared_ptr<TSubclassChain> &chain)
{
    if (!chain->Subclasses.empty())
        return;
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(wnd, GWLP_WNDPROC)) != &TSubclassChain::Proc)
        return;
    SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(chain->Original));
    Chains().erase(wnd);
}

} // namespace

LRESULT TSubclassChain::Call(const std::shared_ptr<TSubclassChain> &chain, size_t level, HWND wnd, UINT message,
                             WPARAM wParam, LPARAM lParam)
{
    level = std::min(level, chain->Subclasses.size());
    if (level == 0)
        return CallWindowProcW(chain->Original, wnd, message, wParam, lParam);
    TWindowSubclass *self = chain->Subclasses[level - 1];
    std::shared_ptr<TWindowSubclass::Handler> handler = self->handler_;
    if (!handler)
        return Call(chain, level - 1, wnd, message, wParam, lParam);
    bool gone = false;
    bool *outer = self->gone_;
    HWND outerWnd = self->current_;
    size_t outerLevel = self->level_;
    self->gone_ = &gone;
    self->current_ = wnd;
    self->level_ = level - 1;
    Rtl::WindowMessage msg{message, wParam, lParam, 0};
    try
    {
        (*handler)(msg);
    }
    catch (...)
    {
        HandleException(gone ? nullptr : self, std::current_exception());
    }
    if (gone)
    {
        if (outer)
            *outer = true;
    }
    else
    {
        self->gone_ = outer;
        self->current_ = outerWnd;
        self->level_ = outerLevel;
    }
    return msg.Result;
}

LRESULT CALLBACK TSubclassChain::Proc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Held for the whole message: a handler may detach the last subclass, which drops the chain.
    std::shared_ptr<TSubclassChain> chain = ChainOf(wnd);
    if (!chain)
        return DefWindowProcW(wnd, message, wParam, lParam);
    if (message == WM_NCDESTROY)
    {
        // The last message of the window: the subclasses go before the window does.
        for (TWindowSubclass *sub : chain->Subclasses)
        {
            sub->wnd_ = nullptr;
            sub->handler_.reset();
        }
        chain->Subclasses.clear();
        if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(wnd, GWLP_WNDPROC)) == &TSubclassChain::Proc)
            SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(chain->Original));
        Chains().erase(wnd);
        return CallWindowProcW(chain->Original, wnd, message, wParam, lParam);
    }
    return Call(chain, chain->Subclasses.size(), wnd, message, wParam, lParam);
}

TWindowSubclass::~TWindowSubclass()
{
    if (gone_)
        *gone_ = true;
    Detach();
}

bool TWindowSubclass::Attach(HWND wnd, Handler handler)
{
    Detach();
    // A window's procedure runs on its own thread: only a live window of this thread can have ours.
    if (!wnd || !handler || GetWindowThreadProcessId(wnd, nullptr) != GetCurrentThreadId())
        return false;
    std::shared_ptr<TSubclassChain> chain = ChainOf(wnd);
    if (!chain)
    {
        chain = std::make_shared<TSubclassChain>();
        chain->Original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(wnd, GWLP_WNDPROC));
        if (!chain->Original)
            return false;
        Chains()[wnd] = chain;
        SetLastError(0);
        if (!SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TSubclassChain::Proc)) &&
            GetLastError() != 0)
        {
            Chains().erase(wnd);
            return false;
        }
    }
    handler_ = std::make_shared<Handler>(std::move(handler));
    chain->Subclasses.push_back(this);
    wnd_ = wnd;
    return true;
}

void TWindowSubclass::Detach()
{
    if (!wnd_)
        return;
    HWND wnd = wnd_;
    wnd_ = nullptr;
    handler_.reset();
    if (std::shared_ptr<TSubclassChain> chain = ChainOf(wnd))
    {
        std::erase(chain->Subclasses, this);
        Unhook(wnd, chain);
    }
}

void TWindowSubclass::DefaultHandler(Rtl::WindowMessage &msg)
{
    if (!current_)
        return;
    std::shared_ptr<TSubclassChain> chain = ChainOf(current_);
    if (!chain)
    {
        // The chain left the window during this message: its own procedure is the one below.
        msg.Result = CallWindowProcW(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(current_, GWLP_WNDPROC)), current_,
                                     msg.Msg, msg.WParam, msg.LParam);
        return;
    }
    // Below this subclass: where it stands in the chain now, or where it stood when the message
    // came if it has left the chain since.
    auto it = std::find(chain->Subclasses.begin(), chain->Subclasses.end(), this);
    size_t below = it != chain->Subclasses.end() ? static_cast<size_t>(it - chain->Subclasses.begin()) : level_;
    msg.Result = TSubclassChain::Call(chain, below, current_, msg.Msg, msg.WParam, msg.LParam);
}

} // namespace Ui
