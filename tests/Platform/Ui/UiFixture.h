#pragma once
// Common set-up of the window tests: exceptions are collected instead of shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Runtime/Exception.h"
#include "Platform/Ui/Application.h"

class UiTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        errors.clear();
        Ui::Application().OnException = [this](const void *, const std::exception_ptr &e) {
            errors.push_back(Rtl::ExceptionMessage(e));
        };
        Ui::Application().ResetTerminated();
    }
    void TearDown() override
    {
        Ui::Application().ProcessMessages();
        Ui::Application().OnException = nullptr;
        Ui::Application().ResetTerminated();
    }
    // Sends a key press through the application's own dispatch, as the loop would.
    static void PressKey(HWND wnd, WORD key)
    {
        PostMessageW(wnd, WM_KEYDOWN, key, 1);
        PostMessageW(wnd, WM_KEYUP, key, 0xC0000001);
        Ui::Application().ProcessMessages();
    }
    // Holds or releases a modifier for the thread's keyboard state.
    static void HoldKey(int vk, bool down)
    {
        BYTE state[256];
        GetKeyboardState(state);
        state[vk] = down ? 0x80 : 0;
        SetKeyboardState(state);
    }
    std::vector<std::wstring> errors;
};
