#pragma once
// The bug-report archive: the configuration files, logs, process list and registry exports of
// the data folder in "bug-report.zip".
#include <string>

// Builds the archive in the data folder ("bug-report.zip", or the next free numbered name when
// that one is locked); with registry set, the registry exports first. True on success. Runs on a
// worker thread (it never pumps messages); one build at a time.
bool BackupSystem(bool registry);
// The archive built last (empty before the first build).
std::wstring BugReportArchivePath();
// From any thread: the running build stops after the current chunk ("Terminated by user") and adds
// nothing more; it answers False. The next BackupSystem starts afresh.
void CancelBackupSystem();

// Writes "processes.log" (UTF-16) into the log folder: one line per running process with its GDI,
// USER and handle counts, and their totals.
void CreateProcessList();
// Exports "Software\VantrelTools" of the current user and of the machine (32-bit view) into the log
// folder as "cur_opt.reg" and "all_opt.reg", secrets left out.
void BackupRegistry();
// Exports the key below HKEY_CURRENT_USER (currentUser) or HKEY_LOCAL_MACHINE, with its sub-keys, in
// the text format of the system's registry editor (UTF-16) into saveTo + ".reg", or saveTo + "1.reg",
// "2.reg", ... when that file is locked. The values that hold a password, a proxy user, an e-mail
// address or the installation id are written as a comment line. view64 reads the 64-bit view, else
// the 32-bit one. Answers the file written; empty when the key is missing or nothing was written.
std::wstring BackupRegistryKey(const std::wstring &key, const std::wstring &saveTo, bool currentUser, bool view64);

namespace BugReportTesting
{
// The folder BackupSystem treats as the data folder (with a trailing backslash; its log folder is
// "Log\" in it); empty: the program's own.
void SetDataFolder(const std::wstring &folder);
} // namespace BugReportTesting
