#pragma once
// The class library's exception: a class name and a message text. Any std::exception is accepted
// where an exception is handled; its what() is taken as UTF-8.
#include <exception>
#include <string>

namespace Rtl
{

class Exception : public std::exception
{
  public:
    explicit Exception(std::wstring message, std::wstring className = L"Exception");
    const std::wstring &Message() const
    {
        return message_;
    }
    const std::wstring &ClassName() const
    {
        return className_;
    }
    const char *what() const noexcept override
    {
        return utf8_.c_str();
    }

  private:
    std::wstring message_;
    std::wstring className_;
    std::string utf8_;
};

// The class library's error for an operation that the object's present state does not allow.
class EInvalidOperation : public Exception
{
  public:
    explicit EInvalidOperation(std::wstring message) : Exception(std::move(message), L"EInvalidOperation")
    {
    }
};

// Focusing a control that is disabled or hidden. Focus changes while windows close raise it; the
// user has nothing to learn from it.
class ECannotFocus : public EInvalidOperation
{
  public:
    ECannotFocus() : EInvalidOperation(L"Cannot focus a disabled or invisible window")
    {
    }
};

// The shell view could not go to the folder it was given (gone or unreachable); it stays where it
// was, which is all the user sees of it.
class EShellFolderIDList : public Exception
{
  public:
    explicit EShellFolderIDList(std::wstring message) : Exception(std::move(message), L"EShellFolderIDList")
    {
    }
};

// The message and class name of any exception (an unknown one gives "Unknown exception").
std::wstring ExceptionMessage(const std::exception_ptr &e);
std::wstring ExceptionClassName(const std::exception_ptr &e);

} // namespace Rtl
