/*
 * Plain decisions over names, paths and the workspace list, which show no window and keep no state
 * between calls. The list is only read, and a null list counts as an empty one.
 */
#include "Zivuvuru/Workspace/WorkspaceEditorRules.h"

#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"

int FirstFreeWorkspaceIcon(const TWorkspaceList *list, int iconCount)
{
    // With icons 9 and 10 in use and 11 free the loop stops at 11; a count below 9 gives 0 at
    // once.
    for (int icon = FirstRegularWorkspaceIcon; icon <= iconCount; ++icon)
    {
        bool used = false;
        if (list)
            for (const auto &item : *list)
                if (item && item->IconIndex == icon)
                {
                    used = true;
                    break;
                }
        if (!used)
            return icon;
    }
    return 0;
}

std::wstring WorkspaceNameError(const std::wstring &name, const std::wstring &ownID, const TWorkspaceList *list)
{
    if (name.empty())
        return L"Please fill all fields";
    // "|" separates the monitor number from the name in "/w" and in the open-workspace request.
    if (name.find(L'|') != std::wstring::npos)
        return L"The name must not contain \"|\"";
    // Exactly 100 characters still pass; 101 are refused.
    if (name.size() > MaxWorkspaceNameLength)
        return L"The name must not be longer than " + std::to_wstring(MaxWorkspaceNameLength) + L" characters";
    if (list)
        for (const auto &item : *list)
            if (item && item->ID != ownID && Rtl::SameText(item->Name, name))
                return L"An item with this name already exists";
    return {};
}

void ShortcutFileParts(const std::wstring &chosen, std::wstring &folder, std::wstring &name)
{
    folder = Rtl::ExtractFilePath(chosen);
    name = Rtl::ExtractFileName(chosen);
    // "C:\Desk\Work.LNK" gives "C:\Desk\" and "Work"; "Plan.v2" keeps its ".v2", as only the
    // shortcut extension is cut.
    const std::wstring_view ext = Rtl::ExtractFileExt(name);
    if (Rtl::LowerCase(ext) == L".lnk")
        name.resize(name.size() - ext.size());
}

std::wstring WorkspaceShortcutArguments(const std::wstring &name)
{
    return L"/w " + name;
}
