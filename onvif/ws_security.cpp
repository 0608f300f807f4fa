/*
 * Builds the WS-Security UsernameToken header as literal XML text. The user and a clear password
 * are markup-escaped, while the digest form hashes the nonce, the created time and the password
 * with SHA-1 and Base64-encodes the result. FormatUtcTime supplies the Created text from
 * std::chrono calendar types.
 */
#include "onvif/ws_security.h"

#include <openssl/sha.h>

#include <array>
#include <chrono>
#include <cstdio>

#include "base/text_escape.h"
#include "http/http_auth.h"

std::string PasswordDigest(std::string_view nonce, std::string_view created,
                           std::string_view password) {
    // Nonce, created and password are joined in this fixed order, and any other order gives a
    // different hash.
    const std::string input = std::string(nonce) + std::string(created) + std::string(password);
    std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
    // SHA-1 yields 20 bytes, whose Base64 form is 28 characters.
    SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest.data());
    return Base64Encode(
        std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string FormatUtcTime(std::int64_t utcSeconds) {
    using namespace std::chrono;
    const sys_seconds when{seconds(utcSeconds)};
    // floor rounds toward negative infinity, so a time before 1970 still gets a non-negative time
    // of day: -1 gives 1969-12-31T23:59:59Z.
    const auto days = floor<std::chrono::days>(when);
    const year_month_day date{days};
    const hh_mm_ss time{when - days};
    // The 20 characters and the terminator fit, and snprintf never writes past the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()));
    return text;
}

std::string UsernameTokenHeader(std::string_view user, std::string_view password,
                                std::string_view created, std::string_view nonce,
                                PasswordForm form) {
    constexpr std::string_view kProfile =
        "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0";
    const bool digest = form == PasswordForm::kDigest;
    std::string header =
        "<wsse:Security s:mustUnderstand=\"1\" "
        "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/"
        "oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
        "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/"
        "oasis-200401-wss-wssecurity-utility-1.0.xsd\">"
        "<wsse:UsernameToken><wsse:Username>";
    header += MarkupEscape(user);
    header += "</wsse:Username><wsse:Password Type=\"";
    header += kProfile;
    // The Type attribute is the profile URI plus the fragment that names the chosen form.
    header += digest ? "#PasswordDigest\">" : "#PasswordText\">";
    header += digest ? PasswordDigest(nonce, created, password) : MarkupEscape(password);
    header +=
        "</wsse:Password><wsse:Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
        "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">";
    // The nonce is sent Base64-encoded, while the digest hashed its raw bytes.
    header += Base64Encode(nonce);
    header += "</wsse:Nonce><wsu:Created>";
    // Created is inserted unescaped, so it must already be in FormatUtcTime's form, which holds no
    // markup characters.
    header += created;
    header += "</wsu:Created></wsse:UsernameToken></wsse:Security>";
    return header;
}
