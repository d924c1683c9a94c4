/*
 * Keeps this process's pins in one vector and tells the other program of changes. A local change
 * runs through PinsAdd or PinsRemove with notify set, which puts the text into a global atom and
 * posts it. A change from the other side enters at PinsReceive, which unpacks the atom and calls
 * the same two functions with notify off, so the message is not sent back. Sends, list refreshes
 * and caption lookups go through Sys(), and hooks can take over the calls before the pins are
 * touched.
 */
#include "Folder/Model/Pins.h"

#include <algorithm>

#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/SpecialFolders.h"
#include "Folder/Model/Collection.h"
#include "Folder/ListHost.h"
#include "Folder/Model/ExternalDialogs.h"
#include "Folder/Model/RecentFolders.h"
#include "Folder/Targets/CommonSystem.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"

namespace
{

class TRealSystem : public PinsTesting::ISystem
{
  public:
    DWORD Now() override
    {
        return GetTickCount();
    }
    bool RecentListsFollowChanges() override
    {
        return FolderListHost().RecentListsFollowChanges();
    }
    void PathAndCaption(std::wstring &path, std::wstring &caption) override
    {
        Shl::ShellItem browser;
        FolderCollection::GetPathAndCaption(path, caption, browser);
    }
    bool Send(TPeerCommand code, LPARAM lParam) override
    {
        return SendFolderZivuvuruMessage(code, lParam, false);
    }
    bool OtherProgramRuns() override
    {
        return GetFolderZivuvuruHandle() != nullptr;
    }
    void RecordRecent(const std::wstring &path, bool notify) override
    {
        ExternalDialogsJustAdd(NoDialogWindow(), path, notify);
    }
    void RefreshContainers() override
    {
        RecentFoldersChanged().Raise();
    }
};

TRealSystem realSystem;
// Not owned, and not null: SetSystem puts realSystem back when it is given null.
PinsTesting::ISystem *current = &realSystem;

PinsTesting::ISystem &Sys()
{
    return *current;
}

// PathLower is the key for finding and removing a pin; Folder.Path keeps its case for the lists.
struct TPin
{
    TRecentFolder Folder;
    std::wstring PathLower;
};

// In the order of pinning.
std::vector<TPin> pinList;

PinsTesting::THook &Hook()
{
    static PinsTesting::THook hook;
    return hook;
}

std::function<void(const std::vector<std::wstring> &, bool)> &AddPathsHook()
{
    static std::function<void(const std::vector<std::wstring> &, bool)> hook;
    return hook;
}

// True means the hook took the call, and the caller has to return without touching the pins.
bool Hooked(const wchar_t *call, const std::wstring &caption, const std::wstring &path)
{
    if (!Hook())
        return false;
    Hook()(call, caption, path);
    return true;
}

// The other program not running is no error; the atom goes back when the post did not arrive.
void Post(TPeerCommand code, const std::wstring &text, const wchar_t *tag, const wchar_t *failure)
{
    const ATOM atom = AddTextAtom(text, tag);
    if (!atom)
        return;
    // Once the post has arrived the atom is the receiver's, which deletes it while reading;
    // deleting it here as well could take the text away before it is read.
    if (Sys().Send(code, atom))
        return;
    // Taken first, since the two calls below can change the last error.
    const DWORD error = GetLastError();
    GlobalDeleteAtom(atom);
    if (Sys().OtherProgramRuns())
        XLog::Error(tag, failure, text, error);
}

// The atom's text split into caption and path at the first "||" (none: the whole text is the path).
// The texts come from another process and end up in menu entries, so control characters are dropped.
bool Extract(WPARAM code, LPARAM lParam, std::wstring &caption, std::wstring &path)
{
    constexpr wchar_t tag[] = L"PinsHandleMessages.Extract";
    caption.clear();
    path.clear();
    std::wstring text;
    if (!ReadAndDeleteAtom(lParam, text, tag))
        return false;
    std::erase_if(text, [](wchar_t c) { return c < L' '; });
    XLog::Info(L"PinsHandleMessages", Rtl::Format(L"Code=%d Text=%s", {static_cast<unsigned>(code), text}));
    // The control characters are gone by now, so the bars are looked for in the text as it will be
    // used. "Docs||C:\Docs" splits at 4 into "Docs" and, from 6 on, "C:\Docs"; "||C:\Docs" gives
    // an empty caption, which PinsAdd then fills from the shell.
    const size_t split = text.find(L"||");
    if (split == std::wstring::npos)
        path = text;
    else
    {
        caption = text.substr(0, split);
        path = text.substr(split + 2);
    }
    if (path.empty())
    {
        XLog::Error(tag, L"Empty path", text);
        return false;
    }
    return true;
}

bool PinPathTaken(const std::wstring &path)
{
    if (IsPinPathFromOutside(path, [](const std::wstring &name) { return Sys().IsSpecialFolderName(name); }))
        return true;
    XLog::Error(L"PinsHandleMessages", L"No folder path, refused", path);
    return false;
}

} // namespace

bool IsPinned(const std::wstring &path)
{
    const std::wstring lower = Rtl::LowerCase(path);
    return std::any_of(pinList.begin(), pinList.end(), [&](const TPin &pin) { return pin.PathLower == lower; });
}

void PinsAdd(const std::wstring &rawCaption, const std::wstring &rawPath, bool notify, bool refresh)
{
    if (Hooked(L"add", rawCaption, rawPath))
        return;
    std::wstring caption = rawCaption;
    std::wstring path = rawPath;
    // Only an empty caption sends the path through normalising; with a caption given, the path is
    // stored as it came.
    if (caption.empty())
        Sys().PathAndCaption(path, caption);
    TPin pin;
    pin.Folder.Caption = caption;
    pin.Folder.Path = path;
    pin.Folder.Opened = Sys().Now();
    pin.Folder.FavoriteType = ftRecentPin;
    // Made from the path after PathAndCaption may have changed it; otherwise a later lookup of the
    // normalised path could miss.
    pin.PathLower = Rtl::LowerCase(path);
    pinList.push_back(std::move(pin));
    if (notify)
        Post(pcRecentPinAdd, caption + L"||" + path, L"PinsAdd", L"WM_ZIVUVURU_FOLDER_RECENT_PIN_ADD failed");
    if (refresh && Sys().RecentListsFollowChanges())
        Sys().RefreshContainers();
}

void PinPath(const std::wstring &caption, const std::wstring &rawPath, bool notify)
{
    if (Hooked(L"pin", caption, rawPath))
        return;
    std::wstring path = rawPath;
    if (Rtl::LowerCase(Rtl::ExtractFileExt(path)) == L".lnk")
    {
        std::wstring arguments, workingDirectory, target;
        GetShortcutPath(path, arguments, workingDirectory, target);
        // A shortcut to the folder D:\Docs pins D:\Docs; one to a file, or one whose target comes
        // back empty, is pinned as the .lnk path itself.
        if (!target.empty() && IsFolderPath(target))
            path = target;
    }
    Sys().RecordRecent(path, notify);
    PinsAdd(caption, path, notify, false);
}

void PinsRemove(const std::wstring &path, bool notify)
{
    constexpr wchar_t tag[] = L"PinsRemove";
    if (Hooked(L"remove", L"", path))
        return;
    const std::wstring lower = Rtl::LowerCase(path);
    auto found = std::find_if(pinList.begin(), pinList.end(), [&](const TPin &pin) { return pin.PathLower == lower; });
    // Returns before the post, so the other program is not told to remove it either.
    if (found == pinList.end())
    {
        XLog::Error(tag, L"Not found", lower);
        return;
    }
    pinList.erase(found);
    // Sent without a caption or "||", a form that Extract reads as a path alone. The lowered path
    // is enough, since PinsRemove compares lowered paths.
    if (notify)
        Post(pcRecentPinRemove, lower, tag, L"WM_ZIVUVURU_FOLDER_RECENT_PIN_REMOVE failed");
    if (Sys().RecentListsFollowChanges())
        Sys().RefreshContainers();
}

void AppendPins(std::vector<TRecentFolder> &list)
{
    for (const TPin &pin : pinList)
        list.push_back(pin.Folder);
}

void PinsReceive(WPARAM code, LPARAM lParam)
{
    std::wstring caption, path;
    switch (code)
    {
    case pcRecentPinAdd:
        if (Extract(code, lParam, caption, path) && PinPathTaken(path))
            PinsAdd(caption, path, false, true);
        break;
    case pcRecentPinRemove:
        // PinPathTaken is not asked here: the path of an unpin is only compared with the stored
        // pins and does not go to the shell.
        if (Extract(code, lParam, caption, path))
            PinsRemove(path, false);
        break;
    default:
        XLog::Error(L"PinsHandleMessages", L"Unknown", Rtl::IntToStr(static_cast<long long>(code)));
        break;
    }
}

// A finished file operation of an explorer pane records its target folders; a large operation would
// flood the list, so only one to three of them count.
void AddPathsToRecent(const std::vector<std::wstring> &paths, bool notify)
{
    // The hook comes before the count check, so it sees empty and long lists too.
    if (AddPathsHook())
    {
        AddPathsHook()(paths, notify);
        return;
    }
    if (paths.empty() || paths.size() > 3)
        return;
    for (const std::wstring &path : paths)
        Sys().RecordRecent(CleanPath(path), notify);
    // Raised once after the loop, not for each path.
    Sys().RefreshContainers();
}

namespace PinsTesting
{
bool ISystem::IsSpecialFolderName(const std::wstring &name)
{
    // Without the leading :: the name would find this member, which would then call itself without
    // end.
    return ::IsSpecialFolderName(name);
}
void SetHook(THook hook)
{
    Hook() = std::move(hook);
}
void SetSystem(ISystem *system)
{
    current = system ? system : &realSystem;
}
// Leaves the hooks and the system as they are, and posts no unpins.
void Reset()
{
    pinList.clear();
}
} // namespace PinsTesting

namespace FolderTesting
{
void SetAddPathsToRecentHook(std::function<void(const std::vector<std::wstring> &, bool)> hook)
{
    AddPathsHook() = std::move(hook);
}
} // namespace FolderTesting
