#pragma once

// Readies the process for network use; 0 on success, -1 on failure. Linux needs no start-up
// of its own, but a peer that closes a connection while we write must not end the program,
// so SIGPIPE is ignored: the write fails with EPIPE and the caller sees an ordinary error.
int StartSockets();
