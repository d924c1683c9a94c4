#pragma once
// Which shell execution requests the shell-execute hook takes over, as a plain function: the
// hook itself supplies the file system through a probe, so the rules can be checked without disk.
#include <cwctype>
#include <functional>
#include <string>
#include <string_view>

struct HookRequest
{
    std::wstring_view verb;
    std::wstring_view file;
    std::wstring_view parameters;
};

enum class HookPathKind
{
    Missing,
    File,
    Directory
};

// Returns the kind of an existing path (links followed), or Missing.
using HookPathProbe = std::function<HookPathKind(const std::wstring &)>;

namespace HookDecisionDetail
{
inline std::wstring Lower(std::wstring_view text)
{
    std::wstring result(text);
    for (auto &c : result)
        c = static_cast<wchar_t>(std::towlower(c));
    return result;
}

inline std::wstring Upper(std::wstring_view text)
{
    std::wstring result(text);
    for (auto &c : result)
        c = static_cast<wchar_t>(std::towupper(c));
    return result;
}

// A drive path, a network or rooted path, or a shell namespace name.
inline bool LooksLikePath(std::wstring_view text)
{
    if (text.size() > 1 && (text[1] == L':' || text[1] == L'\\'))
        return true;
    return Lower(text).starts_with(L"shell:");
}

inline bool EndsWithZip(std::wstring_view text)
{
    return Lower(text).ends_with(L".zip");
}
} // namespace HookDecisionDetail

// The folder the request opens, or empty when the shell should handle the request itself.
inline std::wstring HookTarget(const HookRequest &request, const HookPathProbe &probe)
{
    using namespace HookDecisionDetail;
    const std::wstring verb = Lower(request.verb);
    if (!verb.empty() && verb != L"open" && verb != L"explore")
        return {};

    const auto separator = request.file.find_last_of(L"\\/:");
    const std::wstring name =
        Upper(separator == std::wstring_view::npos ? request.file : request.file.substr(separator + 1));

    std::wstring target;
    if (!request.parameters.empty() && (name == L"EXPLORER" || name == L"EXPLORER.EXE"))
    {
        // The shell's own file manager started with a folder: hand over its whole parameter text
        // ("/e,C:\Data" included) when it names a drive, network or shell path.
        const std::wstring_view params = request.parameters;
        if (params.find(L":\\") != std::wstring_view::npos || params.find(L"\\\\") != std::wstring_view::npos ||
            Lower(params).find(L"shell:") != std::wstring::npos)
            target = params;
    }
    else if (name.find(L".EXE") == std::wstring::npos)
    {
        if (LooksLikePath(request.file) && probe(std::wstring(request.file)) == HookPathKind::Directory)
            target = request.file;
    }
    if (target.empty())
        return {};

    // A zip file opens as a folder; any other existing file stays with its own program.
    if (probe(target) == HookPathKind::File && !EndsWithZip(target))
        return {};
    return target;
}
