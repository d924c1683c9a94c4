/*
 * Splits command lines into a program path and its parameters, and offers the folder, expansion
 * and clean-up helpers this needs. ExtractPathParam drives the work: it handles quoted text
 * itself, then hands the whole text and ever shorter heads of it to TestFile, which tries one
 * candidate in several places. The two are coupled through the res argument, which carries text
 * from one failed attempt into the next. The Windows and system folders are read once and kept in
 * lower case with a trailing backslash.
 */
#include "Common/Paths.h"

#include <windows.h>

#include <algorithm>

#include <shlobj.h>

#include "Common/Logger.h"
#include "Common/XFile.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Wow64.h"
#include "Platform/Shell/ShellItem.h"

namespace
{

bool Contains(std::wstring_view s, std::wstring_view sub)
{
    return s.find(sub) != std::wstring_view::npos;
}

// The text without as many trailing characters as the parameters have, trimmed.
std::wstring CutTail(const std::wstring &text, const std::wstring &param)
{
    // The limit keeps the unsigned subtraction from wrapping when param, perhaps taken from
    // expanded text, is longer than text.
    return Rtl::Trim(std::wstring_view(text).substr(0, text.size() - std::min(text.size(), param.size())));
}

// An empty cache means "not read yet". A failure leaves it empty, so the next call asks the system
// again.
std::wstring CachedFolder(std::wstring &cache, UINT(WINAPI *read)(LPWSTR, UINT), const wchar_t *tag,
                          const wchar_t *message)
{
    if (!cache.empty())
        return cache;
    wchar_t buf[MAX_PATH] = {};
    UINT n = read(buf, MAX_PATH);
    // A value of MAX_PATH or more is the size the system would have needed, not a length written.
    if (n == 0 || n >= MAX_PATH)
    {
        XLog::Error(tag, message, {}, GetLastError());
        return {};
    }
    cache = XFile::WithTrailingBackslash(Rtl::LowerCase(buf));
    return cache;
}

} // namespace

namespace XFile
{

// Resolves one candidate. On success res is the file found and param holds parameters only if they
// were split off here. name is taken by value, so a caller may pass the same string as name and
// res. The incoming text of res matters too: the ".exe " split below reads it.
bool TestFile(std::wstring name, std::wstring &res, std::wstring &param, const std::wstring &runIn, bool useRunIn)
{
    param.clear();
    std::wstring s = Rtl::Trim(name);
    // Also guards the access to s[1] below.
    if (s.size() <= 2)
    {
        res.clear();
        return false;
    }

    // A path relative to the Windows folder, without a drive: the 9 characters of the prefix are
    // replaced by the real folder.
    if (s[1] != L':' && Rtl::LowerCase(s).starts_with(L"system32\\"))
    {
        std::wstring tail = s.substr(9);
        std::wstring candidate = GetSystem32Path() + tail;
        if (FileExists(candidate))
        {
            res = GetLongPath(candidate);
            return true;
        }
        if (Rtl::IsWow64())
        {
            candidate = GetSystemWow64Path() + tail;
            if (FileExists(candidate))
            {
                res = GetLongPath(candidate);
                return true;
            }
        }
    }

    // The backslash is required so that a bare name is not matched against the current directory;
    // such names go through the search path below.
    if (Contains(s, L"\\") && FileExists(s))
    {
        res = GetLongPath(s);
        return true;
    }

    try
    {
        size_t percent = s.find(L'%');
        // A variable counts only at the start or after one leading character. A percent sign
        // further on may belong to the parameters.
        if (percent == 0 || percent == 1)
        {
            res = ExpandPath(s);
            if (FileExists(res))
            {
                res = GetLongPath(res);
                return true;
            }
            // The later steps, and the text returned on failure, use the expanded form.
            s = res;
        }

        // A program path followed by its parameters, as in "c:\program files\x\x.exe -a".
        size_t exe = Rtl::LowerCase(res).find(L".exe ");
        // Unless a variable was expanded, res is still the caller's text. For "c:\x\a.exe -a" the
        // match is at 6, so head is the first 10 characters and param becomes "-a".
        if (exe != std::wstring::npos)
        {
            std::wstring head = res.substr(0, exe + 4);
            if (FileExists(head))
            {
                param = Rtl::Trim(std::wstring_view(res).substr(exe + 4));
                res = GetLongPath(head);
                return true;
            }
        }

        if (Rtl::ExtractFileExt(s).empty())
        {
            // A folder is no program. This exit leaves res as it stands instead of storing s in
            // it.
            if (DirectoryExists(s))
                return false;
            if (FileExists(s + L".exe"))
            {
                res = GetLongPath(s + L".exe");
                return true;
            }
            std::wstring withExe;
            // Finds names such as "notepad" through the search path. The name now has an
            // extension, so the recursion goes no deeper, and the separate result string keeps a
            // failed try from overwriting res.
            if (TestFile(s + L".exe", withExe, param, {}, false))
            {
                res = withExe;
                return true;
            }
        }

        if (!Contains(s, L"\\"))
        {
            // regedit lives in the Windows folder, which the search path may not reach first.
            if (s == L"regedit.exe")
            {
                res = GetWindowsPath() + L"regedit.exe";
                return true;
            }
            wchar_t found[MAX_PATH + 1] = {};
            DWORD n = SearchPathW(nullptr, s.c_str(), nullptr, MAX_PATH + 1, found, nullptr);
            // On success n is the length without the terminator; a larger value means the buffer
            // was too small.
            if (n > 0 && n <= MAX_PATH)
            {
                std::wstring foundPath(found, n);
                if (FileExists(foundPath))
                {
                    res = GetLongPath(foundPath);
                    return true;
                }
                // A 32-bit process may be told of a 64-bit-only system file that it cannot see.
                std::wstring system32 = GetSystem32Path();
                // The empty test is needed because an empty string is found in every text. Only
                // foundPath is lowered, since the cached folder already is.
                if (!system32.empty() && Contains(Rtl::LowerCase(foundPath), system32) &&
                    FileExists(GetSystemWow64Path() + s))
                {
                    res = GetLongPath(GetSystemWow64Path() + s);
                    return true;
                }
            }
            // Tried last, so a file on the search path wins over one in runIn.
            if (useRunIn && !runIn.empty() && DirectoryExists(runIn))
            {
                std::wstring candidate = WithTrailingBackslash(runIn) + s;
                if (FileExists(candidate))
                {
                    res = GetLongPath(candidate);
                    return true;
                }
            }
        }
    }
    catch (const std::exception &)
    {
        XLog::Error(L"TestFile", L"General error", L"Name=" + s + L", Result=" + res, GetLastError());
    }
    // Callers rely on this: ExtractPathParam passes the stored text back in with its next, shorter
    // candidate.
    res = s;
    return false;
}

// With rawPath, a program found through TestFile keeps the user's spelling apart from slashes;
// otherwise path becomes the resolved file. Text that resolves to nothing is still split after
// ".exe " where possible.
void ExtractPathParam(const std::wstring &item, std::wstring &path, std::wstring &param, bool rawPath,
                      const std::wstring &runIn, bool useRunIn)
{
    param.clear();
    path = Rtl::Trim(item);
    if (path.size() <= 2)
        return;

    size_t dumprep = path.find(L"dumprep 0 -k");
    // Gives "dumprep.exe 0 -k", so that the steps below can split at the extension.
    if (dumprep != std::wstring::npos)
        path.insert(dumprep + 7, L".exe");

    if (path[0] == L'"')
    {
        size_t first = path.find_first_not_of(L'"');
        // Drops all leading quotes. Without a closing quote the rest is handled below like
        // unquoted text.
        path.erase(0, first == std::wstring::npos ? path.size() : first);
        size_t close = path.find(L'"');
        if (close != std::wstring::npos)
        {
            param = Rtl::Trim(std::wstring_view(path).substr(close + 1));
            path.resize(close);
            if (!rawPath)
            {
                if (!FileExists(path))
                {
                    std::wstring ignored;
                    // The result is ignored on purpose: even when nothing is found, path takes the
                    // text TestFile leaves, for example with its variables expanded.
                    TestFile(path, path, ignored, runIn, useRunIn);
                }
                NormalizeSlashes(path);
            }
            return;
        }
    }

    if (Contains(path, L"\\") && FileExists(path))
    {
        path = GetLongPath(path);
        return;
    }

    std::wstring resolved;
    if (TestFile(path, resolved, param, runIn, useRunIn))
    {
        // Parameters are already split here when a leading variable was expanded: "%windir%\x.exe
        // -a" gives "-a", and rawPath cuts those 2 characters to keep "%windir%\x.exe".
        if (!param.empty())
            path = rawPath ? CutTail(path, param) : resolved;
        else if (!rawPath)
            path = resolved;
        NormalizeSlashes(path);
        return;
    }

    std::wstring candidate;
    try
    {
        // Cut at each blank or comma from the right: the longest head that names a program wins.
        // resolved carries the previous attempt's text on, so an ".exe " split inside the longer
        // text is found as well.
        for (size_t i = path.size(); i >= 1; --i)
        {
            // i counts the separator as well: in "a.exe,b" it is 6, the candidate is the first 5
            // characters and the parameters start at index 6.
            if (path[i - 1] != L' ' && path[i - 1] != L',')
                continue;
            candidate = Rtl::Trim(std::wstring_view(path).substr(0, i - 1));
            if (TestFile(candidate, resolved, param, runIn, useRunIn))
            {
                if (param.empty())
                {
                    param = Rtl::Trim(std::wstring_view(path).substr(i));
                    path = rawPath ? candidate : resolved;
                }
                else
                    // The split came from the longer text tried before, so the candidate still holds
                    // part of the parameters: the user's text is cut before them instead.
                    path = rawPath ? CutTail(path, param) : resolved;
                NormalizeSlashes(path);
                return;
            }
        }

        // Last resort when no head names a file: "z:\b.exe /q" is split into "z:\b.exe" and "/q"
        // although the program was not found.
        size_t exe = Rtl::LowerCase(path).find(L".exe ");
        if (exe != std::wstring::npos)
        {
            param = Rtl::Trim(std::wstring_view(path).substr(exe + 5));
            path.resize(exe + 4);
            if (FileExists(path))
                path = GetLongPath(path);
        }
        NormalizeSlashes(path);
    }
    catch (const std::exception &)
    {
        XLog::Error(L"ExtractPathParam", L"General error", L"Item=" + item + L", s=" + candidate, GetLastError());
        // An empty path makes TestFileName and GetFileName return their input unchanged.
        path.clear();
    }
}

std::wstring TestFileName(const std::wstring &path, const std::wstring &runIn, bool useRunIn)
{
    std::wstring program, param;
    ExtractPathParam(path, program, param, false, runIn, useRunIn);
    return program.empty() ? path : program;
}

std::wstring GetFileName(const std::wstring &path)
{
    std::wstring program, param;
    ExtractPathParam(path, program, param, false, {}, false);
    std::wstring name = Rtl::ExtractFileName(program);
    return name.empty() ? path : name;
}

std::wstring ExpandPath(const std::wstring &path)
{
    if (!Contains(path, L"%"))
        return path;
    wchar_t buf[MAX_PATH] = {};
    DWORD n = ExpandEnvironmentStringsW(path.c_str(), buf, MAX_PATH);
    // The count includes the terminator, hence n - 1 below. Text too long for the buffer is
    // returned unexpanded.
    if (n == 0 || n > MAX_PATH)
        return path;
    return std::wstring(buf, n - 1);
}

std::wstring GetLongPath(const std::wstring &path)
{
    if (!Contains(path, L"~") || !FileExists(path))
        return path;
    wchar_t buf[MAX_PATH] = {};
    DWORD n = GetLongPathNameW(path.c_str(), buf, MAX_PATH);
    if (n == 0)
    {
        XLog::Error(L"XFile.GetLongPath.GetLongPathE", L"GetLongPathNameW 2 fail", path, GetLastError());
        return path;
    }
    // Unlike in ExpandPath, the count on success excludes the terminator, so n is used as it is.
    if (n >= MAX_PATH)
        return path;
    return std::wstring(buf, n);
}

std::wstring GetWindowsPath()
{
    static std::wstring cache;
    return CachedFolder(cache, GetWindowsDirectoryW, L"XFile.GetWindowsPath", L"FWindowsDirectory empty");
}

std::wstring GetSystem32Path()
{
    static std::wstring cache;
    return CachedFolder(cache, GetSystemDirectoryW, L"XFile.GetSystem32Path", L"FSystemDirectory empty");
}

std::wstring GetSystemWow64Path()
{
    return GetWindowsPath() + L"syswow64\\";
}

std::wstring ShGetFolderPath(int pathId)
{
    wchar_t buf[MAX_PATH] = {};
    // The flag creates a missing folder, so a query can change the disk. The result gets no
    // trailing backslash or lower-casing, unlike the cached folders.
    const HRESULT hr = SHGetFolderPathW(nullptr, pathId | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buf);
    if (hr != S_OK)
    {
        // Left for a caller that logs the failure.
        SetLastError(static_cast<DWORD>(hr));
        return {};
    }
    return buf;
}

// True means the character is not allowed in a name. allowComma affects the double quote alone; a
// comma passes either way.
bool CheckPathNameChar(wchar_t c, bool allowComma)
{
    if (c > 255)
        return false;
    if (!allowComma && c == L'"')
        return true;
    return Contains(L"*/:<>?\\|", std::wstring_view(&c, 1));
}

// Replaces one for one, so the length stays: "a:b?" becomes "a_b_". Backslashes go too, so pass a
// single name, not a path.
std::wstring CheckPathName(std::wstring_view s, bool allowComma)
{
    std::wstring out(s);
    for (wchar_t &c : out)
        if (CheckPathNameChar(c, allowComma))
            c = L'_';
    return out;
}

// For whole paths: unlike CheckPathNameChar it lets the colon and backslash through.
bool CheckPathChar(wchar_t c)
{
    return c <= 255 && Contains(L"\"*/<>?|", std::wstring_view(&c, 1));
}

} // namespace XFile

std::wstring CleanPath(std::wstring_view path)
{
    if (path.empty() || path == GetMyComputerName())
        return {};
    std::wstring out(path);
    if (out.size() >= 2 && out.front() == L'"' && out.back() == L'"')
        out = out.substr(1, out.size() - 2);
    else if (out.back() == L'"')
        out.pop_back();
    // The quotes must go first, as they hide the backslash: "c:\x\" in quotes ends as c:\x. A lone
    // quote has left out empty by now.
    if (!out.empty() && out.back() == L'\\')
        out.pop_back();
    return out;
}

void NormalizeSlashes(std::wstring &path)
{
    size_t slash = path.find(L'/');
    // A slash within the first three characters, as in "c:/x", marks a path written with slashes;
    // a later one may start a switch such as "/s" and must stay.
    if (slash == std::wstring::npos || slash > 2)
        return;
    for (wchar_t &c : path)
        if (c == L'/')
            c = L'\\';
}

bool IsFullPath(std::wstring_view path)
{
    // Needs something behind the root: "c:\" alone has 3 characters and does not count.
    if (path.size() < 4)
        return false;
    return (path[1] == L':' && path[2] == L'\\') || path.starts_with(L"\\\\") ||
           (path[0] == L'%' && path.find(L'%', 2) != std::wstring_view::npos);
}

// This is the shell's display name of the drives folder, not the machine's network name; CleanPath
// turns a path equal to it into an empty one.
std::wstring GetMyComputerName()
{
    // A failed read is not kept, so a later call may still get the name.
    static std::wstring cache;
    if (cache.empty())
        cache = Shl::ShellItem::FromCsidl(CSIDL_DRIVES).DisplayName();
    return cache;
}
