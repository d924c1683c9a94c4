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

// The message and class name of any exception (an unknown one gives "Unknown exception").
std::wstring ExceptionMessage(const std::exception_ptr &e);
std::wstring ExceptionClassName(const std::exception_ptr &e);

} // namespace Rtl
