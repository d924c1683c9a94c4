#pragma once
// The view state of the shell view a list view hosts, read and written through the shell view's own
// interfaces, and the interface through which tests give a list view a stand-in.
#include <windows.h>

#include <shobjidl.h>

#include <string>
#include <vector>

#include "Platform/ShellView/ShellListView.h"
#include "Zivuvuru/View/ViewStateText.h"

// The view state of the shell view that a list view hosts. The real one answers through the shell
// view's IFolderView2 and IColumnManager; a view that lacks one of them answers E_NOINTERFACE.
class IShellViewState
{
  public:
    virtual ~IShellViewState() = default;
    // The shown folder, named in log lines, and whether it is the Recycle Bin.
    virtual std::wstring FolderPath() = 0;
    virtual bool IsRecycleBin() = 0;
    // style: a JamViewMode::Style, iconSize: a JamViewMode::IconSize.
    virtual HRESULT GetViewMode(int &style, int &iconSize) = 0;
    // The sort columns, the primary one first.
    virtual HRESULT GetSortColumns(std::vector<SORTCOLUMN> &columns) = 0;
    virtual HRESULT SetSortColumns(const std::vector<SORTCOLUMN> &columns) = 0;
    // The visible columns in display order.
    virtual HRESULT GetColumns(std::vector<PROPERTYKEY> &keys) = 0;
    virtual HRESULT GetColumnWidth(const PROPERTYKEY &key, UINT &width) = 0;
    // Makes exactly these columns visible, in this order.
    virtual HRESULT SetColumns(const std::vector<PROPERTYKEY> &keys) = 0;
    virtual HRESULT SetColumnWidth(const PROPERTYKEY &key, UINT width) = 0;
    // S_FALSE: the view is not grouped.
    virtual HRESULT GetGroupBy(PROPERTYKEY &key, bool &ascending) = 0;
    virtual HRESULT SetGroupBy(const PROPERTYKEY &key, bool ascending) = 0;
};

// The view state of the shell view that a list view shows at the moment: asked anew on each call, so
// it follows the view the list view makes on every navigation. Views that only tell their mode
// (IFolderView) answer the modes whose icon size is fixed (small icons, list, details); the others
// read as the shell's failure.
class TShellListViewState : public IShellViewState
{
  public:
    explicit TShellListViewState(const Shl::TShellListView &host) : fHost(host)
    {
    }
    std::wstring FolderPath() override;
    bool IsRecycleBin() override;
    HRESULT GetViewMode(int &style, int &iconSize) override;
    HRESULT GetSortColumns(std::vector<SORTCOLUMN> &columns) override;
    HRESULT SetSortColumns(const std::vector<SORTCOLUMN> &columns) override;
    HRESULT GetColumns(std::vector<PROPERTYKEY> &keys) override;
    HRESULT GetColumnWidth(const PROPERTYKEY &key, UINT &width) override;
    HRESULT SetColumns(const std::vector<PROPERTYKEY> &keys) override;
    HRESULT SetColumnWidth(const PROPERTYKEY &key, UINT width) override;
    HRESULT GetGroupBy(PROPERTYKEY &key, bool &ascending) override;
    HRESULT SetGroupBy(const PROPERTYKEY &key, bool ascending) override;

  private:
    // The shown view's interface; E_NOINTERFACE when there is no view or it lacks one.
    template <class T> HRESULT ViewAs(T **out);

    const Shl::TShellListView &fHost;
};
