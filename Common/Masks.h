#pragma once
// Wildcard masks for file names: "*", "?", sets such as "[a-c]" or "[!x]", compared without regard to
// case. A mask is compiled once into a list of states; matching then allocates nothing.
#include <bitset>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Runtime/Exception.h"

class EMaskException : public Rtl::Exception
{
  public:
    explicit EMaskException(std::wstring message) : Rtl::Exception(std::move(message), L"EMaskException")
    {
    }
};

// Upper case of one UTF-16 code unit with the user locale's rules, from a table of all units that
// is filled once per process.
wchar_t CachedUpCase(wchar_t c);

class TMask
{
  public:
    enum TMaskStates
    {
        msLiteral,
        msAny,
        msSet,
        msMBCSLiteral
    };

    // Members are selected by the 8-bit character; characters above 0xFF are never members.
    using TMaskSet = std::bitset<256>;

    struct TMaskState
    {
        bool SkipTo = false;
        TMaskStates State = msLiteral;
        wchar_t Literal = 0; // upper case; 0 stands for the end of the text
        bool Negate = false;
        std::unique_ptr<TMaskSet> CharSet;
        wchar_t LeadByte = 0;
        wchar_t TrailByte = 0;
    };

    // Raises EMaskException for an invalid mask.
    explicit TMask(std::wstring_view maskValue);
    TMask(const TMask &) = delete;
    TMask &operator=(const TMask &) = delete;

    bool Matches(std::wstring_view filename) const;

  private:
    friend class TMasks;

    // The name's first n units as written and, in folded, their upper case (CachedUpCase).
    bool MatchesFolded(const wchar_t *raw, const wchar_t *folded, size_t n) const;
    // The same for a name too long to fold into a buffer on the stack.
    bool MatchesLookedUp(const wchar_t *raw, size_t n) const;
    template <typename Text> bool MatchesText(const Text &t) const;

    // Counts the states when out is null, fills out otherwise; raises on an invalid mask.
    size_t Compile(std::wstring_view original, std::wstring_view upper, TMaskState *out) const;

    std::vector<TMaskState> states_;
    // The literals of the states before the end that no "*" separates from it, upper case.
    std::wstring tail_;
    // The states are those literals and the end, a "*" at most before the first of them.
    bool tailIsAll_ = false;
};

// A ";"-separated list of masks; a name matches when any of them does.
class TMasks
{
  public:
    // Raises EMaskException when a part is an invalid mask.
    explicit TMasks(std::wstring_view mask);

    bool Matches(std::wstring_view filename) const;
    size_t Count() const
    {
        return masks_.size();
    }

  private:
    std::vector<std::unique_ptr<TMask>> masks_;
};
