/*
 * Builds and checks the known-answer Bloom filters. SummariseKnown salts each digest, files it in
 * slice hash % slices and sets kKnownHashes bits in that slice's filter. Judge repeats the
 * salting, slice choice and bit positions for one digest, taking the bit count from the filter's
 * size, so both ends must use the probe's salt.
 */
#include "wire_known.h"

#include <algorithm>

#include "wire_record.h"

namespace veskor::wire {
namespace {

// The digest with the probe's salt, mixed so that every bit of it depends on every bit of both.
std::uint64_t Salted(std::uint64_t digest, std::uint16_t salt) {
    std::uint64_t z = digest ^ (salt * 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// The filter bit of the j-th hash of a salted digest, in a filter of `bits` bits.
std::uint64_t BitOf(std::uint64_t hash, unsigned j, std::uint64_t bits) {
    const std::uint64_t first = hash & 0xffffffffULL;
    // The step is forced odd, so it is never a multiple of the even bit count and the hashes move
    // along the filter; hash 0x0000000300000005 in 80 bits gives bits 5, 8, 11.
    const std::uint64_t step = (hash >> 32) | 1;
    return (first + j * step) % bits;
}

}  // namespace

std::uint64_t RecordDigest(std::span<const std::uint8_t> recordBytes) {
    std::uint64_t digest = 0xcbf29ce484222325ULL;
    for (std::uint8_t byte : recordBytes) {
        digest ^= byte;
        digest *= 0x100000001b3ULL;
    }
    return digest;
}

std::uint64_t RecordDigest(const DeviceRecord& record) {
    ByteWriter writer;
    WriteRecord(writer, record);
    return RecordDigest(writer.Data());
}

KnownVerdict Judge(const KnownAnswers& known, std::uint64_t digest) {
    const std::uint64_t hash = Salted(digest, known.salt);
    // A slice count of zero would divide by zero; a device tests the same hash % slices that
    // SummariseKnown used to file its digest.
    if (known.slices == 0 || hash % known.slices != known.slice) return KnownVerdict::kOtherSlice;
    const std::uint64_t bits = known.filter.size() * 8;
    // An empty filter names nobody and keeps BitOf from dividing by zero.
    if (bits == 0) return KnownVerdict::kNotNamed;
    for (unsigned j = 0; j < known.hashes; ++j) {
        const std::uint64_t bit = BitOf(hash, j, bits);
        if (!(known.filter[bit / 8] & (1u << (bit % 8)))) return KnownVerdict::kNotNamed;
    }
    return KnownVerdict::kNamed;
}

std::vector<KnownAnswers> SummariseKnown(std::span<const std::uint64_t> digests,
                                         std::uint16_t salt) {
    // One slice per kRecordsPerSlice digests, rounded up and kept within 1..255 to fit the uint8
    // fields: 1700 digests give 3 slices, none give 1.
    const std::size_t slices =
        std::clamp<std::size_t>((digests.size() + kRecordsPerSlice - 1) / kRecordsPerSlice, 1, 255);
    std::vector<std::vector<std::uint64_t>> hashes(slices);
    for (std::uint64_t digest : digests) {
        const std::uint64_t hash = Salted(digest, salt);
        hashes[hash % slices].push_back(hash);
    }
    std::vector<KnownAnswers> summaries;
    for (std::size_t slice = 0; slice < slices; ++slice) {
        // Empty slices yield no probe, so no digests yield an empty vector.
        if (hashes[slice].empty()) continue;
        KnownAnswers known{.salt = salt,
                           .slices = static_cast<std::uint8_t>(slices),
                           .slice = static_cast<std::uint8_t>(slice),
                           .hashes = kKnownHashes,
                           .filter = {}};
        // About kFilterBitsPerRecord bits per record, rounded up to whole bytes: 567 records give
        // 709 bytes. Past kMaxKnownFilterBytes the filter is capped, leaving fewer bits per
        // record.
        known.filter.resize(std::clamp<std::size_t>(
            (hashes[slice].size() * kFilterBitsPerRecord + 7) / 8, 1, kMaxKnownFilterBytes));
        const std::uint64_t bits = known.filter.size() * 8;
        for (std::uint64_t hash : hashes[slice]) {
            for (unsigned j = 0; j < known.hashes; ++j) {
                const std::uint64_t bit = BitOf(hash, j, bits);
                known.filter[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
            }
        }
        summaries.push_back(std::move(known));
    }
    return summaries;
}

}  // namespace veskor::wire
