#pragma once
// The process-wide map from shell display names ("Libraries\Music", "Computer\C:", "shell:personal",
// the desktop's items) to shell items, and the path questions built on it: special-folder name,
// folder, file, virtual location. Zip files count as folders. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "Platform/Shell/ShellItem.h"

class SpecialFolderMap
{
  public:
    // Placeholders match no real name or path.
    static constexpr const wchar_t *NoName = L"qwertyuiop";
    static constexpr const wchar_t *NoRecycleBin = L"qwertvxnvngh";
    static constexpr const wchar_t *NoRecorderDrive = L"ssfeazde";
    static constexpr const wchar_t *NotBuilt = L"qwerttyui";
    static constexpr uint32_t RebuildIntervalMs = 30000;

    // Builds the map, or rebuilds it with refresh (at most every 30 s unless forced). True when it did.
    bool Collect(bool refresh, bool force);
    bool Built() const
    {
        return built_;
    }
    // The item of a lower-cased key; nullptr when it is no key.
    const Shl::ShellItem *Find(const std::wstring &key) const;
    const std::map<std::wstring, Shl::ShellItem> &Items() const
    {
        CompleteShellFolders();
        return items_;
    }
    // The "shell:" keys (the registry's shell folders, some forty paths to parse) join the map on the
    // first question that can need them, or at an idle pass: the first window asks for none of them.
    void CompleteShellFolders() const;
    bool ShellFoldersPending() const
    {
        return shellFoldersPending_;
    }

    // Cached names, lower-cased.
    std::wstring librariesName = NoName;
    std::wstring computerName = NoName;
    std::wstring recycleBinPath = NotBuilt;
    std::wstring networkPath;
    std::wstring controlPanelName;
    std::wstring profileName;
    std::wstring homegroupName;
    std::wstring recorderDrive = NotBuilt;
    Shl::ShellItem librariesItem;
    Shl::ShellItem computerItem;

  private:
    void AddItem(const std::wstring &name, const Shl::ShellItem &item);
    void CollectDesktop();
    void CollectRecorderDrive();
    void CollectComputer();
    void CollectShellFolders(HKEY root, REGSAM view) const;

    mutable std::map<std::wstring, Shl::ShellItem> items_;
    mutable bool shellFoldersPending_ = false;
    bool built_ = false;
    uint32_t lastBuild_ = 0;
};

// The process-wide map.
SpecialFolderMap &GetSpecialFolderMap();

bool CollectSpecialFolders(bool refresh, bool force);
bool GetSpecialFolderIdList(std::wstring_view name, Shl::ShellItem &item);
bool IsSpecialFolderName(std::wstring_view text);
// True where nothing can be pasted.
bool IsVirtualLocation(std::wstring_view path);
bool IsFolderPath(std::wstring_view path);
bool IsFilePath(std::wstring_view path);
// The path text that stands for a shell item: its file-system path, or its display path for items
// under Libraries and special folders.
std::wstring GetItemIdListPath(const Shl::ShellItem &item);
std::wstring GetItemIdListFileSystemPath(const Shl::ShellItem &item);
// The shell's display name of an existing folder; empty otherwise.
std::wstring GetCaptionFromPath(const std::wstring &path);
