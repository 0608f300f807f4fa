#pragma once
// The crash log: one line in searchtool.log for every fatal fault, then the "Exception" box, then
// the process ends as the fault would have ended it. The log lies beside the program when the
// user may write there (a copy in a folder of its own), else in the user's state folder
// ($XDG_STATE_HOME/orvane, default ~/.local/state/orvane), as for an installed program.

#include <signal.h>

#include <string>

// Where the crash log of a program in moduleDir goes: moduleDir/searchtool.log when that
// folder is writable, else searchtool.log in the user's state folder, which is created. When
// neither can be written the path beside the program is given, and lines are lost.
std::string CrashLogPath(const std::string& moduleDir);

// The crash box program: orvane-crashbox beside the program, else where the installation keeps
// its helper programs (libexec/orvane of its prefix, found from moduleDir).
std::string CrashBoxPath(const std::string& moduleDir);

// Appends line as it stands (it carries its own line feed) to the crash log of the program in
// g_strModuleDir. When the file cannot be opened the line is lost.
void WriteCrashLog(const std::string& line);

// Reports one fatal signal: writes the crash-log line, with the signal given the code of the
// equivalent exception, and shows the "Exception" box. Returns 1: the process is to end.
// Async-signal-safe; uses only what InstallCrashFilter prepared.
int CrashFilter(int signalNumber, const siginfo_t* info, const void* context);

// Routes SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT of every thread to CrashFilter, then to
// their default action. Call once, after g_strModuleDir is set: the log path, the box
// program and the box caption are prepared here.
// Also gives the calling thread its alternate signal stack.
void InstallCrashFilter();

// Gives the calling thread an alternate signal stack, so that a stack overflow on it is
// still logged. Threads of the program call it when they start; it is freed at thread end.
void InstallCrashStackForThisThread();
