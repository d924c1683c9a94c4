#pragma once
// Crash-safe configuration files. A configuration file is never overwritten in place: a save
// writes "<name>.temp" ending with a closing section that holds "Finish=Success"
// ("IntegrityCheckingSignature", or "End" in combined.ini), then FinishSavingConfiguration keeps
// the old file as "<name>.prev" and moves the new one in. Main thread only.
#include <memory>
#include <string>

#include "Platform/Runtime/MemIniFile.h"

// Loads a configuration file (UTF-8). A file without closing section is replaced by its ".prev"
// copy when one exists, else returned as read. A missing file is recovered from a complete
// ".temp" (the newer, interrupted save) or else from the ".prev" copy. Returns null when nothing
// can be loaded (missing, not UTF-8, recovery failed); the caller then uses its defaults.
// When the file cannot be opened it waits 1000 ms and tries once more; the second failure raises
// (Rtl::EFileStreamError "EFOpenError"), as does an unexpected read failure.
std::unique_ptr<Rtl::MemIniFile> CheckAndLoadConfiguration(const std::wstring &FileName);

// Completes a save whose new content is already in TempName (empty: FileName + ".temp"). The new
// file replaces the old one only when it ends with the closing line; otherwise the old file stays
// and the temporary file is left behind. Failures are logged, never raised.
void FinishSavingConfiguration(const std::wstring &FileName, const std::wstring &TempName = {});
