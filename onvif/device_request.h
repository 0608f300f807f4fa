#pragma once
// The requests of the ONVIF device client: SOAP 1.2 envelopes with the device service's bodies,
// and the HTTP POST that carries one. Every text of ours that goes into a body is escaped for
// XML, so a name with '<' or '&' stays a name; the client refuses texts with control characters
// before they get here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The envelope with `header` (a wsse:Security element, or nothing) and `body` (one tds element).
std::string SoapEnvelope(std::string_view header, std::string_view body);

// The POST of `envelope` to `path` on host:port for the device service operation `operation`
// (its SOAP action), with an Authorization header when `authorization` is not empty.
std::string SoapPost(std::string_view host, std::uint16_t port, std::string_view path,
                     std::string_view operation, std::string_view envelope,
                     std::string_view authorization);

// "<tds:NAME/>": the operations that take no argument.
std::string EmptyBody(std::string_view operation);

// A fixed IPv4 address with its prefix length, or DHCP on (address and prefix unused).
std::string SetNetworkInterfacesBody(std::string_view token, bool dhcp, std::string_view address,
                                     int prefixLength);
std::string SetNetworkDefaultGatewayBody(std::string_view gateway);
// The HTTP protocol on `port`.
std::string SetHttpPortBody(std::uint16_t port);
std::string SetScopesBody(const std::vector<std::string>& scopes);
