#pragma once

#include <QApplication>

// The application object: records the program's directory, installs the crash filter and
// runs the wizard frame as a modal dialog. Made once, in main. Its name is the program's
// base name, the caption of message boxes that give none of their own.
class COrvaneApp : public QApplication {
public:
    COrvaneApp(int& argc, char** argv) : QApplication(argc, argv) {}

    // Runs the wizard until the user closes it; returns false, so that the program ends.
    bool InitInstance();
};
