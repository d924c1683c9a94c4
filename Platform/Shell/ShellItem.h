#pragma once
// A namespace object of the shell, held by its absolute item ID list, with the questions the
// program asks about it: names, paths, attributes, which special folder it is, its children.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Shell/Pidl.h"

namespace Shl
{

enum class SpecialFolderKind
{
    Unknown,
    Desktop,
    RecycleBin,
    Computer,
    Network,
    Libraries,
    UserProfile,
    Homegroup,
};

class ShellItem
{
  public:
    ShellItem() = default;
    explicit ShellItem(Pidl pidl) : pidl_(std::move(pidl))
    {
    }
    ShellItem(const ShellItem &o) : pidl_(o.pidl_.Clone())
    {
    }
    ShellItem(ShellItem &&) noexcept = default;
    ShellItem &operator=(const ShellItem &o)
    {
        if (this != &o)
            pidl_ = o.pidl_.Clone();
        return *this;
    }
    ShellItem &operator=(ShellItem &&) noexcept = default;

    // The shell's parser on a display name or path ("C:\x", "::{guid}", "shell:..."). Empty on failure.
    static ShellItem Parse(std::wstring_view name);
    static ShellItem Desktop();
    // The item of a special folder; empty when this system has no such folder.
    static ShellItem FromKind(SpecialFolderKind kind);
    // The item of a CSIDL location; empty when the shell has none.
    static ShellItem FromCsidl(int csidl);

    bool Valid() const
    {
        return static_cast<bool>(pidl_);
    }
    PCIDLIST_ABSOLUTE IdList() const
    {
        return pidl_.Get();
    }

    // The name the shell shows for the item ("Desktop", "Recycle Bin", "report.txt").
    std::wstring DisplayName() const;
    // The path the address bar shows: a file-system path, or a friendly path such as "Libraries\Music".
    std::wstring DisplayPath() const;
    // The file-system path; empty for virtual items.
    std::wstring FileSystemPath() const;
    // Attribute bits (SFGAO_*) asked for in mask; 0 when they cannot be read.
    ULONG Attributes(ULONG mask) const;
    bool IsFolder() const
    {
        return Attributes(SFGAO_FOLDER) != 0;
    }
    bool IsLink() const
    {
        return Attributes(SFGAO_LINK) != 0;
    }
    SpecialFolderKind Kind() const;
    bool SameAs(const ShellItem &other) const;

    // The direct children: folders, other items or both. Items that cannot be read are skipped.
    std::vector<ShellItem> Children(bool folders = true, bool nonFolders = true) const;
    // A name relative to this folder ("Sub\file.txt") resolved by the folder itself. Empty on failure.
    ShellItem ParseRelative(std::wstring_view relativeName) const;
    // For a shortcut: its target; otherwise (or when the target cannot be read) an empty item.
    ShellItem LinkTarget() const;

  private:
    Pidl pidl_;
};

} // namespace Shl
