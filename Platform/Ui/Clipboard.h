#pragma once
// The clipboard opened for a moment, and text on it.
#include <windows.h>

#include <string>

namespace Ui
{

// The clipboard, open while this lives; closed only when this opened it. It is opened with a hidden
// window of the calling thread: opened with no window, it would open even while another thread holds
// it without one, and the close would end that thread's hold. Another program may hold it for a
// moment: a few tries, no messages pumped meanwhile. When the open fails, the thread's last error is
// the open's.
class TOpenedClipboard
{
  public:
    TOpenedClipboard();
    ~TOpenedClipboard();
    TOpenedClipboard(const TOpenedClipboard &) = delete;
    TOpenedClipboard &operator=(const TOpenedClipboard &) = delete;
    explicit operator bool() const
    {
        return open_;
    }

  private:
    bool open_ = false;
};

// The clipboard's Unicode text, empty when it holds none or cannot be opened.
std::wstring ClipboardText();
// Puts text on the clipboard. False when the clipboard could not be opened.
bool SetClipboardText(const std::wstring &text);

} // namespace Ui
