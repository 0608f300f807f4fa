// The little of HTTP/1.1 a camera's web port needs: one request head, read with bounds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii_text.h"  // EqualsIgnoreCase, TrimBlanks: header names and values

namespace camsim {

constexpr size_t kMaxRequestHeadBytes = 8192;
constexpr size_t kMaxHeaderLines = 64;

struct HttpRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;

    // The value of the first header of that name (case-insensitive), trimmed.
    std::optional<std::string> Header(std::string_view name) const;
};

// Where the head ends (just after the empty line), or npos while it is incomplete.
size_t FindHeadEnd(std::string_view buffer);

// nullopt for a head that is not an HTTP/1.x request. The request line may hold blanks inside
// the target, as the wizard sends WiFi names unescaped: method and version are the outer words.
std::optional<HttpRequest> ParseRequestHead(std::string_view head);

struct Credentials {
    std::string user;
    std::string password;
};

// The account of an "Authorization: Basic ..." header, nullopt when there is none or it is bad.
std::optional<Credentials> BasicCredentials(const HttpRequest& request);

// Path and query of a target; the query's items with %XX decoded ('+' stays a plus).
std::string_view TargetPath(std::string_view target);
std::vector<std::pair<std::string, std::string>> QueryItems(std::string_view target);

std::optional<std::string> Base64Decode(std::string_view text);

// A character of an HTTP token (method, header name, parameter name).
bool IsTokenChar(char c);

}  // namespace camsim
