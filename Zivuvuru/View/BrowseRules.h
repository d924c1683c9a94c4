#pragma once
// How the list view and its pane judge a failed parse or browse by its result.
#include <windows.h>

#include <cstdint>

// How a failed parse or browse is shown.
enum class TBrowseFailure : uint8_t
{
    bfUnavailable, // the unavailable-path page
    bfError,       // logged and reported as failure
};
// Win32 codes 2, 3, 15, 21, 53, 67, 1222 (as HRESULTs or plain) and E_INVALIDARG: the page.
TBrowseFailure ClassifyBrowseFailure(HRESULT hr);
