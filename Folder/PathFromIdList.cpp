#include <shlobj.h>

#include "Folder/Common.h"

std::wstring GetPathFromIDList(PCIDLIST_ABSOLUTE pidl)
{
    if (!pidl)
        return {};
    wchar_t buffer[MAX_PATH + 1] = {};
    if (SHGetPathFromIDListW(pidl, buffer) && buffer[0])
        return buffer;
    PWSTR name = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetNameFromIDList(pidl, SIGDN_DESKTOPABSOLUTEPARSING, &name)) && name)
        result = name;
    CoTaskMemFree(name);
    return result;
}
