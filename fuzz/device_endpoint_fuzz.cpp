// The device end, as camsim runs it: whatever arrives, a command is never carried out without
// a nonce the device issued, a nonce serves once, and a command re-proven over a fresh nonce is
// authorised exactly when its user is the account's and is answered with a proven reply.

#include <cstdint>
#include <cstring>
#include <span>
#include <variant>

#include "fuzz_check.h"
#include "wire.h"
#include "wire_device.h"

namespace wire = veskor::wire;

namespace {

constexpr char kUser[] = "admin";
constexpr char kPassword[] = "s3cret";
constexpr char kId[] = "CAM-1";

DeviceRecord Self() {
    DeviceRecord record{};
    std::strcpy(record.id, kId);
    std::strcpy(record.port, "80");
    std::strcpy(record.ip, "192.168.1.88");
    return record;
}

// What the endpoint sends is always a datagram the PC end reads.
void CheckSent(const wire::DeviceAction& action) {
    if (const auto* out = std::get_if<wire::Outgoing>(&action)) {
        const auto sent = wire::Decode(out->datagram);
        FUZZ_CHECK(sent && (std::holds_alternative<wire::Answer>(*sent) ||
                            std::holds_alternative<wire::Challenge>(*sent)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> datagram(data, size);
    const DeviceRecord self = Self();
    const auto now = wire::Clock::now();
    wire::DeviceEndpoint endpoint({kUser, kPassword});

    const auto first = endpoint.Handle(datagram, self, now);
    FUZZ_CHECK(!std::holds_alternative<wire::CommandRequest>(first));  // no nonce issued yet
    CheckSent(first);

    const auto decoded = wire::Decode(datagram);
    const auto* command = decoded ? std::get_if<wire::Command>(&*decoded) : nullptr;
    if (!command) return 0;
    const auto challenge =
        endpoint.Handle(wire::EncodeChallengeRequest(command->token, kId), self, now);
    const auto& out = std::get<wire::Outgoing>(challenge);
    const auto nonce = std::get<wire::Challenge>(*wire::Decode(out.datagram)).nonce;
    const auto proven = wire::EncodeCommand(command->token, kId, nonce, command->kind,
                                            command->user, command->body, kPassword);
    FUZZ_CHECK(proven.has_value());

    const auto action = endpoint.Handle(*proven, self, now);
    const auto* request = std::get_if<wire::CommandRequest>(&action);
    FUZZ_CHECK(request != nullptr);
    FUZZ_CHECK(request->authorized == (command->user == kUser));
    FUZZ_CHECK(request->body.has_value() ==
               wire::DecodeBody(command->kind, command->body).has_value());
    const auto reply = wire::Decode(endpoint.BuildReply(*request, wire::kStatusDone, self));
    FUZZ_CHECK(reply && wire::HasValidProof(std::get<wire::Reply>(*reply), kPassword));

    // The nonce is used up: the same command again is dropped without a reply.
    FUZZ_CHECK(std::holds_alternative<std::monostate>(endpoint.Handle(*proven, self, now)));
    return 0;
}
