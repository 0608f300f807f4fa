/*
 * Creates the application and runs the wizard; the exit status is always 0.
 */
#include "app/OrvaneApp.h"

int main(int argc, char** argv) {
    COrvaneApp app(argc, argv);
    app.InitInstance();
    return 0;
}
