/*
 * Holds a JSON value as a small tree and converts between it and text. Parsing is a recursive
 * descent: one index runs through the text, each helper moves it past what it consumed, and a
 * false return from any depth ends the whole parse. Object and array values are parsed straight
 * into their place in the parent, so nothing is copied up the tree. Readers then walk the tree
 * with the index operators, which hand back a null value for whatever is absent. Quote goes the
 * other way, for strings only.
 */
#pragma once
// Just enough JSON for the tests to read what the service stand-in recorded and to write its script.
#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport
{

class Json
{
  public:
    enum class Kind
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object,
    };

    // Tells which of the fields below holds the value; the others keep their defaults.
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::wstring text;
    std::vector<Json> items;
    std::map<std::wstring, Json> members;

    bool IsNull() const
    {
        return kind == Kind::Null;
    }
    // The member, or a null value when there is none.
    const Json &operator[](const std::wstring &name) const
    {
        // Shared and constant, so the reference stays valid and lookups can be chained: a missing
        // name gives null, and indexing that gives null again.
        static const Json none;
        auto it = members.find(name);
        return it == members.end() ? none : it->second;
    }
    const Json &operator[](size_t i) const
    {
        static const Json none;
        return i < items.size() ? items[i] : none;
    }
    long long Int() const
    {
        // Drops the fraction, so 2.9 gives 2. The kind is not checked: a value that is not a
        // number still has number at 0 and gives 0.
        return static_cast<long long>(number);
    }

    // A document; a malformed one gives a null value.
    static Json Parse(std::string_view s)
    {
        size_t i = 0;
        Json value;
        // A failed parse may have filled part of value, so a fresh null is returned instead.
        if (!ParseValue(s, i, value))
            return Json();
        return value;
    }

    // A JSON string literal of the text (UTF-16 units as \u escapes where needed).
    static std::string Quote(std::wstring_view s)
    {
        std::string out = "\"";
        for (wchar_t c : s)
        {
            if (c == L'"' || c == L'\\')
            {
                out += '\\';
                out += static_cast<char>(c);
            }
            else if (c >= 0x20 && c < 0x7F)
                out += static_cast<char>(c);
            else
            {
                // Six characters and the terminator fit, as a wchar_t on Windows has at most four
                // hex digits.
                char buf[8];
                snprintf(buf, sizeof(buf), "\\u%04x", static_cast<unsigned>(c));
                out += buf;
            }
        }
        return out + "\"";
    }

  private:
    static void SkipBlanks(std::string_view s, size_t &i)
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
            ++i;
    }
    // Expects i on the opening quote and leaves it just past the closing one.
    static bool ParseString(std::string_view s, size_t &i, std::wstring &out)
    {
        if (i >= s.size() || s[i] != '"')
            return false;
        ++i;
        // Plain bytes are gathered and widened together, because converting them one at a time
        // would break multi-byte UTF-8 sequences.
        std::string utf8;
        while (i < s.size() && s[i] != '"')
        {
            if (s[i] != '\\')
            {
                utf8 += s[i++];
                continue;
            }
            // Steps over the backslash; text that ends right there is malformed.
            if (++i >= s.size())
                return false;
            const char e = s[i++];
            switch (e)
            {
            case 'n':
                utf8 += '\n';
                break;
            case 'r':
                utf8 += '\r';
                break;
            case 't':
                utf8 += '\t';
                break;
            case 'b':
                utf8 += '\b';
                break;
            case 'f':
                utf8 += '\f';
                break;
            case 'u': {
                if (i + 4 > s.size())
                    return false;
                // Flush what came so far, then the unit itself (surrogates pass as they are).
                out += Widen(utf8);
                // Without this the part already flushed would be appended again at the next flush.
                utf8.clear();
                out += static_cast<wchar_t>(std::stoul(std::string(s.substr(i, 4)), nullptr, 16));
                i += 4;
                break;
            }
            // A quote, backslash or slash stands for itself, and so does any letter not listed
            // above.
            default:
                utf8 += e;
            }
        }
        // The text ran out before a closing quote.
        if (i >= s.size())
            return false;
        ++i;
        out += Widen(utf8);
        return true;
    }
    static std::wstring Widen(const std::string &utf8)
    {
        if (utf8.empty())
            return {};
        // The length is passed explicitly, so n counts no terminator and w gets exactly the
        // converted units.
        const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
        std::wstring w(n, L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
        return w;
    }
    // Reads one value of any kind from i on, leaving i just past it. On false, v may be half
    // filled.
    static bool ParseValue(std::string_view s, size_t &i, Json &v)
    {
        SkipBlanks(s, i);
        if (i >= s.size())
            return false;
        const char c = s[i];
        if (c == '{')
        {
            v.kind = Kind::Object;
            ++i;
            SkipBlanks(s, i);
            // The empty object is settled here because the loop demands a member each time round.
            // That also rejects a trailing comma: in {"a":1,} the loop finds a brace where a name
            // must start.
            if (i < s.size() && s[i] == '}')
                return ++i, true;
            for (;;)
            {
                SkipBlanks(s, i);
                std::wstring name;
                if (!ParseString(s, i, name))
                    return false;
                SkipBlanks(s, i);
                if (i >= s.size() || s[i++] != ':')
                    return false;
                // The member is created first and parsed in place, nested values included.
                if (!ParseValue(s, i, v.members[name]))
                    return false;
                SkipBlanks(s, i);
                if (i < s.size() && s[i] == ',')
                {
                    ++i;
                    continue;
                }
                return i < s.size() && s[i++] == '}';
            }
        }
        if (c == '[')
        {
            v.kind = Kind::Array;
            ++i;
            SkipBlanks(s, i);
            if (i < s.size() && s[i] == ']')
                return ++i, true;
            for (;;)
            {
                // The new element is filled in place; for a trailing comma, as in [1,], the parse
                // of the bracket fails and so does the array.
                v.items.emplace_back();
                if (!ParseValue(s, i, v.items.back()))
                    return false;
                SkipBlanks(s, i);
                if (i < s.size() && s[i] == ',')
                {
                    ++i;
                    continue;
                }
                return i < s.size() && s[i++] == ']';
            }
        }
        if (c == '"')
        {
            v.kind = Kind::String;
            return ParseString(s, i, v.text);
        }
        // substr clamps at the end of the text, so a short remainder simply compares unequal.
        if (s.substr(i, 4) == "true" || s.substr(i, 5) == "false")
        {
            v.kind = Kind::Bool;
            v.boolean = s[i] == 't';
            i += v.boolean ? 4 : 5;
            return true;
        }
        if (s.substr(i, 4) == "null")
        {
            // The kind stays as it was, which is Null for a new value.
            i += 4;
            return true;
        }
        size_t end = i;
        // A zero character is excluded first, since strchr would match it against the terminator.
        // The cast keeps isdigit defined for bytes above 0x7F.
        while (end < s.size() && (isdigit(static_cast<unsigned char>(s[end])) || (s[end] && strchr("+-.eE", s[end]))))
            ++end;
        // Nothing that can start a value stands here, such as a stray letter or bracket.
        if (end == i)
            return false;
        v.kind = Kind::Number;
        // For -1.5e3 followed by a comma, six characters are converted and i ends on the comma.
        v.number = std::stod(std::string(s.substr(i, end - i)));
        i = end;
        return true;
    }
};

} // namespace TestSupport
