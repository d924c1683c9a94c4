#pragma once
// Crash-safe configuration files. A configuration file is never overwritten in place: a save
// writes "<name>.temp" ending with a closing section that holds "Finish=Success"
// ("IntegrityCheckingSignature", or "End" in combined.ini), then FinishSavingConfiguration keeps
// the old file as "<name>.prev" and moves the new one in. Main thread only.
#include <memory>
#include <string>

#include "Platform/Runtime/MemIniFile.h"

// Loads a configuration file (UTF-8). A file without closing section is replaced by its ".prev"
// copy when one exists, else returned as read. A file that is not valid UTF-8 is moved aside as
// "<name>.bad" and replaced by its ".prev" copy when one exists (a copy that is not UTF-8 either is
// moved aside as "<name>.prev.bad"). A missing file is recovered from a complete ".temp" (the
// newer, interrupted save) or else from the ".prev" copy. Returns null when nothing can be loaded
// (missing, not UTF-8 without a copy, recovery failed); the caller then uses its defaults. A file in
// use is retried for a few seconds; when it still cannot be opened this raises
// (Rtl::EFileStreamError "EFOpenError"), as does an unexpected read failure.
// A file that is still there after a failed load is remembered: FinishSavingConfiguration leaves
// it alone for the rest of the run (or until a later load of it succeeds).
std::unique_ptr<Rtl::MemIniFile> CheckAndLoadConfiguration(const std::wstring &FileName);

// The same load for a process that does not own the file: it writes nothing. Where the form above
// would put a copy in place, this one loads the copy into memory (the ".prev" copy of a file
// without closing section or not UTF-8, the complete ".temp" or ".prev" of a missing file) and
// leaves every file as it is; nor does it change what FinishSavingConfiguration skips.
enum class TConfigLoad
{
    Recover,
    ReadOnly
};
std::unique_ptr<Rtl::MemIniFile> CheckAndLoadConfiguration(const std::wstring &FileName, TConfigLoad mode);

// Completes a save whose new content is already in TempName (empty: FileName + ".temp"). The new
// file replaces the old one only when it ends with the closing line; otherwise the old file stays
// and the temporary file is left behind. For a file the last load could not read, the save is
// skipped and the temporary file deleted. Failures are logged, never raised. True when the new
// file is in place under FileName.
bool FinishSavingConfiguration(const std::wstring &FileName, const std::wstring &TempName = {});
