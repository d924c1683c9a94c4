// TEMPORARY: stands in for the path probe's definition until the branches are merged.
#include "Zivuvuru/PathProbe.h"

TBrowseFailure ClassifyBrowseFailure(HRESULT hr)
{
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) ||
                   hr == E_INVALIDARG
               ? TBrowseFailure::bfUnavailable
               : TBrowseFailure::bfError;
}
