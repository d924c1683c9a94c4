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
