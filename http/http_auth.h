#pragma once
// The account on a camera request: the Authorization header's value for Basic (RFC 7617) and
// for Digest (RFC 7616, SHA-256 or MD5), the latter answering a challenge from the camera's
// WWW-Authenticate headers.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_connection.h"

// Standard Base64 (RFC 4648) with '=' padding; an empty input gives an empty text.
std::string Base64Encode(std::string_view bytes);

enum class DigestAlgorithm { kMd5, kSha256 };

struct DigestChallenge {
    DigestAlgorithm algorithm = DigestAlgorithm::kMd5;
    std::string realm;
    std::string nonce;
    std::optional<std::string> opaque;  // echoed when the camera sent one
    bool qopAuth = false;               // the camera offers qop "auth"
};

// The Digest challenge to answer among the values of the answer's WWW-Authenticate headers, each
// of which may hold several challenges separated by commas: the first with algorithm SHA-256,
// else the first with MD5 or no algorithm; nullopt when the camera offers neither.
std::optional<DigestChallenge> ChooseDigestChallenge(const std::vector<std::string_view>& headers);

// "Basic " and the Base64 form of "user:password".
std::string BasicAuthorization(std::string_view user, std::string_view password);

// "Digest username=..., response=..." for a request of `method` on `uri`: with qop "auth" and nc
// 00000001 when the challenge offers it, else in the form of RFC 2069.
std::string DigestAuthorization(const DigestChallenge& challenge, std::string_view user,
                                std::string_view password, std::string_view method,
                                std::string_view uri, std::string_view cnonce);

// True when the text holds a control character: C0 (below 0x20, tab included), DEL, or C1 (U+0080
// to U+009F, as UTF-8). Such a text never goes into a header.
bool HoldsControlCharacter(std::string_view text);

// `count` random bytes from the system's generator.
std::string RandomBytes(std::size_t count);

// A fresh client nonce: 16 random bytes in hexadecimal.
std::string NewClientNonce();

enum class BasicFallback { kAllowed, kRefused };

// The Authorization header's value that answers the 401 answer `unauthorized` for a request of
// `method` on `uri`: Digest when the answer offers a kind this client computes, else Basic when
// `basic` allows it (kRefused otherwise: the password would cross the network in clear).
// kBadChallenge when a text of the camera's that the Digest answer repeats holds a control
// character; kArguments when the user name would carry one into it.
CgiFailure AuthorizationFor(std::string_view unauthorized, std::string_view method,
                            std::string_view uri, std::string_view user, std::string_view password,
                            BasicFallback basic, std::string& authorization);
