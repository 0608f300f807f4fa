/*
 * Encodes and decodes every datagram of the protocol: a header (magic, version, type, payload
 * length) followed by a payload whose layout depends on the type. Encoders fill a ByteWriter.
 * Finish then patches the payload length at offset 6, after the four magic bytes, version and
 * type. FinishProven also appends a proof computed over every byte before it. Decode checks the
 * header and the payload size for the type before parsing, and refuses any read failure or
 * leftover byte. Commands and replies keep the bytes their proof covers, so HasValidProof can
 * recompute it with a password.
 */
#include "wire.h"

#include <algorithm>

#include "wire_body.h"
#include "wire_bytes.h"
#include "wire_crypto.h"
#include "wire_record.h"

namespace veskor::wire {
namespace {

constexpr std::size_t kTokenSize = std::tuple_size_v<Token>;
constexpr std::size_t kNonceSize = std::tuple_size_v<Nonce>;
constexpr std::size_t kProofSize = std::tuple_size_v<Proof>;
// Every message of a command exchange starts with the token, then the fixed-width device id field.
constexpr std::size_t kExchangeSize = kTokenSize + kIdFieldSize;  // token | device id
// A command without its body: exchange, nonce, the 4-byte kind, the user field, the 2-byte body
// length and the proof; the body adds BodySize(kind) bytes.
constexpr std::size_t kCommandFixedSize =
    kExchangeSize + kNonceSize + 4 + kUserFieldSize + 2 + kProofSize;
constexpr std::size_t kAnswerWindowSize = 2;
constexpr std::size_t kPacedSize = 4;  // window and pace
// A reply is exchange, nonce, 4-byte kind, 2-byte status, one record and the proof.
constexpr std::size_t kReplySize = kExchangeSize + kNonceSize + 4 + 2 + kRecordSize + kProofSize;

// Starts a datagram; the payload length is patched in by Finish.
ByteWriter Begin(MessageType type) {
    ByteWriter writer;
    writer.Bytes(kMagic);
    writer.U8(kVersion);
    writer.U8(static_cast<std::uint8_t>(type));
    writer.U16(0);
    return writer;
}

std::vector<std::uint8_t> Finish(ByteWriter& writer) {
    // The length counts the payload only, not the header.
    writer.PatchU16(6, static_cast<std::uint16_t>(writer.Size() - kHeaderSize));
    return writer.Take();
}

// Appends the proof over everything written so far.
std::vector<std::uint8_t> FinishProven(ByteWriter& writer, std::string_view password) {
    // The length is patched before the proof is computed so the proof covers the final length
    // field, which already counts the proof bytes appended next.
    writer.PatchU16(6, static_cast<std::uint16_t>(writer.Size() + kProofSize - kHeaderSize));
    writer.Bytes(ComputeProof(password, writer.Data()));
    return writer.Take();
}

template <typename Array>
Array ReadArray(ByteReader& reader) {
    Array array{};
    reader.Bytes(array.data(), array.size());
    return array;
}

// The exact payload size of a type, or nothing when it depends on the content (Probe, Command).
std::optional<std::size_t> FixedPayloadSize(MessageType type) {
    switch (type) {
        case MessageType::Probe:
            return std::nullopt;
        case MessageType::Answer:
            return kRecordSize;
        case MessageType::ChallengeRequest:
            return kExchangeSize;
        case MessageType::Challenge:
            return kExchangeSize + kNonceSize;
        case MessageType::Reply:
            return kReplySize;
        case MessageType::Command:
            return std::nullopt;
    }
    return std::nullopt;
}

bool IsValidPayloadSize(MessageType type, std::size_t size) {
    // Fixed types must match exactly; for example a Challenge payload must be the token, the id
    // field and the nonce.
    if (const auto fixed = FixedPayloadSize(type)) return size == *fixed;
    // A probe payload is empty (plain), 2 bytes (window), 4 bytes (window and pace), or longer
    // than kKnownFieldsSize when it carries known answers.
    if (type == MessageType::Probe)
        return size == 0 || size == kAnswerWindowSize || size == kPacedSize ||
               size > kKnownFieldsSize;
    // Only Command reaches here; this admits any size from its fixed part up, and DecodeCommand
    // checks the exact body length.
    return size >= kCommandFixedSize;
}

bool IsKnownType(std::uint8_t type) {
    // Relies on the type values running contiguously from Probe to Reply.
    return type >= static_cast<std::uint8_t>(MessageType::Probe) &&
           type <= static_cast<std::uint8_t>(MessageType::Reply);
}

// Token and device id: how every message of a command exchange begins.
template <typename Message>
void ReadExchange(ByteReader& reader, Message& message) {
    message.token = ReadArray<Token>(reader);
    message.deviceId = reader.Text(kIdFieldSize);
}

// Token, device id, nonce and kind: how a Command and a Reply begin.
template <typename Message>
void ReadExchangeHead(ByteReader& reader, Message& message) {
    ReadExchange(reader, message);
    message.nonce = ReadArray<Nonce>(reader);
    message.kind = reader.U32();
}

// The proof at the reader's position, and the datagram bytes before it that it covers.
template <typename Message>
void ReadProof(ByteReader& reader, std::span<const std::uint8_t> datagram, Message& message) {
    // The reader starts at the datagram's first byte, so its position is an offset that includes
    // the header, and proven holds header and payload up to the proof.
    const auto provenSize = static_cast<long>(reader.Position());
    message.proven.assign(datagram.begin(), datagram.begin() + provenSize);
    message.proof = ReadArray<Proof>(reader);
}

std::optional<Message> DecodeProbe(ByteReader& reader) {
    Probe probe;
    if (reader.Remaining() == 0) return probe;
    probe.answerWindowMs = reader.U16();
    if (reader.Remaining() == 0) return probe;
    // Two bytes after the window can only be the pace, since IsValidPayloadSize admits 4 or more
    // than kKnownFieldsSize.
    if (reader.Remaining() == kPacedSize - kAnswerWindowSize) {
        probe.paceUs = reader.U16();
        return probe;
    }
    KnownAnswers known;
    known.salt = reader.U16();
    known.slices = reader.U8();
    known.slice = reader.U8();
    known.hashes = reader.U8();
    // Whatever follows the fixed known-answer fields is the filter.
    known.filter.resize(reader.Remaining());
    reader.Bytes(known.filter.data(), known.filter.size());
    // Refuses zero slices, a slice index outside 0..slices-1, and a hash count outside
    // 1..kMaxKnownHashes; for example, slices 4 allows slice 0 to 3.
    if (known.slices == 0 || known.slice >= known.slices || known.hashes == 0 ||
        known.hashes > kMaxKnownHashes) {
        return std::nullopt;
    }
    probe.known = std::move(known);
    return probe;
}

std::optional<Message> DecodeCommand(ByteReader& reader, std::span<const std::uint8_t> datagram) {
    Command command;
    ReadExchangeHead(reader, command);
    command.user = reader.Text(kUserFieldSize);
    const std::uint16_t bodySize = reader.U16();
    // The body length must equal what the kind requires, and exactly the body and proof must
    // remain. A kind for which BodySize gives nothing never compares equal, so it is refused too.
    if (!reader.Ok() || BodySize(command.kind) != bodySize ||
        reader.Remaining() != std::size_t{bodySize} + kProofSize) {
        return std::nullopt;
    }
    command.body.resize(bodySize);
    reader.Bytes(command.body.data(), bodySize);
    ReadProof(reader, datagram, command);
    return command;
}

std::optional<Message> DecodeReply(ByteReader& reader, std::span<const std::uint8_t> datagram) {
    Reply reply;
    ReadExchangeHead(reader, reply);
    reply.status = reader.U16();
    reply.record = ReadRecord(reader);
    ReadProof(reader, datagram, reply);
    // Checked after all reads: Ok catches a short read, and a kind without a body size or a status
    // outside the four known ones refuses the reply.
    if (!reader.Ok() || !BodySize(reply.kind) || !IsKnownStatus(reply.status)) {
        return std::nullopt;
    }
    return reply;
}

std::optional<Message> DecodePayload(MessageType type, ByteReader& reader,
                                     std::span<const std::uint8_t> datagram) {
    switch (type) {
        case MessageType::Probe:
            return DecodeProbe(reader);
        case MessageType::Answer:
            return Answer{ReadRecord(reader)};
        case MessageType::ChallengeRequest: {
            ChallengeRequest request;
            ReadExchange(reader, request);
            return request;
        }
        case MessageType::Challenge: {
            Challenge challenge;
            ReadExchange(reader, challenge);
            challenge.nonce = ReadArray<Nonce>(reader);
            return challenge;
        }
        case MessageType::Command:
            return DecodeCommand(reader, datagram);
        case MessageType::Reply:
            return DecodeReply(reader, datagram);
    }
    return std::nullopt;
}

void WriteExchange(ByteWriter& writer, const Token& token, std::string_view deviceId) {
    writer.Bytes(token);
    writer.Text(deviceId, kIdFieldSize);
}

}  // namespace

bool IsKnownStatus(std::uint16_t status) {
    return status == kStatusDone || status == kStatusBadPayload || status == kStatusRefused ||
           status == kStatusDeviceFailure;
}

// Any other status gives an empty text.
const char* StatusText(std::uint16_t status) {
    switch (status) {
        case kStatusDone:
            return "200 OK";
        case kStatusBadPayload:
            return "400 Bad Request";
        case kStatusRefused:
            return "401 Unauthorized";
        case kStatusDeviceFailure:
            return "500 Internal Error";
        default:
            return "";
    }
}

std::optional<Message> Decode(std::span<const std::uint8_t> datagram) {
    // Refuses a datagram too short for the header or longer than the maximum before reading
    // anything.
    if (datagram.size() < kHeaderSize || datagram.size() > kMaxDatagramSize) return std::nullopt;
    ByteReader reader(datagram);
    std::array<std::uint8_t, 4> magic{};
    reader.Bytes(magic.data(), magic.size());
    const std::uint8_t version = reader.U8();
    const std::uint8_t type = reader.U8();
    const std::uint16_t payloadSize = reader.U16();
    if (magic != kMagic || version != kVersion || !IsKnownType(type) ||
        payloadSize != datagram.size() - kHeaderSize) {
        return std::nullopt;
    }
    const auto messageType = static_cast<MessageType>(type);
    if (!IsValidPayloadSize(messageType, payloadSize)) return std::nullopt;
    auto message = DecodePayload(messageType, reader, datagram);
    // Remaining must be zero, so a payload with bytes its decoder did not read is refused.
    if (!message || !reader.Ok() || reader.Remaining() != 0) return std::nullopt;
    return message;
}

std::vector<std::uint8_t> EncodeProbe(std::uint16_t answerWindowMs) {
    ByteWriter writer = Begin(MessageType::Probe);
    // A zero window writes no payload, which is the plain probe.
    if (answerWindowMs > 0) writer.U16(answerWindowMs);
    return Finish(writer);
}

// Always four payload bytes, which DecodeProbe reads as window, then pace.
std::vector<std::uint8_t> EncodePacedProbe(std::uint16_t answerWindowMs, std::uint16_t paceUs) {
    ByteWriter writer = Begin(MessageType::Probe);
    writer.U16(answerWindowMs);
    writer.U16(paceUs);
    return Finish(writer);
}

std::vector<std::uint8_t> EncodeProbe(std::uint16_t answerWindowMs, const KnownAnswers& known) {
    ByteWriter writer = Begin(MessageType::Probe);
    writer.U16(answerWindowMs);
    writer.U16(known.salt);
    writer.U8(known.slices);
    writer.U8(known.slice);
    writer.U8(known.hashes);
    writer.Bytes(known.filter);
    return Finish(writer);
}

std::vector<std::uint8_t> EncodeAnswer(const DeviceRecord& record) {
    ByteWriter writer = Begin(MessageType::Answer);
    WriteRecord(writer, record);
    return Finish(writer);
}

std::vector<std::uint8_t> EncodeChallengeRequest(const Token& token, std::string_view deviceId) {
    ByteWriter writer = Begin(MessageType::ChallengeRequest);
    WriteExchange(writer, token, deviceId);
    return Finish(writer);
}

std::vector<std::uint8_t> EncodeChallenge(const Token& token, std::string_view deviceId,
                                          const Nonce& nonce) {
    ByteWriter writer = Begin(MessageType::Challenge);
    WriteExchange(writer, token, deviceId);
    writer.Bytes(nonce);
    return Finish(writer);
}

std::optional<std::vector<std::uint8_t>> EncodeCommand(
    const Token& token, std::string_view deviceId, const Nonce& nonce, std::uint32_t kind,
    std::string_view user, std::span<const std::uint8_t> body, std::string_view password) {
    // Each text must be shorter than its field, leaving room for a terminator; an id of exactly
    // kIdFieldSize bytes is refused. The body must be the size its kind requires.
    if (deviceId.size() >= kIdFieldSize || user.size() >= kUserFieldSize ||
        BodySize(kind) != body.size()) {
        return std::nullopt;
    }
    ByteWriter writer = Begin(MessageType::Command);
    WriteExchange(writer, token, deviceId);
    writer.Bytes(nonce);
    writer.U32(kind);
    writer.Text(user, kUserFieldSize);
    writer.U16(static_cast<std::uint16_t>(body.size()));
    writer.Bytes(body);
    return FinishProven(writer, password);
}

// Echoes the command's token, device id, nonce and kind, so the sender can match the reply to its
// open exchange.
std::vector<std::uint8_t> EncodeReply(const Command& command, std::uint16_t status,
                                      const DeviceRecord& record, std::string_view password) {
    ByteWriter writer = Begin(MessageType::Reply);
    WriteExchange(writer, command.token, command.deviceId);
    writer.Bytes(command.nonce);
    writer.U32(command.kind);
    writer.U16(status);
    WriteRecord(writer, record);
    return FinishProven(writer, password);
}

// Recomputes the proof over the stored proven bytes with the given password and compares it with
// the received one through ProofMatches.
bool HasValidProof(const Command& command, std::string_view password) {
    return ProofMatches(ComputeProof(password, command.proven), command.proof);
}

bool HasValidProof(const Reply& reply, std::string_view password) {
    return ProofMatches(ComputeProof(password, reply.proven), reply.proof);
}

}  // namespace veskor::wire
