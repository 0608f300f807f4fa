#pragma once
// Reads one WS-Discovery datagram (a SOAP envelope) with pugixml. Anything that arrives on
// port 3702 is outside input, so the reading is bounded and strict: a document with a DOCTYPE
// is refused outright (no entity of any kind is declared or expanded), as is one that is
// larger, deeper or holds more elements than a discovery message ever needs, one that is not
// well-formed UTF-8 XML, or one with a field out of bounds. Namespaces are matched by URI,
// whatever prefix a sender uses: SOAP 1.2 (and 1.1), WS-Discovery 2005/04 (and the 2009/01
// OASIS form), WS-Addressing 2004/08 (and the 2005/08 W3C form).

#include <cstddef>
#include <optional>
#include <span>

#include "onvif/onvif_message.h"

// Bounds of what is read.
constexpr std::size_t kOnvifMaxDatagram = 65536;
constexpr std::size_t kOnvifMaxDepth = 24;
constexpr std::size_t kOnvifMaxElements = 512;
constexpr std::size_t kOnvifMaxAttributes = 1024;
constexpr std::size_t kOnvifMaxField = 1024;     // endpoint, message ids, one XAddr, one scope
constexpr std::size_t kOnvifMaxListText = 8192;  // the whole XAddrs, Scopes or Types text
constexpr std::size_t kOnvifMaxXAddrs = 16;
constexpr std::size_t kOnvifMaxScopes = 64;
constexpr std::size_t kOnvifMaxMatches = 32;

// The message, or nothing when the datagram is not a Probe, ProbeMatches, Hello or Bye that
// can be read within the bounds above. A match or announcement without an endpoint address is
// refused with its message.
std::optional<DiscoveryMessage> ReadDiscoveryMessage(std::span<const char> datagram);
