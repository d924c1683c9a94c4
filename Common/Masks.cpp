#include "Common/Masks.h"

#include <cstdint>

#include "Platform/Runtime/Strings.h"

namespace
{

constexpr int MaxWildcards = 30;
// One entry per state with SkipTo at most, so the wildcard limit bounds the stack.
constexpr size_t MaxBacktrack = MaxWildcards;
constexpr size_t MaxRemainder = 1000;

// Names longer than this are matched with a lookup per character instead of a folded copy.
constexpr size_t MaxFoldedName = 512;

// The upper case of every UTF-16 code unit as the user's locale maps it one unit at a time, asked
// of the system once: matching runs for every item of every folder shown, a system call per
// character costs more than the whole test. Characters beyond the BMP are compared as their two
// units were written (msMBCSLiteral), so no folding ever needs more than one unit.
struct UpperTable
{
    wchar_t map[0x10000];

    UpperTable()
    {
        for (unsigned c = 0; c < 0x10000; ++c)
            map[c] = static_cast<wchar_t>(c);
        // Whole runs at once; the surrogate units one by one, so that no two neighbours in the
        // buffer are read as a pair.
        CharUpperBuffW(map + 1, 0xD800 - 1);
        CharUpperBuffW(map + 0xE000, 0x10000 - 0xE000);
        for (unsigned c = 0xD800; c < 0xE000; ++c)
            map[c] = Rtl::UpperChar(static_cast<wchar_t>(c));
    }
};

const wchar_t *UpperMap()
{
    static const UpperTable table;
    return table.map;
}

[[noreturn]] void InvalidMask(std::wstring_view mask, size_t position)
{
    throw EMaskException(
        Rtl::Format(L"'%s' is an invalid mask at (%d)", {mask, static_cast<unsigned long long>(position)}));
}

bool IsSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

bool IsHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Reads a set that starts after "[" at index i; returns the index after its "]".
size_t ReadSet(std::wstring_view original, std::wstring_view upper, size_t i, TMask::TMaskSet &set, bool &negate)
{
    const size_t n = upper.size();
    negate = false;
    if (i < n && upper[i] == L'!')
    {
        negate = true;
        ++i;
    }
    bool hasMember = false;
    wchar_t previous = 0;
    while (true)
    {
        if (i >= n)
            InvalidMask(original, n + 1);
        const wchar_t c = upper[i];
        if (c == L']')
            break;
        if (IsSurrogate(c))
        {
            i += 2;
            continue;
        }
        if (c == L'-')
        {
            if (!hasMember)
                InvalidMask(original, i + 1);
            if (i + 1 >= n)
                InvalidMask(original, n + 1);
            const wchar_t last = CachedUpCase(upper[i + 1]);
            // Only the part of the range an 8-bit set can hold; a wider character never matches a set.
            for (unsigned ch = previous; ch <= last && ch <= 0xFF; ++ch)
                set.set(ch);
            i += 2;
            continue;
        }
        const wchar_t u = CachedUpCase(c);
        // A member above 0xFF must not stand in for its low 8 bits; the set stays valid but cannot hold it.
        if (u <= 0xFF)
            set.set(u);
        hasMember = true;
        previous = u;
        ++i;
    }
    if (!hasMember)
        InvalidMask(original, i + 1);
    return i + 1;
}

// The name as the states see it: the units as written (for surrogate pairs) and their upper case,
// either folded once into a buffer or looked up per character.
struct FoldedText
{
    const wchar_t *raw;
    const wchar_t *folded;
    size_t n;
    wchar_t Up(size_t p) const
    {
        return folded[p];
    }
};

struct LookedUpText
{
    const wchar_t *raw;
    const wchar_t *map;
    size_t n;
    wchar_t Up(size_t p) const
    {
        return map[static_cast<uint16_t>(raw[p])];
    }
};

bool IsMember(const TMask::TMaskState &state, wchar_t u)
{
    return u <= 0xFF && state.CharSet->test(u);
}

// Moves p to the first position where the state can start; false when there is none.
template <typename Text> bool SkipForward(const TMask::TMaskState &state, const Text &t, size_t &p)
{
    const size_t n = t.n;
    switch (state.State)
    {
    case TMask::msLiteral:
        if (state.Literal == 0)
        {
            p = n;
            return true;
        }
        while (p < n && t.Up(p) != state.Literal)
            ++p;
        return p < n;
    case TMask::msSet:
        while (p < n && IsMember(state, t.Up(p)) == state.Negate)
            ++p;
        return p < n;
    case TMask::msMBCSLiteral: {
        const wchar_t *s = t.raw;
        while (p + 1 < n && !(s[p] == state.LeadByte && s[p + 1] == state.TrailByte))
            p += (IsHighSurrogate(s[p]) && IsLowSurrogate(s[p + 1])) ? 2 : 1;
        if (p + 1 < n)
            return true;
        p = n;
        return false;
    }
    case TMask::msAny:
        return p < n;
    }
    return false;
}

template <typename Text> bool TestState(const TMask::TMaskState &state, const Text &t, size_t p)
{
    const size_t n = t.n;
    switch (state.State)
    {
    case TMask::msLiteral:
        return (p < n ? t.Up(p) : wchar_t(0)) == state.Literal;
    case TMask::msAny:
        return p < n;
    case TMask::msSet:
        return p < n && IsMember(state, t.Up(p)) != state.Negate;
    case TMask::msMBCSLiteral:
        return p + 1 < n && t.raw[p] == state.LeadByte && t.raw[p + 1] == state.TrailByte;
    }
    return false;
}

template <typename Text> bool MatchStates(const std::vector<TMask::TMaskState> &states, const Text &t)
{
    const size_t n = t.n;
    struct Entry
    {
        size_t position;
        size_t state;
    };
    Entry stack[MaxBacktrack];
    size_t depth = 0;
    size_t p = 0;
    size_t index = 0;
    while (true)
    {
        bool failed = false;
        for (; index < states.size(); ++index)
        {
            const TMask::TMaskState &state = states[index];
            if (state.SkipTo)
            {
                // The first try of a "*" already reached it at the earliest position, and every later
                // position is retried from the stack; when none is left, moving an earlier "*" on cannot
                // help either. Stopping here keeps masks like '*a*a*a*b' from taking exponential time.
                if (!SkipForward(state, t, p))
                    return false;
                if (p < n && depth < MaxBacktrack)
                    stack[depth++] = {p + 1, index};
            }
            if (!TestState(state, t, p))
            {
                failed = true;
                break;
            }
            p += state.State == TMask::msMBCSLiteral ? 2 : 1;
        }
        if (!failed)
            return true;
        if (depth == 0)
            return false;
        --depth;
        p = stack[depth].position;
        index = stack[depth].state;
    }
}

template <typename Text> bool EndsWith(const Text &t, std::wstring_view tail)
{
    if (t.n < tail.size())
        return false;
    const size_t from = t.n - tail.size();
    for (size_t i = 0; i < tail.size(); ++i)
        if (t.Up(from + i) != tail[i])
            return false;
    return true;
}

// The text up to its first NUL, as the name would be read as a zero-terminated string.
size_t NameLength(std::wstring_view filename)
{
    const size_t n = filename.find(L'\0');
    return n == std::wstring_view::npos ? filename.size() : n;
}

void Fold(const wchar_t *s, size_t n, wchar_t *out)
{
    const wchar_t *map = UpperMap();
    for (size_t i = 0; i < n; ++i)
        out[i] = map[static_cast<uint16_t>(s[i])];
}

} // namespace

wchar_t CachedUpCase(wchar_t c)
{
    return UpperMap()[static_cast<uint16_t>(c)];
}

TMask::TMask(std::wstring_view maskValue)
{
    const std::wstring upper = Rtl::UpperCase(maskValue);
    states_.resize(Compile(maskValue, upper, nullptr));
    Compile(maskValue, upper, states_.data());

    // The literals that no "*" separates from the end of the text can only match the last
    // characters of a name: a name that does not end with them fails without the state walk.
    // Most masks ("*.txt", "readme.txt") are nothing but that run, and then the test is the answer.
    const size_t end = states_.size() - 1;
    size_t first = end;
    // A NUL typed into the mask is a literal that only the end of the text passes: it ends the run.
    while (first > 0 && !states_[first].SkipTo && states_[first - 1].State == msLiteral &&
           states_[first - 1].Literal != 0)
        --first;
    for (size_t i = first; i < end; ++i)
        tail_ += states_[i].Literal;
    tailIsAll_ = first == 0;
}

size_t TMask::Compile(std::wstring_view original, std::wstring_view upper, TMaskState *out) const
{
    const size_t n = upper.size();
    size_t count = 0;
    int wildcards = 0;
    bool skipTo = false;
    auto add = [&](size_t index, TMaskStates kind) -> TMaskState * {
        if (skipTo && ++wildcards > MaxWildcards)
            InvalidMask(original, index + 1);
        TMaskState *state = out ? &out[count] : nullptr;
        if (state)
        {
            state->SkipTo = skipTo;
            state->State = kind;
        }
        ++count;
        skipTo = false;
        return state;
    };

    size_t i = 0;
    while (i < n)
    {
        const wchar_t c = upper[i];
        if (c == L'*')
        {
            skipTo = true;
            ++i;
        }
        else if (c == L'?')
        {
            if (!skipTo)
                add(i, msAny);
            ++i;
        }
        else if (c == L'[')
        {
            TMaskSet set;
            bool negate = false;
            const size_t next = ReadSet(original, upper, i + 1, set, negate);
            if (TMaskState *state = add(i, msSet))
            {
                state->Negate = negate;
                state->CharSet = std::make_unique<TMaskSet>(set);
            }
            i = next;
        }
        else if (IsSurrogate(c) && i + 1 < n)
        {
            if (TMaskState *state = add(i, msMBCSLiteral))
            {
                state->LeadByte = c;
                state->TrailByte = upper[i + 1];
            }
            i += 2;
        }
        else
        {
            if (TMaskState *state = add(i, msLiteral))
                state->Literal = CachedUpCase(c);
            ++i;
        }
    }
    if (TMaskState *state = add(n, msLiteral))
        state->Literal = 0;
    return count;
}

bool TMask::Matches(std::wstring_view filename) const
{
    const size_t n = NameLength(filename);
    if (n > MaxFoldedName)
        return MatchesLookedUp(filename.data(), n);
    wchar_t folded[MaxFoldedName];
    Fold(filename.data(), n, folded);
    return MatchesFolded(filename.data(), folded, n);
}

template <typename Text> bool TMask::MatchesText(const Text &t) const
{
    if (!EndsWith(t, tail_))
        return false;
    if (tailIsAll_)
        return states_[0].SkipTo || t.n == tail_.size();
    return MatchStates(states_, t);
}

bool TMask::MatchesFolded(const wchar_t *raw, const wchar_t *folded, size_t n) const
{
    return MatchesText(FoldedText{raw, folded, n});
}

bool TMask::MatchesLookedUp(const wchar_t *raw, size_t n) const
{
    return MatchesText(LookedUpText{raw, UpperMap(), n});
}

TMasks::TMasks(std::wstring_view mask)
{
    std::wstring rest = Rtl::Trim(mask);
    size_t separator;
    while ((separator = rest.find(L';')) != std::wstring::npos)
    {
        const std::wstring part = Rtl::Trim(std::wstring_view(rest).substr(0, separator));
        if (!part.empty())
            masks_.push_back(std::make_unique<TMask>(part));
        rest = Rtl::Trim(std::wstring_view(rest).substr(separator + 1, MaxRemainder));
    }
    if (!rest.empty())
        masks_.push_back(std::make_unique<TMask>(rest));
}

bool TMasks::Matches(std::wstring_view filename) const
{
    if (masks_.empty())
        return false;
    const size_t n = NameLength(filename);
    if (n > MaxFoldedName)
    {
        for (const auto &mask : masks_)
            if (mask->MatchesLookedUp(filename.data(), n))
                return true;
        return false;
    }
    // Folded once for all masks of the list.
    wchar_t folded[MaxFoldedName];
    Fold(filename.data(), n, folded);
    for (const auto &mask : masks_)
        if (mask->MatchesFolded(filename.data(), folded, n))
            return true;
    return false;
}
