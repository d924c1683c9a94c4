#pragma once
// The AutoPlay handler: a COM class served by the program itself as a local server ("-Embedding"),
// offered for new media under "Open folder to view files". The shell drops the media's items on it
// and the program opens the first one's folder. Its registration lives under HKEY_CURRENT_USER.
#include <windows.h>

#include <string>

inline constexpr CLSID CLSID_QuorvelleZivuvuruAutoplay = {
    0xA20662AD, 0x1909, 0x4774, {0x8F, 0xC2, 0x5F, 0x8B, 0xDC, 0x3A, 0x21, 0xAB}};

// Writes the handler's registration (COM class, ProgID, event handlers, default selections, the
// handler, the user-chosen defaults). Keys that cannot be opened are skipped.
void RegisterAutoplayHandler();
// Takes back the user-chosen defaults that name this handler.
void RemoveUserChosenHandlers();
// Removes the whole registration.
void UnregisterAutoplayHandler();
