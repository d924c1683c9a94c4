#pragma once
// Driving a modal dialog from its test: the message boxes it asks answered and kept, typing into its
// edit boxes, and steps run inside its modal loop.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Platform/Ui/Application.h"
#include "Platform/Ui/AskUser.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"

namespace TestSupport
{

// The message boxes asked while answering: each answered with answer and kept in the order asked.
struct AskedBoxes
{
    struct Box
    {
        std::wstring Text;
        UINT Flags;
    };

    void StartAnswering()
    {
        Ui::SetAskUserHook([this](const std::wstring &text, UINT flags) {
            boxes.push_back({text, flags});
            return answer;
        });
    }
    static void StopAnswering()
    {
        Ui::SetAskUserHook(nullptr);
    }
    std::vector<std::wstring> BoxTexts() const
    {
        std::vector<std::wstring> texts;
        for (const Box &box : boxes)
            texts.push_back(box.Text);
        return texts;
    }
    // The text an edit box holds after the user typed it, with the dialog's reactions run.
    static void Type(Ui::TEdit *edit, const std::wstring &text)
    {
        SendMessageW(edit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        Ui::Application().ProcessMessages();
    }

    std::vector<Box> boxes;
    int answer = IDOK;
};

// Calls show, which opens a modal dialog, and inside its modal loop runs steps on the dialog that find
// returns; a dialog the steps left open is closed by close. Returns what show returns.
template <class Form, class Steps, class Close, class Show>
auto RunInsideModalLoop(Form *(*find)(), const Steps &steps, const Close &close, const Show &show)
{
    bool ran = false;
    Ui::CallDelayed(10, [&] {
        Form *form = find();
        ASSERT_NE(form, nullptr);
        ran = true;
        steps(*form);
        if (form->Modal() && form->ModalResult() == Ui::mrNone)
            close(*form);
    });
    auto result = show();
    EXPECT_TRUE(ran);
    return result;
}

} // namespace TestSupport
