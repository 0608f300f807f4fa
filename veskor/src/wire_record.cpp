/*
 * Serialises and parses a DeviceRecord through one field walk, VisitLayout, which drives either
 * the writer or the reader adapter, so both directions share field order and widths. Reserved runs
 * are written as zeros and skipped when read, and dhcp is reduced to 0 or 1 both ways.
 */
#include "wire_record.h"

#include <cstring>

namespace veskor::wire {
namespace {

// The record's layout, once, for both directions: Io is a RecordWriter or a RecordReader.
template <typename Record, typename Io>
void VisitLayout(Record& record, Io& io) {
    // This order and each field's size fix the wire offsets, and with them the digests that
    // wire_known takes over the written bytes.
    io.Text(record.id);
    io.Text(record.version);
    io.Text(record.name);
    io.Reserved(sizeof record.reserved1);
    io.Text(record.takenIp);
    io.Reserved(sizeof record.reserved2);
    io.Text(record.port);
    io.Text(record.ip);
    io.Text(record.mask);
    io.Text(record.mac);
    io.Text(record.gateway);
    io.Reserved(sizeof record.reserved3);
    io.Flag(record.dhcp);
    io.Reserved(sizeof record.reserved4);
    io.Bytes(record.opaque);
    io.Reserved(sizeof record.reserved5);
    io.Text(record.uid);
}

struct RecordWriter {
    ByteWriter& writer;

    template <std::size_t N>
    void Text(const char (&field)[N]) {
        // strnlen stops at N, so an unterminated field is never read past its array.
        writer.Text(std::string_view(field, ::strnlen(field, N)), N);
    }
    void Reserved(std::size_t size) { writer.Zeros(size); }
    // Every nonzero dhcp is written as 1, so records differing only there give the same bytes and
    // digest.
    void Flag(std::int32_t flag) { writer.U32(flag != 0 ? 1 : 0); }
    template <std::size_t N>
    void Bytes(const std::uint8_t (&bytes)[N]) {
        writer.Bytes(bytes);
    }
};

struct RecordReader {
    ByteReader& reader;

    template <std::size_t N>
    void Text(char (&field)[N]) {
        reader.TextInto(field, N);
    }
    void Reserved(std::size_t size) { reader.Skip(size); }
    void Flag(std::int32_t& flag) { flag = reader.U32() != 0 ? 1 : 0; }
    template <std::size_t N>
    void Bytes(std::uint8_t (&bytes)[N]) {
        reader.Bytes(bytes, N);
    }
};

}  // namespace

void WriteRecord(ByteWriter& writer, const DeviceRecord& record) {
    RecordWriter io{writer};
    VisitLayout(record, io);
}

DeviceRecord ReadRecord(ByteReader& reader) {
    // Value-initialised so the reserved fields, which the reader only skips, stay zero.
    DeviceRecord record{};
    RecordReader io{reader};
    VisitLayout(record, io);
    return record;
}

}  // namespace veskor::wire
