#pragma once
// ICMP echo requests and the test whether a received packet answers one.

#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::size_t kIcmpHeaderSize = 8;
// Every request carries the 4-byte payload "ping".
constexpr std::size_t kEchoRequestSize = kIcmpHeaderSize + 4;

std::array<std::uint8_t, kEchoRequestSize> BuildEchoRequest(std::uint16_t identifier,
                                                            std::uint16_t sequence);

// True when `packet` is the echo reply to the request with `identifier` and `sequence`.
// `withIpHeader`: the packet starts with its IPv4 header (raw sockets); else with the ICMP
// header (ping sockets).
bool IsEchoReplyTo(const std::uint8_t* packet, std::size_t length, bool withIpHeader,
                   std::uint16_t identifier, std::uint16_t sequence);
