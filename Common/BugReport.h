#pragma once
// The bug report the user sends from a program's menu.
namespace Ui
{
class TForm;
}

// Set while the user asked for the report himself (not after a crash).
extern bool ManualBugReport;
// The bug-report dialog over form. Logged only until the report dialog arrives.
void SendBugReport(Ui::TForm *form);
