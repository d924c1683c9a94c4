#pragma once
// Opens a file or folder to everyone, as a careless installer or `chmod o+w` would.
#include <windows.h>

#include <aclapi.h>

#include <string>

namespace TestSupport
{

// Adds an allow entry for Everyone with the mask to what the path already has; true when it took.
inline bool GrantEveryone(const std::wstring &path, ACCESS_MASK mask)
{
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return false;
    BYTE everyone[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(everyone);
    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = mask;
    access.grfAccessMode = GRANT_ACCESS;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(everyone);
    PACL updated = nullptr;
    bool done = CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size) &&
                SetEntriesInAclW(1, &access, old, &updated) == ERROR_SUCCESS;
    if (done)
        done = SetNamedSecurityInfoW(const_cast<LPWSTR>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                     nullptr, nullptr, updated, nullptr) == ERROR_SUCCESS;
    LocalFree(updated);
    LocalFree(descriptor);
    return done;
}

} // namespace TestSupport
