/*
 * Checks a WS-Security UsernameToken. ParseXsDateTime turns the Created text into UTC seconds, and
 * CheckUsernameToken decodes Created and Nonce, proves the password as a SHA-1 digest or as plain
 * text, then checks the user, the time window and nonce reuse in that order.
 */
#include "wsse_token.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "decimal.h"
#include "http_request.h"

namespace camsim {

namespace {

// nullopt when the field would run past the text or ParseDecimal rejects it within [low, high].
// For example, offset 5, count 2, range 1..12 on "2026-12-13" gives 12.
std::optional<int> Digits(std::string_view text, size_t at, size_t count, int low, int high) {
    if (at + count > text.size()) return std::nullopt;
    auto value = ParseDecimal(text.substr(at, count), low, high);
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
}

// Inclusive on both sides: with a 5-minute window, a token created exactly 5 minutes ahead passes,
// and one created 5 minutes 1 second ahead does not.
bool WithinWindow(DeviceTime created, DeviceTime now) {
    return created <= now + kTokenWindow && created >= now - kTokenWindow;
}

bool SameBytes(const std::string& a, const std::string& b) {
    // CRYPTO_memcmp takes the same time wherever the bytes differ. Lengths are compared first, so
    // a different size is false without comparing.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::optional<DeviceTime> ParseXsDateTime(std::string_view text) {
    // YYYY-MM-DDThh:mm:ss[.fff](Z|+hh:mm|-hh:mm)
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto year = Digits(text, 0, 4, 1970, 9999);
    const auto month = Digits(text, 5, 2, 1, 12);
    const auto day = Digits(text, 8, 2, 1, 31);
    const auto hour = Digits(text, 11, 2, 0, 23);
    const auto minute = Digits(text, 14, 2, 0, 59);
    // A second of 60 is accepted and rolls over into the next minute in the sum below.
    const auto second = Digits(text, 17, 2, 0, 60);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    size_t at = 19;
    // text[19] exists because the size is at least 20. The fraction digits are only skipped; the
    // result keeps whole seconds.
    if (text[at] == '.') {
        const size_t first = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == first) return std::nullopt;
    }
    std::chrono::minutes offset{0};
    const std::string_view zone = text.substr(at);
    if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        const auto zoneHour = Digits(zone, 1, 2, 0, 14);
        const auto zoneMinute = Digits(zone, 4, 2, 0, 59);
        if (!zoneHour || !zoneMinute) return std::nullopt;
        offset = std::chrono::minutes(*zoneHour * 60 + *zoneMinute);
        if (zone[0] == '-') offset = -offset;
    } else if (zone != "Z") {
        return std::nullopt;  // a time without a zone is no instant
    }
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // The day range 1..31 lets dates like February 30 through; ok() rejects them.
    if (!date.ok()) return std::nullopt;
    // The offset is subtracted to reach UTC. For example, 10:00:00+02:00 becomes 08:00:00.
    return std::chrono::sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
           std::chrono::seconds(*second) - offset;
}

// Bad Created or Nonce fields are Malformed before any password check. In text mode both fields
// are optional.
TokenVerdict CheckUsernameToken(const UsernameToken& token, const std::string& user,
                                const std::string& password, DeviceTime now, NonceRing* used) {
    std::optional<DeviceTime> created;
    if (!token.created.empty() && !(created = ParseXsDateTime(token.created)))
        return TokenVerdict::Malformed;
    std::optional<std::string> nonce;
    if (!token.nonce.empty() && !(nonce = Base64Decode(token.nonce)))
        return TokenVerdict::Malformed;
    bool proven = false;
    if (token.digest) {
        // The digest needs both: without them a captured digest would stay good for ever.
        if (!created || !nonce) return TokenVerdict::Malformed;
        const auto given = Base64Decode(token.password);
        if (!given) return TokenVerdict::Malformed;
        // The digest is taken over the decoded nonce bytes and the Created text exactly as sent,
        // not the parsed time.
        const std::string input = *nonce + token.created + password;
        unsigned char digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
        proven = SameBytes(*given, std::string(reinterpret_cast<char*>(digest), sizeof digest));
    } else {
        proven = SameBytes(token.password, password);
    }
    // A wrong user and a wrong password give the same verdict. Take runs only after the account
    // and the time check pass, and is given the Base64 form of the nonce.
    if (!proven || token.user != user) return TokenVerdict::WrongAccount;
    if (created && !WithinWindow(*created, now)) return TokenVerdict::Stale;
    if (nonce && used && !used->Take(token.nonce)) return TokenVerdict::Replayed;
    return TokenVerdict::Accepted;
}

}  // namespace camsim
