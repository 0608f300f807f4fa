#pragma once
// Known answers, for both ends: the PC names the records of the answers it heard in a Bloom
// filter carried by a probe, and the devices named stay silent, so that the later probes of a
// search bring only the answers still missing. Every record is hashed from its 484 wire bytes,
// so a device whose record changed since it was heard is not named. The hashes are spelled out
// in docs/protocol.md (section 2, known answers) for other peers.

#include <cstdint>
#include <span>
#include <vector>

#include "wire.h"

namespace veskor::wire {

// FNV-1a, 64 bits, over the 484 bytes of a record as an Answer carries it.
std::uint64_t RecordDigest(std::span<const std::uint8_t> recordBytes);
std::uint64_t RecordDigest(const DeviceRecord& record);

enum class KnownVerdict {
    kOtherSlice,  // the probe is not for this record's device
    kNamed,       // its answer was heard: it stays silent
    kNotNamed,    // it answers as to a spread probe
};
KnownVerdict Judge(const KnownAnswers& known, std::uint64_t digest);

// The filters for the records heard: one probe's worth per slice that holds any record, about
// kRecordsPerSlice records a slice and kFilterBitsPerRecord bits each, so that about one device
// in a hundred is named without having been heard.
inline constexpr std::size_t kRecordsPerSlice = 800;
inline constexpr std::size_t kFilterBitsPerRecord = 10;
inline constexpr std::uint8_t kKnownHashes = 7;
std::vector<KnownAnswers> SummariseKnown(std::span<const std::uint64_t> digests,
                                         std::uint16_t salt);

}  // namespace veskor::wire
