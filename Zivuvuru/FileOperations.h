#pragma once
// The pane's own file operations. Until the asynchronous operations arrive they take no work:
// each answers false ("not done"), so paste falls back to the shell's paste and delete to the
// shell's "delete" verb.
#include <cstddef>

#include "Zivuvuru/JamExtensions.h"

class TZivuvuruInstance;

// In a namespace of their own: the shell's headers name a class FileOperation.
namespace ZivuvuruFileOps
{

// Copies or moves the items of a "Shell IDList Array" block into the destination view's folder.
bool FileOperation(TZivuvuruInstance *destinationZivuvuru, TJamSystemShellView *destinationView,
                   const void *idListArray, size_t size, bool shift, TJamOperationType operation);
// Works on the items selected in the source view, into the destination view's folder.
bool FileOperation(TZivuvuruInstance *destinationZivuvuru, TJamSystemShellView *sourceView,
                   TJamSystemShellView *destinationView, bool shift, TJamOperationType operation);
bool FileOperationDelete(TJamSystemShellView *view, bool shift);
} // namespace ZivuvuruFileOps
