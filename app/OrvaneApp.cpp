/*
 * Records the module directory, installs the crash filter, then runs the wizard modally until it
 * closes.
 */
#include "app/OrvaneApp.h"

#include "app/OrvaneDlg.h"
#include "base/crash_log.h"
#include "base/settings.h"

bool COrvaneApp::InitInstance() {
    g_strModuleDir = GetModuleDirectory();
    InstallCrashFilter();
    COrvaneDlg dlg;
    dlg.exec();
    return false;
}
