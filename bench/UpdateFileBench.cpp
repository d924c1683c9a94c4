// "/update" of two hook libraries (UpdateFile: the check of each new copy, its signature against the
// program file's signer, the backup and the replacement through a temporary file) against the bare
// work: copy the new copy to the backup, WinVerifyTrust on it, copy it over the installed file. Both
// run side by side in one process on signed copies made by the tests' fixture step; files only under
// the prefix's temporary folder.
#include <windows.h>

#include <softpub.h>
#include <wintrust.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Setup/ProgramFiles.h"

namespace
{

double Ms(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"UpdateFileBench\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

const wchar_t *const Libraries[] = {sizeof(void *) == 8 ? L"Ostrevan64.dll" : L"Ostrevan32.dll",
                                    sizeof(void *) == 8 ? L"Folder64.dll" : L"Folder.dll"};

void Lay(const std::wstring &folder, const std::wstring &installed, const std::wstring &copy)
{
    for (const wchar_t *name : Libraries)
    {
        const std::wstring f = folder + name;
        for (const wchar_t *suffix : {L"", L"_new", L"_backup", L".tmp"})
            DeleteFileW((f + suffix).c_str());
        CopyFileW(installed.c_str(), f.c_str(), FALSE);
        CopyFileW(copy.c_str(), (f + L"_new").c_str(), FALSE);
    }
}

LONG Verify(const std::wstring &path)
{
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = path.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return result;
}

// The bare work; with flush the installed copy is also flushed to the disk, as ours does before its
// rename, so the price of that one safety step shows apart.
double Bare(const std::wstring &folder, bool flush)
{
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    for (const wchar_t *name : Libraries)
    {
        const std::wstring f = folder + name;
        CopyFileW((f + L"_new").c_str(), (f + L"_backup").c_str(), FALSE);
        if (Verify(f + L"_new") != 0)
            std::printf("bare: verify failed\n");
        CopyFileW((f + L"_new").c_str(), f.c_str(), FALSE);
        if (flush)
        {
            HANDLE h = CreateFileW(f.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            FlushFileBuffers(h);
            CloseHandle(h);
        }
    }
    QueryPerformanceCounter(&b);
    return Ms(a, b);
}

double Ours()
{
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    for (const wchar_t *name : Libraries)
        if (UpdateFile(name) != TUpdateResult::Done)
            std::printf("ours: update failed\n");
    QueryPerformanceCounter(&b);
    return Ms(a, b);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    const std::wstring fixture = Rtl::ExtractFilePath(Rtl::ProgramFilePath()) + L"..\\tests\\update-fixture\\";
    const std::wstring installed = fixture + L"A-own.dll", copy = fixture + L"B-own.dll";
    if (GetFileAttributesW(copy.c_str()) == INVALID_FILE_ATTRIBUTES)
    {
        std::printf("UpdateFileBench: run the tests' UpdateFixtureSetup step first (signed copies missing)\n");
        return 1;
    }
    const std::wstring folder = TempFolder();
    ProgramFilesTesting::SetProgramFolder(folder);
    // The bench itself is unsigned: the signed installed library stands in for a signed program file.
    ProgramFilesTesting::SetSignerReference(installed);
    // The first WinVerifyTrust of a process loads the providers (hundreds of ms): once for both.
    Lay(folder, installed, copy);
    Bare(folder, false);
    Lay(folder, installed, copy);
    Ours();
    std::vector<double> bare, flushed, ours;
    for (int round = 0; round < 21; ++round)
    {
        Lay(folder, installed, copy);
        bare.push_back(Bare(folder, false));
        Lay(folder, installed, copy);
        flushed.push_back(Bare(folder, true));
        Lay(folder, installed, copy);
        ours.push_back(Ours());
    }
    const double b = Median(bare), bf = Median(flushed), o = Median(ours);
    std::printf("update of two signed libraries, median of %zu rounds\n", bare.size());
    std::printf("  bare copies + WinVerifyTrust:         %8.2f ms\n", b);
    std::printf("  the same + flush of the installed copy: %6.2f ms\n", bf);
    std::printf("  UpdateFile x2:                        %8.2f ms\n", o);
    std::printf("  ratio ours/bare:                      %8.2f (target <= 1.5)\n", o / b);
    std::printf("  ratio ours/bare with flush:           %8.2f\n", o / bf);
    Lay(folder, installed, copy);
    for (const wchar_t *name : Libraries)
        for (const wchar_t *suffix : {L"", L"_new", L"_backup", L".tmp"})
            DeleteFileW((folder + name + suffix).c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
