#pragma once
// The AutoPlay handler: a COM class served by the program itself as a local server ("-Embedding"),
// offered for new media under "Open folder to view files". The shell drops the media's items on it
// and the program opens the first one's folder. Its registration lives under HKEY_CURRENT_USER.
#include <windows.h>

#include <unknwn.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Com/Registration.h"

namespace Com
{
class TServerLifetime;
}

inline constexpr CLSID CLSID_QuorvelleZivuvuruAutoplay = {
    0xA20662AD, 0x1909, 0x4774, {0x8F, 0xC2, 0x5F, 0x8B, 0xDC, 0x3A, 0x21, 0xAB}};

// Writes the handler's registration (COM class, ProgID, event handlers, default selections, the
// handler, the user-chosen defaults). Keys that cannot be opened are skipped. A user-chosen default
// that names another handler is remembered under the program's key before ours replaces it.
void RegisterAutoplayHandler();
// Takes back the user-chosen defaults that name this handler, and gives back the ones it replaced.
void RemoveUserChosenHandlers();
// Removes the whole registration.
void UnregisterAutoplayHandler();

// The unit's set-up: only a process started by COM ("-Embedding" exactly, in this letter case, as
// the first argument) creates the class factory and the server's lifetime; the tear-down frees them.
// The server ends a minute after its last use, or after the milliseconds of the DWORD value
// AutoplayIdleTimeoutValue under the program's key in HKEY_CURRENT_USER when that is a shorter time
// of at least a second (Com::TServerLifetime::IdleTimeoutFor): a test need not wait the minute.
void InitAutoplay(const std::wstring &firstArgument);
inline constexpr wchar_t AutoplayIdleTimeoutValue[] = L"AutoplayIdleTimeout";
// The same for this process's command line.
void InitAutoplay();
void DoneAutoplay();
// The class factory InitAutoplay made (the unit keeps its reference), or null.
IClassFactory *AutoplayClassFactory();
// The lifetime its objects and locks count in, or null.
Com::TServerLifetime *AutoplayServerLifetime();

// A new AutoPlay object (IDropTarget, IHWEventHandler), counted by lifetime when one is given.
HRESULT CreateAutoplayObject(Com::TServerLifetime *lifetime, REFIID iid, void **object);

// The COM class's and ProgID's rows of the registration, relative to a root (HKEY_CURRENT_USER, or
// HKEY_LOCAL_MACHINE for a registration per machine), for the program at programPath; and their keys.
std::vector<Com::TRegistryRow> AutoplayClassRows(const std::wstring &programPath);
std::vector<std::wstring> AutoplayClassKeys();

// How Drop starts the program: its file, the verb "open", the parameter text, no working folder, the
// normal show state and no owner window; false when it could not be started (the real start logs
// why). Tests install a recorder; null restores the real start.
using TAutoplayLauncher = std::function<bool(const std::wstring &program, const std::wstring &parameters)>;
void SetAutoplayLauncher(TAutoplayLauncher launcher);
