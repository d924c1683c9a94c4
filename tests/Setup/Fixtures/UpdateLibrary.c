/* A library of the shape the update check looks for: both hook libraries' exports, nothing else. Built
   twice with another QZ_FIXTURE_VARIANT, so the update tests have an installed file and a different new
   copy. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#ifndef QZ_FIXTURE_VARIANT
#define QZ_FIXTURE_VARIANT 1
#endif

__declspec(dllexport) HRESULT __stdcall DllGetClassObject(const void *clsid, const void *iid, void **object)
{
    (void)clsid;
    (void)iid;
    *object = NULL;
    return QZ_FIXTURE_VARIANT == 1 ? CLASS_E_CLASSNOTAVAILABLE : E_NOTIMPL;
}

__declspec(dllexport) BOOL __stdcall SetHook(void)
{
    return QZ_FIXTURE_VARIANT;
}

__declspec(dllexport) BOOL __stdcall RemoveHook(void)
{
    return QZ_FIXTURE_VARIANT;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
