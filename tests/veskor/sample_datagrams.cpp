/*
 * Builds the shared test data: a filled-in sample record, one valid datagram of each type from the
 * wire encoders, and a table of malformed variants. The variants are edited copies of the valid
 * ones. The helpers take the datagram by value and return the edited copy, so variants never share
 * bytes. They assume the magic at byte 0, the version at 4, the type at 5, and a big-endian
 * payload length at 6 and 7 counting the bytes after kHeaderSize.
 */
#include "tests/veskor/sample_datagrams.h"

#include <algorithm>
#include <cstring>

#include "wire_body.h"

namespace veskor::testing {
namespace {

using wire::kHeaderSize;

std::vector<std::uint8_t> WithByte(std::vector<std::uint8_t> bytes, std::size_t at,
                                   std::uint8_t value) {
    // at() throws std::out_of_range for an offset past the end instead of writing there.
    bytes.at(at) = value;
    return bytes;
}

std::vector<std::uint8_t> WithLength(std::vector<std::uint8_t> bytes, std::uint16_t length) {
    // Big-endian: for a length of 300, byte 6 gets 0x01 and byte 7 gets 0x2C.
    bytes.at(6) = static_cast<std::uint8_t>(length >> 8);
    bytes.at(7) = static_cast<std::uint8_t>(length);
    return bytes;
}

// Grows or shrinks the datagram and writes the matching length, so only the size is wrong.
std::vector<std::uint8_t> Resized(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size, 0);
    // The length excludes the header, so growing the datagram by 16 bytes raises it by exactly 16.
    return WithLength(std::move(bytes), static_cast<std::uint16_t>(size - kHeaderSize));
}

std::vector<std::uint8_t> SampleCommand() {
    const auto body = wire::EncodeBody(wire::PortSetting{"8080"});
    // SampleReply decodes this same command, so the reply it builds answers this command.
    return *wire::EncodeCommand(wire::Token{1, 2, 3, 4, 5, 6, 7, 8}, "CAM-1", wire::Nonce{9},
                                SetPort, kUser, *body, kPassword);
}

std::vector<std::uint8_t> SampleReply() {
    auto command = std::get<wire::Command>(*wire::Decode(SampleCommand()));
    return wire::EncodeReply(command, wire::kStatusDone, SampleRecord(), kPassword);
}

}  // namespace

DeviceRecord SampleRecord() {
    DeviceRecord record{};
    std::strcpy(record.id, "CAM-1");
    std::strcpy(record.version, "V5.2.1");
    std::strcpy(record.name, "Porte d\xC3\xA9p\xC3\xB4t");
    std::strcpy(record.port, "80");
    std::strcpy(record.ip, "192.168.1.88");
    std::strcpy(record.mask, "255.255.255.0");
    std::strcpy(record.mac, "00:11:22:33:44:55");
    std::strcpy(record.gateway, "192.168.1.1");
    record.dhcp = 1;
    // The sixteen opaque bytes run from 0xA0 to 0xAF, which is the hex the JSON test expects.
    for (int i = 0; i < 16; ++i) record.opaque[i] = static_cast<std::uint8_t>(0xA0 + i);
    std::strcpy(record.uid, "UID-0001");
    return record;
}

std::vector<NamedDatagram> ValidDatagrams() {
    const wire::Token token{8, 7, 6, 5, 4, 3, 2, 1};
    return {
        {"probe", wire::EncodeProbe()},
        {"answer", wire::EncodeAnswer(SampleRecord())},
        {"challenge request", wire::EncodeChallengeRequest(token, "CAM-1")},
        {"challenge", wire::EncodeChallenge(token, "CAM-1", wire::Nonce{42})},
        {"command", SampleCommand()},
        {"reply", SampleReply()},
    };
}

std::vector<NamedDatagram> MalformedDatagrams() {
    std::vector<NamedDatagram> table;
    for (const auto& valid : ValidDatagrams()) {
        // Every proper prefix, from empty to one byte short, becomes its own case.
        for (std::size_t size = 0; size < valid.bytes.size(); ++size) {
            table.push_back({valid.name + " cut to " + std::to_string(size),
                             {valid.bytes.begin(), valid.bytes.begin() + size}});
        }
        const auto& bytes = valid.bytes;
        // The intact payload length, which is the base for the off-by-one length cases.
        const auto length = static_cast<std::uint16_t>(bytes.size() - kHeaderSize);
        table.push_back({valid.name + " wrong magic", WithByte(bytes, 0, 'X')});
        table.push_back({valid.name + " version 0", WithByte(bytes, 4, 0)});
        table.push_back({valid.name + " version 2", WithByte(bytes, 4, 2)});
        table.push_back({valid.name + " type 0", WithByte(bytes, 5, 0)});
        table.push_back({valid.name + " type 7", WithByte(bytes, 5, 7)});
        table.push_back({valid.name + " length one short", WithLength(bytes, length - 1)});
        table.push_back({valid.name + " length one over", WithLength(bytes, length + 1)});
        table.push_back({valid.name + " length 65535", WithLength(bytes, 0xFFFF)});
        // Appending a byte without updating the length leaves size and length one apart.
        auto trailing = bytes;
        trailing.push_back(0);
        table.push_back({valid.name + " trailing byte", trailing});
        // Here size and length agree, but the payload is 16 bytes longer than the type's own.
        table.push_back({valid.name + " grown with length", Resized(bytes, bytes.size() + 16)});
    }
    const auto answer = wire::EncodeAnswer(SampleRecord());
    // One byte over kMaxDatagramSize, with a consistent length.
    table.push_back({"oversized", Resized(answer, wire::kMaxDatagramSize + 1)});
    // Sets the type byte to 1 while keeping the answer's payload.
    table.push_back({"answer as probe", WithByte(answer, 5, 1)});
    // A text field without its terminating zero: the record's name (41 bytes at 8 + 107).
    auto unterminated = answer;
    std::fill_n(unterminated.begin() + 8 + 107, 41, 'n');
    table.push_back({"answer name without its zero", unterminated});

    // Command: kind at 8+8+74+16 = 106, user at 110, body length at 174.
    const auto command = SampleCommand();
    table.push_back({"command kind 3", WithByte(command, 109, 3)});
    table.push_back({"command kind 2^32-1", WithByte(WithByte(command, 106, 0xFF), 109, 0xFF)});
    table.push_back(
        {"command body length 65535", WithByte(WithByte(command, 174, 0xFF), 175, 0xFF)});
    table.push_back({"command body length 0", WithByte(WithByte(command, 174, 0), 175, 0)});
    // A valid kind whose expected body differs from the port body that follows.
    table.push_back({"command body of another kind", WithByte(command, 109, SetDeviceName)});

    // Reply: kind at 106, status at 110.
    const auto reply = SampleReply();
    // Bytes 0x04 and 0xB0 read big-endian are 1200.
    table.push_back({"reply status 1200", WithByte(WithByte(reply, 110, 0x04), 111, 0xB0)});
    table.push_back({"reply status 0", WithByte(WithByte(reply, 110, 0), 111, 0)});
    table.push_back({"reply kind 0", WithByte(reply, 109, 0)});
    return table;
}

}  // namespace veskor::testing
