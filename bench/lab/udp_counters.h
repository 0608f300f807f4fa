#pragma once
// The UDP counters of the network namespace the bench runs in.

// RcvbufErrors from /proc/net/snmp: datagrams dropped because a receive buffer was full.
// -1 when it cannot be read.
long long ReceiveBufferErrors();
