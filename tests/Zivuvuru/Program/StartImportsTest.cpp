// The libraries the built program binds before its first line runs: those of occasional commands
// load at their first call instead, so that a start does not pay for them.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/Runtime/ProgramPath.h"

namespace
{

std::wstring ProgramFile()
{
    std::wstring p = Rtl::ProgramFilePath(); // the test exe lives in the tree's "tests" folder
    p.resize(p.find_last_of(L'\\'));
    p.resize(p.find_last_of(L'\\') + 1);
    return p + L"QuorvelleZivuvuru.exe";
}

// The DLL names of the file's import table, lower case; empty when the file is no image of this
// bitness.
std::vector<std::string> ImportedLibraries(const std::wstring &file)
{
    std::ifstream in(std::filesystem::path(file), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto at = [&](size_t offset, size_t size) { return offset + size <= bytes.size() ? &bytes[offset] : nullptr; };
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(at(0, sizeof(IMAGE_DOS_HEADER)));
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE)
        return {};
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(at(dos->e_lfanew, sizeof(IMAGE_NT_HEADERS)));
    if (!nt || nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR_MAGIC)
        return {};
    const auto *sections = IMAGE_FIRST_SECTION(nt);
    auto offsetOf = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i)
            if (rva >= sections[i].VirtualAddress && rva < sections[i].VirtualAddress + sections[i].SizeOfRawData)
                return rva - sections[i].VirtualAddress + sections[i].PointerToRawData;
        return bytes.size();
    };
    std::vector<std::string> names;
    size_t offset = offsetOf(nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
    for (;; offset += sizeof(IMAGE_IMPORT_DESCRIPTOR))
    {
        const auto *d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(at(offset, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
        if (!d || d->Name == 0)
            break;
        const char *name = at(offsetOf(d->Name), 1);
        if (!name)
            break;
        std::string lower(name, strnlen(name, bytes.data() + bytes.size() - name));
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(tolower(c)); });
        names.push_back(lower);
    }
    return names;
}

TEST(StartImports, TheLibrariesOfOccasionalCommandsAreNotLoadedAtTheStart)
{
    const std::vector<std::string> imported = ImportedLibraries(ProgramFile());
    ASSERT_NE(std::find(imported.begin(), imported.end(), "user32.dll"), imported.end())
        << "no import table read from the program file";
    // A new call into one of these that is not in cmake/DelayLoad.cmake brings its library back here.
    for (const char *occasional :
         {"comdlg32.dll", "crypt32.dll", "iphlpapi.dll", "mpr.dll", "propsys.dll", "wininet.dll", "ws2_32.dll"})
        EXPECT_EQ(std::find(imported.begin(), imported.end(), occasional), imported.end()) << occasional;
}

} // namespace
