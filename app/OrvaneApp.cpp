#include "app/OrvaneApp.h"

#include "app/OrvaneDlg.h"
#include "app/crash_log.h"
#include "app/settings.h"

bool COrvaneApp::InitInstance() {
    g_strModuleDir = GetModuleDirectory();
    InstallCrashFilter();
    COrvaneDlg dlg;
    dlg.exec();
    return false;
}
