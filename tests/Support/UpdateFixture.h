#pragma once
// The folder the update fixture step (tests/Scripts/update-fixture.sh) fills: the signed and unsigned
// test libraries and the throw-away keys.
#include <windows.h>

#include <string>

namespace TestSupport
{

// The fixture's folder in its Windows form (with a trailing backslash); empty when the test runs
// without the step.
inline std::wstring UpdateFixtureFolder()
{
    wchar_t buffer[1024] = L"";
    const DWORD n = GetEnvironmentVariableW(L"QZ_UPDATE_FIXTURE", buffer, 1024);
    if (n == 0 || n >= 1024)
        return {};
    std::wstring path = L"Z:" + std::wstring(buffer) + L"\\";
    for (wchar_t &c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

} // namespace TestSupport
