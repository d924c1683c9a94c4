#pragma once
// The program list's decisions that need no file system.
#include <string>

// Whether a shortcut's target is already the program it names: a full path to an ".exe" that no
// resolution would change (no environment variable, short name, quote or ".exe " inside that could
// split it into a program and its parameters). Such a target is taken as it is, without asking the
// file system; any other goes through the full resolution.
bool TargetIsPlainProgram(const std::wstring &target);
