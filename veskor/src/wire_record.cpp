#include "wire_record.h"

#include <cstring>

namespace veskor::wire {
namespace {

template <std::size_t N>
void WriteField(ByteWriter& writer, const char (&field)[N]) {
    writer.Text(std::string_view(field, ::strnlen(field, N)), N);
}

template <std::size_t N>
void ReadField(ByteReader& reader, char (&field)[N]) {
    reader.TextInto(field, N);
}

}  // namespace

void WriteRecord(ByteWriter& writer, const DeviceRecord& record) {
    WriteField(writer, record.id);
    WriteField(writer, record.version);
    WriteField(writer, record.name);
    writer.Zeros(sizeof record.reserved1);
    WriteField(writer, record.takenIp);
    writer.Zeros(sizeof record.reserved2);
    WriteField(writer, record.port);
    WriteField(writer, record.ip);
    WriteField(writer, record.mask);
    WriteField(writer, record.mac);
    WriteField(writer, record.gateway);
    writer.Zeros(sizeof record.reserved3);
    writer.U32(record.dhcp != 0 ? 1 : 0);
    writer.Zeros(sizeof record.reserved4);
    writer.Bytes(record.opaque);
    writer.Zeros(sizeof record.reserved5);
    WriteField(writer, record.uid);
}

DeviceRecord ReadRecord(ByteReader& reader) {
    DeviceRecord record{};
    ReadField(reader, record.id);
    ReadField(reader, record.version);
    ReadField(reader, record.name);
    reader.Skip(sizeof record.reserved1);
    ReadField(reader, record.takenIp);
    reader.Skip(sizeof record.reserved2);
    ReadField(reader, record.port);
    ReadField(reader, record.ip);
    ReadField(reader, record.mask);
    ReadField(reader, record.mac);
    ReadField(reader, record.gateway);
    reader.Skip(sizeof record.reserved3);
    record.dhcp = reader.U32() != 0 ? 1 : 0;
    reader.Skip(sizeof record.reserved4);
    reader.Bytes(record.opaque, sizeof record.opaque);
    reader.Skip(sizeof record.reserved5);
    ReadField(reader, record.uid);
    return record;
}

}  // namespace veskor::wire
