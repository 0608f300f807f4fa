// The WS-Security UsernameToken of an ONVIF request, checked as a device checks it: the
// password digest Base64(SHA-1(nonce + created + password)), each nonce taken once, and the
// creation time within a few minutes of the device's own clock.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "nonce_ring.h"

namespace camsim {

using DeviceTime = std::chrono::sys_seconds;

// How far a token's creation time may lie from the device's clock, either way.
constexpr std::chrono::minutes kTokenWindow{5};

struct UsernameToken {
    std::string user;
    std::string password;  // the Base64 digest, or the password itself for PasswordText
    bool digest = true;    // the Password element's Type is PasswordDigest (the default is text)
    std::string nonce;     // Base64, as sent
    std::string created;   // xs:dateTime, as sent
};

enum class TokenVerdict { Accepted, WrongAccount, Replayed, Stale, Malformed };

// Takes the token's nonce into `used` only when the token is otherwise right, so that a
// wrong guess does not burn a nonce; with no ring, a nonce may come again (as many devices
// allow, and some clients need: they keep one token for several requests).
TokenVerdict CheckUsernameToken(const UsernameToken& token, const std::string& user,
                                const std::string& password, DeviceTime now, NonceRing* used);

// An xs:dateTime in UTC ("2026-12-13T17:30:14Z", fractions and an offset +hh:mm also taken);
// nullopt for anything else.
std::optional<DeviceTime> ParseXsDateTime(std::string_view text);

}  // namespace camsim
