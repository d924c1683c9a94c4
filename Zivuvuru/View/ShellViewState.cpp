/*
 * Reads and writes the view mode, sorting, columns and grouping of the folder view that the host
 * list view is showing. The calls that touch view state go through ViewAs, which asks the host for
 * its current IShellView and queries it for the COM interface needed, so no interface pointer is
 * kept between calls. Failures come back as an HRESULT, E_NOINTERFACE when there is no view or it
 * lacks the interface. Getters that fill a vector empty it first and again on failure, so a caller
 * does not see a half-read list.
 */
#include "Zivuvuru/View/ShellViewState.h"

#include <propsys.h>

#include "Platform/Runtime/ComPtr.h"
#include "Platform/Shell/Pidl.h"
#include "Platform/Shell/ShellItem.h"

namespace
{

// The icon size of the pixel size the shell reports: 16, 32, 48, 96 and 256 pixels and between.
int IconSizeOfPixels(int pixels)
{
    // Each bound is inclusive and the tests run upward, so a size between two steps takes the
    // larger one: 40 fails the tests for 16 and 32 and becomes isMedium, while 97 exceeds the last
    // bound and becomes isExtraLarge.
    if (pixels <= 16)
        return JamViewMode::isSmall;
    if (pixels <= 32)
        return JamViewMode::is32x32;
    if (pixels <= 48)
        return JamViewMode::isMedium;
    if (pixels <= 96)
        return JamViewMode::isLarge;
    return JamViewMode::isExtraLarge;
}

// The style of a shell view mode; false for a mode no style names.
bool StyleOfViewMode(int mode, int &style)
{
    // The mode is a signed int so that the negative FVM_AUTO matches its case. style is written
    // only on a match and keeps its old value when the answer is false.
    switch (mode)
    {
    case FVM_AUTO:
        style = JamViewMode::vmAuto;
        return true;
    case FVM_ICON:
        style = JamViewMode::vmIcon;
        return true;
    case FVM_SMALLICON:
        style = JamViewMode::vmSmallIcon;
        return true;
    case FVM_LIST:
        style = JamViewMode::vmList;
        return true;
    case FVM_DETAILS:
        style = JamViewMode::vmDetails;
        return true;
    // Both modes share one style, so a filmstrip view reads back as plain thumbnails.
    case FVM_THUMBNAIL:
    case FVM_THUMBSTRIP:
        style = JamViewMode::vmThumbnail;
        return true;
    case FVM_TILE:
        style = JamViewMode::vmTile;
        return true;
    case FVM_CONTENT:
        style = JamViewMode::vmContent;
        return true;
    default:
        return false;
    }
}

bool IsNullKey(const PROPERTYKEY &key)
{
    return IsEqualGUID(key.fmtid, GUID_NULL) && key.pid == 0;
}

// Declared without a general definition, so ViewAs used with an interface that has no
// specialization below fails to link.
template <class T> const IID &InterfaceId();
template <> const IID &InterfaceId<IFolderView>()
{
    return IID_IFolderView;
}
template <> const IID &InterfaceId<IFolderView2>()
{
    return IID_IFolderView2;
}
template <> const IID &InterfaceId<IColumnManager>()
{
    return IID_IColumnManager;
}

} // namespace

// On success *out carries the reference that QueryInterface added, which the caller must release;
// the methods below receive it in a ComPtr. On failure *out is null.
template <class T> HRESULT TShellListViewState::ViewAs(T **out)
{
    *out = nullptr;
    IShellView *view = fHost.ShellView();
    if (!view)
        return E_NOINTERFACE;
    const HRESULT hr = view->QueryInterface(InterfaceId<T>(), reinterpret_cast<void **>(out));
    if (FAILED(hr) || !*out)
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

std::wstring TShellListViewState::FolderPath()
{
    return fHost.Path();
}

// Compares item id lists, not paths, because the Recycle Bin is a virtual folder. The answer is
// false when the host has no id list or the shell cannot give the bin's location.
bool TShellListViewState::IsRecycleBin()
{
    PCIDLIST_ABSOLUTE shown = fHost.IdList();
    Shl::Pidl bin;
    return shown && SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, bin.Put())) && bin &&
           Shl::IdListsEqual(shown, bin.Get());
}

// Falls back to IFolderView when IFolderView2 is missing or its call fails. If the fallback gives
// no answer either, hr still holds the first failure, and the caller gets that one.
HRESULT TShellListViewState::GetViewMode(int &style, int &iconSize)
{
    Rtl::ComPtr<IFolderView2> view2;
    HRESULT hr = ViewAs(view2.Put());
    if (SUCCEEDED(hr))
    {
        FOLDERVIEWMODE mode = FVM_AUTO;
        int pixels = 0;
        hr = view2->GetViewModeAndIconSize(&mode, &pixels);
        if (SUCCEEDED(hr))
        {
            if (!StyleOfViewMode(mode, style))
                return E_UNEXPECTED;
            iconSize = IconSizeOfPixels(pixels);
            return S_OK;
        }
    }
    // A view that tells only its mode: the modes whose codes carry no icon size.
    Rtl::ComPtr<IFolderView> view;
    UINT mode = 0;
    if (SUCCEEDED(ViewAs(view.Put())) && SUCCEEDED(view->GetCurrentViewMode(&mode)) &&
        (mode == FVM_SMALLICON || mode == FVM_LIST || mode == FVM_DETAILS))
    {
        // The result needs no check: the condition above admits only modes that StyleOfViewMode
        // maps.
        StyleOfViewMode(static_cast<int>(mode), style);
        iconSize = JamViewMode::isSmall;
        return S_OK;
    }
    return hr;
}

HRESULT TShellListViewState::GetSortColumns(std::vector<SORTCOLUMN> &columns)
{
    columns.clear();
    Rtl::ComPtr<IFolderView2> view;
    HRESULT hr = ViewAs(view.Put());
    if (FAILED(hr))
        return hr;
    int count = 0;
    hr = view->GetSortColumnCount(&count);
    if (FAILED(hr))
        return hr;
    // An unsorted view is a success with an empty vector.
    if (count <= 0)
        return S_OK;
    columns.resize(static_cast<size_t>(count));
    hr = view->GetSortColumns(columns.data(), count);
    if (FAILED(hr))
        columns.clear();
    return hr;
}

HRESULT TShellListViewState::SetSortColumns(const std::vector<SORTCOLUMN> &columns)
{
    Rtl::ComPtr<IFolderView2> view;
    const HRESULT hr = ViewAs(view.Put());
    if (FAILED(hr))
        return hr;
    return view->SetSortColumns(columns.data(), static_cast<int>(columns.size()));
}

HRESULT TShellListViewState::GetColumns(std::vector<PROPERTYKEY> &keys)
{
    keys.clear();
    Rtl::ComPtr<IColumnManager> manager;
    HRESULT hr = ViewAs(manager.Put());
    if (FAILED(hr))
        return hr;
    UINT count = 0;
    hr = manager->GetColumnCount(CM_ENUM_VISIBLE, &count);
    // One exit serves two cases: a failure, or a success with no visible columns and keys left
    // empty.
    if (FAILED(hr) || count == 0)
        return hr;
    keys.resize(count);
    hr = manager->GetColumns(CM_ENUM_VISIBLE, keys.data(), count);
    if (FAILED(hr))
        keys.clear();
    return hr;
}

HRESULT TShellListViewState::GetColumnWidth(const PROPERTYKEY &key, UINT &width)
{
    Rtl::ComPtr<IColumnManager> manager;
    HRESULT hr = ViewAs(manager.Put());
    if (FAILED(hr))
        return hr;
    CM_COLUMNINFO info{};
    info.cbSize = sizeof(info);
    // The mask selects the fields the shell fills in, and cbSize must be set before the call.
    info.dwMask = CM_MASK_WIDTH;
    hr = manager->GetColumnInfo(key, &info);
    if (SUCCEEDED(hr))
        width = info.uWidth;
    return hr;
}

HRESULT TShellListViewState::SetColumns(const std::vector<PROPERTYKEY> &keys)
{
    Rtl::ComPtr<IColumnManager> manager;
    const HRESULT hr = ViewAs(manager.Put());
    if (FAILED(hr))
        return hr;
    return manager->SetColumns(keys.data(), static_cast<UINT>(keys.size()));
}

HRESULT TShellListViewState::SetColumnWidth(const PROPERTYKEY &key, UINT width)
{
    Rtl::ComPtr<IColumnManager> manager;
    const HRESULT hr = ViewAs(manager.Put());
    if (FAILED(hr))
        return hr;
    CM_COLUMNINFO info{};
    info.cbSize = sizeof(info);
    // Only the field named in the mask is applied, so the zeroed state, name and other widths do
    // not replace the column's own.
    info.dwMask = CM_MASK_WIDTH;
    info.uWidth = width;
    return manager->SetColumnInfo(key, &info);
}

// S_FALSE passes SUCCEEDED as well, so callers must compare with it to recognise an ungrouped
// view.
HRESULT TShellListViewState::GetGroupBy(PROPERTYKEY &key, bool &ascending)
{
    Rtl::ComPtr<IFolderView2> view;
    HRESULT hr = ViewAs(view.Put());
    if (FAILED(hr))
        return hr;
    BOOL up = TRUE;
    hr = view->GetGroupBy(&key, &up);
    if (FAILED(hr))
        return hr;
    ascending = up != FALSE;
    // The shell names no key for a view that is not grouped.
    return hr == S_FALSE || IsNullKey(key) ? S_FALSE : S_OK;
}

HRESULT TShellListViewState::SetGroupBy(const PROPERTYKEY &key, bool ascending)
{
    Rtl::ComPtr<IFolderView2> view;
    const HRESULT hr = ViewAs(view.Put());
    if (FAILED(hr))
        return hr;
    return view->SetGroupBy(key, ascending ? TRUE : FALSE);
}
