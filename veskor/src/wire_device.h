#pragma once
// The device end of the protocol, for a camera or the simulator. The device feeds every
// datagram it receives on a channel to DeviceEndpoint::Handle and sends what comes back to the
// channel's group or broadcast address and port (239.255.255.250:12109 or
// 255.255.255.255:12222), never to the datagram's source:
//
//   DeviceEndpoint endpoint({"admin", password});
//   auto action = endpoint.Handle(datagram, myRecord, Clock::now());
//   if (auto* out = std::get_if<Outgoing>(&action)) send(out->datagram);
//   if (auto* request = std::get_if<CommandRequest>(&action)) {
//       uint16_t status = kStatusRefused;
//       if (request->authorized) status = request->body ? Execute(*request->body) : 400;
//       DeviceRecord after = myRecord;       // after the change; for SetNetwork also
//       strcpy(after.takenIp, addressNowUsed);  // the address it took
//       send(endpoint.BuildReply(*request, status, after));
//   }
//
// Commands are proven with the account's password over a nonce the endpoint issued: a nonce is
// single-use and expires, so a replayed or late command is dropped without a reply.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "veskor.h"
#include "wire.h"
#include "wire_body.h"

namespace veskor::wire {

using Clock = std::chrono::steady_clock;

// The nonces a device has handed out and not seen used. Bounded: when full, the oldest goes.
class NonceStore {
public:
    static constexpr std::size_t kDefaultCapacity = 64;
    static constexpr std::chrono::seconds kDefaultLifetime{10};

    explicit NonceStore(std::size_t capacity = kDefaultCapacity,
                        Clock::duration lifetime = kDefaultLifetime);

    Nonce Issue(Clock::time_point now);
    // True once for a nonce that was issued and has not expired; it is then used up.
    bool Consume(const Nonce& nonce, Clock::time_point now);

    std::size_t Size() const { return m_entries.size(); }

private:
    struct Entry {
        Nonce nonce;
        Clock::time_point expires;
    };
    void DropExpired(Clock::time_point now);

    std::size_t m_capacity;
    Clock::duration m_lifetime;
    std::deque<Entry> m_entries;  // oldest first
};

struct DeviceAccount {
    std::string user;
    std::string password;
};

// A datagram to send to the channel's group or broadcast address.
struct Outgoing {
    std::vector<std::uint8_t> datagram;
};

// A command for this device whose nonce was valid. authorized: the user is the device's and the
// proof was made with its password. body: nothing when the body does not make sense for the
// kind (answer 400 then).
struct CommandRequest {
    Command command;
    bool authorized = false;
    std::optional<CommandBody> body;
};

using DeviceAction = std::variant<std::monostate, Outgoing, CommandRequest>;

class DeviceEndpoint {
public:
    explicit DeviceEndpoint(DeviceAccount account, NonceStore nonces = NonceStore());

    // self: the device's current record; its id decides which requests are for this device.
    // Probe -> Outgoing answer, unless it names self's answer as known or is for another slice
    // of the devices (nothing then); ChallengeRequest for self -> Outgoing challenge with a fresh
    // nonce; Command for self with a live nonce -> CommandRequest; anything else -> nothing.
    DeviceAction Handle(std::span<const std::uint8_t> datagram, const DeviceRecord& self,
                        Clock::time_point now);

    // The proven reply to a request: status one of Status, after the device's record after the
    // command with takenIp set.
    std::vector<std::uint8_t> BuildReply(const CommandRequest& request, std::uint16_t status,
                                         const DeviceRecord& after) const;

private:
    DeviceAccount m_account;
    NonceStore m_nonces;
};

}  // namespace veskor::wire
