/*
 * Keeps one replaceable shutdown callback in a function-local static, so it can be installed even
 * while static objects are being made.
 */
#include "Zivuvuru/Services/ProgramServices.h"

#include <utility>

namespace
{

std::function<void()> &ShutDown()
{
    static std::function<void()> shutDown;
    return shutDown;
}

} // namespace

void RequestProgramShutDown()
{
    if (ShutDown())
        ShutDown()();
}

void SetProgramShutDown(std::function<void()> shutDown)
{
    ShutDown() = std::move(shutDown);
}
