/*
 * Builds the library's exception and reads texts from an exception_ptr by rethrowing it into typed
 * handlers.
 */
#include "Platform/Runtime/Exception.h"

#include "Platform/Runtime/Strings.h"

namespace Rtl
{

// The UTF-8 text is made here because what() may not throw. It reads message_, which must stay
// declared before utf8_, since the parameter is already moved from.
Exception::Exception(std::wstring message, std::wstring className)
    : message_(std::move(message)), className_(std::move(className)), utf8_(ToUtf8(message_))
{
}

std::wstring ExceptionMessage(const std::exception_ptr &e)
{
    if (!e)
        return {};
    try
    {
        std::rethrow_exception(e);
    }
    catch (const Exception &x)
    {
        return x.Message();
    }
    catch (const std::exception &x)
    {
        return FromUtf8(x.what());
    }
    catch (...)
    {
        return L"Unknown exception";
    }
}

std::wstring ExceptionClassName(const std::exception_ptr &e)
{
    if (!e)
        return {};
    try
    {
        // The derived Exception is caught first; otherwise its own class name would be lost.
        std::rethrow_exception(e);
    }
    catch (const Exception &x)
    {
        return x.ClassName();
    }
    catch (const std::exception &)
    {
        return L"std::exception";
    }
    catch (...)
    {
        return L"Unknown";
    }
}

} // namespace Rtl
