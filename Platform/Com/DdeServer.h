#pragma once
// A DDE server for one service and one topic on the calling thread (the main thread), through the
// system's DDE management library. It accepts connections to its topic and hands the command text of
// every execute transaction to its handler; pokes and advise loops are refused.
#include <functional>
#include <memory>
#include <string>

namespace Com
{

class TDdeServer
{
  public:
    // The command text of one execute transaction, as the client sent it.
    using ExecuteHandler = std::function<void(const std::wstring &command)>;

    TDdeServer();
    ~TDdeServer();
    TDdeServer(const TDdeServer &) = delete;
    TDdeServer &operator=(const TDdeServer &) = delete;

    // Registers the service; false when the library or the name registration fails (LastError
    // tells why, for the caller's log). The handler runs inside the library's callback on this
    // thread: it must return promptly, the client waits for it.
    bool Start(const std::wstring &service, const std::wstring &topic, ExecuteHandler onExecute);
    // The library's error code (DMLERR_*) of the last failed Start; 0 after a successful one.
    unsigned LastError() const
    {
        return lastError_;
    }
    // Unregisters the service and ends the library's use; does nothing when not started.
    void Stop();
    bool Running() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
    unsigned lastError_ = 0;
};

} // namespace Com
