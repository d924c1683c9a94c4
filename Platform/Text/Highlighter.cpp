/*
 * Splits text into coloured tokens one line at a time from a single table of language rules, and
 * works out which language a file extension belongs to. TokenizeLine scans left to right, and all
 * it carries between calls is the caller's LineState, so the lines of a text must be passed in
 * order, starting from state 0. The same table supplies the names and default filters.
 * DefaultHighlighters gathers those filters, and BuildHighlighterMap turns such a list into a
 * dictionary, returning its complaints as log lines instead of writing them. Language values index
 * the table directly, so its row order matters to every function here.
 */
#include "Platform/Text/Highlighter.h"

#include <algorithm>
#include <cwctype>
#include <initializer_list>

namespace Text
{

namespace
{

// A language may have several of these; an open comment is closed only by the closing text of its
// own pair.
struct BlockComment
{
    const wchar_t *open;
    const wchar_t *close;
};

// One row of the table. Copying an initializer_list does not copy its elements, so these lists are
// good only as long as the row they were written in; the rows are static, which keeps them valid
// throughout.
struct LanguageData
{
    const wchar_t *name;
    const wchar_t *extensions; // after the "|" of the default filter; nullptr: no filter
    // Compared with whole words, so an entry made of anything but letters, digits and underscores
    // could never match.
    std::initializer_list<const wchar_t *> keywords;
    // Governs keywords only: line comment openers ignore case in every language, and block comment
    // openers and closers are matched exactly.
    bool caseSensitive;
    // Plain prefixes, trailing blank included: Batch's "rem " needs the blank after the word to
    // count as a comment.
    std::initializer_list<const wchar_t *> lineComments;
    // The position in this list is what LineState records, counted from 1, so reordering the pairs
    // changes the meaning of a saved state.
    std::initializer_list<BlockComment> blockComments;
    // A set of characters, not a sequence: each one opens a string that the same character closes.
    const wchar_t *quotes;
    bool numbers;
    // Colours the angle-bracket parts of markup; attribute names and text between tags go through
    // the ordinary word rules.
    bool tags;
    // Colours a bracketed heading, but only as the first thing on a line that is not blank.
    bool sections;
};

// clang-format off
const LanguageData kLanguages[] = {
    {L"INI", L"*.ini", {}, false, {L";", L"#"}, {}, L"\"", false, false, true},
    {L"General text", nullptr, {}, false, {}, {}, L"", false, false, false},
    {L"Form", L"*.dfm;*.xfm", {L"object", L"inherited", L"inline", L"end", L"item", L"true", L"false"}, false, {}, {}, L"'", true, false, false},
    {L"JavaScript", L"*.js", {L"break", L"case", L"catch", L"class", L"const", L"continue", L"default", L"delete", L"do", L"else", L"export", L"extends", L"false", L"finally", L"for", L"function", L"if", L"import", L"in", L"instanceof", L"let", L"new", L"null", L"return", L"switch", L"this", L"throw", L"true", L"try", L"typeof", L"var", L"void", L"while", L"with", L"yield"}, true, {L"//"}, {{L"/*", L"*/"}}, L"\"'`", true, false, false},
    {L"XML", L"*.xml;*.xsd;*.xsl;*.xslt;*.dtd", {}, true, {}, {{L"<!--", L"-->"}}, L"\"'", false, true, false},
    {L"Python", L"*.py", {L"and", L"as", L"assert", L"break", L"class", L"continue", L"def", L"del", L"elif", L"else", L"except", L"False", L"finally", L"for", L"from", L"global", L"if", L"import", L"in", L"is", L"lambda", L"None", L"nonlocal", L"not", L"or", L"pass", L"raise", L"return", L"True", L"try", L"while", L"with", L"yield"}, true, {L"#"}, {}, L"\"'", true, false, false},
    {L"HTML", L"*.htm;*.html", {}, false, {}, {{L"<!--", L"-->"}}, L"\"'", false, true, false},
    {L"C#", L"*.cs", {L"abstract", L"as", L"base", L"bool", L"break", L"byte", L"case", L"catch", L"char", L"class", L"const", L"continue", L"decimal", L"default", L"do", L"double", L"else", L"enum", L"false", L"finally", L"float", L"for", L"foreach", L"if", L"in", L"int", L"interface", L"internal", L"is", L"long", L"namespace", L"new", L"null", L"object", L"out", L"override", L"private", L"protected", L"public", L"readonly", L"ref", L"return", L"static", L"string", L"struct", L"switch", L"this", L"throw", L"true", L"try", L"using", L"var", L"virtual", L"void", L"while"}, true, {L"//"}, {{L"/*", L"*/"}}, L"\"'", true, false, false},
    {L"C/C++", L"*.c;*.cpp;*.cc;*.h;*.hpp;*.hh;*.cxx;*.hxx;*.cu", {L"auto", L"bool", L"break", L"case", L"catch", L"char", L"class", L"const", L"constexpr", L"continue", L"default", L"delete", L"do", L"double", L"else", L"enum", L"explicit", L"extern", L"false", L"float", L"for", L"friend", L"goto", L"if", L"inline", L"int", L"long", L"namespace", L"new", L"nullptr", L"operator", L"private", L"protected", L"public", L"return", L"short", L"signed", L"sizeof", L"static", L"struct", L"switch", L"template", L"this", L"throw", L"true", L"try", L"typedef", L"typename", L"union", L"unsigned", L"using", L"virtual", L"void", L"volatile", L"while"}, true, {L"//"}, {{L"/*", L"*/"}}, L"\"'", true, false, false},
    {L"CSS", L"*.css", {L"important", L"media", L"import", L"inherit", L"none", L"auto"}, false, {}, {{L"/*", L"*/"}}, L"\"'", true, false, false},
    {L"Haskell", L"*.hs;*.lhs", {L"case", L"class", L"data", L"deriving", L"do", L"else", L"if", L"import", L"in", L"instance", L"let", L"module", L"newtype", L"of", L"then", L"type", L"where"}, true, {L"--"}, {{L"{-", L"-}"}}, L"\"", true, false, false},
    {L"Inno Setup", L"*.iss", {L"begin", L"end", L"function", L"procedure", L"var", L"if", L"then", L"else", L"and", L"or", L"not"}, false, {L";", L"//"}, {{L"{", L"}"}}, L"\"'", true, false, true},
    {L"Java", L"*.java", {L"abstract", L"boolean", L"break", L"byte", L"case", L"catch", L"char", L"class", L"continue", L"default", L"do", L"double", L"else", L"enum", L"extends", L"false", L"final", L"finally", L"float", L"for", L"if", L"implements", L"import", L"instanceof", L"int", L"interface", L"long", L"new", L"null", L"package", L"private", L"protected", L"public", L"return", L"short", L"static", L"super", L"switch", L"this", L"throw", L"throws", L"true", L"try", L"void", L"while"}, true, {L"//"}, {{L"/*", L"*/"}}, L"\"'", true, false, false},
    {L"VBScript", L"*.vbs", {L"call", L"case", L"const", L"dim", L"do", L"each", L"else", L"elseif", L"end", L"exit", L"false", L"for", L"function", L"if", L"in", L"loop", L"next", L"nothing", L"select", L"set", L"sub", L"then", L"true", L"wend", L"while"}, false, {L"'"}, {}, L"\"", true, false, false},
    {L"Batch", L"*.bat;*.cmd", {L"call", L"echo", L"else", L"exist", L"exit", L"for", L"goto", L"if", L"in", L"not", L"set", L"setlocal", L"endlocal", L"shift"}, false, {L"::", L"rem "}, {}, L"\"", false, false, false},
    {L"Perl", L"*.pl;*.pm;*.cgi", {L"else", L"elsif", L"for", L"foreach", L"if", L"last", L"my", L"next", L"our", L"package", L"return", L"sub", L"unless", L"until", L"use", L"while"}, true, {L"#"}, {}, L"\"'", true, false, false},
    {L"PHP", L"*.php;*.php3;*.phtml", {L"array", L"break", L"case", L"class", L"echo", L"else", L"elseif", L"false", L"for", L"foreach", L"function", L"if", L"include", L"new", L"null", L"public", L"private", L"require", L"return", L"switch", L"true", L"while"}, false, {L"//", L"#"}, {{L"/*", L"*/"}}, L"\"'", true, false, false},
    {L"Resource script", L"*.rc", {L"BEGIN", L"END", L"DIALOG", L"DIALOGEX", L"MENU", L"MENUITEM", L"POPUP", L"ICON", L"STRINGTABLE", L"VERSIONINFO", L"CAPTION", L"STYLE", L"FONT", L"CONTROL"}, true, {L"//"}, {{L"/*", L"*/"}}, L"\"", true, false, false},
    {L"Ruby", L"*.rb;*.rbw", {L"begin", L"class", L"def", L"do", L"else", L"elsif", L"end", L"false", L"if", L"module", L"nil", L"require", L"return", L"self", L"true", L"unless", L"until", L"while", L"yield"}, true, {L"#"}, {}, L"\"'", true, false, false},
    {L"SQL", L"*.sql", {L"all", L"and", L"as", L"asc", L"by", L"create", L"delete", L"desc", L"distinct", L"drop", L"from", L"group", L"having", L"in", L"insert", L"into", L"is", L"join", L"left", L"not", L"null", L"on", L"or", L"order", L"select", L"set", L"table", L"union", L"update", L"values", L"where"}, false, {L"--"}, {{L"/*", L"*/"}}, L"'\"", true, false, false},
    {L"Structured Text", L"*.st", {L"and", L"case", L"do", L"else", L"elsif", L"end_case", L"end_for", L"end_if", L"end_var", L"end_while", L"for", L"function_block", L"if", L"of", L"or", L"program", L"then", L"to", L"var", L"while"}, false, {L"//"}, {{L"(*", L"*)"}}, L"'", true, false, false},
    {L"Tcl/Tk", L"*.tcl", {L"else", L"elseif", L"expr", L"for", L"foreach", L"if", L"proc", L"puts", L"return", L"set", L"while"}, true, {L"#"}, {}, L"\"", true, false, false},
    {L"TeX", L"*.tex", {}, true, {L"%"}, {}, L"", false, false, false},
    {L"UNIX shell", L"*.sh", {L"case", L"do", L"done", L"elif", L"else", L"esac", L"export", L"fi", L"for", L"function", L"if", L"in", L"local", L"return", L"then", L"while"}, true, {L"#"}, {}, L"\"'", true, false, false},
    {L"Visual Basic", L"*.bas", {L"as", L"byval", L"call", L"dim", L"do", L"else", L"end", L"for", L"function", L"if", L"integer", L"loop", L"next", L"private", L"public", L"string", L"sub", L"then", L"while"}, false, {L"'"}, {}, L"\"", true, false, false},
    {L"x86 assembly", L"*.asm", {L"mov", L"push", L"pop", L"call", L"ret", L"jmp", L"je", L"jne", L"cmp", L"add", L"sub", L"xor", L"and", L"or", L"lea", L"proc", L"endp", L"db", L"dw", L"dd"}, false, {L";"}, {}, L"\"'", true, false, false},
    {L"Pascal", L"*.pas;*.pp;*.dpr;*.dpk;*.inc", {L"and", L"array", L"begin", L"case", L"class", L"const", L"constructor", L"destructor", L"div", L"do", L"downto", L"else", L"end", L"except", L"finally", L"for", L"function", L"if", L"implementation", L"in", L"inherited", L"interface", L"mod", L"nil", L"not", L"of", L"or", L"procedure", L"program", L"property", L"record", L"repeat", L"then", L"to", L"try", L"type", L"unit", L"until", L"uses", L"var", L"while", L"with"}, false, {L"//"}, {{L"{", L"}"}, {L"(*", L"*)"}}, L"'", true, false, false},
    {L"CORBA IDL", L"*.idl", {L"any", L"attribute", L"boolean", L"const", L"enum", L"exception", L"in", L"inout", L"interface", L"long", L"module", L"oneway", L"out", L"raises", L"readonly", L"sequence", L"short", L"string", L"struct", L"typedef", L"union", L"unsigned", L"void"}, true, {L"//"}, {{L"/*", L"*/"}}, L"\"", true, false, false},
};
// clang-format on

static_assert(sizeof(kLanguages) / sizeof(kLanguages[0]) == static_cast<std::size_t>(Language::Count));

// The index is not checked, so Language::Count must not be passed. The static_assert above
// compares only the number of rows: a new language needs its row at the same position as its
// enumerator, for instance Pascal at index 26, or two languages would silently swap rules.
const LanguageData &Data(Language language)
{
    return kLanguages[static_cast<std::size_t>(language)];
}

// Expects at to be no greater than line.size(), since the unsigned subtraction would otherwise
// wrap round to a huge length. An empty what matches nothing.
bool StartsWith(std::wstring_view line, std::size_t at, std::wstring_view what, bool caseSensitive)
{
    if (what.empty() || line.size() - at < what.size())
        return false;
    for (std::size_t i = 0; i < what.size(); ++i)
    {
        wchar_t a = line[at + i], b = what[i];
        if (caseSensitive ? a != b : std::towlower(a) != std::towlower(b))
            return false;
    }
    return true;
}

bool IsWordStart(wchar_t c)
{
    // The underscore counts as a letter so that names such as end_case are read as one word. Which
    // other letters qualify depends on the C locale.
    return std::iswalpha(c) || c == L'_';
}

bool IsWordChar(wchar_t c)
{
    return std::iswalnum(c) || c == L'_';
}

// A linear search, so the order of the keywords does not matter.
bool IsKeyword(const LanguageData &data, std::wstring_view word)
{
    for (const wchar_t *keyword : data.keywords)
    {
        std::wstring_view k(keyword);
        // The sizes must agree because StartsWith alone accepts a prefix: "format" would pass for
        // the keyword "for".
        if (k.size() == word.size() && StartsWith(word, 0, k, data.caseSensitive))
            return true;
    }
    return false;
}

// Where the block comment ends (past its closing text), or npos while it stays open.
std::size_t BlockEnd(std::wstring_view line, std::size_t from, const BlockComment &block)
{
    std::size_t at = line.find(block.close, from);
    // npos is passed on as it is; adding the closing text's length to it would wrap to a small,
    // valid-looking position.
    return at == std::wstring_view::npos ? at : at + std::wstring_view(block.close).size();
}

} // namespace

std::vector<Token> TokenizeLine(Language language, std::wstring_view line, LineState &state)
{
    const LanguageData &data = Data(language);
    std::vector<Token> tokens;
    // Every token goes through here, in line order and without gaps. That is why a plain range can
    // simply lengthen the plain token before it, and why empty ranges can be dropped.
    auto emit = [&tokens](TokenKind kind, std::size_t start, std::size_t end) {
        if (end <= start)
            return;
        if (kind == TokenKind::Plain && !tokens.empty() && tokens.back().kind == TokenKind::Plain)
            tokens.back().length += end - start;
        else
            tokens.push_back({kind, start, end - start});
    };
    // Copied into a vector because an initializer_list has no subscript, and a saved state has to
    // be turned back into its pair.
    std::vector<BlockComment> blocks(data.blockComments);
    std::size_t i = 0;
    // A state beyond this language's pairs, such as one left from another language, counts as
    // nothing open.
    if (state > 0 && static_cast<std::size_t>(state) <= blocks.size())
    {
        std::size_t end = BlockEnd(line, 0, blocks[state - 1]);
        // The state stays as it came, so the comment runs on into the next line. An empty line
        // inside a comment yields no tokens but still keeps it open.
        if (end == std::wstring_view::npos)
        {
            emit(TokenKind::Comment, 0, line.size());
            return tokens;
        }
        emit(TokenKind::Comment, 0, end);
        state = 0;
        i = end;
    }
    // From here on the line leaves nothing open unless the scan below meets a block comment
    // without an end.
    state = 0;
    if (data.sections)
    {
        std::size_t first = line.find_first_not_of(L" \t");
        // The test against i keeps a bracket inside a comment carried over from the previous line
        // from being coloured twice. With "[a} b" closing an Inno Setup comment, first is 0 but i
        // is already 3.
        if (first != std::wstring_view::npos && first >= i && line[first] == L'[')
        {
            std::size_t close = line.find(L']', first);
            // Without a closing bracket the heading takes the rest of the line. For "  [Setup] x"
            // the plain token is 0 to 2 and the section 2 to 9, and the scan goes on from 9.
            std::size_t end = close == std::wstring_view::npos ? line.size() : close + 1;
            emit(TokenKind::Plain, i, first);
            emit(TokenKind::Section, first, end);
            i = end;
        }
    }
    while (i < line.size())
    {
        wchar_t c = line[i];
        bool matched = false;
        // Block comments are tried before anything else: in XML and HTML the tag rule further down
        // would otherwise take "<!--" as a tag.
        for (std::size_t b = 0; b < blocks.size() && !matched; ++b)
        {
            if (!StartsWith(line, i, blocks[b].open, true))
                continue;
            std::size_t end = BlockEnd(line, i + std::wstring_view(blocks[b].open).size(), blocks[b]);
            if (end == std::wstring_view::npos)
            {
                emit(TokenKind::Comment, i, line.size());
                // Stored one higher than the index, as 0 means nothing open. In Pascal "{" leaves
                // 1 and "(*" leaves 2, and the next call looks up blocks[state - 1].
                state = static_cast<LineState>(b + 1);
                return tokens;
            }
            emit(TokenKind::Comment, i, end);
            i = end;
            matched = true;
        }
        // Starts the loop afresh because i has moved: c still holds the old character, and i may
        // now be at the end of the line.
        if (matched)
            continue;
        // Comes before the word rule, which would swallow the "rem" of a Batch comment. Case is
        // ignored, so "REM " works too.
        for (const wchar_t *comment : data.lineComments)
        {
            if (StartsWith(line, i, comment, false))
            {
                emit(TokenKind::Comment, i, line.size());
                return tokens;
            }
        }
        if (std::wstring_view(data.quotes).find(c) != std::wstring_view::npos)
        {
            std::size_t j = i + 1;
            // A backslash skips the character after it, except in Pascal and SQL, where it is
            // ordinary text. A doubled quote needs no rule of its own: 'it''s' becomes two
            // adjoining string tokens, 0 to 4 and 4 to 7.
            while (j < line.size() && line[j] != c)
                j += line[j] == L'\\' && language != Language::Pascal && language != Language::Sql ? 2 : 1;
            // The skip can carry j past the end, and an unclosed string has no quote to include,
            // hence the limit. A quote, an a and a final backslash take j from 2 to 4, and end
            // becomes 3. Strings never continue on the next line.
            std::size_t end = std::min(j + 1, line.size());
            emit(TokenKind::String, i, end);
            i = end;
            continue;
        }
        if (data.tags && (c == L'<' || c == L'>' || (c == L'/' && i + 1 < line.size() && line[i + 1] == L'>') ||
                          (c == L'?' && i + 1 < line.size() && line[i + 1] == L'>')))
        {
            std::size_t j = i + 1;
            if (c == L'<')
            {
                // The mark after the bracket belongs to the tag token, and so does the name with
                // its prefix: "</ns:item" is one token. It stops at the first blank, leaving
                // attributes to later rounds.
                if (j < line.size() && (line[j] == L'/' || line[j] == L'?' || line[j] == L'!'))
                    ++j;
                while (j < line.size() &&
                       (IsWordChar(line[j]) || line[j] == L':' || line[j] == L'-' || line[j] == L'.'))
                    ++j;
            }
            else if (c != L'>')
                ++j;
            // A lone ">" is one character long; "/>" and "?>" are taken as two.
            emit(TokenKind::Tag, i, j);
            i = j;
            continue;
        }
        if (data.numbers && std::iswdigit(c))
        {
            std::size_t j = i + 1;
            // Letters and dots are accepted freely, so 0x1F, 10L and 1.5 are one token each. A
            // sign ends the number: 1.5e-3 gives a number, a plain "-" and another number.
            while (j < line.size() && (IsWordChar(line[j]) || line[j] == L'.'))
                ++j;
            emit(TokenKind::Number, i, j);
            i = j;
            continue;
        }
        if (IsWordStart(c))
        {
            std::size_t j = i + 1;
            while (j < line.size() && IsWordChar(line[j]))
                ++j;
            // The whole word is read before it is looked up, so a keyword inside a longer name is
            // not coloured. Other words become plain and merge with the text around them.
            emit(IsKeyword(data, line.substr(i, j - i)) ? TokenKind::Keyword : TokenKind::Plain, i, j);
            i = j;
            continue;
        }
        // Always moves on by one character, which guarantees the loop ends; emit joins these
        // single characters into one plain token.
        emit(TokenKind::Plain, i, i + 1);
        ++i;
    }
    return tokens;
}

const wchar_t *LanguageName(Language language)
{
    return Data(language).name;
}

// The strings are built once, on the first call, and never changed afterwards, so the returned
// reference stays valid. A row without extensions gives an empty filter, which BuildHighlighterMap
// recognises by its missing bar.
const std::wstring &DefaultFilter(Language language)
{
    static const std::vector<std::wstring> filters = [] {
        std::vector<std::wstring> all;
        for (const LanguageData &data : kLanguages)
            all.push_back(data.extensions ? std::wstring(data.name) + L" files|" + data.extensions : std::wstring());
        return all;
    }();
    return filters[static_cast<std::size_t>(language)];
}

std::vector<HighlighterFilter> DefaultHighlighters()
{
    std::vector<HighlighterFilter> all;
    // Follows the enum, which matters to BuildHighlighterMap: an earlier entry wins an extension
    // that two filters share.
    for (int i = 0; i < static_cast<int>(Language::Count); ++i)
        all.push_back({static_cast<Language>(i), DefaultFilter(static_cast<Language>(i))});
    return all;
}

HighlighterMap BuildHighlighterMap(const std::vector<HighlighterFilter> &highlighters, bool windows5x)
{
    static const wchar_t *const kWhere = L"TfrmFilePreview.CollectHighlighters";
    HighlighterMap result;
    // Overwrites an existing entry and does not change case, so the extensions listed below must
    // be lower-case with their dot.
    auto add = [&result](std::initializer_list<const wchar_t *> extensions, Language language) {
        for (const wchar_t *extension : extensions)
            result.byExtension[extension] = language;
    };
    // Extensions the filters cannot carry: too long for the filter rule, or kinds sharing a highlighter.
    add({L".inf", L".reg", L".dsk"}, Language::Ini);
    if (windows5x)
        add({L".txt"}, Language::GeneralText);
    add({L".log", L".md", L".dcr", L".nfo", L".cue", L".md5", L".m3u", L".sln", L".diz", L".gitignore"},
        Language::GeneralText);
    add({L".fmx"}, Language::FormFiles);
    add({L".json"}, Language::JavaScript);
    add({L".groupproj", L".dproj", L".tvsconfig", L".csproj", L".vcproj", L".xaml", L".vcxproj", L".wsf"},
        Language::Xml);
    add({L".pyw"}, Language::Python);
    add({L".xhtml"}, Language::Html);
    // Runs backwards because later writes replace earlier ones: the first highlighter to claim an
    // extension ends up with it, and any filter overrides the fixed entries above.
    for (auto it = highlighters.rbegin(); it != highlighters.rend(); ++it)
    {
        std::wstring filter = it->filter;
        // The whole filter is lowered to make the keys lower-case, so logged texts appear in lower
        // case as well.
        for (wchar_t &c : filter)
            c = static_cast<wchar_t>(std::towlower(c));
        std::size_t bar = filter.find(L'|');
        if (bar == std::wstring::npos)
        {
            // General text normally has no filter, so a missing bar is worth a log line only for
            // the other languages.
            if (it->language != Language::GeneralText)
                result.log.push_back({kWhere, L"Wrong filter", filter});
            continue;
        }
        // Starting after the bar keeps dots in the description from being read as extensions. In
        // "c/c++ files|*.c;*.cpp" the bar is at 11, the first dot at 13 and the semicolon at 15,
        // which gives ".c".
        std::size_t pos = bar + 1;
        while ((pos = filter.find(L'.', pos)) != std::wstring::npos)
        {
            std::size_t end = filter.find(L';', pos);
            if (end == std::wstring::npos)
                end = filter.size();
            std::wstring extension = filter.substr(pos, end - pos);
            pos = end;
            // The length includes the dot: ".c" and ".phtml" are the shortest and longest sizes
            // accepted. A rejected extension is logged and the rest of the filter is still read.
            if (extension.size() < 2 || extension.size() > 6)
                result.log.push_back({kWhere, L"Wrong extension", extension});
            else if (extension != L".inc")
                result.byExtension[extension] = it->language;
        }
    }
    return result;
}

} // namespace Text
