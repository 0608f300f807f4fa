/*
 * Builds the Authorization header for a camera's 401 answer. AuthorizationFor takes that answer's
 * WWW-Authenticate values, ChallengeReader splits them into challenges, ToDigest keeps Digest
 * challenges with MD5 or SHA-256, and ChooseDigestChallenge prefers SHA-256. Without a usable
 * Digest challenge it falls back to Basic only when the caller allows it. Otherwise
 * DigestAuthorization hashes the credentials through OpenSSL with a fresh client nonce. Control
 * characters in the challenge's texts or the user name stop it before any header is built.
 */
#include "http/http_auth.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <random>
#include <utility>

#include "base/ascii_text.h"
#include "http/http_answer.h"

namespace {

// One challenge of a WWW-Authenticate header: its scheme and its parameters, names in lower case.
struct Challenge {
    // Kept as it appeared; ToDigest compares it with case ignored.
    std::string scheme;
    // Names are lower-cased by ChallengeReader; values are unescaped.
    std::vector<std::pair<std::string, std::string>> params;

    // The first parameter with that name, or nullptr when none; the pointer lives as long as the
    // challenge.
    const std::string* Param(std::string_view name) const {
        for (const auto& [key, value] : params)
            if (key == name) return &value;
        return nullptr;
    }
};

// The token characters of HTTP: letters, digits and the listed symbols.
bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Reads the challenges of one header value (RFC 7235): a scheme, then name=value parameters
// separated by commas, values as tokens or quoted strings; a further bare word starts the next
// challenge.
class ChallengeReader {
public:
    explicit ChallengeReader(std::string_view text) : m_text(text) {}

    // Appends to `challenges`. `first` marks where this header's challenges begin, so parameters
    // before any scheme are dropped rather than added to a challenge from an earlier header.
    // `Digest realm="cam", nonce="n", Basic realm="x"` gives a Digest challenge with two
    // parameters, then a Basic one with one.
    void ReadInto(std::vector<Challenge>& challenges) {
        const std::size_t first = challenges.size();
        for (;;) {
            while (!AtEnd() && (IsBlank(Peek()) || Peek() == ',')) ++m_pos;
            if (AtEnd()) return;
            const std::string_view word = Token();
            if (word.empty()) {
                // Skipping it makes the loop move on in every round.
                ++m_pos;  // a stray character
                continue;
            }
            SkipBlanks();
            if (AtEnd() || Peek() != '=') {
                // A word not followed by '=' opens the next challenge.
                challenges.push_back({std::string(word), {}});
                continue;
            }
            ++m_pos;
            SkipBlanks();
            std::string value = !AtEnd() && Peek() == '"' ? QuotedString() : std::string(Token());
            if (challenges.size() > first) {
                std::string name(word);
                for (char& c : name) c = AsciiLower(c);
                challenges.back().params.emplace_back(std::move(name), std::move(value));
            }
            while (!AtEnd() && Peek() != ',') ++m_pos;  // whatever else the parameter holds
        }
    }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return m_text[m_pos]; }
    void SkipBlanks() {
        while (!AtEnd() && IsBlank(Peek())) ++m_pos;
    }

    std::string_view Token() {
        const std::size_t start = m_pos;
        while (!AtEnd() && IsTokenChar(Peek())) ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    // At the opening quote; a backslash takes the next character as it is.
    std::string QuotedString() {
        std::string value;
        // An unclosed string takes the rest of the text, and a backslash as the last character is
        // kept.
        for (++m_pos; !AtEnd() && Peek() != '"'; ++m_pos) {
            if (Peek() == '\\' && m_pos + 1 < m_text.size()) ++m_pos;
            value += Peek();
        }
        if (!AtEnd()) ++m_pos;
        return value;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

// The algorithm names are matched with case ignored. Without an algorithm parameter the
// structure's default is kept; any other name, such as "MD5-sess", refuses the challenge. Absent
// realm, nonce or opaque stay at their defaults.
std::optional<DigestChallenge> ToDigest(const Challenge& challenge) {
    if (!EqualsIgnoreCase(challenge.scheme, "Digest")) return std::nullopt;
    DigestChallenge digest;
    if (const std::string* algorithm = challenge.Param("algorithm")) {
        if (EqualsIgnoreCase(*algorithm, "SHA-256"))
            digest.algorithm = DigestAlgorithm::kSha256;
        else if (!EqualsIgnoreCase(*algorithm, "MD5"))
            return std::nullopt;
    }
    if (const std::string* realm = challenge.Param("realm")) digest.realm = *realm;
    if (const std::string* nonce = challenge.Param("nonce")) digest.nonce = *nonce;
    if (const std::string* opaque = challenge.Param("opaque")) digest.opaque = *opaque;
    if (const std::string* qop = challenge.Param("qop")) {
        std::string_view options = *qop;
        // The qop list is scanned until "auth" is found, so "auth-int" alone leaves qopAuth false.
        while (!options.empty() && !digest.qopAuth) {
            const std::size_t comma = options.find(',');
            digest.qopAuth = EqualsIgnoreCase(TrimBlanks(options.substr(0, comma)), "auth");
            options =
                comma == std::string_view::npos ? std::string_view() : options.substr(comma + 1);
        }
    }
    return digest;
}

// Two lower-case hex digits per byte, high nibble first.
std::string Hex(const unsigned char* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::string HashHex(DigestAlgorithm algorithm, std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    const EVP_MD* md = algorithm == DigestAlgorithm::kSha256 ? EVP_sha256() : EVP_md5();
    // A failed digest gives an empty string. The length comes from EVP_Digest: 16 bytes (32 hex
    // digits) for MD5, 32 bytes (64 hex digits) for SHA-256.
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, md, nullptr) != 1) return {};
    return Hex(digest.data(), length);
}

// A quoted string with '\' and '"' escaped.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

// Every three bytes become four characters, and '=' pads a short last group: "ab" gives group
// 0x616200, whose six-bit parts read "YWI", then "=". An empty input gives an empty string.
std::string Base64Encode(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (left > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        encoded += kAlphabet[(group >> 18) & 0x3F];
        encoded += kAlphabet[(group >> 12) & 0x3F];
        encoded += left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        encoded += left > 2 ? kAlphabet[group & 0x3F] : '=';
    }
    return encoded;
}

std::optional<DigestChallenge> ChooseDigestChallenge(const std::vector<std::string_view>& headers) {
    std::vector<Challenge> challenges;
    // All headers feed one list, in order.
    for (std::string_view header : headers) ChallengeReader(header).ReadInto(challenges);
    std::optional<DigestChallenge> chosen;
    for (const Challenge& challenge : challenges) {
        std::optional<DigestChallenge> digest = ToDigest(challenge);
        if (!digest) continue;
        // The first SHA-256 challenge wins at once; otherwise the first MD5 one is kept.
        if (digest->algorithm == DigestAlgorithm::kSha256) return digest;
        if (!chosen) chosen = std::move(digest);
    }
    return chosen;
}

std::string BasicAuthorization(std::string_view user, std::string_view password) {
    std::string credentials(user);
    credentials += ':';
    credentials += password;
    return "Basic " + Base64Encode(credentials);
}

std::string DigestAuthorization(const DigestChallenge& challenge, std::string_view user,
                                std::string_view password, std::string_view method,
                                std::string_view uri, std::string_view cnonce) {
    const DigestAlgorithm algorithm = challenge.algorithm;
    // HA1 = H(user:realm:password) and HA2 = H(method:uri), in the challenge's algorithm.
    const std::string ha1 =
        HashHex(algorithm, std::string(user) + ':' + challenge.realm + ':' + std::string(password));
    const std::string ha2 = HashHex(algorithm, std::string(method) + ':' + std::string(uri));
    // The same nonce count goes into the hash and into the header.
    constexpr std::string_view kCount = "00000001";
    // With qop=auth the response is H(HA1:nonce:nc:cnonce:auth:HA2); without it, H(HA1:nonce:HA2).
    const std::string response =
        challenge.qopAuth
            ? HashHex(algorithm, ha1 + ':' + challenge.nonce + ':' + std::string(kCount) + ':' +
                                     std::string(cnonce) + ":auth:" + ha2)
            : HashHex(algorithm, ha1 + ':' + challenge.nonce + ':' + ha2);

    // The response is written quoted as hex, and the algorithm unquoted as a token.
    std::string value =
        "Digest username=" + Quoted(user) + ", realm=" + Quoted(challenge.realm) +
        ", nonce=" + Quoted(challenge.nonce) + ", uri=" + Quoted(uri) +
        ", algorithm=" + (algorithm == DigestAlgorithm::kSha256 ? "SHA-256" : "MD5") +
        ", response=\"" + response + '"';
    if (challenge.qopAuth)
        value += ", qop=auth, nc=" + std::string(kCount) + ", cnonce=" + Quoted(cnonce);
    // Sent only when the challenge carried one.
    if (challenge.opaque) value += ", opaque=" + Quoted(*challenge.opaque);
    return value;
}

// Finds C0 bytes, DEL and C1 controls in their UTF-8 form (0xC2 followed by 0x80..0x9F):
// "\xC2\x85" counts. A CR or LF in these texts would break the header line.
bool HoldsControlCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c1) return true;
    }
    return false;
}

std::string RandomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    // If OpenSSL cannot supply the bytes, std::random_device fills them, one call per byte,
    // keeping its low eight bits.
    if (RAND_bytes(data, static_cast<int>(count)) != 1) {
        std::random_device device;
        for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<unsigned char>(device());
    }
    return bytes;
}

std::string NewClientNonce() {
    // 16 random bytes give a 32-digit hex nonce.
    const std::string bytes = RandomBytes(16);
    return Hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// `authorization` is written only when kNone comes back; every other result leaves it untouched.
CgiFailure AuthorizationFor(std::string_view unauthorized, std::string_view method,
                            std::string_view uri, std::string_view user, std::string_view password,
                            BasicFallback basic, std::string& authorization) {
    const std::optional<DigestChallenge> digest =
        ChooseDigestChallenge(HeaderValues(unauthorized, "WWW-Authenticate"));
    if (!digest) {
        if (basic == BasicFallback::kRefused) return CgiFailure::kRefused;
        authorization = BasicAuthorization(user, password);
        return CgiFailure::kNone;
    }
    // The challenge is checked before the user name, so a bad challenge reports kBadChallenge even
    // when the user name is bad too. An absent opaque counts as no control character.
    if (HoldsControlCharacter(digest->realm) || HoldsControlCharacter(digest->nonce) ||
        HoldsControlCharacter(digest->opaque.value_or("")))
        return CgiFailure::kBadChallenge;
    if (HoldsControlCharacter(user)) return CgiFailure::kArguments;
    authorization = DigestAuthorization(*digest, user, password, method, uri, NewClientNonce());
    return CgiFailure::kNone;
}
