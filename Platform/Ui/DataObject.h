#pragma once
// Data objects for OLE drag and drop and the clipboard: our own object holding blocks of global
// memory, the file list (CF_HDROP) and the shell's item ID list array ("Shell IDList Array"), built
// and read. The blocks come from other programs: every read stays inside the block's GlobalSize and
// refuses a block whose contents run past it.
#include <windows.h>

#include <objidl.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "Platform/Runtime/ComPtr.h"
#include "Platform/Shell/IdListArray.h"
#include "Platform/Shell/Pidl.h"

namespace Ui
{

// The registered format "Shell IDList Array".
CLIPFORMAT ShellIdListFormat();

// An empty data object of ours. It gives out copies of its blocks (TYMED_HGLOBAL) and takes any
// block set on it (a drop target sets "Performed DropEffect" and the like).
Rtl::ComPtr<IDataObject> NewDataObject();
// Puts block under format into data, which owns it from then on; on failure the block is freed.
HRESULT SetDataBlock(IDataObject *data, CLIPFORMAT format, HGLOBAL block);

// A CF_HDROP block (wide names) of paths; null when a path is empty or the memory is short.
HGLOBAL BuildFileList(const std::vector<std::wstring> &paths);
// A "Shell IDList Array" block: the folder (null: the desktop) and items relative to it; null when
// the memory is short.
HGLOBAL BuildIdListArray(PCIDLIST_ABSOLUTE folder, const std::vector<PCUIDLIST_RELATIVE> &items);

// The names of a CF_HDROP block of size bytes (wide or ANSI). False, with no names, when the header
// or the list does not fit in the block or the list is not terminated inside it.
bool ParseFileList(const void *block, size_t size, std::vector<std::wstring> &paths);

// The lists of a "Shell IDList Array" block live with the shell's item lists.
using Shl::ParseIdListArray;
using Shl::TIdListArray;

// The same, read from a data object (the block's size is its GlobalSize). False when the data
// object has no such block or the block is refused.
bool ReadFileList(IDataObject *data, std::vector<std::wstring> &paths);
bool ReadIdListArray(IDataObject *data, TIdListArray &lists);

} // namespace Ui
