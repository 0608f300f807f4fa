// The PC end's reading of datagrams: a datagram Decode accepts re-encodes to a normal form
// (text after its zero and reserved bytes zeroed) that decodes again to the same message; a
// Command or Reply keeps the proven bytes exactly as they came.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "fuzz_check.h"
#include "wire.h"
#include "wire_body.h"

namespace wire = veskor::wire;

namespace {

std::optional<std::vector<std::uint8_t>> Reencode(const wire::Message& message) {
    if (const auto* probe = std::get_if<wire::Probe>(&message)) {
        if (probe->known) return wire::EncodeProbe(probe->answerWindowMs, *probe->known);
        if (probe->paceUs) return wire::EncodePacedProbe(probe->answerWindowMs, *probe->paceUs);
        return wire::EncodeProbe(probe->answerWindowMs);
    }
    if (const auto* answer = std::get_if<wire::Answer>(&message))
        return wire::EncodeAnswer(answer->record);
    if (const auto* request = std::get_if<wire::ChallengeRequest>(&message))
        return wire::EncodeChallengeRequest(request->token, request->deviceId);
    if (const auto* challenge = std::get_if<wire::Challenge>(&message))
        return wire::EncodeChallenge(challenge->token, challenge->deviceId, challenge->nonce);
    return std::nullopt;  // Command and Reply: their proofs cover the bytes as they came
}

template <typename Proven>
void CheckProvenBytes(const Proven& message, std::span<const std::uint8_t> datagram) {
    const auto before = datagram.first(datagram.size() - message.proof.size());
    FUZZ_CHECK(std::ranges::equal(message.proven, before));
    FUZZ_CHECK(std::ranges::equal(message.proof, datagram.last(message.proof.size())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> datagram(data, size);
    const auto message = wire::Decode(datagram);
    if (!message) return 0;
    FUZZ_CHECK(size >= wire::kHeaderSize && size <= wire::kMaxDatagramSize);
    if (const auto normal = Reencode(*message)) {
        const auto again = wire::Decode(*normal);
        FUZZ_CHECK(again && again->index() == message->index());
        FUZZ_CHECK(Reencode(*again) == normal);
        // A spread probe with a window of 0 reads as the plain probe; every other message keeps
        // its size, and a probe its bytes.
        if (const auto* probe = std::get_if<wire::Probe>(&*message))
            FUZZ_CHECK((probe->answerWindowMs == 0 && !probe->known && !probe->paceUs) ||
                       std::ranges::equal(*normal, datagram));
        else
            FUZZ_CHECK(normal->size() == size);
    }
    if (const auto* command = std::get_if<wire::Command>(&*message)) {
        CheckProvenBytes(*command, datagram);
        FUZZ_CHECK(wire::BodySize(command->kind) == command->body.size());
        wire::DecodeBody(command->kind, command->body);
        wire::HasValidProof(*command, "s3cret");
    }
    if (const auto* reply = std::get_if<wire::Reply>(&*message)) {
        CheckProvenBytes(*reply, datagram);
        FUZZ_CHECK(wire::IsKnownStatus(reply->status));
        wire::HasValidProof(*reply, "s3cret");
    }
    return 0;
}
