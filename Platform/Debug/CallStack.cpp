#include "Platform/Debug/CallStack.h"

#include <algorithm>
#include <mutex>

#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"

namespace Dbg
{

namespace
{

bool ParseHex(std::string_view s, uint64_t &out)
{
    if (s.empty() || s.size() > 16)
        return false;
    uint64_t v = 0;
    for (char c : s)
    {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * 16 + static_cast<uint64_t>(d);
    }
    out = v;
    return true;
}

std::string_view TrimLineEnd(std::string_view s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The module that holds this code: frames elsewhere (system DLLs, other programs' code) are not ours
// to name.
struct OwnModule
{
    uintptr_t base = 0;
    uintptr_t size = 0;
    SymbolMap map;
};

void LoadOwnModule(OwnModule &m)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&LoadOwnModule), &module))
        return;
    auto base = reinterpret_cast<const unsigned char *>(module);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return;
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return;
    m.base = reinterpret_cast<uintptr_t>(module);
    m.size = nt->OptionalHeader.SizeOfImage;

    std::wstring path(MAX_PATH, L'\0');
    for (;;)
    {
        DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return;
        if (n < path.size())
        {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::string bytes;
    if (Rtl::ReadFileBytes(path + L".map", bytes))
        m.map.Parse(bytes);
}

const OwnModule &Module()
{
    static OwnModule module;
    static std::once_flag once;
    std::call_once(once, [] { LoadOwnModule(module); });
    return module;
}

// The index of our caller's frame. Walkers do not agree on the frames a skip count covers: the 32-bit
// one under Wine drops one frame more than the 64-bit one, which lost the caller's own name. So the
// stack starts where the caller's return address is found; a walk that does not hold it started
// above us and is taken whole.
USHORT FirstCallerFrame(void *const *frames, USHORT count, const void *returnAddress)
{
    for (USHORT i = 0; i < count; ++i)
    {
        if (frames[i] == returnAddress)
            return i;
    }
    return 0;
}

} // namespace

bool SymbolMap::Parse(std::string_view text)
{
    imageBase_ = 0;
    entries_.clear();
    bool haveBase = false;
    while (!text.empty())
    {
        size_t end = text.find('\n');
        std::string_view line = TrimLineEnd(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        size_t blank = line.find(' ');
        if (blank == std::string_view::npos)
            continue;
        std::string_view head = line.substr(0, blank);
        std::string_view rest = line.substr(blank + 1);
        if (head == "ImageBase")
        {
            haveBase = ParseHex(rest, imageBase_);
            continue;
        }
        uint64_t address;
        // Section labels (".text") share the address of the first function and name nothing.
        if (rest.empty() || rest.front() == '.' || !ParseHex(head, address))
            continue;
        entries_.push_back({address, Rtl::FromUtf8(rest)});
    }
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry &a, const Entry &b) { return a.address < b.address; });
    if (!haveBase)
        entries_.clear();
    return !entries_.empty();
}

std::wstring SymbolMap::NameAt(uint64_t linkAddress) const
{
    auto it = std::upper_bound(entries_.begin(), entries_.end(), linkAddress,
                               [](uint64_t a, const Entry &e) { return a < e.address; });
    if (it == entries_.begin())
        return {};
    return std::prev(it)->name;
}

CallStack CaptureCallStack(unsigned skip)
{
    CallStack result;
    try
    {
        const OwnModule &module = Module();
        void *frames[62];
        USHORT count = RtlCaptureStackBackTrace(0, 62, frames, nullptr);
        USHORT first = FirstCallerFrame(frames, count, __builtin_return_address(0));
        if (skip >= static_cast<unsigned>(count - first))
            return result;
        first = static_cast<USHORT>(first + skip);
        result.status = CallStack::Status::NoStack;
        if (module.map.Empty())
            return result;
        for (USHORT i = first; i < count; ++i)
        {
            auto address = reinterpret_cast<uintptr_t>(frames[i]);
            if (address <= module.base || address - module.base >= module.size)
                continue;
            // A return address points past its call, which may already be the next function.
            uint64_t linkAddress = address - 1 - module.base + module.map.ImageBase();
            std::wstring name = module.map.NameAt(linkAddress);
            if (!name.empty())
                result.frames.push_back(std::move(name));
        }
        if (!result.frames.empty())
            result.status = CallStack::Status::Ok;
    }
    catch (...)
    {
        // The status tells the caller, which reports the failed walk.
        result.status = CallStack::Status::Fail;
        result.frames.clear();
    }
    return result;
}

} // namespace Dbg
