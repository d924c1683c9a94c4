#include "Zivuvuru/FileOperations.h"

// The asynchronous operations are not there yet: every request is declined, and the callers take
// the shell's own paste and delete instead.
namespace ZivuvuruFileOps
{

bool FileOperation(TZivuvuruInstance *, TJamSystemShellView *, const void *, size_t, bool, TJamOperationType)
{
    return false;
}

bool FileOperation(TZivuvuruInstance *, TJamSystemShellView *, TJamSystemShellView *, bool, TJamOperationType)
{
    return false;
}

bool FileOperationDelete(TJamSystemShellView *, bool)
{
    return false;
}

} // namespace ZivuvuruFileOps
