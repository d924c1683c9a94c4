#pragma once
// The texts that arrive with the registered message: monitor texts ("<monitor>|<text>"), pair texts
// ("<first>||<path>") and the shell's open requests in the file manager's own argument form
// ("/select,<file>", "/root,<folder>,select,<file>", a drive, UNC or "shell:" path).
#include <cstdint>
#include <string>
#include <string_view>

struct MonitorText
{
    int Monitor = -1; // -1: any monitor
    std::wstring Text;
};

// Splits at the first "|" when it stands at the second position or later. A prefix that is not a
// decimal number means no monitor, and the text stays whole.
MonitorText SplitMonitorText(std::wstring_view text);

struct PairText
{
    std::wstring First;
    std::wstring Path;
};

// Splits at the first "||"; without it the whole text is the path.
PairText SplitPairText(std::wstring_view text);

// The folder part of a file path: up to its last backslash, keeping a backslash that follows a colon
// or another backslash (a drive root ends with its backslash); without a backslash, up to the last
// colon. The file-name part that goes with it is Rtl::ExtractFileName.
std::wstring FolderPartOf(std::wstring_view path);

// The path that starts at position from (counted from 1) of an argument text: the cleaned piece of
// at most 260 characters when it names an existing file or folder, else the cleaned piece up to its
// first comma.
std::wstring ParsePathArgument(std::wstring_view text, size_t from);

struct ZivuvuruRequest
{
    bool Valid = false; // false: none of the known forms ("Wrong parameter")
    std::wstring Path;  // as parsed, not yet cleaned
    std::wstring FileToSelect;
};

// Parses an open request of the shell (code 9): the folder to show and the file to select.
ZivuvuruRequest ParseZivuvuruRequest(std::wstring_view text);

// Drops a request that repeats the previous text within 1000 ms. Times are 32-bit tick counts; the
// comparison holds across the wrap of the counter.
class RequestRepeatFilter
{
  public:
    // True when text repeats the last request within the window; otherwise remembers text and now.
    bool IsRepeat(std::wstring_view text, uint32_t now);
    // Restarts the window at the end of a request's work.
    void Touch(uint32_t now)
    {
        lastTick_ = now;
    }

  private:
    std::wstring lastText_;
    uint32_t lastTick_ = 0;
    bool any_ = false;
};
