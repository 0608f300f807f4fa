// HTTP Digest access authentication (RFC 7616, and the older form without qop of RFC 2069) as a
// camera's web port checks it, so that tests can see a client keep the password off the wire.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "camera.h"
#include "http_request.h"

namespace camsim {

// The parameters of an "Authorization: Digest ..." header, names in lower case, quoted values
// unescaped; nullopt when there is no such header or it is malformed.
std::optional<std::map<std::string, std::string>> DigestParameters(const HttpRequest& request);

struct DigestAccount {
    std::string realm;
    std::string user;
    std::string password;
};

// Whether the parameters prove the account for this request: the user, realm and uri (the
// request target exactly) match, qop is "auth" with nc and cnonce (or absent with neither),
// the algorithm is one that `mode` offers (absent means MD5), and the response is right. The
// nonce is not looked at here.
bool DigestProves(const std::map<std::string, std::string>& parameters, const HttpRequest& request,
                  const DigestAccount& account, AuthMode mode);

// The lower-case hex digest of `text` with "MD5" or "SHA-256"; empty for another algorithm.
std::string DigestHex(std::string_view algorithm, std::string_view text);

// The WWW-Authenticate header lines of a 401 answer, all with the same nonce: SHA-256 and
// MD5 for AuthMode::Digest, MD5 alone for AuthMode::DigestMd5. `stale` tells the client that
// its answer was right but for a nonce the camera no longer keeps.
std::string DigestChallenges(std::string_view realm, std::string_view nonce, AuthMode mode,
                             bool stale);

}  // namespace camsim
