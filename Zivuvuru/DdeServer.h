#pragma once
// The program's DDE service "Quorvelle Zivuvuru" with the topic "OpenFolder": execute transactions
// carry "[Open(\"<folder>\")]" macros, which are split, queued and handed to one macro handler (the
// data form's) that opens the folders.
#include <functional>
#include <string>
#include <vector>

inline constexpr wchar_t DdeServiceName[] = L"Quorvelle Zivuvuru";
inline constexpr wchar_t DdeTopicName[] = L"OpenFolder";

class TDDEHandler;
// The macro handler: the sender and the macros of one transaction, in arrival order.
using TMacroEvent = std::function<void(TDDEHandler *sender, const std::vector<std::wstring> &msg)>;

// Starts the service (once per process) and sets its macro handler, which receives any macros
// already queued. A second call only replaces the handler.
void DDEInit(TMacroEvent onExecuteMacro);
// Ends the service and frees the handler object; does nothing when there is none.
void DDEDeInit();
