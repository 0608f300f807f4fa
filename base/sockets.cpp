/*
 * Ignores SIGPIPE for the whole process so a write to a closed socket returns an error instead.
 */
#include "base/sockets.h"

#include <signal.h>

int StartSockets() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return sigaction(SIGPIPE, &ignore, nullptr) == 0 ? 0 : -1;
}
