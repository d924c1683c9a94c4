/*
 * Converts the open-folders list to and from the fixed-layout block that processes share, and
 * finds the workspace window of a given process. The reader bounds the count and each text by
 * itself, whatever the block holds.
 */
#include "Common/WorkspaceMessages.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace
{

std::wstring FieldText(const wchar_t *field, size_t units)
{
    // A field filled to its last unit has no terminator; wcsnlen then stops at the field's end.
    return std::wstring(field, wcsnlen(field, units));
}

void FillField(wchar_t *field, size_t units, const std::wstring &text)
{
    const size_t n = std::min(text.size(), units);
    std::copy_n(text.data(), n, field);
    // A text of exactly units characters fills the field and gets no terminator.
    if (n < units)
    {
        field[n] = L'\0';
    }
}

} // namespace

std::vector<TOpenFolder> ReadOpenFolders(std::span<const std::byte> block)
{
    std::vector<TOpenFolder> folders;
    int32_t count = 0;
    if (block.size() < sizeof(count))
    {
        return folders;
    }
    std::memcpy(&count, block.data(), sizeof(count));
    // The check above leaves at least the 4 bytes before Records, so the subtraction cannot wrap.
    // 1000 bytes hold (1000 - 4) / 728 = 1 whole record.
    const size_t fit = (block.size() - offsetof(TOpenFoldersBlock, Records)) / sizeof(TOpenFolderRecord);
    count = std::clamp<int32_t>(count, 0, OpenFoldersMaxRecords);
    // fit is capped before the cast, so a huge block cannot turn into a negative count.
    count = std::min<int32_t>(count, static_cast<int32_t>(std::min<size_t>(fit, OpenFoldersMaxRecords)));
    for (int32_t i = 0; i < count; ++i)
    {
        TOpenFolderRecord record;
        // Works on a copy, so another process writing to the block cannot change a text while it
        // is measured.
        std::memcpy(&record, block.data() + offsetof(TOpenFoldersBlock, Records) + i * sizeof(TOpenFolderRecord),
                    sizeof(record));
        folders.push_back({FieldText(record.TabCaption, OpenFoldersCaptionUnits),
                           FieldText(record.FolderPath, OpenFoldersPathUnits), record.LastActive});
    }
    return folders;
}

int WriteOpenFolders(std::span<std::byte> block, const std::vector<TOpenFolder> &folders)
{
    if (block.size() < sizeof(TOpenFoldersBlock))
    {
        return -1;
    }
    TOpenFolderRecord records[OpenFoldersMaxRecords]{}; // no stack bytes reach other processes
    int32_t count = 0;
    for (const TOpenFolder &folder : folders)
    {
        if (count == OpenFoldersMaxRecords)
        {
            break;
        }
        // A skipped folder takes no slot, so later folders still fill all 10 records.
        if (folder.Path.size() >= OpenFoldersPathUnits)
        {
            continue;
        }
        TOpenFolderRecord &record = records[count++];
        FillField(record.TabCaption, OpenFoldersCaptionUnits, folder.Caption);
        FillField(record.FolderPath, OpenFoldersPathUnits, folder.Path);
        record.LastActive = folder.LastActive;
    }
    // Records past count keep their earlier bytes in the block; readers stop at the count.
    std::memcpy(block.data() + offsetof(TOpenFoldersBlock, Records), records, count * sizeof(TOpenFolderRecord));
    std::memcpy(block.data(), &count, sizeof(count));
    return count;
}

HWND FindWorkspaceWindowOf(HWND peer)
{
    DWORD peerProcess = 0;
    // A handle whose window is gone yields thread 0 and ends the search here.
    if (!peer || !GetWindowThreadProcessId(peer, &peerProcess))
    {
        return nullptr;
    }
    // Each search resumes after the previous match, since other processes may own windows of this
    // class too.
    for (HWND window = FindWindowExW(nullptr, nullptr, L"TfrmWorkspace", nullptr); window;
         window = FindWindowExW(nullptr, window, L"TfrmWorkspace", nullptr))
    {
        DWORD process = 0;
        if (GetWindowThreadProcessId(window, &process) && process == peerProcess)
        {
            return window;
        }
    }
    return nullptr;
}

HWND FindZivuvuruWorkspaceWindow()
{
    return FindWorkspaceWindowOf(ReadHandleMapping(ZivuvuruMappingName));
}
