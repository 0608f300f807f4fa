#pragma once
// Valid datagrams of every type and a table of broken ones, shared by the tests of both ends.

#include <cstdint>
#include <string>
#include <vector>

#include "veskor.h"
#include "wire.h"

namespace veskor::testing {

inline constexpr char kUser[] = "admin";
inline constexpr char kPassword[] = "s3cret";

DeviceRecord SampleRecord();

struct NamedDatagram {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// One well-formed datagram of each type.
std::vector<NamedDatagram> ValidDatagrams();

// Datagrams that every receiver must drop: each valid one cut at every length, and wrong
// magic, version, type, length, sizes, kinds, statuses and counts.
std::vector<NamedDatagram> MalformedDatagrams();

}  // namespace veskor::testing
