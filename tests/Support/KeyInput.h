#pragma once
// Keys sent as input by virtual-key code alone, as the keyboard tests of this process need them (what
// reads them looks at the key code, never at the scan code).
#include <windows.h>

#include <initializer_list>
#include <vector>

namespace TestSupport
{

inline INPUT VirtualKeyInput(WORD key, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

inline void SendKey(WORD key, bool up)
{
    INPUT input = VirtualKeyInput(key, up);
    SendInput(1, &input, sizeof(input));
}

// The keys pressed in order and released the other way round, in one go so that nothing comes between.
inline void SendChord(std::initializer_list<WORD> keys)
{
    std::vector<INPUT> inputs;
    for (WORD key : keys)
        inputs.push_back(VirtualKeyInput(key, false));
    for (auto it = keys.end(); it != keys.begin();)
        inputs.push_back(VirtualKeyInput(*--it, true));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

} // namespace TestSupport
