#pragma once
// Writes program files with a version resource of our choosing: a copy of the running test exe
// (which has none) gets an RT_VERSION resource whose text and numeric versions may differ.
#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport
{

namespace VersionResource
{

inline void Pad4(std::string &b)
{
    while (b.size() % 4)
        b.push_back('\0');
}

// One node of a version resource: header, key, value, children, each on a 32-bit boundary.
inline std::string Node(const std::wstring &key, const std::string &value, WORD valueLength, WORD type,
                        const std::vector<std::string> &children = {})
{
    std::string b(6, '\0');
    b.append(reinterpret_cast<const char *>(key.c_str()), (key.size() + 1) * sizeof(wchar_t));
    Pad4(b);
    b += value;
    for (const std::string &child : children)
    {
        Pad4(b);
        b += child;
    }
    WORD length = static_cast<WORD>(b.size());
    memcpy(&b[0], &length, 2);
    memcpy(&b[2], &valueLength, 2);
    memcpy(&b[4], &type, 2);
    return b;
}

inline std::string Build(const std::wstring &fileVersionText, WORD major, WORD minor, WORD release, WORD build)
{
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = 0xFEEF04BD;
    fixed.dwStrucVersion = 0x00010000;
    fixed.dwFileVersionMS = MAKELONG(minor, major);
    fixed.dwFileVersionLS = MAKELONG(build, release);
    fixed.dwProductVersionMS = fixed.dwFileVersionMS;
    fixed.dwProductVersionLS = fixed.dwFileVersionLS;
    fixed.dwFileOS = VOS_NT_WINDOWS32;
    fixed.dwFileType = VFT_APP;

    std::string text(reinterpret_cast<const char *>(fileVersionText.c_str()),
                     (fileVersionText.size() + 1) * sizeof(wchar_t));
    std::string str = Node(L"FileVersion", text, static_cast<WORD>(fileVersionText.size() + 1), 1);
    std::string table = Node(L"040904B0", {}, 0, 1, {str});
    std::string stringInfo = Node(L"StringFileInfo", {}, 0, 1, {table});
    WORD translation[2] = {0x0409, 0x04B0};
    std::string var = Node(L"Translation", std::string(reinterpret_cast<const char *>(translation), 4), 4, 0);
    std::string varInfo = Node(L"VarFileInfo", {}, 0, 1, {var});
    return Node(L"VS_VERSION_INFO", std::string(reinterpret_cast<const char *>(&fixed), sizeof(fixed)), sizeof(fixed),
                0, {stringInfo, varInfo});
}

} // namespace VersionResource

// Copies the running test exe to path; with a non-empty fileVersionText the copy gets a version
// resource with that text and the numeric version 9.8.7.6.
inline bool WriteProgramFile(const std::wstring &path, const std::wstring &fileVersionText)
{
    wchar_t self[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (!CopyFileW(self, path.c_str(), FALSE))
        return false;
    if (fileVersionText.empty())
        return true;
    std::string data = VersionResource::Build(fileVersionText, 9, 8, 7, 6);
    HANDLE update = BeginUpdateResourceW(path.c_str(), FALSE);
    if (!update)
        return false;
    bool ok = UpdateResourceW(update, RT_VERSION, MAKEINTRESOURCEW(1), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                              data.data(), static_cast<DWORD>(data.size())) != FALSE;
    return EndUpdateResourceW(update, !ok) && ok;
}

} // namespace TestSupport
