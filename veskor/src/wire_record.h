#pragma once
// The 484-byte DeviceRecord on the wire: its fields at their own offsets, texts zero-padded,
// dhcp as a 32-bit big-endian number, reserved bytes zero (ignored when read).

#include "veskor.h"
#include "wire_bytes.h"

namespace veskor::wire {

void WriteRecord(ByteWriter& writer, const DeviceRecord& record);
// Every text field comes out terminated within its field and zero after its text; reserved
// bytes come out zero; dhcp comes out 0 or 1.
DeviceRecord ReadRecord(ByteReader& reader);

}  // namespace veskor::wire
