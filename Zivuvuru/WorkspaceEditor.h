#pragma once
// The modal dialog in which the user names a workspace, picks its icon, sets its two options and
// can put a desktop shortcut that opens it.
#include <string>

#include "Platform/Ui/Form.h"

class TfrmWorkspace;

class TWorkspaceEditor : public Ui::TForm
{
  public:
    explicit TWorkspaceEditor(Ui::TComponent *owner);
    ~TWorkspaceEditor() override;
    std::wstring ClassName() const override
    {
        return L"TWorkspaceEditor";
    }
    TfrmWorkspace *Workspace = nullptr;
};

// The var arguments are written back after the dialog closes, whatever the result; the result is
// the modal result (OK 1, Cancel 2).
int EditWorkspace(Ui::TForm *form, TfrmWorkspace *workspace, std::wstring &caption, const std::wstring &appID,
                  int &iconIndex, bool &saveChanges, bool &autoLoad);
