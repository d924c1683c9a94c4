#pragma once
// The integration's tests write the user's registry into a scratch key: HKEY_CURRENT_USER is
// redirected there for this process while the fixture lives, and the seams point at a program file
// in a test folder and at a recording regsvr32 launcher.
#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Zivuvuru/Shell/Integration.h"
#include "tests/Support/RegistryTestKey.h"
#include "tests/Support/TempDir.h"

namespace IntegrationTest
{

// HKEY_CURRENT_USER points at scratch until the override is undone (also on destruction).
class CurrentUserOverride
{
  public:
    explicit CurrentUserOverride(const TestSupport::RegistryTestKey &scratch)
    {
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, scratch.Path().c_str(), 0, KEY_ALL_ACCESS, &key_), ERROR_SUCCESS);
        EXPECT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, key_), ERROR_SUCCESS);
    }
    ~CurrentUserOverride()
    {
        Undo();
    }
    CurrentUserOverride(const CurrentUserOverride &) = delete;
    CurrentUserOverride &operator=(const CurrentUserOverride &) = delete;
    void Undo()
    {
        if (!key_)
            return;
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(key_);
        key_ = nullptr;
    }

  private:
    HKEY key_ = nullptr;
};

// Records each elevated run and answers with a fixed result.
struct RecordingRunner
{
    struct Call
    {
        std::wstring file;
        std::wstring parameters;
    };
    IntegrationTesting::TElevatedResult answer;

    IntegrationTesting::TElevatedRunner Runner()
    {
        return [this](const std::wstring &file, const std::wstring &parameters) {
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back({file, parameters});
            return answer;
        };
    }
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

    std::mutex mutex;
    std::vector<Call> calls;
};

inline bool RegistrationsDone()
{
    return TestSupport::WaitUntil([] { return IntegrationTesting::RegistrationsRunning() == 0; }, 15000);
}

} // namespace IntegrationTest
