/*
 * Implements the device side of the protocol. Handle decodes each datagram and dispatches on its
 * type. A probe gets this device's answer unless its known-answer filter keeps the device quiet. A
 * challenge request for this device's id gets a nonce drawn from the NonceStore. A command for
 * this id passes only if that nonce is still live, and the nonce is used up before the user and
 * proof are checked. BuildReply then proves the reply with the same account password.
 */
#include "wire_device.h"

#include <algorithm>
#include <cstring>

#include "wire_crypto.h"
#include "wire_known.h"

namespace veskor::wire {
namespace {

std::string_view IdOf(const DeviceRecord& record) {
    // The length search is bounded by the field, so an id without a zero byte still yields a view.
    return std::string_view(record.id, ::strnlen(record.id, sizeof record.id));
}

}  // namespace

NonceStore::NonceStore(std::size_t capacity, Clock::duration lifetime)
    : m_capacity(std::max<std::size_t>(capacity, 1)), m_lifetime(lifetime) {}

void NonceStore::DropExpired(Clock::time_point now) {
    // A nonce is dead at its exact expiry time: if it is issued at t with the default 10 s
    // lifetime, it is live only before t + 10 s.
    std::erase_if(m_entries, [now](const Entry& entry) { return entry.expires <= now; });
}

Nonce NonceStore::Issue(Clock::time_point now) {
    DropExpired(now);
    // Expired nonces are dropped first, so the oldest live nonce is evicted only when the store is
    // full of live ones. A command carrying the evicted nonce is then dropped.
    if (m_entries.size() >= m_capacity) m_entries.pop_front();
    m_entries.push_back({RandomNonce(), now + m_lifetime});
    return m_entries.back().nonce;
}

bool NonceStore::Consume(const Nonce& nonce, Clock::time_point now) {
    DropExpired(now);
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [&nonce](const Entry& entry) { return entry.nonce == nonce; });
    if (found == m_entries.end()) return false;
    m_entries.erase(found);
    return true;
}

DeviceEndpoint::DeviceEndpoint(DeviceAccount account, NonceStore nonces)
    : m_account(std::move(account)), m_nonces(std::move(nonces)) {}

DeviceAction DeviceEndpoint::Handle(std::span<const std::uint8_t> datagram,
                                    const DeviceRecord& self, Clock::time_point now) {
    auto message = Decode(datagram);
    if (!message) return {};
    if (const auto* probe = std::get_if<Probe>(&*message)) {
        // Any verdict other than kNotNamed keeps the device silent.
        if (probe->known && Judge(*probe->known, RecordDigest(self)) != KnownVerdict::kNotNamed)
            return {};
        return Outgoing{EncodeAnswer(self)};
    }
    if (const auto* request = std::get_if<ChallengeRequest>(&*message)) {
        if (request->deviceId != IdOf(self)) return {};
        return Outgoing{EncodeChallenge(request->token, request->deviceId, m_nonces.Issue(now))};
    }
    auto* command = std::get_if<Command>(&*message);
    // The nonce is consumed here, before any proof check, so a command with a wrong user or
    // password still uses it up and needs a new challenge.
    if (command == nullptr || command->deviceId != IdOf(self) ||
        !m_nonces.Consume(command->nonce, now)) {
        return {};
    }
    CommandRequest request;
    request.authorized =
        command->user == m_account.user && HasValidProof(*command, m_account.password);
    request.body = DecodeBody(command->kind, command->body);
    // The command is moved last, after its kind and body have been read.
    request.command = std::move(*command);
    return request;
}

std::vector<std::uint8_t> DeviceEndpoint::BuildReply(const CommandRequest& request,
                                                     std::uint16_t status,
                                                     const DeviceRecord& after) const {
    return EncodeReply(request.command, status, after, m_account.password);
}

}  // namespace veskor::wire
