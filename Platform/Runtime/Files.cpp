/*
 * Asks about files and folders, creates folder trees and writes UTF-16 text through direct Win32
 * calls. ForceDirectories makes the path absolute; CreateFolderTree then recurses towards the root
 * until a folder exists and creates the others on the way back. The text routines work as a pair:
 * OpenUtf16TextFile hands out a raw handle, and WriteUtf16Line adds lines at its current position.
 * Both report failed steps through Tell as well as by their result.
 */
#include "Platform/Runtime/Files.h"

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/ProcAddress.h"

namespace Rtl
{

namespace
{

// Creates the folder after its missing parents.
bool CreateFolderTree(std::wstring path)
{
    // With a trailing backslash left on, the parent cut off below would be the same folder again.
    while (path.size() > 1 && path.back() == L'\\')
        path.pop_back();
    if (path.empty())
        return false;
    // An existing folder ends the recursion: for "C:\a\b\c" with only "C:\a" present, the calls go
    // down to "C:\a", then b and c are created in that order.
    if (DirectoryExists(path))
        return true;
    const size_t slash = path.rfind(L'\\');
    if (slash != std::wstring::npos && slash > 0)
    {
        const std::wstring parent = path.substr(0, slash);
        // Stop at a drive ("C:") or the head of a UNC name ("\\server"), which cannot be created.
        const bool isRoot = parent.back() == L':' || parent.find_first_not_of(L'\\') == std::wstring::npos ||
                            (parent.starts_with(L"\\\\") && parent.find(L'\\', 2) == std::wstring::npos);
        if (!isRoot && !CreateFolderTree(parent))
            return false;
    }
    // The second look accepts a folder that something else created since the check above.
    return CreateDirectoryW(path.c_str(), nullptr) || DirectoryExists(path);
}

void Tell(const FileFailureSink &failed, const wchar_t *message, const std::wstring &param, DWORD error)
{
    if (failed)
        failed(message, param, error);
}

} // namespace

bool FileExists(const std::wstring &path)
{
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::wstring &path)
{
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceDirectories(const std::wstring &path)
{
    if (path.empty())
        return false;
    // The full form: a relative path or one with "." and ".." parts would otherwise create folders
    // that the path only passes through.
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // On success the count leaves out the closing null and is below the buffer size; for a small
    // buffer it is the size needed, null included.
    if (n >= full.size())
    {
        full.resize(n);
        n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    // Without a full form the path is tried as it was given.
    if (n == 0 || n >= full.size())
        return CreateFolderTree(path);
    full.resize(n);
    return CreateFolderTree(full);
}

HANDLE OpenUtf16TextFile(const std::wstring &fileName, bool rewrite, bool append, const FileFailureSink &failed)
{
    // A failed delete and a failed move do not end the call: the open below may still succeed, and
    // SetEndOfFile then empties the old file in place.
    if (rewrite && FileExists(fileName) && !DeleteFileW(fileName.c_str()))
    {
        std::wstring aside = fileName + std::to_wstring(TickCount32());
        if (!MoveFileW(fileName.c_str(), aside.c_str()))
            Tell(failed, L"DeleteFile fail", fileName, GetLastError());
    }
    // Asked after the delete or move but before the open, since OPEN_ALWAYS creates the file and a
    // later check would find it.
    bool existed = FileExists(fileName);
    bool writing = rewrite || append;
    // The owner closes the file on each early return below; only Release at the end hands it to
    // the caller.
    UniqueHandle h(CreateFileW(fileName.c_str(), writing ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, nullptr,
                               writing ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h)
    {
        Tell(failed, L"CreateFileW fail", fileName, GetLastError());
        return INVALID_HANDLE_VALUE;
    }
    if (writing && (rewrite || !existed))
    {
        static const unsigned char bom[2] = {0xFF, 0xFE};
        DWORD written = 0;
        if (!WriteFile(h.Get(), bom, 2, &written, nullptr) || written != 2)
        {
            Tell(failed, L"WriteFile fail", fileName, GetLastError());
            return INVALID_HANDLE_VALUE;
        }
        // Cuts off whatever an old file still holds behind the two bytes of the mark.
        if (!SetEndOfFile(h.Get()))
        {
            Tell(failed, L"SetEndOfFile fail", fileName, GetLastError());
            return INVALID_HANDLE_VALUE;
        }
    }
    if (append)
    {
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(h.Get(), zero, nullptr, FILE_END))
        {
            Tell(failed, L"SetFilePointer fail", fileName, GetLastError());
            return INVALID_HANDLE_VALUE;
        }
    }
    return h.Release();
}

// Text and line end are separate writes, so when the second fails the text stays in the file
// without its line end. An empty text writes the line end alone.
bool WriteUtf16Line(HANDLE handle, std::wstring_view text, const FileFailureSink &failed)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
    {
        Tell(failed, L"Invalid handle", {}, 0);
        return false;
    }
    DWORD written = 0;
    if (!text.empty())
    {
        DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (!WriteFile(handle, text.data(), bytes, &written, nullptr) || written != bytes)
        {
            Tell(failed, L"WriteFile fail", L"Text", GetLastError());
            return false;
        }
    }
    static const wchar_t eol[2] = {L'\r', L'\n'};
    if (!WriteFile(handle, eol, sizeof(eol), &written, nullptr) || written != sizeof(eol))
    {
        Tell(failed, L"WriteFile fail", L"Eof", GetLastError());
        return false;
    }
    return true;
}

bool FileIndex(HANDLE file, uint64_t &index)
{
    // Has the layout of the system's IO_STATUS_BLOCK, which the call fills in.
    struct IoStatus
    {
        union {
            LONG Status;
            void *Pointer;
        };
        ULONG_PTR Information;
    };
    using QueryFn = LONG(WINAPI *)(HANDLE, IoStatus *, void *, ULONG, int);
    // Looked up once, on the first call; if that gives null, FileIndex returns false from then on.
    static const auto query = ProcAddress<QueryFn>(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile");
    constexpr int FileInternalInformation = 6;
    IoStatus io{};
    LARGE_INTEGER id{};
    // A negative NTSTATUS is an error; index then keeps its old value.
    if (!query || query(file, &io, &id, sizeof(id), FileInternalInformation) < 0)
        return false;
    index = static_cast<uint64_t>(id.QuadPart);
    return true;
}

} // namespace Rtl
