#include <windows.h>

#include <shlobj.h>

#include <mutex>
#include <optional>

#include "Common/Paths.h"
#include "Common/QozRegistry.h"
#include "Common/XFile.h"
#include "Platform/Runtime/Strings.h"
#include "Zivuvuru/Search/Search.h"

namespace
{
const wchar_t *const SystemUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Everything";
const wchar_t *const SystemFallbackPath = L"C:\\Program Files\\Everything\\Everything.exe";

struct TEverythingLookup
{
    std::mutex lock;
    // Empty strings: the system's places.
    std::wstring programFiles;
    std::wstring uninstallKey;
    std::wstring fallbackPath;
    // Nothing until the first lookup; the answer then lives for the process.
    std::optional<std::wstring> found;
};

TEverythingLookup &Lookup()
{
    static TEverythingLookup lookup;
    return lookup;
}

std::wstring ProgramFilesFolder()
{
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFiles, KF_FLAG_DEFAULT, nullptr, &path)) && path)
        result = path;
    CoTaskMemFree(path);
    return result;
}

std::wstring WithoutQuotes(const std::wstring &text)
{
    std::wstring result;
    result.reserve(text.size());
    for (wchar_t c : text)
        if (c != L'"')
            result += c;
    return result;
}

// The text between the quotes of one argument. Only its trailing backslashes need care, as quotes
// are gone: before the closing quote they would escape it unless doubled (two give one).
std::wstring QuotedArgument(const std::wstring &text)
{
    size_t trailing = 0;
    while (trailing < text.size() && text[text.size() - 1 - trailing] == L'\\')
        ++trailing;
    return L"\"" + text + std::wstring(trailing, L'\\') + L"\"";
}

std::wstring Search(const std::wstring &programFilesProbe, const std::wstring &keyProbe,
                    const std::wstring &fallbackProbe)
{
    const std::wstring programFiles =
        XFile::WithTrailingBackslash(programFilesProbe.empty() ? ProgramFilesFolder() : programFilesProbe);
    if (!programFiles.empty())
    {
        const std::wstring path = programFiles + L"Everything\\Everything.exe";
        if (XFile::FileExists(path))
            return path;
    }

    TQozRegistry registry;
    if (registry.OpenRegistryKey(false, keyProbe.empty() ? SystemUninstallKey : keyProbe, false, false, true))
    {
        const std::wstring folder = UninstallFolder(registry.ReadStringDef(L"UninstallString", L""));
        if (!folder.empty())
        {
            const std::wstring path = folder + L"Everything.exe";
            if (XFile::FileExists(path))
                return path;
        }
    }

    const std::wstring fallback = fallbackProbe.empty() ? SystemFallbackPath : fallbackProbe;
    if (XFile::FileExists(fallback))
        return fallback;
    return {};
}
} // namespace

std::wstring FindEverythingExecutable()
{
    TEverythingLookup &lookup = Lookup();
    std::lock_guard<std::mutex> guard(lookup.lock);
    if (!lookup.found)
        lookup.found = Search(lookup.programFiles, lookup.uninstallKey, lookup.fallbackPath);
    return *lookup.found;
}

std::wstring EverythingParameters(const std::wstring &folder, const std::wstring &query)
{
    // A quote in the text would end the argument early and let the rest pass as switches of the tool.
    const std::wstring text = WithoutQuotes(query);
    std::wstring start = WithoutQuotes(folder);
    if (start.empty())
        return L"-search " + QuotedArgument(text);
    // A root such as "D:\" already ends in the backslash the tool expects before the blank.
    return L"-matchpath -search " + QuotedArgument(XFile::WithTrailingBackslash(start) + L" " + text);
}

std::wstring UninstallFolder(const std::wstring &uninstallString)
{
    const std::wstring command = Rtl::Trim(uninstallString);
    std::wstring program;
    if (!command.empty() && command[0] == L'"')
    {
        const size_t close = command.find(L'"', 1);
        program = command.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
    }
    else
    {
        // Unquoted, the program ends at its extension; what follows are its arguments, which may
        // hold backslashes of their own ("/D=C:\Other").
        const std::wstring upper = Rtl::UpperCase(command);
        size_t end = std::wstring::npos;
        for (size_t at = upper.find(L".EXE"); at != std::wstring::npos; at = upper.find(L".EXE", at + 1))
            if (at + 4 == upper.size() || upper[at + 4] == L' ')
            {
                end = at + 4;
                break;
            }
        program = end == std::wstring::npos ? command : command.substr(0, end);
    }
    const size_t slash = program.find_last_of(L'\\');
    if (slash == std::wstring::npos)
        return {};
    return program.substr(0, slash + 1);
}

namespace SearchFilesTesting
{
void SetEverythingProbe(const std::wstring &programFiles, const std::wstring &uninstallKey,
                        const std::wstring &fallbackPath)
{
    TEverythingLookup &lookup = Lookup();
    std::lock_guard<std::mutex> guard(lookup.lock);
    lookup.programFiles = programFiles;
    lookup.uninstallKey = uninstallKey;
    lookup.fallbackPath = fallbackPath;
    lookup.found.reset();
}
void ForgetEverything()
{
    TEverythingLookup &lookup = Lookup();
    std::lock_guard<std::mutex> guard(lookup.lock);
    lookup.found.reset();
}
} // namespace SearchFilesTesting
