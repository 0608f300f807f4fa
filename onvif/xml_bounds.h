#pragma once
// XML from the network, read with pugixml under bounds: a document with a DOCTYPE is refused
// outright (no entity of any kind is declared or expanded), as is one deeper, with more
// elements or attributes than its reader allows, one that is not well-formed UTF-8 XML, and one
// with a zero character (pugixml keeps texts as C strings: a zero, raw or as a character
// reference, would end a text early unseen; XML allows none anyway).

#include <pugixml.hpp>

#include <cstddef>
#include <string_view>

struct XmlBounds {
    std::size_t depth;
    std::size_t elements;
    std::size_t attributes;
};

// False, with the document in an unspecified state, when `text` is refused.
bool LoadBoundedXml(pugi::xml_document& document, std::string_view text, const XmlBounds& bounds);
