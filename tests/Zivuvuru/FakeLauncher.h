/*
 * Takes the place of the pane launcher so that a test can check what would have been started. The
 * constructor passes the object to SetPaneLauncher and the destructor passes null, so two of them
 * must not overlap. Each override appends to Calls in call order, starting with a word that tells
 * the calls apart; shell views and window handles are left out of the text. The result fields
 * start as success and are read at the time of the call.
 */
#pragma once
// A pane launcher that starts nothing: every call is recorded as one line of text, and the answers
// of the calls that report success are set by the test. Installed for its lifetime.
#include <string>
#include <vector>

#include "Zivuvuru/Shell/PaneLaunch.h"

class TFakeLauncher final : public IPaneLauncher
{
  public:
    TFakeLauncher()
    {
        SetPaneLauncher(this);
    }
    ~TFakeLauncher() override
    {
        SetPaneLauncher(nullptr);
    }
    TFakeLauncher(const TFakeLauncher &) = delete;
    TFakeLauncher &operator=(const TFakeLauncher &) = delete;

    void ShellExecutePlus(const std::wstring &path, bool asAdmin, const std::wstring &params, const std::wstring &dir,
                          const std::wstring &verb, int showCmd) override
    {
        // Empty fields keep their bars, so positions stay fixed: path "a", verb "open" and showCmd
        // 1 give "execute|a||||open|1".
        Calls.push_back(L"execute|" + path + L"|" + (asAdmin ? L"admin" : L"") + L"|" + params + L"|" + dir + L"|" +
                        verb + L"|" + std::to_wstring(showCmd));
    }
    bool InvokeOnSelected(TJamSystemShellView &, const std::wstring &verb) override
    {
        Calls.push_back(L"selected|" + verb);
        return InvokeResult;
    }
    bool InvokeOnFolder(TJamSystemShellView &, const std::wstring &verb) override
    {
        Calls.push_back(L"folder|" + verb);
        return InvokeResult;
    }
    bool ShellExecuteItem(SHELLEXECUTEINFOW &info) override
    {
        // A null verb cannot be appended to a string, so it is recorded as "item|".
        Calls.push_back(std::wstring(L"item|") + (info.lpVerb ? info.lpVerb : L""));
        return ItemResult;
    }
    HRESULT EmptyRecycleBin() override
    {
        Calls.push_back(L"emptyrecyclebin");
        return EmptyResult;
    }
    HRESULT Burn(HWND) override
    {
        Calls.push_back(L"burn");
        return BurnResult;
    }
    void NetworkDialog(bool connect, HWND) override
    {
        Calls.push_back(connect ? L"netconnect" : L"netdisconnect");
    }

    std::vector<std::wstring> Calls;
    bool InvokeResult = true;
    bool ItemResult = true;
    HRESULT BurnResult = S_OK;
    HRESULT EmptyResult = S_OK;
};
