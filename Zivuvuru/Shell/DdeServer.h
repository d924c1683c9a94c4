#pragma once
// The program's DDE service "Quorvelle Zivuvuru" with the topic "OpenFolder": execute transactions
// carry "[Open(\"<folder>\")]" macros, which are split, queued and handed to one macro handler (the
// data form's) that opens the folders.
#include <functional>
#include <memory>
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

// The server's one conversation object: it queues the macros of every execute transaction and hands
// them to the macro handler from a posted message, so the client's transaction is acknowledged at
// once and the handler never runs inside the DDE library's callback. Main thread only.
class TDDEHandler
{
  public:
    TDDEHandler();
    ~TDDEHandler();
    TDDEHandler(const TDDEHandler &) = delete;
    TDDEHandler &operator=(const TDDEHandler &) = delete;

    // Registers the service with this object's topic; false (logged) when the system refuses.
    bool Serve(const std::wstring &service);

    const TMacroEvent &OnExecuteMacro() const
    {
        return executeMacro_;
    }
    // Stores the handler and hands it the macros queued so far.
    void SetOnExecuteMacro(TMacroEvent handler);
    // The topic: "OpenFolder".
    const std::wstring &Name() const
    {
        return name_;
    }

    // One execute transaction's command text: its macros are queued (at most
    // DdeMacrosPerTransaction, the rest logged) and a flush is posted. Never raises.
    void ServerExecuteMacro(const std::wstring &command);
    // Appends the command text's macros to the queue.
    void QueueMacroParts(const std::wstring &command);
    // Calls the handler once with the whole queue and empties it; nothing without a handler or
    // macros.
    void FlushQueue();
    const std::vector<std::wstring> &Queue() const
    {
        return queue_;
    }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::wstring name_ = DdeTopicName;
    std::vector<std::wstring> queue_;
    TMacroEvent executeMacro_;
};

// The process's handler object (null before DDEInit and after DDEDeInit).
TDDEHandler *DDEHandler();

// Whether path names a folder (IsFolderPath). A UNC path is judged on a worker and taken for no
// folder when no answer came within timeoutMs (at once when it is 0), so an unreachable server holds
// the main thread only that long; isFolder lets tests stand in for the judgement. The macro handler
// gives all UNC paths of one transaction DdeUncTimeoutMs together, not each path.
inline constexpr unsigned DdeUncTimeoutMs = 3000;
bool DdeIsFolderPath(const std::wstring &path, unsigned timeoutMs = DdeUncTimeoutMs,
                     std::function<bool(const std::wstring &)> isFolder = nullptr);

namespace DdeTesting
{
// Stands in for the folder judgement of the macro handler (null: IsFolderPath).
void SetFolderJudge(std::function<bool(const std::wstring &)> isFolder);
} // namespace DdeTesting
