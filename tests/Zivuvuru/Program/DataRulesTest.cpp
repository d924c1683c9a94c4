/*
 * Checks the pure decisions behind the side buttons and the wheel with tables of cases, without
 * windows or messages. The side-button rule gets the raw wParam, whether a pane is under the
 * cursor, and a callback that tells if the history can move; a fake history answers it and records
 * the questions. The wheel rule needs only a class name and two flags.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Zivuvuru/Program/DataRules.h"

namespace
{

// A pane's history of three folders, standing at Position.
struct FakeHistory
{
    int Position = 0;
    int Size = 3;
    std::vector<int> Asked = {}; // the directions canMove was asked for

    bool CanMove(int direction)
    {
        Asked.push_back(direction);
        // With Size 3 the valid positions are 0 to 2: from 2, a step of 1 gives 3 and is refused;
        // from 0, a step of -1 is refused.
        return Position + direction >= 0 && Position + direction < Size;
    }
};

TEST(DataRules, SideButtonsMoveThePaneUnderTheCursorOrBeep)
{
    struct Case
    {
        const char *Name;
        WPARAM WParam;
        bool Pane;
        int Position;
        TSideButtonAction Action;
        int Direction;
    };
    // The high word holds the button and the low word the keys held: 0x10008 is the first button
    // with Ctrl, 0x20004 the second with Shift. Direction stays 0 unless the action is Move.
    const Case cases[] = {
        {"back", 0x10000, true, 1, TSideButtonAction::Move, -1},
        {"forward", 0x20000, true, 1, TSideButtonAction::Move, 1},
        {"back at the history's start", 0x10000, true, 0, TSideButtonAction::Beep, 0},
        {"forward at the history's end", 0x20000, true, 2, TSideButtonAction::Beep, 0},
        {"back over no pane", 0x10000, false, 1, TSideButtonAction::Beep, 0},
        {"back with Ctrl", 0x10008, true, 1, TSideButtonAction::Nothing, 0},
        {"forward with Shift", 0x20004, true, 1, TSideButtonAction::Nothing, 0},
        {"back with Ctrl over no pane", 0x10008, false, 1, TSideButtonAction::Nothing, 0},
        {"both buttons' bits", 0x30000, true, 1, TSideButtonAction::Nothing, 0},
        {"no button", 0, true, 1, TSideButtonAction::Nothing, 0},
    };
    for (const auto &c : cases)
    {
        // Fresh for each case, so that Asked counts the questions of this case alone.
        FakeHistory history{c.Position};
        TSideButton got = DecideSideButton(c.WParam, c.Pane, [&](int direction) { return history.CanMove(direction); });
        EXPECT_EQ(got.Action, c.Action) << c.Name;
        EXPECT_EQ(got.Direction, c.Direction) << c.Name;
        // Only a pane under the cursor is asked, and only for a plain side-button click.
        bool asked = c.Pane && SideButtonDirection(c.WParam) != 0;
        EXPECT_EQ(history.Asked.size(), asked ? 1u : 0u) << c.Name;
    }
}

TEST(DataRules, TheWheelGoesToOurScrollableWindowUnderTheCursor)
{
    struct Case
    {
        const wchar_t *Class;
        bool MessageWindow;
        bool OwnProcess;
        bool Redirects;
    };
    // Class names must match in full: "SysListView" without the 32 is not redirected.
    const Case cases[] = {
        {L"SysListView32", false, true, true},   {L"TJvTabBar", false, true, true},
        {L"TFolderItem", false, true, true},     {L"TFuzzyMenuItem", false, true, true},
        {L"TFolders", false, true, true},        {L"TSynMemo", false, true, true},
        {L"TJamShellTree", false, true, true},   {L"SysListView32", true, true, false}, // already the message's window
        {L"SysListView32", false, false, false},                                        // another program's list
        {L"Button", false, true, false},         {L"SysListView", false, true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RedirectsWheel(c.Class, c.MessageWindow, c.OwnProcess), c.Redirects)
            << c.Class << " " << c.MessageWindow << " " << c.OwnProcess;
}

} // namespace
