#pragma once
// The discovery and command protocol, for both ends: the PC (the library's channels) and the
// device (the camera simulator). docs/protocol.md describes the same bytes for other peers.
//
// Every datagram is an 8-byte header and a payload:
//   "VSKR" | version 1 | type | payload length (16 bit) | payload
// Decode() checks all of it and the exact payload length of the type; anything else is dropped
// (it returns nothing). The flows:
//   PC -> Probe                                   device -> Answer (its DeviceRecord)
//   PC -> ChallengeRequest (token, device id)     device -> Challenge (token, id, fresh nonce)
//   PC -> Command (token, id, nonce, kind, user, body, proof)
//                                                 device -> Reply (token, id, nonce, kind,
//                                                           status, record, proof)
// A proof is HMAC-SHA-256 keyed with the account password over every datagram byte before the
// proof; the password itself never crosses the wire. Devices send every datagram to the group or
// broadcast address of the channel on which the request came, never back to the source.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "veskor.h"

namespace veskor::wire {

inline constexpr std::array<std::uint8_t, 4> kMagic{'V', 'S', 'K', 'R'};
inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 8;
// No valid datagram is longer; receivers read into a buffer of this size and drop longer ones.
inline constexpr std::size_t kMaxDatagramSize = 1024;

enum class MessageType : std::uint8_t {
    Probe = 1,
    Answer = 2,
    ChallengeRequest = 3,
    Challenge = 4,
    Command = 5,
    Reply = 6,
};

using Token = std::array<std::uint8_t, 8>;   // the PC's name for one command exchange
using Nonce = std::array<std::uint8_t, 16>;  // the device's single-use challenge
using Proof = std::array<std::uint8_t, 32>;  // HMAC-SHA-256

inline constexpr std::size_t kIdFieldSize = sizeof(DeviceRecord::id);  // 74
inline constexpr std::size_t kUserFieldSize = 64;
inline constexpr std::size_t kRecordSize = sizeof(DeviceRecord);  // 484

// Device status codes in a Reply; any other value makes the Reply malformed.
enum Status : std::uint16_t {
    kStatusDone = 200,
    kStatusBadPayload = 400,
    kStatusRefused = 401,
    kStatusDeviceFailure = 500,
};
bool IsKnownStatus(std::uint16_t status);
// "200 OK", "400 Bad Request", "401 Unauthorized", "500 Internal Error".
const char* StatusText(std::uint16_t status);

// The answers a PC has heard already, for one slice of the devices: a Bloom filter over their
// records (wire_known.h), which the devices it names keep silent for.
struct KnownAnswers {
    std::uint16_t salt = 0;            // new for every probe, so that a false match does not repeat
    std::uint8_t slices = 1;           // 1 ... 255
    std::uint8_t slice = 0;            // below slices
    std::uint8_t hashes = 1;           // bits per record, 1 ... kMaxKnownHashes
    std::vector<std::uint8_t> filter;  // 1 ... kMaxKnownFilterBytes
    bool operator==(const KnownAnswers&) const = default;
};
inline constexpr std::uint8_t kMaxKnownHashes = 16;
// The fields before the filter: window, salt, slices, slice, hashes.
inline constexpr std::size_t kKnownFieldsSize = 7;
inline constexpr std::size_t kMaxKnownFilterBytes = 1009;  // the datagram stays within 1024

// answerWindowMs: 0 for a plain probe (answer at once); otherwise the sender asks each device to
// answer once at a random moment within this many milliseconds, so that many devices do not
// all answer in the same instant. paceUs: in a paced probe, the microseconds a device at which
// the sender can take the answers of a crowded link. known: the answers that need not come
// again.
struct Probe {
    std::uint16_t answerWindowMs = 0;
    std::optional<std::uint16_t> paceUs;
    std::optional<KnownAnswers> known;
};
// A device takes a faster pace than this as this one.
inline constexpr std::uint16_t kMinAnswerPaceUs = 20;
// A device takes no window longer than this.
inline constexpr std::uint16_t kMaxAnswerWindowMs = 1000;

struct Answer {
    DeviceRecord record;  // every text field terminated within its field
};

struct ChallengeRequest {
    Token token;
    std::string deviceId;
};

struct Challenge {
    Token token;
    std::string deviceId;
    Nonce nonce;
};

struct Command {
    Token token;
    std::string deviceId;
    Nonce nonce;
    std::uint32_t kind;
    std::string user;
    std::vector<std::uint8_t> body;  // the kind's body, exactly BodySize(kind) bytes
    Proof proof;
    std::vector<std::uint8_t> proven;  // the datagram bytes that the proof covers
};

struct Reply {
    Token token;
    std::string deviceId;
    Nonce nonce;
    std::uint32_t kind;
    std::uint16_t status;  // one of Status
    DeviceRecord record;   // the device after the command; takenIp holds the address it took
    Proof proof;
    std::vector<std::uint8_t> proven;
};

using Message = std::variant<Probe, Answer, ChallengeRequest, Challenge, Command, Reply>;

// Checks header, type, length and every field; nothing for a datagram that is not valid.
std::optional<Message> Decode(std::span<const std::uint8_t> datagram);

// A plain probe, or with answerWindowMs > 0 one that asks for answers spread over that window.
std::vector<std::uint8_t> EncodeProbe(std::uint16_t answerWindowMs = 0);
// A probe that asks for answers within the window (at once for 0), on a crowded link at paceUs
// a device; the sender sends the plain probe right after it for devices that do not know the
// form.
std::vector<std::uint8_t> EncodePacedProbe(std::uint16_t answerWindowMs, std::uint16_t paceUs);
// A probe that names the answers heard already; the devices not named answer within the window.
std::vector<std::uint8_t> EncodeProbe(std::uint16_t answerWindowMs, const KnownAnswers& known);
std::vector<std::uint8_t> EncodeAnswer(const DeviceRecord& record);
std::vector<std::uint8_t> EncodeChallengeRequest(const Token& token, std::string_view deviceId);
std::vector<std::uint8_t> EncodeChallenge(const Token& token, std::string_view deviceId,
                                          const Nonce& nonce);
// The proof is keyed with password. Nothing when a field does not fit (id of 74 bytes or more,
// user of 64 or more) or the body does not match the kind.
std::optional<std::vector<std::uint8_t>> EncodeCommand(
    const Token& token, std::string_view deviceId, const Nonce& nonce, std::uint32_t kind,
    std::string_view user, std::span<const std::uint8_t> body, std::string_view password);
std::vector<std::uint8_t> EncodeReply(const Command& command, std::uint16_t status,
                                      const DeviceRecord& record, std::string_view password);

// True when the proof of a decoded Command or Reply was made with password.
bool HasValidProof(const Command& command, std::string_view password);
bool HasValidProof(const Reply& reply, std::string_view password);

}  // namespace veskor::wire
