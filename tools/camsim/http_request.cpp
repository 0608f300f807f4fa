/*
 * Reads one HTTP/1.x request head from a camera's web port within fixed bounds. FindHeadEnd tells
 * a reader how many buffered bytes make up the head, and ParseRequestHead splits that head into
 * the request line and headers. The remaining helpers pull pieces out of the result: the Basic
 * account through Base64Decode, the path, and the query items through PercentDecode. Each parser
 * returns nullopt rather than a partial value when its input breaks the expected shape.
 */
#include "http_request.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace camsim {

namespace {

// Gives the value of one hex digit of either case, or -1 so the caller can tell a non-digit apart.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(std::string_view text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' needs two more characters to be decoded; a short or non-hex escape such as "%4" or
        // "%zz" is copied through unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

}  // namespace

bool IsTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::optional<std::string> HttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (EqualsIgnoreCase(key, name)) return value;
    return std::nullopt;
}

// Takes whichever terminator comes first, so a head ending in bare LFs is accepted too: for "GET /
// HTTP/1.1\n\n" the pair starts at 14 and 16 is returned.
size_t FindHeadEnd(std::string_view buffer) {
    const size_t crlf = buffer.find("\r\n\r\n");
    const size_t lf = buffer.find("\n\n");
    if (crlf == std::string_view::npos && lf == std::string_view::npos)
        return std::string_view::npos;
    if (lf == std::string_view::npos || (crlf != std::string_view::npos && crlf < lf))
        return crlf + 4;
    return lf + 2;
}

std::optional<HttpRequest> ParseRequestHead(std::string_view head) {
    if (head.size() > kMaxRequestHeadBytes) return std::nullopt;
    std::vector<std::string_view> lines;
    while (!head.empty()) {
        const size_t end = head.find('\n');
        std::string_view line = head.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The first empty line ends the head, and nothing after it is looked at.
        if (line.empty()) break;
        if (lines.size() > kMaxHeaderLines) return std::nullopt;
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        head.remove_prefix(end + 1);
    }
    if (lines.empty()) return std::nullopt;

    HttpRequest request;
    const std::string_view requestLine = lines.front();
    const size_t firstBlank = requestLine.find(' ');
    const size_t lastBlank = requestLine.rfind(' ');
    // The method runs to the first blank and the version starts after the last, so "GET /a b
    // HTTP/1.1" yields the target "/a b"; a line with a single blank has no version and is
    // refused.
    if (firstBlank == std::string_view::npos || lastBlank == firstBlank) return std::nullopt;
    request.method = requestLine.substr(0, firstBlank);
    request.target = requestLine.substr(firstBlank + 1, lastBlank - firstBlank - 1);
    request.version = requestLine.substr(lastBlank + 1);
    if (request.method.empty() ||
        !std::all_of(request.method.begin(), request.method.end(), IsTokenChar))
        return std::nullopt;
    if (request.target.empty() || request.target.front() != '/') return std::nullopt;
    if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") return std::nullopt;

    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t colon = lines[i].find(':');
        if (colon == std::string_view::npos || colon == 0) return std::nullopt;
        const std::string_view name = lines[i].substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), IsTokenChar)) return std::nullopt;
        // Repeated headers are all kept in arrival order, and Header returns the first match.
        request.headers.emplace_back(name, TrimBlanks(lines[i].substr(colon + 1)));
    }
    return request;
}

std::optional<Credentials> BasicCredentials(const HttpRequest& request) {
    auto header = request.Header("Authorization");
    if (!header) return std::nullopt;
    std::string_view value = *header;
    const size_t blank = value.find(' ');
    if (blank == std::string_view::npos || !EqualsIgnoreCase(value.substr(0, blank), "Basic"))
        return std::nullopt;
    auto decoded = Base64Decode(TrimBlanks(value.substr(blank + 1)));
    if (!decoded) return std::nullopt;
    // Splits at the first colon, so a password may hold colons while a user name cannot.
    const size_t colon = decoded->find(':');
    if (colon == std::string::npos) return std::nullopt;
    return Credentials{decoded->substr(0, colon), decoded->substr(colon + 1)};
}

std::string_view TargetPath(std::string_view target) {
    return target.substr(0, target.find('?'));
}

std::vector<std::pair<std::string, std::string>> QueryItems(std::string_view target) {
    std::vector<std::pair<std::string, std::string>> items;
    const size_t question = target.find('?');
    if (question == std::string_view::npos) return items;
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        // Empty items from "&&" or a trailing '&' are skipped, and an item without '=' gets an
        // empty value.
        if (!item.empty()) {
            const size_t equals = item.find('=');
            if (equals == std::string_view::npos)
                items.emplace_back(PercentDecode(item), "");
            else
                items.emplace_back(PercentDecode(item.substr(0, equals)),
                                   PercentDecode(item.substr(equals + 1)));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return items;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    // Only padded input is accepted; empty text decodes to an empty string.
    if (text.size() % 4 != 0) return std::nullopt;
    auto sextet = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string decoded;
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // '=' is counted only in the final two places of the last group; anywhere else it fails as
        // an invalid sextet.
        const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        // A lone '=' in the third place followed by a character, as in "ab=c", is refused.
        if (padding == 1 && text[i + 2] == '=') return std::nullopt;
        uint32_t group = 0;
        for (int k = 0; k < 4 - padding; ++k) {
            const int value = sextet(text[i + static_cast<size_t>(k)]);
            if (value < 0) return std::nullopt;
            // Each of up to four sextets fills six bits of a 24-bit group from the top: "YWI="
            // gives 24, 22 and 8, which yield the bytes 97 and 98, "ab".
            group |= static_cast<uint32_t>(value) << (18 - 6 * k);
        }
        decoded += static_cast<char>(group >> 16);
        // One '=' drops the third byte, and two drop the second as well.
        if (padding < 2) decoded += static_cast<char>((group >> 8) & 0xff);
        if (padding < 1) decoded += static_cast<char>(group & 0xff);
    }
    return decoded;
}

}  // namespace camsim
