/*
 * Drives the shortcut registry through its public functions: action lists are registered with
 * their designed shortcuts, user changes are written to shortcuts.ini, and a later registration
 * reads them back. The registry and ZivuvuruConfigurationFolder are global state, so the fixture
 * redirects the folder and resets the registry around each of its tests. A restart of the program
 * is imitated by a reset followed by a new registration over the file left on disk. The two
 * table-driven tests at the end need no fixture: they check the text form of shortcuts and the
 * rules that decide what a pressed key does.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "Common/Globals.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/ShortCut.h"
#include "Zivuvuru/Shortcuts/HotkeyRules.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

using TestSupport::TempDir;
using namespace Ui;

namespace
{

// A shortcut is the virtual key code with the modifier flags or-ed in. The virtual key of a letter
// is its upper-case character, so a lower-case 'r' here would name a different key.
constexpr TShortCut CtrlR = scCtrl | 'R';
constexpr TShortCut CtrlW = scCtrl | 'W';

// The registry over a configuration folder of the test, with actions as the forms design them.
class HotkeyRegistry : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The folder is switched before the reset, so a registry that looks for its file from here
        // on finds the one of the test.
        savedFolder = ZivuvuruConfigurationFolder;
        ZivuvuruConfigurationFolder = dir.Path();
        HotkeysTesting::Reset();
        logCapture.Start();
    }
    void TearDown() override
    {
        logCapture.Stop();
        // The lists are members and live on until the fixture is destroyed, so the registry is
        // emptied while the actions it was given still exist.
        HotkeysTesting::Reset();
        ZivuvuruConfigurationFolder = savedFolder;
    }

    // A fresh list of the given actions and their designed shortcuts, registered at a level.
    TActionList *Register(std::initializer_list<std::pair<const wchar_t *, TShortCut>> actions,
                          THotkeyLevel level = hlZivuvuru)
    {
        auto &list = lists.emplace_back(std::make_unique<TActionList>(nullptr));
        // The shortcuts must be on the actions before the list is registered: these are the
        // designed ones, against which a later change counts as manual or not.
        for (auto &[name, shortCut] : actions)
            list->NewAction(name)->SetShortCut(shortCut);
        RegisterHotkeys(list.get(), level, false);
        // The vector owns the list. The returned pointer survives later calls, since a growing
        // vector moves the unique_ptr and not the list, but it dangles after Restart().
        return list.get();
    }
    void RegisterDesigned()
    {
        Register({{L"actRefresh", VK_F5}, {L"actUp", VK_BACK}});
        Register({{L"actCloseTab", CtrlW}, {L"actNewTab", scCtrl | 'N'}}, hlTabs);
    }
    // Reads the registry in again, as the next run of the program does.
    void Restart()
    {
        // The registry lets go before the lists are destroyed, and the file is left alone. Lists a
        // test registered beyond the designed ones are not brought back: the test has to register
        // them again.
        HotkeysTesting::Reset();
        lists.clear();
        RegisterDesigned();
    }
    std::wstring File() const
    {
        return dir.File(L"shortcuts.ini");
    }
    void WriteFile(const std::string &body)
    {
        // The section header is appended directly, so a body has to end with a line break.
        TestSupport::WriteBytes(File(), "\xEF\xBB\xBF" + body + "[IntegrityCheckingSignature]\r\nFinish=Success\r\n");
    }
    Rtl::MemIniFile Saved() const
    {
        // Reads the file as it is at this moment. An object kept from an earlier call does not see
        // a later save, which is why the tests assign it anew after a change.
        return Rtl::MemIniFile(File());
    }

    TempDir dir;
    std::wstring savedFolder;
    TestSupport::LogCapture logCapture;
    std::vector<std::unique_ptr<TActionList>> lists;
};

TEST_F(HotkeyRegistry, AUserShortcutIsSavedAndDroppedWhenBackAtTheDesignedOne)
{
    RegisterDesigned();
    EXPECT_FALSE(HasManualHotkeys());
    // The last argument asks for the save; the tests that pass false leave the file out of it.
    ChangeHotkey(L"actRefresh", CtrlR, true);
    EXPECT_EQ(GetHotkeyFromAction(L"actRefresh"), CtrlR);
    EXPECT_EQ(GetActionIDFromHotkey(CtrlR), L"actRefresh");
    // The designed key is given up with the change: F5 now belongs to no action, which is reported
    // as an empty ID.
    EXPECT_EQ(GetActionIDFromHotkey(VK_F5), L"");
    Rtl::MemIniFile saved = Saved();
    EXPECT_EQ(saved.ReadString(L"Shortcuts", L"actRefresh"), L"Ctrl+R");
    EXPECT_EQ(saved.ReadString(L"General", L"HasManualHotkeys"), L"1");
    EXPECT_FALSE(saved.ValueExists(L"Shortcuts", L"actUp")) << "only changed shortcuts are written";

    Restart();
    EXPECT_EQ(GetHotkeyFromAction(L"actRefresh"), CtrlR) << "the next run reads the change back";

    // Going back to F5 makes the action equal to its design again, so its entry disappears and,
    // with no other entry left, HasManualHotkeys falls from 1 to 0.
    ChangeHotkey(L"actRefresh", VK_F5, true);
    saved = Saved();
    EXPECT_FALSE(saved.ValueExists(L"Shortcuts", L"actRefresh"));
    EXPECT_EQ(saved.ReadString(L"General", L"HasManualHotkeys"), L"0");
    Restart();
    EXPECT_EQ(GetHotkeyFromAction(L"actRefresh"), VK_F5);
}

TEST_F(HotkeyRegistry, TheEntryOfAnActionNotRegisteredNowSurvivesASave)
{
    // Neither ID has a registered action when the save happens, so both entries can survive only
    // if the registry carries them over from what it read.
    WriteFile("[General]\r\nHasManualHotkeys=1\r\n[Shortcuts]\r\nWorkspace007=Ctrl+7\r\nFilter3=Shift+Ctrl+F\r\n");
    RegisterDesigned();
    ChangeHotkey(L"actRefresh", CtrlR, true);
    Rtl::MemIniFile saved = Saved();
    EXPECT_EQ(saved.ReadString(L"Shortcuts", L"Workspace007"), L"Ctrl+7");
    EXPECT_EQ(saved.ReadString(L"Shortcuts", L"Filter3"), L"Shift+Ctrl+F");
    EXPECT_EQ(saved.ReadString(L"Shortcuts", L"actRefresh"), L"Ctrl+R");

    // Back at the designed shortcut, the other entries still ask for the section to be applied.
    ChangeHotkey(L"actRefresh", VK_F5, true);
    saved = Saved();
    EXPECT_EQ(saved.ReadString(L"General", L"HasManualHotkeys"), L"1");
    Restart();
    // The workspace is designed without a shortcut, so Ctrl+7 can come from nowhere but the file.
    Register({{L"Workspace007", 0}}, hlWorkspace);
    EXPECT_EQ(GetHotkeyFromAction(L"Workspace007"), scCtrl | '7');
}

TEST_F(HotkeyRegistry, ATakenShortcutLeavesItsHolderWhichIsSavedEmptyAndLoadsAsNone)
{
    RegisterDesigned();
    ChangeHotkey(L"actRefresh", CtrlW, true);
    EXPECT_EQ(GetHotkeyFromAction(L"actCloseTab"), 0);
    EXPECT_EQ(GetActionIDFromHotkey(CtrlW), L"actRefresh");
    Rtl::MemIniFile saved = Saved();
    EXPECT_TRUE(saved.ValueExists(L"Shortcuts", L"actCloseTab"));
    // The default "?" separates an entry that is present and empty from one that is missing, which
    // would read as "?".
    EXPECT_EQ(saved.ReadString(L"Shortcuts", L"actCloseTab", L"?"), L"");

    Restart();
    EXPECT_EQ(GetHotkeyFromAction(L"actCloseTab"), 0) << "an empty value is no shortcut, not the designed one";
    EXPECT_EQ(GetHotkeyFromAction(L"actRefresh"), CtrlW);
    EXPECT_EQ(GetActionIDFromHotkey(CtrlW), L"actRefresh");
}

TEST_F(HotkeyRegistry, ARemovedWorkspacesShortcutIsNotInheritedByItsID)
{
    WriteFile("[General]\r\nHasManualHotkeys=1\r\n[Shortcuts]\r\nWorkspace003=Ctrl+3\r\n");
    RegisterDesigned();
    Register({{L"Workspace003", 0}}, hlWorkspace);
    EXPECT_EQ(GetHotkeyFromAction(L"Workspace003"), scCtrl | '3');
    ForgetHotkey(L"Workspace003");
    EXPECT_EQ(GetActionIDFromHotkey(scCtrl | '3'), L"");
    EXPECT_FALSE(Saved().ValueExists(L"Shortcuts", L"Workspace003"))
        << "written at once: a restart before the user's next change would read the entry back";
    // A second, full save shows that the registry has no copy in memory that it would write back.
    SaveHotkeys();
    EXPECT_FALSE(Saved().ValueExists(L"Shortcuts", L"Workspace003"));

    Restart();
    Register({{L"Workspace003", 0}}, hlWorkspace);
    EXPECT_EQ(GetHotkeyFromAction(L"Workspace003"), 0);
}

TEST_F(HotkeyRegistry, AClashIsLoggedAndTheLaterRegistrationTakesTheShortcut)
{
    Register({{L"actRefresh", VK_F5}});
    // The message names the later action first, then the earlier holder and the shortcut in text
    // form. Only the lookup by key changes hands here.
    Register({{L"actReload", VK_F5}}, hlTabs);
    EXPECT_EQ(GetActionIDFromHotkey(VK_F5), L"actReload");
    EXPECT_NE(logCapture.Text().find(L"Already exists"), std::wstring::npos);
    EXPECT_NE(logCapture.Text().find(L"actReload vs actRefresh: F5"), std::wstring::npos);
    // An ID that nobody registered is logged and gets no shortcut.
    ChangeHotkey(L"actMissing", CtrlR, false);
    EXPECT_NE(logCapture.Text().find(L"Not found"), std::wstring::npos);
}

TEST_F(HotkeyRegistry, CaptionsShowTheCurrentShortcut)
{
    RegisterDesigned();
    ChangeHotkey(L"actRefresh", CtrlR, false);
    // The caption is edited in place: a shortcut in brackets is replaced by the current one, and a
    // caption without brackets gets them appended.
    std::wstring caption = L"Refresh (F5)";
    HotkeyCaption(L"actRefresh", caption);
    EXPECT_EQ(caption, L"Refresh (Ctrl+R)");
    caption = L"Up";
    HotkeyCaption(L"actUp", caption);
    EXPECT_EQ(caption, L"Up (BkSp)");
}

TEST(HotkeyTexts, ShortcutTextsGoBothWays)
{
    // Every row is checked in both directions, so the texts must match to the letter, with
    // modifiers in the order Shift, Ctrl, Alt.
    const struct
    {
        TShortCut shortCut;
        const wchar_t *text;
    } cases[] = {
        {VK_BACK, L"BkSp"},
        {scAlt | VK_LEFT, L"Alt+Left"},
        {scAlt | VK_RIGHT, L"Alt+Right"},
        {scCtrl | 'C', L"Ctrl+C"},
        {VK_DELETE, L"Del"},
        {scShift | VK_DELETE, L"Shift+Del"},
        {VK_F5, L"F5"},
        {VK_F24, L"F24"},
        {scShift | scCtrl | 'N', L"Shift+Ctrl+N"},
        {scShift | scCtrl | scAlt | '7', L"Shift+Ctrl+Alt+7"},
        {scCtrl | VK_F3, L"Ctrl+F3"},
        {scCtrl | VK_UP, L"Ctrl+Up"},
        {scCtrl | VK_TAB, L"Ctrl+Tab"},
        {VK_ESCAPE, L"Esc"},
        {VK_RETURN, L"Enter"},
        {VK_SPACE, L"Space"},
        {VK_PRIOR, L"PgUp"},
        {VK_NEXT, L"PgDn"},
        {VK_END, L"End"},
        {VK_HOME, L"Home"},
        {VK_DOWN, L"Down"},
        {VK_INSERT, L"Ins"},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(ShortCutToText(c.shortCut), c.text);
        EXPECT_EQ(TextToShortCut(c.text), c.shortCut) << c.text;
    }
    EXPECT_EQ(TextToShortCut(L""), 0);
    // 0x100 is the first value that no longer fits the key byte; let through, it would run into
    // the modifier bits.
    EXPECT_EQ(KeyToShortCut(0x100, ssCtrl), 0) << "keys of 256 and above have no shortcut";
    EXPECT_EQ(KeyToShortCut('R', ssCtrl), CtrlR);
}

TEST(HotkeyRules, TheDispatcherDecidesByKeySectionModeAndState)
{
    using enum THotkeyVerdict;
    const TShiftState none = 0;
    const struct
    {
        const char *name;
        WORD key;
        TShiftState shift;
        const wchar_t *action;
        // The section alone does not decide: in the preview actDelete and actRename are both
        // ftItem, yet one runs and the other beeps, so the action's name counts as well.
        TFuzzyItemType section;
        TZivuvuruMode mode;
        // False when the focus is outside the list, as in the quick filter. Delete and Backspace
        // are then left to the focused control, while F5 still runs. On the unavailable page
        // Backspace goes up even so.
        bool allowBasic;
        // A disabled action mostly ends in a beep. The exceptions are hvHandler rows: paste and
        // delete in the list, copy in the preview. Paste in the preview beeps, so the exception
        // depends on the mode too.
        bool enabled;
        THotkeyVerdict verdict;
    } cases[] = {
        {"a plain letter never", 'A', none, L"actLetter", ftMisc, emZivuvuru, true, true, hvIgnore},
        {"plain Enter never", VK_RETURN, none, L"actEnter", ftMisc, emZivuvuru, true, true, hvIgnore},
        {"Shift+letter yes", 'A', ssShift, L"actLetter", ftMisc, emZivuvuru, true, true, hvExecute},
        {"plain F12 yes", VK_F12, none, L"actF12", ftView, emZivuvuru, true, true, hvExecute},
        {"Delete in the list deletes", VK_DELETE, none, L"actDelete", ftItem, emZivuvuru, true, true, hvExecute},
        {"Delete in the quick filter deletes no file", VK_DELETE, none, L"actDelete", ftItem, emZivuvuru, false, true,
         hvLeave},
        {"Backspace in the quick filter stays there", VK_BACK, none, L"actUp", ftFolder, emZivuvuru, false, true,
         hvLeave},
        {"the quick filter leaves other commands", VK_F5, none, L"actRefresh", ftFolder, emZivuvuru, false, true,
         hvExecute},
        {"unavailable page: an item command beeps", 'C', ssCtrl, L"actCopy", ftItem, emNonConnected, true, true,
         hvBeep},
        {"unavailable page: a filter beeps", 'F', ssCtrl, L"Filter1", ftFilters, emNonConnected, true, true, hvBeep},
        {"unavailable page: Backspace goes up", VK_BACK, none, L"actUp", ftFolder, emNonConnected, false, true,
         hvExecute},
        {"unavailable page: refresh", VK_F5, none, L"actRefresh", ftFolder, emNonConnected, false, true, hvExecute},
        {"unavailable page: a tab command", 'N', ssCtrl, L"actNewTab", ftTabs, emNonConnected, false, true, hvExecute},
        {"unavailable page: disabled up beeps", VK_BACK, none, L"actUp", ftFolder, emNonConnected, false, false,
         hvBeep},
        {"preview: its delete", VK_DELETE, none, L"actDelete", ftItem, emPreview, true, true, hvExecute},
        {"preview: closing itself", VK_F3, none, L"actFilePreview", ftItem, emPreview, true, true, hvExecute},
        {"preview: rename beeps", VK_F2, none, L"actRename", ftItem, emPreview, true, true, hvBeep},
        {"preview: a folder command beeps", VK_BACK, none, L"actUp", ftFolder, emPreview, true, true, hvBeep},
        {"preview: a tab command", 'N', ssCtrl, L"actNewTab", ftTabs, emPreview, true, true, hvExecute},
        {"preview without its list focused keeps copy", 'C', ssCtrl, L"actCopy", ftItem, emPreview, false, true,
         hvLeave},
        {"preview: a disabled copy runs its handler", 'C', ssCtrl, L"actCopy", ftItem, emPreview, true, false,
         hvHandler},
        {"preview: a disabled paste beeps", 'V', ssCtrl, L"actPaste", ftItem, emPreview, true, false, hvBeep},
        {"list: a disabled paste runs its handler", 'V', ssCtrl, L"actPaste", ftItem, emZivuvuru, true, false,
         hvHandler},
        {"list: a disabled delete runs its handler", VK_DELETE, none, L"actDelete", ftItem, emZivuvuru, true, false,
         hvHandler},
        {"list: another disabled command beeps", VK_F5, none, L"actRefresh", ftFolder, emZivuvuru, true, false, hvBeep},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HotkeyVerdict(c.key, c.shift, c.action, c.section, c.mode, c.allowBasic, c.enabled), c.verdict)
            << c.name;
}

} // namespace
