#pragma once
// Message boxes with the application's title over the main form, and the common dialogs.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Ui/Types.h"

namespace Ui
{

// MessageBox with the application's title as caption and the main form as owner.
int MessageDlg(const std::wstring &text, UINT flags);
// Flags every message box of the program (TApplication::ShowMessageBox) gets besides its own: a program
// without a window of its own in front brings its boxes there with MB_SETFOREGROUND | MB_TOPMOST.
void SetMessageBoxFlags(UINT flags);
void ShowMessage(const std::wstring &text);

// The open and save dialogs. Filter in the class library's form: "Text files|*.txt|All|*.*".
class TOpenDialog
{
  public:
    virtual ~TOpenDialog() = default;
    std::wstring Title;
    std::wstring Filter;
    int FilterIndex = 1;
    std::wstring FileName;
    std::wstring InitialDir;
    std::wstring DefaultExt;
    DWORD Options = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
    // With OFN_ALLOWMULTISELECT: every chosen file with its full path.
    std::vector<std::wstring> Files;
    // Shows the dialog over owner (null: the active form). True when the user chose.
    virtual bool Execute(HWND owner = nullptr);

  protected:
    bool Run(HWND owner, bool save);
};

class TSaveDialog : public TOpenDialog
{
  public:
    TSaveDialog()
    {
        Options |= OFN_OVERWRITEPROMPT;
    }
    bool Execute(HWND owner = nullptr) override;
};

// The file save dialog of Windows Vista and later (the older save dialog where it cannot be made):
// the given file types, a prompt before overwriting, and strict file types.
class TFileSaveDialog
{
  public:
    struct TFileType
    {
        std::wstring DisplayName;
        std::wstring FileMask;
    };
    std::vector<TFileType> FileTypes;
    // The folder the dialog opens in (empty: the system's choice).
    std::wstring Folder;
    // In: the proposed name. Out: the chosen file with its path.
    std::wstring FileName;
    // Shows the dialog over owner (null: the active form). True when the user chose a file.
    bool Execute(HWND owner = nullptr);
};

// Answers every TFileSaveDialog in place of the user (tests): sets dialog.FileName and returns true,
// or returns false for a cancel. Null puts the dialog back.
using TSaveDialogHook = std::function<bool(TFileSaveDialog &dialog)>;
void SetSaveDialogHook(TSaveDialogHook hook);

class TColorDialog
{
  public:
    TColor Color = clBlack;
    bool Execute(HWND owner = nullptr);
};

// A small modal box that asks for one line of text, preset to value. True with the answer in value
// when the user confirmed; false (value unchanged) when cancelled.
bool InputQuery(const std::wstring &caption, const std::wstring &prompt, std::wstring &value);
// Answers InputQuery in place of the box (tests); null puts the box back.
using TInputQueryHook = std::function<bool(const std::wstring &prompt, std::wstring &value)>;
void SetInputQueryHook(TInputQueryHook hook);

// The owner of a dialog that names none: the active form, else the application window.
HWND DialogOwner(HWND owner);

} // namespace Ui
