#pragma once
// The dialog through which the user sends a bug report to the maker.
namespace Ui
{
class TForm;
}

// Set while the user asked for the report himself (not after a crash).
extern bool ManualBugReport;
// Shows the bug-report dialog modally over form (centred on the screen without one); True when
// the report was sent. Logged only until the dialog arrives.
bool SendBugReport(Ui::TForm *form);
