#include "Zivuvuru/Shell/DdeServer.h"

#include <windows.h>

#include "Common/Logger.h"
#include "Platform/Com/DdeServer.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Ui/UtilityWindow.h"
#include "Zivuvuru/Shell/DdeRules.h"

namespace
{

// Posted to the handler's window after a transaction queued its macros.
constexpr UINT WM_DDE_FLUSH = WM_APP + 1;

TDDEHandler *ddeHandler = nullptr;

} // namespace

struct TDDEHandler::Impl
{
    Com::TDdeServer Server;
    std::unique_ptr<Ui::TUtilityWindow> Window;
    bool FlushPosted = false;
};

TDDEHandler::TDDEHandler() : impl_(std::make_unique<Impl>())
{
    impl_->Window = std::make_unique<Ui::TUtilityWindow>([this](Rtl::WindowMessage &msg) {
        if (msg.Msg != WM_DDE_FLUSH)
        {
            msg.Result = impl_->Window->DefaultResult(msg);
            return;
        }
        impl_->FlushPosted = false;
        FlushQueue();
    });
}

TDDEHandler::~TDDEHandler()
{
    // No transaction may reach a half-destroyed object: the service goes first.
    impl_->Server.Stop();
}

bool TDDEHandler::Serve(const std::wstring &service)
{
    bool started =
        impl_->Server.Start(service, name_, [this](const std::wstring &command) { ServerExecuteMacro(command); });
    if (!started)
        XLog::Error(L"TDDEHandler.Serve", L"DDE service not started",
                    service + L" error " + std::to_wstring(impl_->Server.LastError()));
    return started;
}

void TDDEHandler::SetOnExecuteMacro(TMacroEvent handler)
{
    executeMacro_ = std::move(handler);
    FlushQueue();
}

void TDDEHandler::ServerExecuteMacro(const std::wstring &command)
{
    try
    {
        QueueMacroParts(command);
        if (!queue_.empty() && !impl_->FlushPosted && executeMacro_)
            impl_->FlushPosted = PostMessageW(impl_->Window->Handle(), WM_DDE_FLUSH, 0, 0) != FALSE;
    }
    catch (...)
    {
        XLog::Error(L"TDDEHandler.ServerExecuteMacro", L"Common error",
                    Rtl::ExceptionMessage(std::current_exception()));
    }
}

void TDDEHandler::QueueMacroParts(const std::wstring &command)
{
    TDdeMacros macros = SplitDdeCommand(command);
    if (macros.Dropped)
        XLog::Error(L"TDDEHandler.QueueMacroParts", L"Too many macros, dropped", std::to_wstring(macros.Dropped));
    for (auto &macro : macros.Macros)
        queue_.push_back(std::move(macro));
}

void TDDEHandler::FlushQueue()
{
    if (!executeMacro_ || queue_.empty())
        return;
    // The queue is emptied before the handler runs: a handler that pumps messages may see the next
    // transaction arrive, whose macros must not be handed twice.
    std::vector<std::wstring> macros = std::move(queue_);
    queue_.clear();
    TMacroEvent handler = executeMacro_;
    try
    {
        handler(this, macros);
    }
    catch (...)
    {
        XLog::Error(L"TDDEHandler.FlushQueue", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
    }
}

TDDEHandler *DDEHandler()
{
    return ddeHandler;
}

void DDEInit(TMacroEvent onExecuteMacro)
{
    // The program runs on without the service when the system gives it no window or DDE instance.
    try
    {
        if (!ddeHandler)
        {
            ddeHandler = new TDDEHandler();
            ddeHandler->Serve(DdeServiceName);
        }
        ddeHandler->SetOnExecuteMacro(std::move(onExecuteMacro));
    }
    catch (...)
    {
        XLog::Error(L"DDEInit", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
    }
}

void DDEDeInit()
{
    delete ddeHandler;
    ddeHandler = nullptr;
}
