/*
 * Runs ClassifyBrowseFailure over a table of HRESULTs and checks which ones lead to the
 * unavailable page and which are reported as errors.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "Zivuvuru/View/BrowseRules.h"

TEST(BrowseFailure, MissingPathsShowThePageOtherFailuresAreErrors)
{
    struct Case
    {
        HRESULT hr;
        TBrowseFailure failure;
    };
    // A Win32 code counts both wrapped and bare: HRESULT_FROM_WIN32 turns code 2 into 0x80070002,
    // and a plain 2 must give the same result although its clear top bit marks it as a success
    // code. The low word alone must not decide, since 0x80040002 also ends in 2 but belongs to
    // another facility and stays an error.
    const Case cases[] = {
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), TBrowseFailure::bfUnavailable},
        {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), TBrowseFailure::bfUnavailable},
        {HRESULT_FROM_WIN32(ERROR_INVALID_DRIVE), TBrowseFailure::bfUnavailable},
        {HRESULT_FROM_WIN32(ERROR_NOT_READY), TBrowseFailure::bfUnavailable},
        {HRESULT_FROM_WIN32(ERROR_BAD_NETPATH), TBrowseFailure::bfUnavailable},
        {HRESULT_FROM_WIN32(ERROR_BAD_NET_NAME), TBrowseFailure::bfUnavailable},
        {HRESULT_FROM_WIN32(ERROR_NO_NETWORK), TBrowseFailure::bfUnavailable},
        {static_cast<HRESULT>(2), TBrowseFailure::bfUnavailable},
        {static_cast<HRESULT>(3), TBrowseFailure::bfUnavailable},
        {static_cast<HRESULT>(15), TBrowseFailure::bfUnavailable},
        {static_cast<HRESULT>(21), TBrowseFailure::bfUnavailable},
        {static_cast<HRESULT>(53), TBrowseFailure::bfUnavailable},
        {static_cast<HRESULT>(67), TBrowseFailure::bfUnavailable},
        {static_cast<HRESULT>(1222), TBrowseFailure::bfUnavailable},
        {E_INVALIDARG, TBrowseFailure::bfUnavailable},
        {E_FAIL, TBrowseFailure::bfError},
        {E_NOTIMPL, TBrowseFailure::bfError},
        {E_OUTOFMEMORY, TBrowseFailure::bfError},
        {E_ACCESSDENIED, TBrowseFailure::bfError},
        {HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME), TBrowseFailure::bfError},
        {static_cast<HRESULT>(5), TBrowseFailure::bfError},
        {static_cast<HRESULT>(0x80040002), TBrowseFailure::bfError}, // another facility's code 2
    };
    // The value is printed in hex because the rows have no name.
    for (const Case &c : cases)
        EXPECT_EQ(ClassifyBrowseFailure(c.hr), c.failure) << std::hex << static_cast<unsigned long>(c.hr);
}
