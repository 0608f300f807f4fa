/*
 * Checks HTTP Digest credentials for a camera's web port. DigestParameters splits the
 * Authorization header's name/value items with ParseParameters. DigestProves rebuilds the expected
 * response from the account and the request through DigestHex and compares it with the one given.
 * DigestChallenges writes the WWW-Authenticate lines of a 401. Whether a nonce is still valid is
 * left to the caller.
 */
#include "digest_auth.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

#include "hex.h"

namespace camsim {

namespace {

// Only spaces and tabs count as blanks here; a CR or LF stays and then fails the parse.
std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

// The length of the leading run of token characters, 0 when the text starts with anything else.
size_t TokenLength(std::string_view text) {
    size_t length = 0;
    while (length < text.size() && IsTokenChar(text[length])) ++length;
    return length;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsHexDigits(std::string_view text, size_t count) {
    return text.size() == count && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

// name=token or name="quoted string" items, separated by commas.
std::optional<std::map<std::string, std::string>> ParseParameters(std::string_view text) {
    std::map<std::string, std::string> parameters;
    text = SkipBlanks(text);
    while (!text.empty()) {
        const size_t nameLength = TokenLength(text);
        // nameLength == text.size() means the name runs to the end and no '=' follows it.
        if (nameLength == 0 || nameLength == text.size() || text[nameLength] != '=')
            return std::nullopt;
        std::string name = Lower(text.substr(0, nameLength));
        text.remove_prefix(nameLength + 1);
        std::string value;
        if (!text.empty() && text.front() == '"') {
            size_t i = 1;
            for (; i < text.size() && text[i] != '"'; ++i) {
                // A backslash makes the next character literal. A backslash as the very last
                // character is kept, and the loop then runs off the end and fails at the
                // closing-quote test.
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                value += text[i];
            }
            if (i == text.size()) return std::nullopt;
            text.remove_prefix(i + 1);
        } else {
            const size_t valueLength = TokenLength(text);
            if (valueLength == 0) return std::nullopt;
            value = text.substr(0, valueLength);
            text.remove_prefix(valueLength);
        }
        // A repeated name rejects the whole header rather than letting a later value win.
        if (!parameters.emplace(std::move(name), std::move(value)).second) return std::nullopt;
        text = SkipBlanks(text);
        if (text.empty()) break;
        if (text.front() != ',') return std::nullopt;
        text = SkipBlanks(text.substr(1));
    }
    if (parameters.empty()) return std::nullopt;
    return parameters;
}

// qop is always "auth" and the algorithm token is written unquoted; the stale flag is added only
// when asked for.
std::string Challenge(std::string_view realm, std::string_view nonce, std::string_view algorithm,
                      bool stale) {
    return "WWW-Authenticate: Digest realm=\"" + std::string(realm) +
           "\", qop=\"auth\", algorithm=" + std::string(algorithm) + ", nonce=\"" +
           std::string(nonce) + "\"" + (stale ? ", stale=true" : "") + "\r\n";
}

}  // namespace

std::optional<std::map<std::string, std::string>> DigestParameters(const HttpRequest& request) {
    auto header = request.Header("Authorization");
    if (!header) return std::nullopt;
    const std::string_view value = *header;
    // The scheme ends at the first space and is compared without regard to case, so "digest ..."
    // is read and "Basic ..." gives nullopt.
    const size_t blank = value.find(' ');
    if (blank == std::string_view::npos || !EqualsIgnoreCase(value.substr(0, blank), "Digest"))
        return std::nullopt;
    return ParseParameters(value.substr(blank + 1));
}

bool DigestProves(const std::map<std::string, std::string>& parameters, const HttpRequest& request,
                  const DigestAccount& account, AuthMode mode) {
    auto get = [&](const char* name) -> const std::string* {
        auto found = parameters.find(name);
        return found == parameters.end() ? nullptr : &found->second;
    };
    // A missing algorithm means MD5. MD5 is accepted in every mode except Basic, and SHA-256 only
    // in AuthMode::Digest. Both names are matched case-insensitively.
    const std::string algorithm = get("algorithm") ? *get("algorithm") : "MD5";
    const bool offered = (mode != AuthMode::Basic && EqualsIgnoreCase(algorithm, "MD5")) ||
                         (mode == AuthMode::Digest && EqualsIgnoreCase(algorithm, "SHA-256"));
    if (!offered) return false;
    // The camera offers no hashed user names.
    if (const std::string* userhash = get("userhash"); userhash && *userhash != "false")
        return false;
    const std::string *username = get("username"), *realm = get("realm"), *uri = get("uri"),
                      *nonce = get("nonce"), *response = get("response");
    if (!username || !realm || !uri || !nonce || !response) return false;
    // The uri must equal the request target byte for byte, so an absolute form of the same path
    // fails. The realm and user are compared case-sensitively.
    if (*username != account.user || *realm != account.realm || *uri != request.target)
        return false;

    // The algorithm name is passed on as the client wrote it; DigestHex matches it without regard
    // to case.
    const std::string ha1 =
        DigestHex(algorithm, account.user + ":" + account.realm + ":" + account.password);
    const std::string ha2 = DigestHex(algorithm, request.method + ":" + *uri);
    const std::string *qop = get("qop"), *nc = get("nc"), *cnonce = get("cnonce");
    std::string expected;
    if (qop) {
        // nc must be exactly eight hex digits, such as "00000001", and cnonce must be non-empty.
        // Any other qop is refused.
        if (*qop != "auth" || !nc || !IsHexDigits(*nc, 8) || !cnonce || cnonce->empty())
            return false;
        // Example: expected = H(ha1:nonce:00000001:cnonce:auth:ha2).
        expected =
            DigestHex(algorithm, ha1 + ":" + *nonce + ":" + *nc + ":" + *cnonce + ":auth:" + ha2);
    } else {
        // The older form: no client nonce and no count either.
        if (nc || cnonce) return false;
        expected = DigestHex(algorithm, ha1 + ":" + *nonce + ":" + ha2);
    }
    // The hex of the response may be in either case.
    return EqualsIgnoreCase(*response, expected);
}

std::string DigestHex(std::string_view algorithm, std::string_view text) {
    const EVP_MD* md = EqualsIgnoreCase(algorithm, "MD5")       ? EVP_md5()
                       : EqualsIgnoreCase(algorithm, "SHA-256") ? EVP_sha256()
                                                                : nullptr;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Both an unknown algorithm and a failed EVP_Digest give the empty string.
    if (!md || EVP_Digest(text.data(), text.size(), digest, &length, md, nullptr) != 1) return {};
    return LowerHex(digest, length);
}

std::string DigestChallenges(std::string_view realm, std::string_view nonce, AuthMode mode,
                             bool stale) {
    std::string lines;
    // In Digest mode the SHA-256 line comes first; both lines carry the same nonce and stale flag.
    if (mode == AuthMode::Digest) lines += Challenge(realm, nonce, "SHA-256", stale);
    return lines + Challenge(realm, nonce, "MD5", stale);
}

}  // namespace camsim
