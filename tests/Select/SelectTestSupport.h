#pragma once
// What the program list's and the picker's tests share: roots of their own, shortcuts made in them,
// files to stand for programs, and a wait for the loader's hand-over.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Common/XFile.h"
#include "Platform/Runtime/Strings.h"
#include "Select/Collection.h"
#include "tests/Support/TempDir.h"

namespace SelectTest
{

// A file standing for a program (the list only looks at names); made with its folders.
inline std::wstring MakeFile(const std::wstring &path)
{
    for (size_t slash = path.find(L'\\', 3); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1))
        CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
    TestSupport::WriteBytes(path, "MZ");
    return path;
}

// folder\name.lnk pointing at target.
inline void MakeShortcut(const std::wstring &folder, const std::wstring &name, const std::wstring &target,
                         const std::wstring &arguments = L"")
{
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(XFile::CreateShortcut(target, name, folder, arguments, L"", 2, -1)) << name;
}

inline const TProgramItem *Find(const TProgramList &list, const std::wstring &path)
{
    return list.Find(Rtl::LowerCase(path));
}

// Waits (running the main thread's queued calls) until no loader runs.
inline bool WaitForLoader(unsigned timeoutMs = 20000)
{
    return TestSupport::WaitUntil([] { return !SelectTesting::LoaderRunning(); }, timeoutMs);
}

// The test exe's own path, a program that certainly runs.
inline std::wstring OwnProgram()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

} // namespace SelectTest
