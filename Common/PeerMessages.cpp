/*
 * Finds the peer program's message window and exchanges commands and short texts with it. A send
 * takes the window handle from a named 4-byte mapping, checks that the window's process runs the
 * expected program file, and then posts or sends one registered message. Texts travel beside it as
 * global atoms, which the sender adds and the receiver reads and deletes. The peer's identity and
 * the last accepted window are kept in unlocked file-level variables, so a change of peer must
 * also drop the cached window. The published mapping at the end is the other side of the exchange:
 * a program stores its own window there for others to read.
 */
#include "Common/PeerMessages.h"

#include "Common/Logger.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"

UINT WM_ZIVUVURU_FOLDER = 0;
HWND MessageWindowHandle = nullptr;

namespace
{

std::wstring peerMapping = FolderMappingName;
std::wstring peerImage;
// Tells "not chosen yet" from a path deliberately set empty, which matches no window; testing
// peerImage for emptiness would bring the default back.
bool peerSet = false;
HWND cachedPeer = nullptr;

const std::wstring &PeerImage()
{
    if (!peerSet)
    {
        peerImage = FolderProgramPath();
        peerSet = true;
    }
    return peerImage;
}

// Makes two spellings of one path comparable: relative parts are resolved first, then short names
// lengthened. Both calls return the needed size when the buffer is too small, so a result of 520
// or more is as unusable as 0, and the text from the step before is kept. The long form also fails
// for a file that does not exist.
std::wstring NormalisedPath(const std::wstring &path)
{
    wchar_t full[MAX_PATH * 2];
    DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
    std::wstring r = (n > 0 && n < MAX_PATH * 2) ? std::wstring(full, n) : path;
    wchar_t longName[MAX_PATH * 2];
    n = GetLongPathNameW(r.c_str(), longName, MAX_PATH * 2);
    if (n > 0 && n < MAX_PATH * 2)
        r.assign(longName, n);
    return r;
}

// A window handle can be reused after its window is destroyed, so being a window is not enough;
// the owning process is compared too.
bool PeerWindowValid(HWND h)
{
    return h && IsWindow(h) && WindowBelongsToProgram(h, PeerImage());
}

} // namespace

UINT RegisterZivuvuruMessage()
{
    // The system gives the same number for the same text to every program in the session, which is
    // how both sides agree on it. A failed registration leaves 0 and is tried again at the next
    // call.
    if (!WM_ZIVUVURU_FOLDER)
        WM_ZIVUVURU_FOLDER = RegisterWindowMessageW(ZivuvuruMessageName);
    return WM_ZIVUVURU_FOLDER;
}

void SetPeerProgram(std::wstring mappingName, std::wstring imagePath)
{
    peerMapping = std::move(mappingName);
    peerImage = std::move(imagePath);
    peerSet = true;
    // The cached window was checked against the former peer's file.
    cachedPeer = nullptr;
}

std::wstring FolderProgramPath()
{
    return Rtl::ExtractFilePath(Rtl::ProgramFilePath()) + L"QuorvelleFolder.exe";
}

bool SameProgramFile(const std::wstring &a, const std::wstring &b)
{
    if (Rtl::SameText(NormalisedPath(a), NormalisedPath(b)))
        return true;
    // The system names a process's file by its own path, which may differ from the one it was
    // started by; the file's identity decides then.
    auto identify = [](const std::wstring &path, BY_HANDLE_FILE_INFORMATION &info) {
        // Asking only for attributes and sharing everything lets the open succeed while the
        // program is running or held open by others.
        Rtl::UniqueHandle h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
        return h && GetFileInformationByHandle(h.Get(), &info);
    };
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    // A file index is unique only within its volume, so the serial number must match as well. If
    // either file cannot be opened, the paths count as different.
    return identify(a, x) && identify(b, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

bool WindowBelongsToProgram(HWND window, const std::wstring &imagePath)
{
    DWORD pid = 0;
    if (imagePath.empty() || !window || !GetWindowThreadProcessId(window, &pid) || !pid)
        return false;
    Rtl::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process)
        return false;
    wchar_t image[MAX_PATH * 2];
    // Goes in as the buffer's capacity and comes back as the length without the closing zero,
    // which the string below is built from.
    DWORD size = MAX_PATH * 2;
    if (!QueryFullProcessImageNameW(process.Get(), 0, image, &size))
        return false;
    return SameProgramFile(std::wstring(image, size), imagePath);
}

HWND ReadHandleMapping(const std::wstring &mappingName)
{
    Rtl::UniqueHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, mappingName.c_str()));
    if (!mapping)
        return nullptr;
    const void *view = MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, sizeof(uint32_t));
    if (!view)
    {
        XLog::Error(L"GetFolderZivuvuruHandle", L"MapViewOfFile fail", mappingName, GetLastError());
        return nullptr;
    }
    // The value is copied out once, before the view is unmapped; the pointer is invalid
    // afterwards.
    uint32_t value = *static_cast<const volatile uint32_t *>(view);
    if (!UnmapViewOfFile(view))
        XLog::Error(L"GetFolderZivuvuruHandle", L"UnmapViewOfFile fail", mappingName, GetLastError());
    // Window handles are 32-bit values in both 32- and 64-bit processes.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

HWND GetFolderZivuvuruHandle()
{
    // The cached handle is checked again on every call, so a peer that has ended or restarted is
    // looked up anew through the mapping.
    if (cachedPeer && PeerWindowValid(cachedPeer))
        return cachedPeer;
    cachedPeer = nullptr;
    HWND h = ReadHandleMapping(peerMapping);
    if (!h)
        return nullptr;
    if (!IsWindow(h))
    {
        XLog::Error(L"GetFolderZivuvuruHandle", L"Result empty");
        return nullptr;
    }
    if (!WindowBelongsToProgram(h, PeerImage()))
    {
        // Someone else's mapping or a recycled handle: never hand our texts (or our wait) to a stranger.
        XLog::Error(L"GetFolderZivuvuruHandle", L"Foreign window", Rtl::IntToHex(reinterpret_cast<uintptr_t>(h), 8));
        return nullptr;
    }
    cachedPeer = h;
    return h;
}

void ResetFolderZivuvuruHandle()
{
    cachedPeer = nullptr;
}

bool SendFolderZivuvuruMessage(TPeerCommand command, LPARAM lParam, bool wait, LRESULT *result)
{
    HWND peer = GetFolderZivuvuruHandle();
    if (peer == MessageWindowHandle)
    {
        XLog::Error(L"SendFolderZivuvuruMessage", L"Own handle");
        return false;
    }
    if (!peer)
        return false;
    // Posting returns before the peer has handled the command, so there is no answer to give and
    // -1 stands in for it.
    if (!wait)
    {
        bool ok = PostMessageW(peer, RegisterZivuvuruMessage(), command, lParam) != FALSE;
        if (ok && result)
            *result = -1;
        return ok;
    }
    DWORD_PTR answer = 0;
    // While this waits, the thread can still receive messages sent from other threads, so handlers
    // may run inside this call. A time-out does not prove that the peer ignored the command; it
    // may still act on it later.
    if (!SendMessageTimeoutW(peer, RegisterZivuvuruMessage(), command, lParam, SMTO_NORMAL, 5000, &answer))
    {
        XLog::Error(L"SendFolderZivuvuruMessage", L"SendMessageTimeout fail", {}, GetLastError());
        return false;
    }
    if (result)
        *result = static_cast<LRESULT>(answer);
    return true;
}

ATOM AddTextAtom(std::wstring_view text, std::wstring_view tag)
{
    if (text.size() > MaxAtomText)
    {
        XLog::Error(tag, L"Text too long for an atom", std::wstring(text));
        return 0;
    }
    // The view need not end in a zero, which the atom call requires.
    std::wstring t(text);
    ATOM a = GlobalAddAtomW(t.c_str());
    if (!a)
        XLog::Error(tag, L"GlobalAddAtom fail", t, GetLastError());
    return a;
}

bool ReadTextAtom(LPARAM lParam, std::wstring &text, std::wstring_view tag)
{
    text.clear();
    // Checked on the full value before the cast to 16 bits: 0x1C001 would otherwise be cut to
    // 0xC001 and name an unrelated atom.
    if (!IsStringAtom(lParam))
    {
        XLog::Error(tag, L"Not an atom", Rtl::IntToStr(static_cast<long long>(lParam)));
        return false;
    }
    wchar_t buf[261] = {};
    UINT n = GlobalGetAtomNameW(static_cast<ATOM>(lParam), buf, 261);
    if (n == 0)
        XLog::Error(tag, L"GlobalGetAtomName fail", {}, GetLastError());
    else
        text.assign(buf, n);
    return n != 0;
}

void DeleteTextAtom(LPARAM lParam)
{
    // Global atoms are counted: each delete takes back one add, so a second delete for the same
    // message could remove a text somebody else still needs.
    if (IsStringAtom(lParam))
        GlobalDeleteAtom(static_cast<ATOM>(lParam));
}

bool ReadAndDeleteAtom(LPARAM lParam, std::wstring &text, std::wstring_view tag)
{
    const bool read = ReadTextAtom(lParam, text, tag);
    // Deleted even when reading failed, so the atom does not stay in the system-wide table.
    DeleteTextAtom(lParam);
    return read;
}

DWORD TPublishedWindowMapping::Create(const wchar_t *name, const wchar_t *tag)
{
    tag_ = tag;
    mapping.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(uint32_t), name));
    // Kept at once because success also carries news here: ERROR_ALREADY_EXISTS comes with a valid
    // handle. Later calls would overwrite it.
    const DWORD lastError = GetLastError();
    if (!mapping)
    {
        XLog::Error(tag_, L"CreateFileMapping fail", {}, lastError);
        return lastError;
    }
    view = static_cast<volatile uint32_t *>(
        MapViewOfFile(mapping.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(uint32_t)));
    if (!view)
        XLog::Error(tag_, L"MapViewOfFile fail", {}, GetLastError());
    return lastError;
}

void TPublishedWindowMapping::Publish(HWND window)
{
    // Without a view nothing is published, and readers find no window of this program.
    if (view)
        *view = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
}

void TPublishedWindowMapping::Release()
{
    if (view && !UnmapViewOfFile(const_cast<uint32_t *>(view)))
        XLog::Error(tag_, L"UnmapViewOfFile fail", {}, GetLastError());
    // Clearing the pointer makes a second call harmless, as happens when the destructor follows an
    // explicit release.
    view = nullptr;
    mapping.Reset();
}
