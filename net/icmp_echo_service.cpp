/*
 * Builds the one CIcmpEcho on first call, wired to Linux sources that outlive it.
 */
#include "net/system_sources.h"

CIcmpEcho& GetIcmpEcho() {
    static const SystemAdapterSource adapters;
    static const SystemTrafficSource traffic;
    static const SystemHostSource host;
    static SocketEchoSender echo;
    // Declared after its sources, so at exit it is destroyed before them.
    static CIcmpEcho service({adapters, traffic, host, echo});
    return service;
}
