#pragma once
// The shell's item ID list array ("Shell IDList Array", and blocks of the same layout such as
// AutoPlay's): a folder and items relative to it, read out of a block or a data object. The blocks
// come from other programs: every read stays inside the block's GlobalSize and refuses a block whose
// contents run past it.
#include <windows.h>

#include <objidl.h>

#include <cstddef>
#include <vector>

#include "Platform/Shell/Pidl.h"

namespace Shl
{

struct TIdListArray
{
    Pidl Folder;
    // Absolute: the folder's list joined with each item's.
    std::vector<Pidl> Items;
};
// The lists of a block of size bytes. False, with nothing, when the offset table, an offset or an ID
// list runs past the block.
bool ParseIdListArray(const void *block, size_t size, TIdListArray &lists);

// Absolute item lists; whoever fills one owns its lists.
using TIDArray = std::vector<Pidl>;

// The same as a folder and its items; parentPidl is set only on success.
bool ReadIDListArray(const void *block, size_t size, Pidl &parentPidl, TIDArray &ids);

// Why a data object gave no lists: the step that failed (null when the block was only refused),
// its result and the system's error then.
struct TIdListReadFailure
{
    const wchar_t *Step = nullptr;
    HRESULT Result = S_OK;
    DWORD LastError = 0;
};
// The lists of a data object's "Shell IDList Array" block (format 0) or of format. parentPidl is set
// only on success; on failure, failure says why.
bool GetIDListArrayFromDataObject(IDataObject *dataObject, Pidl &parentPidl, CLIPFORMAT format, TIDArray &ids,
                                  TIdListReadFailure &failure);

} // namespace Shl
