#pragma once
// The crash log: one line in searchtool.log beside the program for every fatal fault, then the
// "Exception" box, then the process ends as the fault would have ended it.

#include <signal.h>

#include <string>

// Appends line as it stands (it carries its own line feed) to searchtool.log in
// g_strModuleDir. When the file cannot be opened the line is lost.
void WriteCrashLog(const std::string& line);

// Reports one fatal signal: writes the crash-log line, with the signal given the code of the
// equivalent exception, and shows the "Exception" box. Returns 1: the process is to end.
// Async-signal-safe; uses only what InstallCrashFilter prepared.
int CrashFilter(int signalNumber, const siginfo_t* info, const void* context);

// Routes SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT of every thread to CrashFilter, then to
// their default action. Call once, after g_strModuleDir is set: the log path, the box
// program orvane-crashbox beside the program and the box caption are prepared here.
// Also gives the calling thread its alternate signal stack.
void InstallCrashFilter();

// Gives the calling thread an alternate signal stack, so that a stack overflow on it is
// still logged. Threads of the program call it when they start; it is freed at thread end.
void InstallCrashStackForThisThread();
