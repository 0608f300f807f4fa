/*
 * Forwards each echo to the injected sender and remembers why the latest one could not be sent.
 */
#include "net/icmp_echo.h"

CIcmpEcho::CIcmpEcho(const Sources& sources) : m_sources(sources) {}

CIcmpEcho::~CIcmpEcho() {
    // Cancelling first waits for a running suggestion callback to end before the members it uses
    // are destroyed.
    m_timer.Cancel();
}

std::uint32_t CIcmpEcho::SendEcho(std::uint32_t address, std::uint32_t timeoutMs) {
    const EchoResult result = m_sources.echo.SendEcho(address, timeoutMs);
    m_lastEchoSystemError.store(result.systemError);
    m_lastEchoError.store(result.error);
    return result.error == EchoError::kNone ? result.status : kEchoAnswered;
}
