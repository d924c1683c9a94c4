#pragma once
// The clipboard opened for a moment, and text on it.
#include <windows.h>

#include <cstdint>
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

// A number that moves on whenever the clipboard's content may have changed, so that an answer about
// the content can be kept until it does: an unchanged clipboard then costs no question to the
// system. The first thread that asks (the main thread) listens for the system's change messages,
// which arrive as its messages are handled; other threads, or a system without the listener, get
// the system's sequence number.
uint64_t ClipboardGeneration();
// Our own write to the clipboard: the generation moves on at once, before the change message.
void NoteClipboardChanged();

// The clipboard's Unicode text, empty when it holds none or cannot be opened.
std::wstring ClipboardText();
// Puts text on the clipboard. False when the clipboard could not be opened.
bool SetClipboardText(const std::wstring &text);

} // namespace Ui
