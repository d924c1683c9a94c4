#pragma once
// The feedback form through which the user writes to the maker.
#include <cstdint>

namespace Ui
{
class TForm;
}

enum TFeedbackType : uint8_t
{
    ftUninstall,
    ftContact,
    ftSurvey,
};

// The feedback form over form. Logged only until the form arrives.
void ShowFeedbackForm(Ui::TForm *form, TFeedbackType type);
