#include "Common/Masks.h"

#include <atomic>
#include <cstdint>

#include "Platform/Runtime/Strings.h"

namespace
{

constexpr int MaxWildcards = 30;
// One entry per state with SkipTo at most, so the wildcard limit bounds the stack.
constexpr size_t MaxBacktrack = MaxWildcards;
constexpr size_t MaxRemainder = 1000;

// Character and its upper case in one word, so that a reader never sees half of an update.
std::atomic<uint32_t> upCaseCache{0};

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

bool IsMember(const TMask::TMaskState &state, wchar_t c)
{
    const wchar_t u = CachedUpCase(c);
    return u <= 0xFF && state.CharSet->test(u);
}

// Moves p to the first position where the state can start; false when there is none.
bool SkipForward(const TMask::TMaskState &state, const wchar_t *s, size_t n, size_t &p)
{
    switch (state.State)
    {
    case TMask::msLiteral:
        if (state.Literal == 0)
        {
            p = n;
            return true;
        }
        while (p < n && CachedUpCase(s[p]) != state.Literal)
            ++p;
        return p < n;
    case TMask::msSet:
        while (p < n && IsMember(state, s[p]) == state.Negate)
            ++p;
        return p < n;
    case TMask::msMBCSLiteral:
        while (p + 1 < n && !(s[p] == state.LeadByte && s[p + 1] == state.TrailByte))
            p += (IsHighSurrogate(s[p]) && IsLowSurrogate(s[p + 1])) ? 2 : 1;
        if (p + 1 < n)
            return true;
        p = n;
        return false;
    case TMask::msAny:
        return p < n;
    }
    return false;
}

bool TestState(const TMask::TMaskState &state, const wchar_t *s, size_t n, size_t p)
{
    switch (state.State)
    {
    case TMask::msLiteral:
        return (p < n ? CachedUpCase(s[p]) : wchar_t(0)) == state.Literal;
    case TMask::msAny:
        return p < n;
    case TMask::msSet:
        return p < n && IsMember(state, s[p]) != state.Negate;
    case TMask::msMBCSLiteral:
        return p + 1 < n && s[p] == state.LeadByte && s[p + 1] == state.TrailByte;
    }
    return false;
}

} // namespace

wchar_t CachedUpCase(wchar_t c)
{
    const uint32_t entry = upCaseCache.load(std::memory_order_relaxed);
    if ((entry >> 16) == c)
        return static_cast<wchar_t>(entry & 0xFFFF);
    const wchar_t upper = Rtl::UpperChar(c);
    upCaseCache.store((static_cast<uint32_t>(c) << 16) | upper, std::memory_order_relaxed);
    return upper;
}

TMask::TMask(std::wstring_view maskValue)
{
    const std::wstring upper = Rtl::UpperCase(maskValue);
    states_.resize(Compile(maskValue, upper, nullptr));
    Compile(maskValue, upper, states_.data());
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
    const wchar_t *s = filename.data();
    size_t n = filename.find(L'\0');
    if (n == std::wstring_view::npos)
        n = filename.size();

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
        for (; index < states_.size(); ++index)
        {
            const TMaskState &state = states_[index];
            if (state.SkipTo)
            {
                // The first try of a "*" already reached it at the earliest position, and every later
                // position is retried from the stack; when none is left, moving an earlier "*" on cannot
                // help either. Stopping here keeps masks like '*a*a*a*b' from taking exponential time.
                if (!SkipForward(state, s, n, p))
                    return false;
                if (p < n && depth < MaxBacktrack)
                    stack[depth++] = {p + 1, index};
            }
            if (!TestState(state, s, n, p))
            {
                failed = true;
                break;
            }
            p += state.State == msMBCSLiteral ? 2 : 1;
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
    for (const auto &mask : masks_)
        if (mask->Matches(filename))
            return true;
    return false;
}
