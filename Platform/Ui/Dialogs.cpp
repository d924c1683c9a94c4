/*
 * Shows message boxes, the system's file and colour dialogs, and a small text prompt made of this
 * library's own controls. The dialog objects carry settings in their fields, pass them to the
 * system when run, and take the choice back into those fields only when the user accepts.
 * TFileSaveDialog tries the shell's COM dialog first and falls back to TSaveDialog. A hook, once
 * set, answers instead of the save dialog or the prompt.
 */
#include "Platform/Ui/Dialogs.h"

#include <commdlg.h>
#include <shobjidl.h>

#include <utility>

#include "Platform/Runtime/ComPtr.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Button.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Label.h"

namespace Ui
{

int MessageDlg(const std::wstring &text, UINT flags)
{
    return Application().ShowMessageBox(text, Application().Title(), flags);
}

void ShowMessage(const std::wstring &text)
{
    MessageDlg(text, MB_OK);
}

HWND DialogOwner(HWND owner)
{
    if (owner)
        return owner;
    // Without a given owner the active form is used if it has a window, so the dialog blocks the
    // form the user is working in.
    if (TForm *f = Application().ActiveForm(); f && f->HandleAllocated())
        return f->Handle();
    return Application().Handle();
}

bool TOpenDialog::Execute(HWND owner)
{
    return Run(owner, false);
}

bool TSaveDialog::Execute(HWND owner)
{
    return Run(owner, true);
}

bool TOpenDialog::Run(HWND owner, bool save)
{
    std::wstring filter = Filter;
    for (auto &ch : filter)
        if (ch == L'|')
            ch = L'\0';
    // The system expects null-separated pairs with an extra null at the end: Text|*.txt becomes
    // Text, null, *.txt, null, null.
    filter.append(2, L'\0');
    std::vector<wchar_t> buffer(65536, L'\0');
    // A longer name is cut so that the buffer keeps its terminating null.
    FileName.copy(buffer.data(), std::min(FileName.size(), buffer.size() - 1));
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = DialogOwner(owner);
    ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
    ofn.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
    ofn.lpstrDefExt = DefaultExt.empty() ? nullptr : DefaultExt.c_str();
    ofn.Flags = Options;
    BOOL ok = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    if (!ok)
        return false;
    FilterIndex = static_cast<int>(ofn.nFilterIndex);
    Files.clear();
    std::wstring first(buffer.data());
    const wchar_t *next = buffer.data() + first.size() + 1;
    // Several files arrive as the folder followed by bare names, each ending in a null, with an
    // empty name last: C:\d, a.txt, b.txt gives C:\d\a.txt and C:\d\b.txt. A single choice is a
    // full path with an empty name after it, so it takes the other branch even when multiple
    // selection is allowed.
    if ((Options & OFN_ALLOWMULTISELECT) && *next)
    {
        std::wstring dir = first;
        if (!dir.empty() && dir.back() != L'\\')
            dir += L'\\';
        for (; *next; next += wcslen(next) + 1)
            Files.push_back(dir + next);
        FileName = Files.front();
    }
    else
    {
        FileName = first;
        Files.push_back(first);
    }
    return true;
}

namespace
{
TSaveDialogHook saveDialogHook;

// The Vista dialog; S_FALSE when the user cancelled, a failure when the dialog cannot be used.
HRESULT RunFileSaveDialog(TFileSaveDialog &dialog, HWND owner)
{
    Rtl::ComPtr<IFileSaveDialog> fileDialog;
    HRESULT hr = CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                  fileDialog.PutVoid());
    if (FAILED(hr))
        return hr;
    // The specs only point at the strings in dialog.FileTypes, which must stay unchanged while
    // they are in use.
    std::vector<COMDLG_FILTERSPEC> specs;
    for (const auto &type : dialog.FileTypes)
        specs.push_back({type.DisplayName.c_str(), type.FileMask.c_str()});
    if (!specs.empty())
        fileDialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
    FILEOPENDIALOGOPTIONS options = 0;
    fileDialog->GetOptions(&options);
    // A chosen shortcut file is the file to replace, not the item it points at.
    fileDialog->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_STRICTFILETYPES | FOS_FORCEFILESYSTEM |
                           FOS_NODEREFERENCELINKS);
    if (!dialog.Folder.empty())
    {
        Rtl::ComPtr<IShellItem> folder;
        // A folder that cannot be resolved is skipped, and the dialog picks its own starting
        // place.
        if (SUCCEEDED(SHCreateItemFromParsingName(dialog.Folder.c_str(), nullptr, IID_IShellItem, folder.PutVoid())))
            fileDialog->SetFolder(folder.Get());
    }
    fileDialog->SetFileName(dialog.FileName.c_str());
    hr = fileDialog->Show(DialogOwner(owner));
    // Cancelling arrives as a failure code. S_FALSE counts as success, so Execute does not open
    // the older dialog after a cancel.
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED))
        return S_FALSE;
    if (FAILED(hr))
        return hr;
    Rtl::ComPtr<IShellItem> result;
    hr = fileDialog->GetResult(result.Put());
    if (FAILED(hr))
        return hr;
    wchar_t *path = nullptr;
    hr = result->GetDisplayName(SIGDN_FILESYSPATH, &path);
    if (FAILED(hr))
        return hr;
    dialog.FileName = path;
    // The shell allocated path for us; FileName already holds its own copy.
    CoTaskMemFree(path);
    return S_OK;
}
} // namespace

bool TFileSaveDialog::Execute(HWND owner)
{
    if (saveDialogHook)
        return saveDialogHook(*this);
    HRESULT hr = RunFileSaveDialog(*this, owner);
    if (SUCCEEDED(hr))
        return hr == S_OK;
    // Before Vista: the older dialog with the same types.
    TSaveDialog fallback;
    // Joins the types in the form Run splits again: Text with *.txt and All with *.* give
    // Text|*.txt|All|*.*.
    for (const auto &type : FileTypes)
        fallback.Filter += (fallback.Filter.empty() ? L"" : L"|") + type.DisplayName + L"|" + type.FileMask;
    fallback.InitialDir = Folder;
    fallback.FileName = FileName;
    if (!fallback.Execute(owner))
        return false;
    FileName = fallback.FileName;
    return true;
}

void SetSaveDialogHook(TSaveDialogHook hook)
{
    saveDialogHook = std::move(hook);
}

bool TColorDialog::Execute(HWND owner)
{
    // Static, so the custom colours a user mixes last until the program ends.
    static COLORREF custom[16] = {};
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = DialogOwner(owner);
    // The dialog needs a plain RGB value, and after acceptance Color holds one too.
    cc.rgbResult = ColorToRGB(Color);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorW(&cc))
        return false;
    Color = static_cast<TColor>(cc.rgbResult);
    return true;
}

namespace
{
TInputQueryHook inputQueryHook;
}

// value is the text shown at first and changes only on OK; a hook receives prompt and value but
// not the caption.
bool InputQuery(const std::wstring &caption, const std::wstring &prompt, std::wstring &value)
{
    if (inputQueryHook)
        return inputQueryHook(prompt, value);
    TForm form(nullptr);
    form.SetCaption(caption);
    form.SetBorderStyle(TBorderStyle::bsDialog);
    form.SetBorderIcons(biSystemMenu);
    form.SetPosition(TPosition::poScreenCenter);
    form.SetDialogKeys(true);
    form.UseSegoeUIOnVista();
    form.SetClientWidth(300);
    form.SetClientHeight(96);
    auto *label = Own<TLabel>(&form);
    label->SetParent(&form);
    label->SetBounds(8, 8, 284, 15);
    label->SetCaption(prompt);
    auto *edit = Own<TEdit>(&form);
    edit->SetParent(&form);
    edit->SetBounds(8, 28, 284, 23);
    edit->SetText(value);
    auto *ok = Own<TButton>(&form);
    ok->SetParent(&form);
    // Cancel ends at 217 + 75 = 292, which leaves the same margin of 8 in the 300 wide client area
    // as the label and edit have; OK ends 6 before Cancel starts.
    ok->SetBounds(136, 63, 75, 25);
    ok->SetCaption(L"OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto *cancel = Own<TButton>(&form);
    cancel->SetParent(&form);
    cancel->SetBounds(217, 63, 75, 25);
    cancel->SetCaption(L"Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    form.SetActiveControl(edit);
    edit->SelectAll();
    if (form.ShowModal() != mrOk)
        return false;
    // The form is local and still exists after ShowModal, so the edit can be read here but not
    // after returning.
    value = edit->Text();
    return true;
}

void SetInputQueryHook(TInputQueryHook hook)
{
    inputQueryHook = std::move(hook);
}

} // namespace Ui
