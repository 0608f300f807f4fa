#pragma once
// Why the occupancy check is off, in words a user can act on. The check sends ICMP echoes
// through the unprivileged ping socket; the system admits to it only the groups in
// net.ipv4.ping_group_range, and a raw socket needs root. No privilege is ever asked for.

#include <string>

#include "net/network_sources.h"

inline constexpr char kPingGroupRangeFile[] = "/proc/sys/net/ipv4/ping_group_range";

// The two numbers of net.ipv4.ping_group_range as "FIRST LAST" ("1 0" admits nobody); empty
// when the file cannot be read.
std::string ReadPingGroupRange(const char* path = kPingGroupRangeFile);

// One line for a terminal: that the occupancy check is off, why, and what an administrator can
// do about it; `pingGroupRange` as ReadPingGroupRange gives it. Empty for EchoError::kNone.
std::string EchoOffReason(EchoError error, int systemError, const std::string& pingGroupRange);
