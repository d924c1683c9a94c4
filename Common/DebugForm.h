#pragma once
// The debug window: the program's main log in a plain text pane to read, filter and copy. One
// window per process, made on first use and reused.
#include <string>

#include "Platform/Runtime/StringList.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Memo.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/SpeedButton.h"

class TDebugForm : public Ui::TForm
{
  public:
    explicit TDebugForm(Ui::TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TDebugForm";
    }

    Ui::TPanel *pnlTop;
    Ui::TEdit *edtFilter;
    Ui::TSpeedButton *SpTBXSpeedButton3; // "Copy filtered"
    Ui::TSpeedButton *SpTBXSpeedButton2; // "Copy all"
    Ui::TSpeedButton *SpTBXSpeedButton1; // "Clear all"
    Ui::TMemo *memLog;

    void FormCreate();
    // "Clear all": empties the pane.
    void SpTBXSpeedButton1Click(Ui::TComponent *sender);
    // "Copy all": the whole text to the clipboard.
    void SpTBXSpeedButton2Click(Ui::TComponent *sender);
    // "Copy filtered": the lines holding the filter (the edit box's text, else the clipboard's).
    void SpTBXSpeedButton3Click(Ui::TComponent *sender);

    // Puts "<base>_prev.log" (when present) and then "<base>.log" of the folder into the pane.
    // When the main log is missing the pane keeps its text and the result is false.
    bool LoadLogs(const std::wstring &logFolder, const std::wstring &baseName);
    // Scrolls so that the last line is visible.
    void ScrollToEnd();
};

// The text "Copy filtered" puts on the clipboard: with an empty filter the whole text,
// otherwise each line that holds the filter (case-sensitive) followed by CR LF.
std::wstring FilterLogLines(const Rtl::StringList &lines, const std::wstring &filter);

// Makes the window when missing, reloads the main log and shows it in front. Main thread.
void ShowDebugWindow();
// The window once made, else null.
TDebugForm *DebugForm();
