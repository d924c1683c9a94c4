#pragma once
// The arguments of the program's command line, and copying a text into a fixed character buffer.
#include <cstddef>
#include <string>
#include <string_view>

// The command line without the program's own path (quoted or not), trimmed; at most 1000
// characters. A command line that names the program in another form (a short 8.3 path) is
// returned whole and untrimmed.
std::wstring GetCommandLineTail();
std::wstring GetCommandLineTail(std::wstring_view commandLine, std::wstring_view programPath);

// The switch words the program acts on as its first argument, compared exactly: "/w", "/afterinstall",
// "/startup", "/restart". Any other first argument is the start of a path.
bool IsStartSwitch(std::wstring_view argument);

// A text that begins with "/" has the form of a switch and names no place of Windows. It never goes
// to the shell's parser, which some systems' shells do not survive.
bool HasSwitchForm(std::wstring_view text);

// Copies text into buffer, which holds maxLen + 1 characters: at most maxLen characters followed
// by a terminating zero.
void CopyToWideBuffer(std::wstring_view text, wchar_t *buffer, size_t maxLen);
