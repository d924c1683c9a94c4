// Pins come with the recent folders; until then nothing is pinned.
#include "Folder/Pins.h"

namespace
{
PinsTesting::THook &Hook()
{
    static PinsTesting::THook hook;
    return hook;
}

void Note(const wchar_t *call, const std::wstring &caption, const std::wstring &path)
{
    if (Hook())
        Hook()(call, caption, path);
}
} // namespace

bool IsPinned(const std::wstring &)
{
    return false;
}

void PinsAdd(const std::wstring &caption, const std::wstring &path, bool, bool)
{
    Note(L"add", caption, path);
}

void PinPath(const std::wstring &caption, const std::wstring &path, bool)
{
    Note(L"pin", caption, path);
}

void PinsRemove(const std::wstring &path, bool)
{
    Note(L"remove", L"", path);
}

namespace PinsTesting
{
void SetHook(THook hook)
{
    Hook() = std::move(hook);
}
} // namespace PinsTesting

void AppendPins(std::vector<TRecentFolder> &)
{
}
