/*
 * Exercises the wire codec end to end. Each sample datagram must decode to the variant alternative
 * at its own position, and malformed ones must decode to nothing. An encoded answer must put each
 * record text at a fixed offset after the header, and command bodies must refuse texts longer than
 * their fields. Probe tests pin the exact bytes of the plain, windowed, paced and known-answers
 * forms and the bounds decoding puts on them. Known-answer summaries are checked for no missed and
 * few falsely named records, and proofs for depending on the password and every byte before them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/veskor/sample_datagrams.h"
#include "wire.h"
#include "wire_body.h"
#include "wire_known.h"

namespace veskor::wire {
namespace {

using testing::kPassword;
using testing::SampleRecord;

// Compares the whole object byte by byte, padding and reserved arrays included, so two records
// match only if every byte does, not just each text up to its terminator.
bool SameRecord(const DeviceRecord& a, const DeviceRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(WireTest, EveryTypeRoundTrips) {
    const auto valid = testing::ValidDatagrams();
    // The loop below needs the sample order to match the alternative order of the decoded variant,
    // so there are exactly six samples, one per alternative.
    ASSERT_EQ(valid.size(), 6u);
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto message = Decode(valid[i].bytes);
        ASSERT_TRUE(message) << valid[i].name;
        // index() is the alternative held by the variant Decode returns; sample i must decode to
        // alternative i.
        EXPECT_EQ(message->index(), i) << valid[i].name;
    }
    // Sample 1 is an answer, and its record must survive decoding byte for byte.
    const auto answer = std::get<Answer>(*Decode(valid[1].bytes));
    EXPECT_TRUE(SameRecord(answer.record, SampleRecord()));

    const auto challenge = std::get<Challenge>(*Decode(valid[3].bytes));
    EXPECT_EQ(challenge.token, (Token{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(challenge.deviceId, "CAM-1");
    EXPECT_EQ(challenge.nonce, Nonce{42});

    const auto command = std::get<Command>(*Decode(valid[4].bytes));
    EXPECT_EQ(command.kind, static_cast<std::uint32_t>(SetPort));
    EXPECT_EQ(command.user, "admin");
    // A command carries its body as raw bytes; DecodeBody reads them according to the command's
    // kind, here giving a port setting.
    EXPECT_EQ(std::get<PortSetting>(*DecodeBody(command.kind, command.body)).port, "8080");

    const auto reply = std::get<Reply>(*Decode(valid[5].bytes));
    EXPECT_EQ(reply.status, kStatusDone);
    // The reply must echo the nonce of the command sample, which ties the two samples together.
    EXPECT_EQ(reply.nonce, command.nonce);
    EXPECT_TRUE(SameRecord(reply.record, SampleRecord()));
}

TEST(WireTest, MalformedDatagramsAreDropped) {
    for (const auto& datagram : testing::MalformedDatagrams()) {
        EXPECT_FALSE(Decode(datagram.bytes)) << datagram.name;
    }
}

TEST(WireTest, RecordFieldsSitAtTheirOffsets) {
    DeviceRecord record = SampleRecord();
    std::strcpy(record.takenIp, "10.1.2.3");
    const auto datagram = EncodeAnswer(record);
    // An answer's payload is the 484-byte record placed right after the header.
    ASSERT_EQ(datagram.size(), kHeaderSize + 484);
    // Reads a NUL-terminated text starting at the given payload offset, so each field under test
    // must be terminated inside the datagram.
    const auto text = [&](std::size_t offset) {
        return std::string(reinterpret_cast<const char*>(&datagram[kHeaderSize + offset]));
    };
    EXPECT_EQ(text(0), "CAM-1");
    EXPECT_EQ(text(74), "V5.2.1");
    EXPECT_EQ(text(107), record.name);
    EXPECT_EQ(text(160), "10.1.2.3");
    EXPECT_EQ(text(214), "80");
    EXPECT_EQ(text(232), "192.168.1.88");
    EXPECT_EQ(text(248), "255.255.255.0");
    EXPECT_EQ(text(264), "00:11:22:33:44:55");
    EXPECT_EQ(text(282), "192.168.1.1");
    // SampleRecord's DHCP flag travels as a 4-byte big-endian integer, so a set flag ends in 1.
    const std::uint8_t dhcpBigEndian[] = {0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(&datagram[kHeaderSize + 300], dhcpBigEndian, 4), 0);
    // The 16 opaque bytes at offset 308 must be copied unchanged.
    EXPECT_EQ(std::memcmp(&datagram[kHeaderSize + 308], record.opaque, 16), 0);
    EXPECT_EQ(text(340), "UID-0001");
}

TEST(WireTest, ReceivedTextFieldsAreTerminatedWithinTheirFields) {
    // Every byte set but each text field's last (one without it is dropped, see the malformed
    // table): texts fill their fields, reserved bytes are not zero.
    auto datagram = EncodeAnswer(SampleRecord());
    std::memset(&datagram[kHeaderSize], 'A', 484);
    // The last byte of each text field, from the offsets above: id spans 0 to 73, version 74 to
    // 106, name 107 to 147 (41 bytes), and uid runs from 340 to the record's end at 483.
    for (std::size_t last : {73, 106, 147, 175, 231, 247, 263, 281, 297, 483}) {
        datagram[kHeaderSize + last] = 0;
    }
    const auto record = std::get<Answer>(*Decode(datagram)).record;
    // Each text must be read up to its field's last byte, so its length is the field size less
    // one; id at offsets 0 to 73 gives 73 characters.
    EXPECT_EQ(std::strlen(record.id), sizeof record.id - 1);
    EXPECT_EQ(std::strlen(record.version), sizeof record.version - 1);
    EXPECT_EQ(std::strlen(record.name), sizeof record.name - 1);
    EXPECT_EQ(std::strlen(record.takenIp), sizeof record.takenIp - 1);
    EXPECT_EQ(std::strlen(record.port), sizeof record.port - 1);
    EXPECT_EQ(std::strlen(record.ip), sizeof record.ip - 1);
    EXPECT_EQ(std::strlen(record.mask), sizeof record.mask - 1);
    EXPECT_EQ(std::strlen(record.mac), sizeof record.mac - 1);
    EXPECT_EQ(std::strlen(record.gateway), sizeof record.gateway - 1);
    EXPECT_EQ(std::strlen(record.uid), sizeof record.uid - 1);
    // The four 'A' bytes of the flag are nonzero, and the decoded flag comes out as 1.
    EXPECT_EQ(record.dhcp, 1);
    // Reserved bytes received as 'A' must come out zeroed, not copied.
    const DeviceRecord zero{};
    EXPECT_EQ(std::memcmp(record.reserved1, zero.reserved1, sizeof zero.reserved1), 0);
    EXPECT_EQ(std::memcmp(record.reserved4, zero.reserved4, sizeof zero.reserved4), 0);
}

TEST(WireTest, BodiesRoundTripAndRefuseTextsTooLongForTheirFields) {
    NetworkSettings network{"10.0.0.9", "255.0.0.0", "AA:BB:CC:DD:EE:FF", "10.0.0.1", true, {}};
    network.opaque[15] = 0x77;
    const auto bytes = EncodeBody(network);
    ASSERT_TRUE(bytes);
    // An encoded body has exactly the fixed size BodySize gives for its command kind.
    EXPECT_EQ(bytes->size(), *BodySize(SetNetwork));
    const auto decoded = std::get<NetworkSettings>(*DecodeBody(SetNetwork, *bytes));
    EXPECT_EQ(decoded.ip, network.ip);
    EXPECT_EQ(decoded.mac, network.mac);
    EXPECT_EQ(decoded.gateway, network.gateway);
    EXPECT_TRUE(decoded.dhcp);
    EXPECT_EQ(decoded.opaque, network.opaque);

    // The name field is 41 bytes (107 to 147), so 40 characters leave room for the terminator and
    // 41 do not.
    EXPECT_TRUE(EncodeBody(NameSetting{std::string(40, 'n')}));
    EXPECT_FALSE(EncodeBody(NameSetting{std::string(41, 'n')}));
    // The port field is 18 bytes (214 to 231), so 18 digits leave no terminator.
    EXPECT_FALSE(EncodeBody(PortSetting{std::string(18, '8')}));
    // Sixteen characters fill the 16-byte ip field (232 to 247) with no room for a terminator.
    network.ip = "1234567890123456";
    EXPECT_FALSE(EncodeBody(network));
    // EncodeCommand also returns nothing when the device id (74 characters) or the user (64) is
    // too long for its field.
    EXPECT_FALSE(EncodeCommand({}, std::string(74, 'i'), {}, SetPort, "u",
                               *EncodeBody(PortSetting{"80"}), kPassword));
    EXPECT_FALSE(EncodeCommand({}, "id", {}, SetPort, std::string(64, 'u'),
                               *EncodeBody(PortSetting{"80"}), kPassword));
}

// The example of docs/protocol.md, written there from the tables alone: a peer built from that
// page must agree with these bytes to the last bit of the proof.
TEST(WireTest, TheDocumentedCommandExampleIsWhatTheEncoderWrites) {
    // The expected datagram as lowercase hex; the std::string runs of '0' stand for zero-filled
    // stretches of 48 and 32 bytes.
    const std::string documented =
        "56534b52010500da0102030405060708"
        "43414d2d310000000000000000000000" +
        std::string(2 * 16 * 3, '0') +
        "00000000000000000000101112131415"
        "161718191a1b1c1d1e1f000000026164"
        "6d696e00000000000000000000000000" +
        std::string(2 * 16 * 2, '0') +
        "00000000000000000000000000000012"
        "38303830000000000000000000000000"
        "0000318e4d5a43d5c4598d4fdb61500a"
        "4383c299209a28ce3c9e5bb2368b4d9e"
        "2fdc";
    const Nonce nonce{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                      0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
    // Every input is fixed, nonce included, so the whole output can be compared as constant bytes.
    const auto datagram = EncodeCommand(Token{1, 2, 3, 4, 5, 6, 7, 8}, "CAM-1", nonce, SetPort,
                                        "admin", *EncodeBody(PortSetting{"8080"}), "s3cret");
    ASSERT_TRUE(datagram);
    std::string hex;
    // Hex-encodes each byte high nibble first, matching the lowercase digits of the expected text.
    for (std::uint8_t byte : *datagram) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    EXPECT_EQ(hex, documented);
    // A plain probe has no payload: its last two bytes, the big-endian payload length, are zero.
    EXPECT_EQ(EncodeProbe(), (std::vector<std::uint8_t>{'V', 'S', 'K', 'R', 1, 1, 0, 0}));
}

TEST(WireTest, AProbeMayAskForItsAnswersSpreadOverAWindow) {
    // A payload length of 2, then 500 ms as the big-endian 16-bit 0x01F4.
    const std::vector<std::uint8_t> spread{'V', 'S', 'K', 'R', 1, 1, 0, 2, 0x01, 0xF4};
    EXPECT_EQ(EncodeProbe(500), spread);
    EXPECT_EQ(std::get<Probe>(*Decode(spread)).answerWindowMs, 500);
    EXPECT_EQ(std::get<Probe>(*Decode(EncodeProbe())).answerWindowMs, 0);
    // The windowed form sets no pace.
    EXPECT_FALSE(std::get<Probe>(*Decode(spread)).paceUs);
    // Besides the windowed and the paced form and known answers (at least one byte of filter)
    // nothing exists.
    const std::vector<std::uint8_t> otherPayloads[] = {
        {1}, {0, 1, 0}, {0, 1, 0, 0, 1}, {0, 1, 0, 0, 1, 0}, {0, 1, 0, 0, 1, 0, 1}};
    // Payload lengths 1, 3, 5, 6 and 7 must all be refused. Length 2 is the windowed form and 4
    // the paced one. A known-answers payload needs at least 8 bytes: window 2, salt 2, slices,
    // slice and hashes one each, plus one byte of filter.
    for (const auto& payload : otherPayloads) {
        auto other = EncodeProbe();
        // Byte 7 is the low byte of the payload length; these payloads are short enough for the
        // high byte to stay zero.
        other[7] = static_cast<std::uint8_t>(payload.size());
        other.insert(other.end(), payload.begin(), payload.end());
        EXPECT_FALSE(Decode(other)) << payload.size();
    }
}

// A paced probe asks for answers at once, at the sender's pace on a crowded link; devices that
// know only the older forms drop it (its length is neither 0 nor 2 nor that of known answers).
TEST(WireTest, APacedProbeCarriesThePaceAfterANullWindow) {
    // A zero window followed by a big-endian pace of 40 microseconds: four payload bytes.
    const std::vector<std::uint8_t> paced{'V', 'S', 'K', 'R', 1, 1, 0, 4, 0, 0, 0, 40};
    EXPECT_EQ(EncodePacedProbe(0, 40), paced);
    const auto probe = std::get<Probe>(*Decode(paced));
    EXPECT_EQ(probe.answerWindowMs, 0);
    EXPECT_EQ(probe.paceUs, 40);
    EXPECT_FALSE(probe.known);
    // Both fields are read as sent; a device takes a pace below kMinAnswerPaceUs as that.
    const auto windowed = Decode(EncodePacedProbe(500, 0));
    EXPECT_EQ(std::get<Probe>(*windowed).answerWindowMs, 500);
    EXPECT_EQ(std::get<Probe>(*windowed).paceUs, 0);
}

TEST(WireTest, KnownAnswersRoundTripAndOutOfRangeFieldsAreDropped) {
    // From the expected bytes below, the payload is window, 16-bit salt, slices, slice, hash
    // count, then the filter: 9 = 2 + 2 + 1 + 1 + 1 + 2.
    KnownAnswers known{.salt = 0xBEEF, .slices = 3, .slice = 2, .hashes = 7, .filter = {0x81, 0}};
    const auto bytes = EncodeProbe(500, known);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'V', 'S', 'K', 'R', 1, 1, 0, 9, 0x01, 0xF4, 0xBE,
                                                0xEF, 3, 2, 7, 0x81, 0}));
    const auto probe = std::get<Probe>(*Decode(bytes));
    EXPECT_EQ(probe.answerWindowMs, 500);
    EXPECT_EQ(probe.known, known);

    struct Case {
        const char* name;
        std::size_t at;  // datagram byte changed
        std::uint8_t value;
    };
    // Datagram offsets after the 8-byte header, 2-byte window and 2-byte salt: byte 12 is slices,
    // 13 the slice index and 14 the hash count. The index must stay below slices, so 3 of 3 is
    // refused.
    const Case dropped[] = {
        {"no slices", 12, 0},
        {"the slice past the last", 13, 3},
        {"no hashes", 14, 0},
        {"more hashes than allowed", 14, kMaxKnownHashes + 1},
    };
    for (const Case& c : dropped) {
        auto changed = bytes;
        changed[c.at] = c.value;
        EXPECT_FALSE(Decode(changed)) << c.name;
    }
    // The largest filter fills a datagram of 1024 bytes; one more byte is too long.
    known.filter.assign(kMaxKnownFilterBytes, 0xFF);
    const auto largest = EncodeProbe(0, known);
    EXPECT_EQ(largest.size(), kMaxDatagramSize);
    EXPECT_EQ(std::get<Probe>(*Decode(largest)).known, known);
    known.filter.push_back(0);
    // One byte over, EncodeProbe still writes the datagram, but Decode refuses it.
    EXPECT_FALSE(Decode(EncodeProbe(0, known)));
}

TEST(WireTest, KnownAnswersNameEveryRecordHeardAndFewOthers) {
    // FNV-1a of "a", the function's published check value.
    EXPECT_EQ(RecordDigest(std::vector<std::uint8_t>{'a'}), 0xaf63dc4c8601ec8cULL);
    std::vector<std::uint64_t> heard;
    std::vector<std::uint64_t> unheard;
    // 5000 distinct ids, even ones heard and odd ones unheard, 2500 each.
    for (std::uint64_t i = 0; i < 5000; ++i) {
        DeviceRecord record = SampleRecord();
        std::snprintf(record.id, sizeof record.id, "CAM%05llu", static_cast<unsigned long long>(i));
        (i % 2 ? unheard : heard).push_back(RecordDigest(record));
    }
    // Repeats the checks under two salts, each giving its own set of summaries.
    for (std::uint16_t salt : {std::uint16_t{1}, std::uint16_t{2}}) {
        SCOPED_TRACE(salt);
        const auto summaries = SummariseKnown(heard, salt);
        ASSERT_EQ(summaries.size(), 4u);  // 2500 records, about 800 a slice
        // Over all summaries, counts the slices that claim the digest and the ones that name it.
        const auto verdicts = [&](std::uint64_t digest) {
            int named = 0;
            int forIt = 0;
            for (const KnownAnswers& known : summaries) {
                const KnownVerdict verdict = Judge(known, digest);
                // Judge answers kOtherSlice when the digest belongs to another summary's slice.
                forIt += verdict != KnownVerdict::kOtherSlice;
                named += verdict == KnownVerdict::kNamed;
            }
            EXPECT_EQ(forIt, 1);  // every device is in exactly one slice
            return named;
        };
        // No heard record may be missed: each must be named by its one slice.
        for (std::uint64_t digest : heard) ASSERT_EQ(verdicts(digest), 1);
        int falselyNamed = 0;
        for (std::uint64_t digest : unheard) falselyNamed += verdicts(digest);
        // False positives must stay under 3 percent, that is below 75 of the 2500 unheard records.
        EXPECT_LT(falselyNamed, 2500 * 3 / 100);
    }
}

TEST(WireTest, ProofsHoldOnlyForThePasswordAndTheExactBytes) {
    const auto valid = testing::ValidDatagrams();
    // Sample 4 is the command and sample 5 its reply; both carry proofs under kPassword.
    const auto& commandBytes = valid[4].bytes;
    const auto command = std::get<Command>(*Decode(commandBytes));
    EXPECT_TRUE(HasValidProof(command, kPassword));
    EXPECT_FALSE(HasValidProof(command, "s3cret "));
    EXPECT_FALSE(HasValidProof(command, ""));
    // No byte before the proof can change without breaking it, the password never appears.
    for (std::size_t at = 0; at < commandBytes.size() - 32; ++at) {
        auto changed = commandBytes;
        changed[at] ^= 0x01;
        const auto decoded = Decode(changed);
        // A flip may make the datagram undecodable or change its type; only a datagram that still
        // decodes as a command is checked.
        const auto* changedCommand = decoded ? std::get_if<Command>(&*decoded) : nullptr;
        if (changedCommand) {
            EXPECT_FALSE(HasValidProof(*changedCommand, kPassword)) << at;
        }
    }
    // The raw bytes, searched as text, must not contain the password.
    const std::string wire(commandBytes.begin(), commandBytes.end());
    EXPECT_EQ(wire.find(kPassword), std::string::npos);

    const auto reply = std::get<Reply>(*Decode(valid[5].bytes));
    EXPECT_TRUE(HasValidProof(reply, kPassword));
    EXPECT_FALSE(HasValidProof(reply, "guess"));
}

}  // namespace
}  // namespace veskor::wire
