#pragma once
// The program's window for pages of the maker's service (the workspace's help mode).
#include <string>

namespace Ui
{
class TForm;
}

// Shows url in the program's single browser window (created on first use, shown once the page has
// loaded), placed on the monitor of workspace (may be null). A window that exists keeps its page.
// Logged only until the window arrives.
void ShowBrowser(const std::wstring &url, Ui::TForm *workspace);
// Closes the browser window when it exists; it keeps its page.
void CloseBrowser();
