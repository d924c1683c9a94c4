// Built twice: into the test support as the class that registers the recorder, and with
// QZ_URL_RECORDER_MAIN as UrlRecorder.exe itself ("UrlRecorder.exe <file> <address>").
#ifdef QZ_URL_RECORDER_MAIN

#include <windows.h>

#include <shellapi.h>

#include <string>

// Exits with 2 when the file or address argument is missing, 0 once the line is written, and 1
// when the write fails or the file could not be opened in any attempt.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3)
        return 2;
    const std::wstring url = argv[2];
    // The explicit length keeps the terminator out of the count, so the string holds just the
    // UTF-8 bytes: a lone "é" gives n = 2.
    const int n = WideCharToMultiByte(CP_UTF8, 0, url.c_str(), int(url.size()), nullptr, 0, nullptr, nullptr);
    std::string line(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, url.c_str(), int(url.size()), line.data(), n, nullptr, nullptr);
    line += "\n";
    // Two openings at once take turns on the file.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // Sharing for reading only makes a second writer's open fail while the test can still
        // read. The loser retries every 20 ms, 100 times, so for about two seconds. Append access
        // puts each write at the end of the file.
        HANDLE file = CreateFileW(argv[1], FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE)
        {
            DWORD written = 0;
            const BOOL ok = WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr);
            CloseHandle(file);
            return ok ? 0 : 1;
        }
        Sleep(20);
    }
    return 1;
}

#else

#include "tests/Support/UrlRecorder.h"

#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"

namespace TestSupport
{

namespace
{

constexpr const wchar_t *CommandKey = L"Software\\Classes\\https\\shell\\open\\command";

std::wstring RecorderPath()
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    // A path without a backslash gives npos, and npos + 1 wraps to 0, which leaves the bare file
    // name.
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"UrlRecorder.exe";
}

std::optional<std::wstring> ReadCommand()
{
    wchar_t value[2048] = {};
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, CommandKey, nullptr, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                     nullptr, value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}

bool WriteCommand(const std::wstring &command)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, CommandKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The registry counts bytes and wants the terminator included, hence (size + 1) *
    // sizeof(wchar_t).
    const LSTATUS rc = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(command.c_str()),
                                      DWORD((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

} // namespace

// file_ can be built from dir_ because dir_ is declared first in the class. When the recorder
// program is absent the registry stays untouched and installed_ stays false.
UrlRecorder::UrlRecorder() : file_(dir_.File(L"urls.txt"))
{
    const std::wstring recorder = RecorderPath();
    if (!FileExists(recorder))
        return;
    // Must come before the write, which replaces the value read here.
    previous_ = ReadCommand();
    // The quotes keep paths with spaces whole, so the program gets the file as argv[1] and the
    // address, put in for %1, as argv[2].
    installed_ = WriteCommand(L"\"" + recorder + L"\" \"" + file_ + L"\" \"%1\"");
}

UrlRecorder::~UrlRecorder()
{
    if (!installed_)
        return;
    if (previous_)
        WriteCommand(*previous_);
    else
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, CommandKey, nullptr);
}

std::vector<std::wstring> UrlRecorder::Urls() const
{
    std::vector<std::wstring> urls;
    Rtl::StringList lines;
    // Until the first address arrives there is no file, which counts as an empty list.
    if (FileExists(file_) && lines.LoadFromFile(file_))
        for (const std::wstring &line : lines)
            urls.push_back(line);
    return urls;
}

bool UrlRecorder::WaitFor(size_t count, unsigned timeoutMs) const
{
    return WaitUntil([&] { return Urls().size() >= count; }, timeoutMs);
}

} // namespace TestSupport

#endif
