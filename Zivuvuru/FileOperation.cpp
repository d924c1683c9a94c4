#include "Zivuvuru/FileOperation.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "Common/Logger.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Strings.h"
#include "Zivuvuru/Workspace.h"
#include "Zivuvuru/Zivuvuru.h"

// Paste and delete decline every request for now, and the callers take the shell's own paste and
// delete instead; a copy or move between panes runs the shell's operation synchronously.
namespace ZivuvuruFileOps
{

bool FileOperation(TZivuvuruInstance *, TJamSystemShellView *, const void *, size_t, Ui::TShiftState, TJamOperationType)
{
    return false;
}

// Copies or moves the source view's selection into the destination view's folder and waits for the
// shell's operation: a name taken at the destination is asked about, and the operation can be undone.
bool FileOperation(TZivuvuruInstance *destinationZivuvuru, TJamSystemShellView *sourceView,
                   TJamSystemShellView *destinationView, Ui::TShiftState, TJamOperationType operation)
{
    try
    {
        if (!sourceView || !destinationView)
            return false;
        const std::wstring destination = destinationView->Path();
        if (destination.empty())
        {
            XLog::Error(L"FileOperation", L"Destination has no file-system path");
            return false;
        }
        const std::vector<Shl::Pidl> items = sourceView->SelectedIdLists();
        if (items.empty())
            return false;
        // The lists end with an empty name: each name is followed by its NUL, the list by one more.
        std::wstring from;
        for (const Shl::Pidl &item : items)
        {
            wchar_t path[MAX_PATH + 1] = {};
            if (!SHGetPathFromIDListW(item.Get(), path) || !path[0])
            {
                XLog::Error(L"FileOperation", L"Item has no file-system path");
                return false;
            }
            from.append(path);
            from.push_back(L'\0');
        }
        from.push_back(L'\0');
        std::wstring to = destination;
        to.push_back(L'\0');
        to.push_back(L'\0');

        TfrmWorkspace *workspace = destinationZivuvuru ? ZivuvuruToWorkspace(destinationZivuvuru) : nullptr;
        SHFILEOPSTRUCTW op{};
        op.hwnd = workspace && workspace->HandleAllocated() ? workspace->Handle() : nullptr;
        op.wFunc = operation == otMove ? FO_MOVE : FO_COPY;
        op.pFrom = from.c_str();
        op.pTo = to.c_str();
        op.fFlags = FOF_ALLOWUNDO;
        const int result = SHFileOperationW(&op);
        if (result != 0)
        {
            XLog::Error(L"FileOperation", L"SHFileOperation failed", Rtl::IntToStr(result));
            return false;
        }
        return !op.fAnyOperationsAborted;
    }
    catch (...)
    {
        XLog::Error(L"FileOperation", Rtl::ExceptionMessage(std::current_exception()));
        return false;
    }
}

bool FileOperationDelete(TJamSystemShellView *, Ui::TShiftState)
{
    return false;
}

TIDArray GetSelectedIDs(TJamSystemShellView *)
{
    return {};
}

bool GetIDListArrayFromDataObject(IDataObject *, Shl::Pidl &, CLIPFORMAT, TIDArray &)
{
    return false;
}

bool ReadIDListArray(const void *, size_t, Shl::Pidl &, TIDArray &)
{
    return false;
}

int RunningFileOperations()
{
    return 0;
}

void WaitForFileOperations()
{
}

} // namespace ZivuvuruFileOps
