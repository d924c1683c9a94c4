/*
 * Answers each request to edit a workspace with Cancel at once, leaving the caller's caption, icon
 * and options unchanged.
 */
#include "Zivuvuru/WorkspaceEditor.h"

// Contract stand-in; the editor replaces it.

TWorkspaceEditor::TWorkspaceEditor(Ui::TComponent *owner) : Ui::TForm(owner)
{
}

TWorkspaceEditor::~TWorkspaceEditor() = default;

int EditWorkspace(Ui::TForm *, TfrmWorkspace *, std::wstring &, const std::wstring &, int &, bool &, bool &)
{
    return 2;
}
