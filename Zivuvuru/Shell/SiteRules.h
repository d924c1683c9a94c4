#pragma once
// The decisions of the pane's shell-browser site object that do not need a pane: reading the item that
// SelectItem names, and which services QueryService answers.
#include <windows.h>

#include <oaidl.h>
#include <shlguid.h>

#include <vector>

struct TSelectItemTarget
{
    HRESULT Result = E_INVALIDARG;
    // On S_OK: the last item of the list as a one-level list (its SHITEMID and the zero terminator),
    // copied out so that the caller holds no lock on the caller's array while the view selects.
    std::vector<BYTE> LastItem;
};

// Reads SelectItem's argument: an absolute item identifier list packed into a byte array. Anything but
// VT_ARRAY|VT_UI1 with one dimension of bytes whose cb chain ends (with its zero terminator) within the
// array gives E_INVALIDARG; a list of several levels names its last item.
TSelectItemTarget SelectItemTarget(const VARIANT &item);

// QueryService: only the browser services are ours to answer; for them the hosted view is asked first
// (it knows its own interfaces best), then the site object itself. view may be null (no view hosted).
// Any other service gives E_NOINTERFACE.
bool AnswersService(REFGUID service);
HRESULT AnswerQueryService(REFGUID service, REFIID iid, void **object, IUnknown *view, IUnknown *self);
