/*
 * Turns unhandled failures into one text report and hands it to replaceable hooks. Main-thread
 * exceptions, worker-thread exceptions, std::terminate and structured exceptions each have their
 * own entry point, which describes the failure and passes it to Report. Report asks the hooks for
 * a stack, formats the text, writes it and then notifies the program. The hooks are shared by the
 * threads under hooksMutex, while the installed flag switches reporting on and off. Installation
 * saves the previous process-wide handlers, which are called after a report and put back on
 * removal.
 */
#include "Platform/Debug/ExceptionCatcher.h"

#include <cstdlib>
#include <mutex>

#include "Platform/Runtime/ComBoundary.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Thread.h"

namespace Dbg
{

namespace
{

std::mutex hooksMutex;
CatcherHooks currentHooks;
bool installed = false;
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
std::terminate_handler previousTerminate = nullptr;
// Per thread, so a report under way on one thread does not suppress a report from another.
thread_local bool reporting = false;

// Returns a copy, so the hooks run without hooksMutex held. A hook may therefore take its time, or
// install other hooks, without a deadlock.
CatcherHooks Hooks()
{
    std::lock_guard<std::mutex> g(hooksMutex);
    return currentHooks;
}

std::wstring ThreadText()
{
    DWORD id = GetCurrentThreadId();
    return Rtl::IsMainThread() ? L"main thread " + std::to_wstring(id) : L"thread " + std::to_wstring(id);
}

// The COM method that caught the exception, when it came through one.
std::wstring BoundaryText()
{
    const char *where = Rtl::ComBoundaryInProgress();
    return where ? L" in " + Rtl::FromUtf8(where) : std::wstring();
}

void Report(const std::wstring &origin, const std::wstring &className, const std::wstring &message,
            const CONTEXT *context, const void *sender)
{
    // A fault inside the reporting itself must not loop back here.
    if (reporting)
        return;
    reporting = true;
    try
    {
        // One snapshot serves the whole report, even if another thread replaces the hooks
        // meanwhile.
        CatcherHooks hooks = Hooks();
        std::wstring stack;
        if (hooks.CallStack)
            stack = hooks.CallStack(context);
        std::wstring text = FormatExceptionReport(origin, className, message, stack);
        if (hooks.WriteErrorLog)
            hooks.WriteErrorLog(text);
        else
            OutputDebugStringW(text.c_str());
        // Reached after the text is written; if an earlier hook throws, this one is skipped.
        if (hooks.OtherDestination)
            hooks.OtherDestination(sender);
    }
    catch (...)
    {
        // The report is the last resort: a failure inside it has nowhere left to go.
    }
    reporting = false;
}

void OnTerminate()
{
    // Null when std::terminate was called with no exception being handled; the report then shows
    // std::terminate as the class and an empty message.
    std::exception_ptr e = std::current_exception();
    if (installed)
        Report(L"Unhandled exception in " + ThreadText() + L", the program ends",
               e ? Rtl::ExceptionClassName(e) : L"std::terminate", e ? Rtl::ExceptionMessage(e) : L"", nullptr,
               nullptr);
    if (previousTerminate)
        previousTerminate();
    // A terminate handler must not return, so this ends the process when there is no previous
    // handler or when that one comes back.
    std::abort();
}

} // namespace

std::wstring StructuredExceptionName(DWORD code)
{
    switch (code)
    {
    case EXCEPTION_ACCESS_VIOLATION:
        return L"access violation";
    case EXCEPTION_STACK_OVERFLOW:
        return L"stack overflow";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return L"integer division by zero";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return L"illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION:
        return L"privileged instruction";
    case EXCEPTION_IN_PAGE_ERROR:
        return L"in-page error";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        return L"array bounds exceeded";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        return L"floating-point division by zero";
    case EXCEPTION_FLT_INVALID_OPERATION:
        return L"invalid floating-point operation";
    case EXCEPTION_FLT_OVERFLOW:
        return L"floating-point overflow";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
        return L"datatype misalignment";
    case EXCEPTION_NONCONTINUABLE_EXCEPTION:
        return L"noncontinuable exception";
    default:
        // A code without a case keeps its number: 0x80000003 becomes "exception 0x80000003".
        return L"exception 0x" + Rtl::IntToHex(code, 8);
    }
}

namespace
{

// An exception's texts may come from another process (a path, a command line): a line break in them
// would add lines of its own to the error log.
std::wstring OneLine(std::wstring text)
{
    for (wchar_t &c : text)
        if (c < L' ')
            c = L'?';
    return text;
}

} // namespace

std::wstring FormatExceptionReport(const std::wstring &origin, const std::wstring &className,
                                   const std::wstring &message, const std::wstring &callStack)
{
    std::wstring text = L"------------------------------------------------------------\r\n";
    text += Rtl::DateTimeToStr(Rtl::Now()) + L" " + origin + L"\r\n";
    text += L"Exception class: " + OneLine(className) + L"\r\n";
    text += L"Exception message: " + OneLine(message) + L"\r\n";
    // The stack keeps its own line breaks. A missing final one is added, so that the next report
    // starts on a new line.
    if (!callStack.empty())
    {
        text += L"Call stack:\r\n" + callStack;
        if (text.back() != L'\n')
            text += L"\r\n";
    }
    return text;
}

void InstallExceptionCatcher(CatcherHooks hooks)
{
    {
        std::lock_guard<std::mutex> g(hooksMutex);
        currentHooks = std::move(hooks);
    }
    // A second call replaces the hooks but not the handlers. Registering again would save
    // OnTerminate as its own predecessor, and it would then call itself without end.
    if (!installed)
    {
        previousFilter = SetUnhandledExceptionFilter(CatchStructuredException);
        previousTerminate = std::set_terminate(OnTerminate);
        Rtl::SetThreadExceptionHook([](const std::exception_ptr &e) { CatchThreadException(e); });
        installed = true;
    }
}

void UninstallExceptionCatcher()
{
    if (installed)
    {
        // The handlers go back before the hooks are cleared.
        SetUnhandledExceptionFilter(previousFilter);
        std::set_terminate(previousTerminate);
        Rtl::SetThreadExceptionHook(nullptr);
        installed = false;
    }
    std::lock_guard<std::mutex> g(hooksMutex);
    currentHooks = CatcherHooks{};
}

bool ExceptionCatcherInstalled()
{
    return installed;
}

// Reports and does no more: unlike CatchThreadException, it does not pass the exception to the
// ThreadException hook. The sender goes on to OtherDestination.
void CatchMainThreadException(const void *sender, const std::exception_ptr &e)
{
    if (!installed || !e)
        return;
    Report(L"Unhandled exception in " + ThreadText() + BoundaryText(), Rtl::ExceptionClassName(e),
           Rtl::ExceptionMessage(e), nullptr, sender);
}

void CatchThreadException(const std::exception_ptr &e)
{
    if (!e)
        return;
    if (installed)
        Report(L"Unhandled exception in " + ThreadText() + BoundaryText(), Rtl::ExceptionClassName(e),
               Rtl::ExceptionMessage(e), nullptr, nullptr);
    // Outside the installed check: handing the exception on depends on the hook alone, not on
    // whether a report was written.
    CatcherHooks hooks = Hooks();
    if (hooks.ThreadException)
    {
        try
        {
            hooks.ThreadException(e);
        }
        catch (...)
        {
            // The hook was the last place to hand the exception to; it is reported above.
        }
    }
}

LONG WINAPI CatchStructuredException(EXCEPTION_POINTERS *info)
{
    if (installed && info && info->ExceptionRecord)
    {
        const EXCEPTION_RECORD *rec = info->ExceptionRecord;
        std::wstring message = StructuredExceptionName(rec->ExceptionCode) + L" at address 0x" +
                               Rtl::IntToHex(reinterpret_cast<uintptr_t>(rec->ExceptionAddress), sizeof(void *) * 2);
        // The flags make the call take the pointer as an address inside a module, not as a name,
        // and leave the module's reference count alone, so nothing has to be freed. The call fails
        // for an address outside every module, such as after a jump through a bad pointer; the
        // message then gives the address alone.
        HMODULE module = nullptr;
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCWSTR>(rec->ExceptionAddress), &module))
        {
            wchar_t path[MAX_PATH];
            DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
            // The offset from the module's base stays the same wherever the module is loaded: a
            // fault at 0x10001234 in a module at 0x10000000 gives "+0x1234".
            message += L" in " + Rtl::ExtractFileName(std::wstring_view(path, n)) + L"+0x" +
                       Rtl::IntToHex(
                           reinterpret_cast<uintptr_t>(rec->ExceptionAddress) - reinterpret_cast<uintptr_t>(module), 1);
        }
        // The second parameter is the data address that was touched, as opposed to the address of
        // the instruction above. The count is checked before the parameters are read.
        if (rec->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && rec->NumberParameters >= 2)
            message += (rec->ExceptionInformation[0] ? L", writing address 0x" : L", reading address 0x") +
                       Rtl::IntToHex(rec->ExceptionInformation[1], sizeof(void *) * 2);
        // The fault's own context is passed so that the stack can be that of the faulting code,
        // not of this filter.
        Report(L"Structured exception in " + ThreadText(), L"EExternalException", message, info->ContextRecord,
               nullptr);
    }
    // The earlier filter decides what happens next. The comparison prevents endless recursion if
    // this function was itself the registered filter.
    if (previousFilter && previousFilter != CatchStructuredException)
        return previousFilter(info);
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace Dbg
