#pragma once
// The files that ship in the program's folder: keeping the hook libraries whole across updates,
// replacing and deleting them, and the clean-up of a program's data on uninstall.
#include <windows.h>

#include <string>

#include "Common/ProgramFolder.h"

// Restores the file fileName of the program's folder from its "_new" or "_backup" copy when it is
// missing, and keeps a "_backup" copy of it. A library that an update could not replace while other
// processes held it is so put in place at the next start, and every present library has a backup.
void CheckProgramFile(const std::wstring &fileName);
// Makes CheckProgramFile the check behind CheckFile (Common/ProgramFolder.h), which the folder menu's
// set-up runs over the hook libraries.
void InstallFileCheck();

// Deletes fileName in the program's folder when it is there; a file in use is deleted at the next
// restart instead. False when neither worked.
bool DeleteProgramFile(const std::wstring &fileName);

// How an update run of one file ended; the maintenance runs turn it into their exit code.
enum class TUpdateResult
{
    Done,    // replaced, scheduled for the restart, or nothing to do
    Failed,  // a file step failed
    Refused, // the "_new" copy did not pass the check; nothing was touched
};

// Replaces fileName in the program's folder by its "_new" copy, keeping a "_backup" copy. The copy
// is taken only when it is a whole library of the kind the name stands for and, while the running
// program's file is signed, validly signed by the same signer, whatever the installed file is; it is
// read through one handle that nobody may write while it is checked and copied. The backup keeps the
// last library that worked until the new one is in place and read back. A file in use is replaced at
// the next restart of Windows.
TUpdateResult UpdateFile(const std::wstring &fileName);

// The maintenance runs' exit codes, which the installer reads; a run that did several steps answers
// the worst (the highest).
enum TMaintenanceExitCode : int
{
    ecDone = 0,    // done, or nothing to do
    ecFailed = 1,  // a file or registry step failed
    ecRefused = 2, // a new library copy was refused
};

int MaintenanceExitCode(TUpdateResult result);

// True when both files can be read and their MD5 digests are equal.
bool FilesEqualByMd5(const std::wstring &file1, const std::wstring &file2);
// The MD5 digest of the file's contents as 32 lower-case hexadecimal digits; empty on failure.
std::wstring FileMd5(const std::wstring &path);

// Creates the empty "restart_required" marker in the program's folder, deleted at the next restart
// of Windows. False when it could not be made or scheduled.
bool SetRestartRequired();

// Removes the program's registry key and configuration folder on uninstall, and the suite's and the
// maker's keys and the data folder once nothing of another program is left in them. False when a
// step failed (each is logged).
bool EraseProgramData(const std::wstring &programName);

// Why a replacement copy of fileName is refused, or empty when it may take the place of the installed
// file. newCopy is open for reading without write or delete sharing, and its bytes are read into
// contents.
std::wstring CheckReplacement(const std::wstring &fileName, HANDLE newCopy, const std::wstring &newCopyPath,
                              std::string &contents);

namespace ProgramFilesTesting
{
// Schedules a move of from to to (an empty to: a deletion) at the next restart of Windows; false with
// the system's error set when it cannot.
using TRestartMove = bool (*)(const std::wstring &from, const std::wstring &to);
// Stands in for the system's scheduling of such moves (null: the system's), which only a user without
// the right to schedule them sees fail.
void SetRestartMove(TRestartMove move);
// The file whose signer new library copies must carry (empty: the running program's own).
void SetSignerReference(const std::wstring &path);
} // namespace ProgramFilesTesting
