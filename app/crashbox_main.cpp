// orvane-crashbox CAPTION TEXT: the box the crash filter shows after a fatal fault. It runs as
// a program of its own because the faulting process can no longer safely draw a window.
// With ORVANE_CRASHBOX_RECORD set to a file, it appends "CAPTION\nTEXT" there instead of
// showing anything (for tests).

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/message_box.h"

int main(int argc, char** argv) {
    const char* caption = argc > 1 ? argv[1] : "";
    const char* text = argc > 2 ? argv[2] : "";
    if (const char* record = std::getenv("ORVANE_CRASHBOX_RECORD")) {
        FILE* file = std::fopen(record, "ab");
        if (!file) return 1;
        std::fprintf(file, "%s\n%s", caption, text);
        return std::fclose(file) == 0 ? 0 : 1;
    }
    QApplication app(argc, argv);
    ShowMessageBox(nullptr, text, caption, MessageBoxButtons::Ok);
    return 0;
}
