#pragma once
// What the folder menu's end-to-end tests drive QuorvelleFolder with: typed keys (SendInput), Notepad
// with its Open dialog as a real target, the stand-in main program's record of what reached it, and a
// private program folder with QuorvelleFolder, its hook library and the stand-in side by side.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Common/PeerMessages.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Wic.h"
#include "tests/Support/Screenshot.h"
#include "tests/Support/SuiteSaveDir.h"
#include "tests/Support/TopWindow.h"
#include "tests/Support/TempDir.h"

namespace EndToEnd
{

using TestSupport::WaitUntil;

// Shortcut values as "settings.ini" stores them: the virtual key plus Shift $2000, Ctrl $4000, Alt $8000.
inline constexpr WORD ShortcutShift = 0x2000;
inline constexpr WORD ShortcutCtrl = 0x4000;
inline constexpr WORD ShortcutAlt = 0x8000;

// ---------------------------------------------------------------------------------------------
// Typed keys.

inline INPUT KeyInput(WORD vk, bool up)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    if (vk >= VK_PRIOR && vk <= VK_DELETE)
        in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    return in;
}

inline void SendKeys(std::vector<INPUT> keys)
{
    ASSERT_EQ(SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT)), keys.size())
        << "SendInput refused, error " << GetLastError();
}

inline void KeyDown(WORD vk)
{
    SendKeys({KeyInput(vk, false)});
}

inline void KeyUp(WORD vk)
{
    SendKeys({KeyInput(vk, true)});
}

// One press and release.
inline void Tap(WORD vk)
{
    SendKeys({KeyInput(vk, false), KeyInput(vk, true)});
}

// The combination of a stored shortcut value: modifiers down, the key, modifiers up in reverse.
inline void PressShortcut(WORD shortcut)
{
    std::vector<WORD> modifiers;
    if (shortcut & ShortcutCtrl)
        modifiers.push_back(VK_CONTROL);
    if (shortcut & ShortcutAlt)
        modifiers.push_back(VK_MENU);
    if (shortcut & ShortcutShift)
        modifiers.push_back(VK_SHIFT);
    std::vector<INPUT> keys;
    for (WORD m : modifiers)
        keys.push_back(KeyInput(m, false));
    keys.push_back(KeyInput(shortcut & 0xFF, false));
    keys.push_back(KeyInput(shortcut & 0xFF, true));
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
        keys.push_back(KeyInput(*m, true));
    SendKeys(keys);
}

// Lets the test's own windows answer (other processes ask them for their texts) for ms.
inline void Pump(unsigned ms)
{
    WaitUntil([] { return false; }, ms);
}

inline UINT HotkeyModifiers(WORD shortcut)
{
    return ((shortcut & ShortcutCtrl) ? MOD_CONTROL : 0) | ((shortcut & ShortcutAlt) ? MOD_ALT : 0) |
           ((shortcut & ShortcutShift) ? MOD_SHIFT : 0);
}

// Whether another program holds the combination: our own registration of it fails with 1409.
inline bool HotkeyTaken(WORD shortcut)
{
    if (RegisterHotKey(nullptr, 0x7A11, HotkeyModifiers(shortcut), shortcut & 0xFF))
    {
        UnregisterHotKey(nullptr, 0x7A11);
        return false;
    }
    return GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED;
}

// Waits for a QuorvelleFolder that has just published its window to arm its hot key, one second later.
// Each probe holds the combination for a moment, and a program that tries to register it then fails:
// so the first probe comes after that second, and the next ones seldom.
inline bool WaitArmed(WORD shortcut, unsigned timeoutMs)
{
    Pump(1300);
    for (unsigned waited = 0;; waited += 100)
    {
        if (HotkeyTaken(shortcut))
            return true;
        if (waited >= timeoutMs)
            return false;
        Pump(100);
    }
}

// A sequence of key events with the pauses between them: {vk, up, pause after in ms}.
struct KeyEvent
{
    WORD vk;
    bool up;
    unsigned pauseMs;
};

inline void Play(const std::vector<KeyEvent> &events)
{
    for (const KeyEvent &e : events)
    {
        SendKeys({KeyInput(e.vk, e.up)});
        if (e.pauseMs)
            Pump(e.pauseMs);
    }
}

// ---------------------------------------------------------------------------------------------
// Windows of other processes.

inline std::wstring ClassOf(HWND h)
{
    wchar_t name[128] = {};
    GetClassNameW(h, name, 128);
    return name;
}

inline DWORD ProcessOf(HWND h)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    return pid;
}

using TestSupport::TopWindowOf;

struct ChildCount
{
    const wchar_t *className;
    int count;
};

inline BOOL CALLBACK CountVisibleChild(HWND h, LPARAM l)
{
    auto *c = reinterpret_cast<ChildCount *>(l);
    if (IsWindowVisible(h) && ClassOf(h) == c->className)
        ++c->count;
    return TRUE;
}

// The shown windows of a class inside window (the entries of a folder menu: "TFolderItem").
inline int VisibleDescendants(HWND window, const wchar_t *className)
{
    ChildCount c{className, 0};
    EnumChildWindows(window, CountVisibleChild, reinterpret_cast<LPARAM>(&c));
    return c.count;
}

struct TopmostSearch
{
    const wchar_t *className;
    HWND found;
    LONG top;
};

inline BOOL CALLBACK FindTopmostChild(HWND h, LPARAM l)
{
    auto *s = reinterpret_cast<TopmostSearch *>(l);
    RECT r{};
    if (IsWindowVisible(h) && ClassOf(h) == s->className && GetWindowRect(h, &r) && (!s->found || r.top < s->top))
    {
        s->found = h;
        s->top = r.top;
    }
    return TRUE;
}

// The shown window of a class inside window that lies highest on the screen (a menu's first entry).
inline HWND TopmostDescendant(HWND window, const wchar_t *className)
{
    TopmostSearch s{className, nullptr, 0};
    EnumChildWindows(window, FindTopmostChild, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

inline bool BringToFront(HWND window)
{
    SetForegroundWindow(window);
    return WaitUntil([&] { return GetForegroundWindow() == window; }, 2000);
}

// ---------------------------------------------------------------------------------------------
// Notepad as the real target: its File > Open dialog is the old-style open dialog.

class Notepad
{
  public:
    Notepad() = default;
    // Notepad started in folder, where its Open dialog then opens.
    explicit Notepad(std::wstring folder) : folder_(std::move(folder))
    {
    }
    Notepad(const Notepad &) = delete;
    Notepad &operator=(const Notepad &) = delete;
    ~Notepad()
    {
        Close();
    }

    // Starts Notepad and opens its Open dialog in front; false when either does not come.
    bool OpenDialog()
    {
        if (!process_.Valid() && !Start())
            return false;
        if (dialog_ && IsWindow(dialog_))
            return BringToFront(dialog_);
        PostMessageW(main_, WM_COMMAND, 257, 0);
        WaitUntil([&] { return (dialog_ = TopWindowOf(pid_, L"#32770", true)) != nullptr; }, 10000);
        return dialog_ && BringToFront(dialog_);
    }
    HWND Dialog() const
    {
        return dialog_;
    }
    HWND Main() const
    {
        return main_;
    }
    DWORD ProcessId() const
    {
        return pid_;
    }
    // The text of the "Look in" box: the name of the folder the dialog shows.
    std::wstring LookIn() const
    {
        HWND box = GetDlgItem(dialog_, 1137);
        LRESULT sel = box ? SendMessageW(box, CB_GETCURSEL, 0, 0) : CB_ERR;
        if (sel == CB_ERR)
            return {};
        wchar_t text[MAX_PATH] = {};
        if (SendMessageW(box, CB_GETLBTEXTLEN, sel, 0) >= MAX_PATH)
            return {};
        SendMessageW(box, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(text));
        return text;
    }
    // The file-name box's text.
    std::wstring FileName() const
    {
        wchar_t text[MAX_PATH] = {};
        GetDlgItemTextW(dialog_, 1148, text, MAX_PATH);
        return text;
    }
    void Close()
    {
        if (dialog_ && IsWindow(dialog_))
            PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
        dialog_ = nullptr;
        if (process_.Valid())
        {
            TerminateProcess(process_.Get(), 0);
            WaitForSingleObject(process_.Get(), 5000);
        }
        process_ = Rtl::UniqueHandle();
        main_ = nullptr;
    }

  private:
    bool Start()
    {
        std::wstring cmd = L"notepad.exe";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            folder_.empty() ? nullptr : folder_.c_str(), &si, &pi))
            return false;
        CloseHandle(pi.hThread);
        process_ = Rtl::UniqueHandle(pi.hProcess);
        pid_ = pi.dwProcessId;
        WaitForInputIdle(pi.hProcess, 10000);
        WaitUntil([&] { return (main_ = TopWindowOf(pid_, L"Notepad", true)) != nullptr; }, 10000);
        return main_ != nullptr;
    }

    std::wstring folder_;
    Rtl::UniqueHandle process_;
    DWORD pid_ = 0;
    HWND main_ = nullptr;
    HWND dialog_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The stand-in main program's record file (tests/StandIn/MainProgramStandIn.cpp): one line per
// message that reached it.

class StandInRecord
{
  public:
    explicit StandInRecord(std::wstring fileName) : fileName_(std::move(fileName))
    {
    }
    const std::wstring &FileName() const
    {
        return fileName_;
    }
    std::vector<std::wstring> Lines() const
    {
        Rtl::StringList list;
        if (TestSupport::FileExists(fileName_))
            list.LoadFromFile(fileName_);
        std::vector<std::wstring> lines;
        for (size_t i = 0; i < list.Count(); ++i)
            lines.push_back(list[i]);
        return lines;
    }
    // The lines that came since the last call of Mark.
    std::vector<std::wstring> New() const
    {
        std::vector<std::wstring> lines = Lines();
        return {lines.begin() + std::min(seen_, lines.size()), lines.end()};
    }
    void Mark()
    {
        seen_ = Lines().size();
    }
    // Waits for a new line that starts with prefix; the line or empty.
    std::wstring WaitFor(const std::wstring &prefix, unsigned timeoutMs = 3000) const
    {
        std::wstring found;
        WaitUntil(
            [&] {
                for (const std::wstring &line : New())
                    if (line.compare(0, prefix.size(), prefix) == 0)
                    {
                        found = line;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }

  private:
    std::wstring fileName_;
    size_t seen_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Pictures of other programs' windows: a window of another process cannot be drawn into a bitmap of
// ours, so the picture is what the screen shows of the windows' rectangles together. Only a real display
// can be read back (a run under Xvfb with Wine's X11 driver); headless this writes nothing.
inline BOOL CALLBACK AnyUpdateRegion(HWND child, LPARAM l)
{
    if (GetUpdateRect(child, nullptr, FALSE))
    {
        *reinterpret_cast<bool *>(l) = true;
        return FALSE;
    }
    return TRUE;
}

// Shown, and nothing inside it waits for a paint any more.
inline bool Painted(HWND window)
{
    if (!IsWindowVisible(window) || GetUpdateRect(window, nullptr, FALSE))
        return false;
    bool pending = false;
    EnumChildWindows(window, AnyUpdateRegion, reinterpret_cast<LPARAM>(&pending));
    return !pending;
}

inline bool SaveScreenOf(std::initializer_list<HWND> windows, const std::wstring &name)
{
    WaitUntil(
        [&] {
            for (HWND w : windows)
                if (!Painted(w))
                    return false;
            return true;
        },
        3000);
    Pump(300); // the display shows what was painted
    RECT all{};
    for (HWND w : windows)
    {
        RECT r{};
        GetWindowRect(w, &r);
        UnionRect(&all, &all, &r);
    }
    const int width = all.right - all.left, height = all.bottom - all.top;
    if (width <= 0 || height <= 0)
        return false;
    void *bits = nullptr;
    HBITMAP bmp = Ui::CreateDib32(width, height, &bits);
    if (!bmp)
        return false;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    const bool copied = BitBlt(mem, 0, 0, width, height, screen, all.left, all.top, SRCCOPY) != FALSE;
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    std::vector<BYTE> pixels(static_cast<BYTE *>(bits),
                             static_cast<BYTE *>(bits) + static_cast<size_t>(width) * height * 4);
    DeleteObject(bmp);
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 0xFF;
    return copied && Ui::WritePngFile(TestSupport::ScreenshotFolder() + name + L".png", width, height, pixels);
}

// ---------------------------------------------------------------------------------------------
// The build tree's files the tests copy.

inline std::wstring TestsFolder()
{
    std::wstring p = Rtl::ProgramFilePath();
    p.resize(p.find_last_of(L'\\') + 1);
    return p;
}

inline std::wstring BuildFolder()
{
    std::wstring p = TestsFolder();
    p.resize(p.size() - 1);
    p.resize(p.find_last_of(L'\\') + 1);
    return p;
}

inline std::wstring StandInFile()
{
    return TestsFolder() + L"standin\\QuorvelleZivuvuru.exe";
}

// Texts for test messages.
inline std::string Utf8(const std::wstring &text)
{
    return Rtl::ToUtf8(text);
}

inline std::string Joined(const std::vector<std::wstring> &lines)
{
    std::string all;
    for (const std::wstring &line : lines)
        all += Utf8(line) + "\n";
    return all;
}

// Writes text as UTF-8 with a byte-order mark, as the programs write their ini files.
inline void WriteIni(const std::wstring &fileName, const std::string &sections)
{
    TestSupport::WriteBytes(fileName,
                            "\xEF\xBB\xBF" + sections + "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n");
}

// QuorvelleFolder.exe and Folder.dll copied into a temporary program folder beside the stand-in main
// program (as QuorvelleZivuvuru.exe), with a data folder of their own; a test writes the settings and
// favourites between Prepare and Launch.
struct TwoProgramSession
{
    TestSupport::TempDir dir;
    TestSupport::SuiteSaveDir saveDir;
    StandInRecord record{dir.File(L"standin.txt")};
    Rtl::UniqueHandle standIn, folder;
    DWORD standInId = 0, folderId = 0;
    HWND folderWindow = nullptr;
    std::wstring failure;

    std::wstring Bin() const
    {
        return dir.File(L"bin\\");
    }
    std::wstring Data() const
    {
        return dir.File(L"data\\");
    }
    std::wstring Configuration() const
    {
        return Data() + L"Folder configuration\\";
    }

    bool Fail(const std::wstring &why)
    {
        failure = why;
        return false;
    }

    bool Start(const std::wstring &program, const std::wstring &args, DWORD &id, Rtl::UniqueHandle &into)
    {
        std::wstring cmd = L"\"" + program + L"\"" + (args.empty() ? L"" : L" " + args);
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return false;
        CloseHandle(pi.hThread);
        id = pi.dwProcessId;
        into = Rtl::UniqueHandle(pi.hProcess);
        return true;
    }

    // The program folder with its three programs and the empty configuration folder. mainProgram goes in
    // as QuorvelleZivuvuru.exe: the stand-in, or the built main program (then with its shell-execute hook,
    // which QuorvelleFolder looks for beside it).
    bool Prepare(const std::wstring &mainProgram = StandInFile())
    {
        if (ReadHandleMapping(FolderMappingName) || ReadHandleMapping(ZivuvuruMappingName))
            return Fail(L"another QuorvelleFolder or QuorvelleZivuvuru is running");
        CreateDirectoryW(Bin().c_str(), nullptr);
        std::vector<std::pair<std::wstring, std::wstring>> files = {
            {BuildFolder() + L"QuorvelleFolder.exe", L"QuorvelleFolder.exe"},
            {BuildFolder() + L"Folder.dll", L"Folder.dll"},
            {mainProgram, L"QuorvelleZivuvuru.exe"}};
        if (mainProgram != StandInFile())
        {
            const std::wstring hook = sizeof(void *) == 8 ? L"Ostrevan64.dll" : L"Ostrevan32.dll";
            files.push_back({BuildFolder() + hook, hook});
        }
        for (const auto &[from, to] : files)
            if (!CopyFileW(from.c_str(), (Bin() + to).c_str(), FALSE))
                return Fail(L"cannot copy " + from);
        CreateDirectoryW(Data().c_str(), nullptr);
        CreateDirectoryW(Configuration().c_str(), nullptr);
        return true;
    }

    // Starts the stand-in (with standInArguments after its record file) and QuorvelleFolder, and waits
    // until the folder program's delayed start has armed hotkey.
    bool Launch(const std::wstring &standInArguments, WORD hotkey)
    {
        saveDir.Point(Data());
        RegisterZivuvuruMessage();
        const std::wstring args =
            L"\"" + record.FileName() + L"\"" + (standInArguments.empty() ? L"" : L" " + standInArguments);
        if (!Start(Bin() + L"QuorvelleZivuvuru.exe", args, standInId, standIn))
            return Fail(L"cannot start the stand-in");
        if (!WaitUntil([&] { return !record.WaitFor(L"ready", 0).empty(); }, 10000))
            return Fail(L"the stand-in did not publish its window");
        if (!Start(Bin() + L"QuorvelleFolder.exe", L"", folderId, folder))
            return Fail(L"cannot start QuorvelleFolder");
        if (!WaitUntil([&] { return (folderWindow = ReadHandleMapping(FolderMappingName)) != nullptr; }, 15000))
            return Fail(L"QuorvelleFolder did not publish its window");
        if (!WaitArmed(hotkey, 10000))
            return Fail(L"QuorvelleFolder did not register its hot key");
        return true;
    }

    // Ends both programs; the test's own windows keep answering meanwhile (the hook library's removal
    // asks every helper, this process's too).
    void Close()
    {
        if (folderWindow)
        {
            DWORD_PTR answer = 0;
            SendMessageTimeoutW(folderWindow, WM_ZIVUVURU_FOLDER, pcShutDown, 0, SMTO_NORMAL, 5000, &answer);
            folderWindow = nullptr;
        }
        for (Rtl::UniqueHandle *p : {&folder, &standIn})
            if (p->Valid())
            {
                if (p == &standIn)
                    if (HWND w = TopWindowOf(standInId, L"TfrmWorkspace", false))
                        PostMessageW(w, WM_CLOSE, 0, 0);
                if (!WaitUntil([&] { return WaitForSingleObject(p->Get(), 0) == WAIT_OBJECT_0; }, 5000))
                {
                    TerminateProcess(p->Get(), 1);
                    WaitForSingleObject(p->Get(), 5000);
                }
                *p = Rtl::UniqueHandle();
            }
        saveDir.Restore();
    }
};

} // namespace EndToEnd
