#pragma once
// What the DDE server makes of an execute transaction: the command text split into single macros, and
// the folder an Open macro names.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The most macros one transaction hands to the macro handler; a client cannot make us open an
// unbounded number of folders with one request.
inline constexpr size_t DdeMacrosPerTransaction = 10;

struct TDdeMacros
{
    std::vector<std::wstring> Macros; // in arrival order, at most the cap
    size_t Dropped = 0;               // macros past the cap, for the log
};

// Splits the command text into lines (CR, LF or CR LF) and each line into macros written back to back
// ("...][..."): every macro but a line's last ends with its "]" and is trimmed of blanks and control
// characters; a line's last macro is kept as it came. Empty pieces carry no macro and are not kept.
// One pass over the text, so a long line costs no more than its length.
TDdeMacros SplitDdeCommand(std::wstring_view text, size_t cap = DdeMacrosPerTransaction);

// The folder an Open macro names: for a macro that begins with "[Open(" and holds a double quote, the
// text after the first double quote up to the next one (or the end), cleaned of quotes and a trailing
// backslash. Nothing for any other macro.
std::optional<std::wstring> DdeOpenMacroPath(std::wstring_view macro);
