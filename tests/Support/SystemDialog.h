#pragma once
// Answers the system's own dialogs (confirmations, questions) that a test provokes, the way a user
// would: by pressing one of their buttons.
//
//   TestSupport::DialogAnswerer answer(L"Confirm file overwrite", L"&No");
//   ... run the operation that asks, on a thread that waits for it (the dialog runs its own loop) ...
//   EXPECT_TRUE(answer.Seen());        // or answer.WaitSeen() while the operation still runs
//
// While the answerer lives, a watcher thread looks every 20 ms for a visible top-level window of this
// process whose caption is exactly caption, and presses its child button whose text is button ('&'
// and letter case ignored: L"No", L"&No" and L"no" are one button). Every such dialog is answered, one
// after another; Count() says how many. Only visible buttons count: the system hides the ones that do
// not apply ("Cancel" and "Yes to all" when one file is asked about). A dialog without that button is
// closed as Escape closes it and counted by Unanswered(), so the test fails instead of hanging.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cwctype>
#include <iterator>
#include <set>
#include <string>
#include <thread>

namespace TestSupport
{

class DialogAnswerer
{
  public:
    DialogAnswerer(std::wstring caption, std::wstring button)
        : caption_(std::move(caption)), button_(Plain(button)), watcher_([this] { Watch(); })
    {
    }
    ~DialogAnswerer()
    {
        stop_ = true;
        watcher_.join();
    }
    DialogAnswerer(const DialogAnswerer &) = delete;
    DialogAnswerer &operator=(const DialogAnswerer &) = delete;

    // A matching dialog was answered.
    bool Seen() const
    {
        return answered_ > 0;
    }
    // How many matching dialogs were answered.
    int Count() const
    {
        return answered_;
    }
    // Matching dialogs that had no such button.
    int Unanswered() const
    {
        return unanswered_;
    }
    // Waits until count dialogs were answered or timeoutMs passed; true when they were.
    bool WaitSeen(int count = 1, unsigned timeoutMs = 10000) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (answered_ < count && std::chrono::steady_clock::now() < end)
            Sleep(10);
        return answered_ >= count;
    }

  private:
    static std::wstring Plain(const std::wstring &text)
    {
        std::wstring plain;
        for (wchar_t c : text)
            if (c != L'&')
                plain += static_cast<wchar_t>(towlower(c));
        return plain;
    }
    // Read without a message: GetWindowTextW sends WM_GETTEXT to windows of the other threads of
    // this process, and a thread that waits for this watcher (the test's main thread joining it)
    // would never answer.
    static std::wstring TextOf(HWND window)
    {
        wchar_t text[256] = {};
        InternalGetWindowText(window, text, 256);
        return text;
    }

    void Watch()
    {
        while (!stop_)
        {
            for (auto it = pressed_.begin(); it != pressed_.end();)
                it = IsWindow(*it) ? std::next(it) : pressed_.erase(it);
            EnumWindows(&DialogAnswerer::LookAt, reinterpret_cast<LPARAM>(this));
            Sleep(20);
        }
    }

    static BOOL CALLBACK LookAt(HWND window, LPARAM self)
    {
        reinterpret_cast<DialogAnswerer *>(self)->Look(window);
        return TRUE;
    }

    void Look(HWND dialog)
    {
        DWORD process = 0;
        GetWindowThreadProcessId(dialog, &process);
        if (process != GetCurrentProcessId() || !IsWindowVisible(dialog) || TextOf(dialog) != caption_)
            return;
        // Each dialog once: it may still show for a moment after the press.
        if (!pressed_.insert(dialog).second)
            return;
        HWND found = nullptr;
        for (HWND child = GetWindow(dialog, GW_CHILD); child && !found; child = GetWindow(child, GW_HWNDNEXT))
            if (IsWindowVisible(child) && Plain(TextOf(child)) == button_)
                found = child;
        if (!found)
        {
            // Closed as the user's Escape would, so the test fails instead of hanging.
            // Counted before the post: the operation may end, and the test read the count, right after it.
            ++unanswered_;
            PostMessageW(dialog, WM_CLOSE, 0, 0);
            return;
        }
        // The dialog's own command, as a click on the button sends it.
        ++answered_;
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(found), BN_CLICKED), reinterpret_cast<LPARAM>(found));
    }

    std::wstring caption_;
    std::wstring button_;
    std::set<HWND> pressed_;
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::atomic<int> unanswered_{0};
    std::thread watcher_;
};

} // namespace TestSupport
