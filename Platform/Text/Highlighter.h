#pragma once
// A small syntax highlighter for the read-only text view: one table-driven tokenizer, with the
// keyword, comment and string data of every kind of file the preview colours, and the extension
// dictionary the preview builds from the highlighters' default file filters.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Text
{

enum class TokenKind
{
    Plain,
    Keyword,
    Comment,
    String,
    Number,
    Tag,
    Section,
};

enum class Language
{
    Ini,
    GeneralText,
    FormFiles,
    JavaScript,
    Xml,
    Python,
    Html,
    CSharp,
    Cpp,
    Css,
    Haskell,
    InnoSetup,
    Java,
    VbScript,
    Batch,
    Perl,
    Php,
    ResourceScript,
    Ruby,
    Sql,
    StructuredText,
    Tcl,
    Tex,
    UnixShell,
    VisualBasic,
    X86Assembly,
    Pascal,
    CorbaIdl,
    Count,
};

struct Token
{
    TokenKind kind = TokenKind::Plain;
    std::size_t start = 0;
    std::size_t length = 0;
};

// What a line leaves open for the next one (a block comment); 0 at the start of a text.
using LineState = int;

// Splits one line into tokens covering it end to end (adjacent plain text is one token).
// state carries an open block comment from the previous line into the next.
std::vector<Token> TokenizeLine(Language language, std::wstring_view line, LineState &state);

// The highlighter's name and its default file filter ("<Name> files|*.a;*.b").
const wchar_t *LanguageName(Language language);
const std::wstring &DefaultFilter(Language language);

struct HighlighterFilter
{
    Language language;
    std::wstring filter;
};

// Every highlighter with its default filter, in the order the preview form holds them.
std::vector<HighlighterFilter> DefaultHighlighters();

struct HighlighterLogLine
{
    std::wstring where;
    std::wstring message;
    std::wstring text;
};

struct HighlighterMap
{
    std::map<std::wstring, Language> byExtension; // lower-cased, dot included
    std::vector<HighlighterLogLine> log;          // for the caller to write to the log
};

// The extension dictionary: the fixed entries first, then the extensions of every highlighter's
// filter from the last highlighter to the first. windows5x adds ".txt" as general text.
HighlighterMap BuildHighlighterMap(const std::vector<HighlighterFilter> &highlighters, bool windows5x);

} // namespace Text
