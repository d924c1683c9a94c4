/*
 * Checks how a line is split into coloured tokens and how file filters become a map from extension
 * to language. TokenizeLine works on one line at a time and keeps what is still open in a
 * LineState, which starts at 0 and has to be handed from each line to the next.
 * BuildHighlighterMap takes pairs of language and filter, and returns the map together with a log
 * of the parts it rejected.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Platform/Text/Highlighter.h"

using namespace Text;

namespace
{

using Piece = std::pair<TokenKind, std::wstring>;

// The non-plain pieces of a line, with their text; also checks the tokens cover the line end to end.
std::vector<Piece> Pieces(Language language, const std::wstring &line, LineState &state)
{
    std::vector<Piece> pieces;
    // The end of the previous token. Each token has to start there and the last one has to end at
    // the line's size, so plain text needs tokens too, although it is left out of the result.
    std::size_t next = 0;
    for (const Token &t : TokenizeLine(language, line, state))
    {
        EXPECT_EQ(next, t.start) << "gap or overlap in: " << std::string(line.begin(), line.end());
        next = t.start + t.length;
        if (t.kind != TokenKind::Plain)
            pieces.emplace_back(t.kind, line.substr(t.start, t.length));
    }
    EXPECT_EQ(line.size(), next);
    return pieces;
}

constexpr TokenKind K = TokenKind::Keyword, C = TokenKind::Comment, S = TokenKind::String, N = TokenKind::Number,
                    T = TokenKind::Tag, Sec = TokenKind::Section;

} // namespace

TEST(Highlighter, LinesSplitIntoTheirTokens)
{
    // Plain text is not listed, so an empty list means nothing was highlighted. C++ keywords match
    // whole words in exact case, hence nothing for "Int returned;", while Pascal's BEGIN matches
    // in capitals. The digit in x2 is no number, and an escaped quote stays inside its string.
    // SQL's doubled quote ends one string and starts the next, so 'it''s' gives two pieces.
    struct Case
    {
        Language language;
        std::wstring line;
        std::vector<Piece> want;
    } cases[] = {
        {Language::Cpp, L"int x = 0x1F; // the \"count\"", {{K, L"int"}, {N, L"0x1F"}, {C, L"// the \"count\""}}},
        {Language::Cpp, L"return \"a\\\"b\" + 'c';", {{K, L"return"}, {S, L"\"a\\\"b\""}, {S, L"'c'"}}},
        {Language::Cpp, L"x2 = y /* inline */ + 3.5;", {{C, L"/* inline */"}, {N, L"3.5"}}},
        {Language::Cpp, L"Int returned;", {}},
        {Language::Ini, L"  [Main Section] ; note", {{Sec, L"[Main Section]"}, {C, L"; note"}}},
        {Language::Ini, L"key=[not a section]", {}},
        {Language::Xml,
         L"<item id=\"7\"/><!-- c --></item>",
         {{T, L"<item"}, {S, L"\"7\""}, {T, L"/>"}, {C, L"<!-- c -->"}, {T, L"</item"}, {T, L">"}}},
        {Language::Pascal, L"BEGIN { note } end;", {{K, L"BEGIN"}, {C, L"{ note }"}, {K, L"end"}}},
        {Language::Sql, L"SELECT 'it''s' -- why", {{K, L"SELECT"}, {S, L"'it'"}, {S, L"'s'"}, {C, L"-- why"}}},
        {Language::GeneralText, L"if 12 \"x\" // y", {}},
    };
    for (const auto &c : cases)
    {
        // Every case starts afresh and closes whatever it opens, so the state has to be back at 0
        // afterwards.
        LineState state = 0;
        EXPECT_EQ(c.want, Pieces(c.language, c.line, state)) << std::string(c.line.begin(), c.line.end());
        EXPECT_EQ(0, state);
    }
}

TEST(Highlighter, BlockCommentCarriesAcrossLines)
{
    // One state runs through the next three calls, so their order matters: the first opens the
    // comment, the second stays inside it and the third closes it.
    LineState state = 0;
    EXPECT_EQ((std::vector<Piece>{{K, L"int"}, {C, L"/* opens"}}), Pieces(Language::Cpp, L"int a; /* opens", state));
    EXPECT_NE(0, state);
    // Inside the comment the keyword, the string and the number are all one comment piece.
    EXPECT_EQ((std::vector<Piece>{{C, L"int \"still\" 5"}}), Pieces(Language::Cpp, L"int \"still\" 5", state));
    EXPECT_NE(0, state);
    EXPECT_EQ((std::vector<Piece>{{C, L"ends */"}, {K, L"int"}}), Pieces(Language::Cpp, L"ends */ int b;", state));
    EXPECT_EQ(0, state);

    // Pascal's two comment kinds close only with their own end.
    state = 0;
    // Only the state left behind matters here, so the pieces are dropped.
    Pieces(Language::Pascal, L"(* one", state);
    // The } does not close a comment opened by (*, and the inner (* adds no level: the first *)
    // ends it, which leaves begin as a keyword.
    EXPECT_EQ((std::vector<Piece>{{C, L"} still (* *)"}, {K, L"begin"}}),
              Pieces(Language::Pascal, L"} still (* *) begin", state));
    EXPECT_EQ(0, state);
}

TEST(Highlighter, DictionaryFromTheDefaultFilters)
{
    HighlighterMap map = BuildHighlighterMap(DefaultHighlighters(), false);
    struct Case
    {
        const wchar_t *extension;
        Language language;
    } cases[] = {
        {L".cpp", Language::Cpp},         {L".h", Language::Cpp},         {L".cu", Language::Cpp},
        {L".ini", Language::Ini},         {L".inf", Language::Ini},       {L".gitignore", Language::GeneralText},
        {L".log", Language::GeneralText}, {L".groupproj", Language::Xml}, {L".xslt", Language::Xml},
        {L".php3", Language::Php},        {L".dpk", Language::Pascal},    {L".json", Language::JavaScript},
        {L".xhtml", Language::Html},      {L".sh", Language::UnixShell},  {L".idl", Language::CorbaIdl},
    };
    for (const auto &c : cases)
    {
        auto it = map.byExtension.find(c.extension);
        // Stops the test before a missing entry's iterator is dereferenced.
        ASSERT_NE(map.byExtension.end(), it) << std::wstring(c.extension).size();
        EXPECT_EQ(c.language, it->second);
    }
    EXPECT_EQ(0u, map.byExtension.count(L".inc"));
    EXPECT_EQ(0u, map.byExtension.count(L".txt"));
    EXPECT_TRUE(map.log.empty());
    // Count is one past the last language, so a language added without a default extension fails
    // here.
    for (int i = 0; i < static_cast<int>(Language::Count); ++i)
    {
        bool used = false;
        for (const auto &entry : map.byExtension)
            used = used || entry.second == static_cast<Language>(i);
        EXPECT_TRUE(used) << LanguageName(static_cast<Language>(i));
    }

    // The flag decides whether .txt is mapped: absent with false, general text with true.
    EXPECT_EQ(Language::GeneralText, BuildHighlighterMap(DefaultHighlighters(), true).byExtension.at(L".txt"));
}

TEST(Highlighter, DictionaryLogsWrongFiltersAndExtensions)
{
    // The first filter mixes good and bad parts: *.C is stored as .c, .toolong and the bare dot
    // are logged, and *.Inc is dropped without a log line. A filter without a bar is logged whole,
    // and an empty one is passed over silently.
    HighlighterMap map = BuildHighlighterMap({{Language::Cpp, L"C files|*.C;*.toolong;*.;*.Inc;*.cpp"},
                                              {Language::Sql, L"no bar here"},
                                              {Language::GeneralText, L""},
                                              {Language::Tex, L"TeX|*.tex;*.cpp"}},
                                             false);
    const std::wstring where = L"TfrmFilePreview.CollectHighlighters";
    std::vector<std::pair<std::wstring, std::wstring>> log;
    for (const auto &line : map.log)
    {
        EXPECT_EQ(where, line.where);
        log.emplace_back(line.message, line.text);
    }
    // The order counts too: the second filter's message comes before those of the first, while
    // extensions within one filter are logged from left to right.
    EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{
                  {L"Wrong filter", L"no bar here"}, {L"Wrong extension", L".toolong"}, {L"Wrong extension", L"."}}),
              log);
    EXPECT_EQ(Language::Cpp, map.byExtension.at(L".c"));
    EXPECT_EQ(0u, map.byExtension.count(L".inc"));
    // The highlighters are read from the last to the first: the first one holding an extension keeps it.
    EXPECT_EQ(Language::Cpp, map.byExtension.at(L".cpp"));
    EXPECT_EQ(Language::Tex, map.byExtension.at(L".tex"));
}
