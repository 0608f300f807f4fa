#pragma once
// The WS-Security UsernameToken that an ONVIF request carries in its SOAP header. The password
// goes as PasswordDigest = Base64(SHA-1(nonce + created + password)) with a fresh nonce for every
// request, so that a token seen on the network can neither give the password nor be replayed
// once the device has seen its nonce; the clear password (PasswordText) only when the caller
// allows it.

#include <cstdint>
#include <string>
#include <string_view>

// Base64(SHA-1(nonce + created + password)); `nonce` is the raw bytes, not their Base64 form.
std::string PasswordDigest(std::string_view nonce, std::string_view created,
                           std::string_view password);

// "YYYY-MM-DDThh:mm:ssZ" for seconds since 1970, UTC.
std::string FormatUtcTime(std::int64_t utcSeconds);

enum class PasswordForm { kDigest, kText };

// The whole wsse:Security header element for `user` and `password` at `created` (the device's
// time, as FormatUtcTime gives it) with `nonce` (raw bytes). User and password are escaped for
// XML; the caller has refused texts with control characters.
std::string UsernameTokenHeader(std::string_view user, std::string_view password,
                                std::string_view created, std::string_view nonce,
                                PasswordForm form);
