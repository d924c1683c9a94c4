#pragma once
// The folder the update fixture step (tests/Scripts/update-fixture.sh) fills: the signed and unsigned
// test libraries and the throw-away keys.
#include <windows.h>

#include <string>

namespace TestSupport
{

// The Linux folder the environment variable names, in its Windows form with a trailing backslash;
// empty when it is not set.
inline std::wstring EnvironmentFolder(const wchar_t *variable)
{
    wchar_t buffer[1024] = L"";
    const DWORD n = GetEnvironmentVariableW(variable, buffer, 1024);
    if (n == 0 || n >= 1024)
        return {};
    std::wstring path = L"Z:" + std::wstring(buffer) + L"\\";
    for (wchar_t &c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

// The fixture's folder (empty when the test runs without the step).
inline std::wstring UpdateFixtureFolder()
{
    return EnvironmentFolder(L"QZ_UPDATE_FIXTURE");
}

} // namespace TestSupport
