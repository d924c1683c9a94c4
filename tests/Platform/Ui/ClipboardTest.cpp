#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/Ui/Application.h"
#include "Platform/Ui/Clipboard.h"

namespace
{

// Another program's write: straight through the system, none of our routines involved.
void WriteTextAsAnotherProgram(const wchar_t *text)
{
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(memory), text, bytes);
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    DestroyWindow(owner);
}

} // namespace

// The idle updates of the actions keep their answers about the clipboard by this number: it must
// hold while nothing changes and move with every change, ours at once, another program's once its
// message has been handled.
TEST(ClipboardGeneration, HoldsWhileNothingChangesAndMovesWithEveryChange)
{
    Ui::Application().ProcessMessages();
    const uint64_t start = Ui::ClipboardGeneration();
    EXPECT_EQ(Ui::ClipboardGeneration(), start);
    EXPECT_EQ(Ui::ClipboardText(), Ui::ClipboardText()); // reading changes nothing
    Ui::Application().ProcessMessages();
    EXPECT_EQ(Ui::ClipboardGeneration(), start);

    ASSERT_TRUE(Ui::SetClipboardText(L"ours"));
    const uint64_t afterOurs = Ui::ClipboardGeneration();
    EXPECT_NE(afterOurs, start);
    Ui::Application().ProcessMessages();
    const uint64_t settled = Ui::ClipboardGeneration();
    Ui::Application().ProcessMessages();
    EXPECT_EQ(Ui::ClipboardGeneration(), settled);

    WriteTextAsAnotherProgram(L"theirs");
    Ui::Application().ProcessMessages();
    EXPECT_NE(Ui::ClipboardGeneration(), settled);
    EXPECT_EQ(Ui::ClipboardText(), L"theirs");
}
