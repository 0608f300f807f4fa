#pragma once
// IPv4 addresses as the wizard shows and exchanges them: dotted-decimal text, compared as
// 32-bit numbers in host byte order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Strict a.b.c.d with four decimal parts 0..255. 255.255.255.255 reads as not parsing: it is
// the value that the system's classic parser returns for bad text, and the checks of the
// wizard treat both alike.
std::optional<std::uint32_t> ParseAddressText(std::string_view text);

std::string FormatAddress(std::uint32_t hostOrder);

// A TCP port as a device reports it: decimal digits only, 1..65535. Anything else reads as not
// parsing, never as a number cut to 16 bits.
std::optional<std::uint16_t> ParsePortText(std::string_view text);
