#pragma once
// The feedback form through which the user writes to the maker: a question, a survey answer or why
// the program is being uninstalled. The message goes to the maker's service with the system report.
#include <cstdint>
#include <functional>
#include <string>

#include "Platform/Runtime/StringList.h"
#include "Platform/Ui/Form.h"

namespace Ui
{
class TButton;
class TEdit;
class TLabel;
class TMemo;
class TTimer;
} // namespace Ui

enum TFeedbackType : uint8_t
{
    ftUninstall,
    ftContact,
    ftSurvey,
};

// The texts that change with the kind of feedback.
struct TFeedbackTexts
{
    std::wstring Description;
    std::wstring EmailLabel;
    std::wstring Subject;
};
// Empty texts for a kind that does not exist.
TFeedbackTexts FeedbackTexts(TFeedbackType type);

class TfrmFeedback : public Ui::TForm
{
  public:
    TfrmFeedback(Ui::TComponent *owner, TFeedbackType type);
    std::wstring ClassName() const override
    {
        return L"TfrmFeedback";
    }
    TFeedbackType FeedbackType() const
    {
        return feedbackType_;
    }

    Ui::TLabel *lblDescription;
    Ui::TMemo *memMessage;
    Ui::TLabel *lblEmail;
    Ui::TEdit *edtEmail;
    Ui::TButton *btnSend;
    // Brings the form to the front once, a second after it was made.
    Ui::TTimer *Timer1;

    void btnSendClick();

  private:
    void FormShow();
    void Timer1Timer();

    TFeedbackType feedbackType_;
    bool sending_ = false;
};

// Makes a feedback form owned by owner (a workspace window, or null) and shows it over owner: modally
// for ftUninstall, else modeless.
void ShowFeedbackForm(Ui::TForm *owner, TFeedbackType type);

// The upload of a feedback: tests stand in for XInternet::SendMail (null restores it).
using TFeedbackUpload = std::function<bool(const std::wstring &from, const std::wstring &subject,
                                           const std::wstring &path, const Rtl::StringList &body)>;
void SetFeedbackUpload(TFeedbackUpload upload);
