#pragma once
// Reading SOAP documents loaded under bounds (onvif/xml_bounds.h): elements matched by
// namespace URI, whatever prefix a sender uses, and field texts taken whole and checked. The
// WS-Discovery reader and the device service's answer reader share them.

#include <pugixml.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// SOAP 1.2 and 1.1 envelopes: devices answer in either.
inline constexpr std::array<std::string_view, 2> kSoapEnvelopes = {
    "http://www.w3.org/2003/05/soap-envelope", "http://schemas.xmlsoap.org/soap/envelope/"};

std::string_view XmlLocalName(std::string_view qualified);
std::string_view XmlPrefix(std::string_view qualified);

// The namespace URI that `prefix` stands for at `node`: the nearest declaration on the node or
// an ancestor (the depth is bounded, so is this walk).
std::string_view NamespaceAt(pugi::xml_node node, std::string_view prefix);

// Whether `node` is the element `name` in one of the namespaces `uris`.
bool IsElement(pugi::xml_node node, std::span<const std::string_view> uris, std::string_view name);

// The first child element `name` in one of `uris`; an empty node when there is none.
pugi::xml_node ChildElement(pugi::xml_node parent, std::span<const std::string_view> uris,
                            std::string_view name);

std::string_view TrimXmlSpace(std::string_view text);

// Field texts must be short, well-formed UTF-8 and free of control characters (a character
// reference can put any of them in).
bool CleanText(std::string_view text, std::size_t limit);

// The whole text of an element: every text and CDATA node, so that a comment or a CDATA
// section in the middle cannot make a field read as its first part only. Nothing when the text
// grows beyond `limit`.
std::optional<std::string> ElementText(pugi::xml_node node, std::size_t limit);

// The element's whole text (at most `wholeLimit` bytes) without XML space around it, when it is
// clean within `limit`.
std::optional<std::string> FieldText(pugi::xml_node node, std::size_t limit,
                                     std::size_t wholeLimit);
