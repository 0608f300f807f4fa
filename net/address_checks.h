#pragma once
// The checks that a new camera address and subnet mask must pass.

#include "net/icmp_echo.h"

// 1 when `ip` may be given to a camera on the subnet of `mask`, else 0. `occupied` becomes 1
// only when the address is rejected because it answered an echo within 10 ms.
int IsAddressUsable(CIcmpEcho& echo, const char* ip, const char* mask, int* occupied);

// 1 when `mask` is a subnet mask: one bits without a gap from the top, neither 0 nor all ones.
int IsMaskValid(const char* mask);
