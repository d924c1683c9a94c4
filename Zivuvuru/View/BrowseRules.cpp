/*
 * Sorts a failed HRESULT into the unavailable-path page or a reported error. Each listed Win32
 * code matches wrapped or plain: 3 and 0x80070003 both give bfUnavailable.
 */
#include "Zivuvuru/View/BrowseRules.h"

TBrowseFailure ClassifyBrowseFailure(HRESULT hr)
{
    static constexpr DWORD unavailable[] = {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_INVALID_DRIVE,
                                            ERROR_NOT_READY,      ERROR_BAD_NETPATH,    ERROR_BAD_NET_NAME,
                                            ERROR_NO_NETWORK};
    if (hr == E_INVALIDARG)
        return TBrowseFailure::bfUnavailable;
    for (DWORD code : unavailable)
        if (hr == HRESULT_FROM_WIN32(code) || static_cast<DWORD>(hr) == code)
            return TBrowseFailure::bfUnavailable;
    return TBrowseFailure::bfError;
}
