// The pinned-command editor as a real modal dialog, worked through its controls while it shows.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/UserRights.h"
#include "Folder/Ui/ItemEditor.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/CheckBox.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/Screenshot.h"

namespace
{

// The editor's caption and also the key by which FindWindowW finds it, so no other open window may
// bear it.
constexpr wchar_t Title[] = L"Command editor test";

// What the dialog showed, read while it was open.
struct TSeen
{
    // Also the guard that lets the timer do its work once per run.
    bool Found = false;
    RECT Bounds{};
    // In the order of the form's controls: caption, path, parameters.
    std::vector<std::wstring> Texts;
    bool ParametersEnabled = false;
    bool AdminShown = false;
};

// Global because a timer procedure gets no pointer of the caller's to carry a capture.
std::function<void()> onTimer;

void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    if (onTimer)
        onTimer();
    (void)id;
}

// Shows the editor; once it is up, reads it, lets edit change it and presses OK or closes it. The
// made-up paths exist nowhere: the question about that is answered Yes.
bool RunEditor(TEditedCommand &command, POINT at, TSeen &seen, bool ok,
               const std::function<void(std::vector<Ui::TEdit *> &)> &edit)
{
    Ui::SetAskUserHook([](const std::wstring &, UINT) { return IDYES; });
    // Set before the editor opens, since ShowIndividualCommandEditor returns only after the dialog
    // closes; its message loop delivers the ticks meanwhile. No tick can arrive before onTimer is
    // filled, as no messages are dispatched between the two lines.
    UINT_PTR timer = SetTimer(nullptr, 0, 30, TimerProc);
    onTimer = [&] {
        HWND dialog = FindWindowW(nullptr, Title);
        auto *form = dynamic_cast<Ui::TForm *>(Ui::TControl::FromHandle(dialog));
        // Until the form exists and shows, a tick does nothing and the next one tries again.
        if (!form || !form->Visible() || seen.Found)
            return;
        // Set before the rest, because the edits or the click may run a message loop in which the
        // timer ticks again.
        seen.Found = true;
        GetWindowRect(dialog, &seen.Bounds);
        std::vector<Ui::TEdit *> edits;
        Ui::TButton *okButton = nullptr;
        for (size_t i = 0; i < form->ControlCount(); ++i)
        {
            Ui::TControl *c = form->Controls(i);
            if (auto *e = dynamic_cast<Ui::TEdit *>(c))
                edits.push_back(e);
            else if (auto *box = dynamic_cast<Ui::TCheckBox *>(c))
                seen.AdminShown = box->Visible();
            else if (auto *b = dynamic_cast<Ui::TButton *>(c); b && b->Caption() == L"OK")
                okButton = b;
        }
        for (Ui::TEdit *e : edits)
            seen.Texts.push_back(e->Text());
        // The third edit holds the parameters; with any other number of edits the flag stays
        // false.
        if (edits.size() == 3)
            seen.ParametersEnabled = edits[2]->Enabled();
        // Called after the reading, so seen keeps what the dialog opened with and not what the
        // test typed.
        if (edit)
            edit(edits);
        if (ok && okButton)
            okButton->Click();
        else if (!ok)
            form->Close();
    };
    bool result = ShowIndividualCommandEditor(command, at, Title, nullptr);
    KillTimer(nullptr, timer);
    // The lambda refers to locals of this function and must not outlive it.
    onTimer = nullptr;
    Ui::SetAskUserHook(nullptr);
    return result;
}

class CommandEditor : public UiTest
{
};

} // namespace

TEST_F(CommandEditor, AProgramTakesParametersAndTheEditsComeBack)
{
    TEditedCommand command{L"Tool", L"c:\\tools\\tool.exe", L"-a", true};
    TSeen seen;
    bool result = RunEditor(command, {400, 50}, seen, true, [](std::vector<Ui::TEdit *> &edits) {
        EXPECT_TRUE(TestSupport::SaveScreenshot(FindWindowW(nullptr, Title), L"CommandEditor_Program"));
        edits[0]->SetText(L"Renamed");
        edits[2]->SetText(L"-b");
    });
    ASSERT_TRUE(seen.Found);
    EXPECT_TRUE(result);
    // Centred under the point, a little below it.
    EXPECT_EQ(seen.Bounds.left, 400 - (seen.Bounds.right - seen.Bounds.left) / 2);
    EXPECT_EQ(seen.Bounds.top, 80);
    EXPECT_EQ(seen.Texts, (std::vector<std::wstring>{L"Tool", L"c:\\tools\\tool.exe", L"-a"}));
    EXPECT_TRUE(seen.ParametersEnabled);
    // The administrator box exists only where User Account Control does.
    EXPECT_EQ(seen.AdminShown, XSystem::IsUAC());
    EXPECT_EQ(command.Caption, L"Renamed");
    EXPECT_EQ(command.Parameters, L"-b");
    // The command goes in with the flag set; where there is no administrator box it comes back
    // cleared.
    EXPECT_EQ(command.AsAdmin, XSystem::IsUAC());
}

// Nothing is edited here: pressing OK is enough to clear the parameters and the flag of a command
// that is no program.
TEST_F(CommandEditor, ADocumentLosesParametersAndTheAdministratorFlag)
{
    TEditedCommand command{L"Notes", L"c:\\docs\\notes.txt", L"-a", true};
    TSeen seen;
    EXPECT_TRUE(RunEditor(command, {10, 10}, seen, true, nullptr));
    ASSERT_TRUE(seen.Found);
    EXPECT_FALSE(seen.ParametersEnabled);
    EXPECT_FALSE(seen.AdminShown);
    EXPECT_EQ(command.Parameters, L"");
    EXPECT_FALSE(command.AsAdmin);
}

TEST_F(CommandEditor, CancelLeavesTheCommandAlone)
{
    TEditedCommand command{L"Tool", L"c:\\tools\\tool.exe", L"-a", true};
    TSeen seen;
    // With ok false the form is closed without OK, and the caption typed before that must not
    // reach the command.
    EXPECT_FALSE(RunEditor(command, {10, 10}, seen, false,
                           [](std::vector<Ui::TEdit *> &edits) { edits[0]->SetText(L"Changed"); }));
    ASSERT_TRUE(seen.Found);
    EXPECT_EQ(command.Caption, L"Tool");
    EXPECT_EQ(command.Parameters, L"-a");
    EXPECT_TRUE(command.AsAdmin);
}
