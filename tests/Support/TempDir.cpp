/*
 * Makes and deletes the folders of tests, reads and writes whole files, and waits for conditions.
 * Both ends of a TempDir's life go through RemoveTree, which, like FolderFiles, appends names
 * directly and so needs a path with a trailing backslash. WaitUntil keeps the main thread's queued
 * calls and window messages running, since the awaited result may depend on them.
 */
#include "tests/Support/TempDir.h"

#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Thread.h"

#include <atomic>

namespace TestSupport
{

namespace
{

// Empties the folder depth first, because RemoveDirectoryW takes only an empty one. Failures are
// passed over: a file still held open stays, and its parent folders with it.
void RemoveTree(const std::wstring &dir)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE)
    {
        do
        {
            std::wstring name = fd.cFileName;
            // Following these would recurse into the same folder or climb to its parent.
            if (name == L"." || name == L"..")
                continue;
            std::wstring full = dir + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full + L"\\");
            else
            {
                // DeleteFileW refuses a read-only file.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(h, &fd));
        // An open search handle would keep the folder from being removed.
        FindClose(h);
    }
    RemoveDirectoryW(dir.c_str());
}

} // namespace

TempDir::TempDir()
{
    // The process id separates exes running side by side, the counter the folders within one:
    // qz-test-1234-2 is the second of process 1234.
    static std::atomic<unsigned> counter{0};
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    path_ = std::wstring(tmp) + L"qz-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter) + L"\\";
    // Process ids are reused, so an earlier run may have left a folder of this name.
    RemoveTree(path_);
    CreateDirectoryW(path_.c_str(), nullptr);
}

TempDir::~TempDir()
{
    RemoveTree(path_);
}

bool FileExists(const std::wstring &path)
{
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::map<std::wstring, std::string> FolderFiles(const std::wstring &folder)
{
    std::map<std::wstring, std::string> files;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do
    {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files[data.cFileName] = ReadBytes(folder + data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return files;
}

std::string ReadBytes(const std::wstring &path)
{
    std::string b;
    Rtl::ReadFileBytes(path, b);
    return b;
}

void WriteBytes(const std::wstring &path, const std::string &bytes)
{
    Rtl::WriteFileBytes(path, bytes);
}

bool WaitUntil(const std::function<bool()> &cond, unsigned timeoutMs)
{
    ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;)
    {
        if (cond())
            return true;
        // Asked once more at the deadline, as the condition may have come true since the check
        // above.
        if (GetTickCount64() >= end)
            return cond();
        // Other threads only sleep between polls; the queued calls are the main thread's to run.
        if (Rtl::IsMainThread())
        {
            Rtl::CheckSynchronize();
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        Sleep(10);
    }
}

} // namespace TestSupport
