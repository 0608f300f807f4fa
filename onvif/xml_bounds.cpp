#include "onvif/xml_bounds.h"

namespace {

bool HoldsZeroCharacter(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return true;
    for (std::size_t at = text.find("&#"); at != std::string_view::npos;
         at = text.find("&#", at + 2)) {
        std::size_t i = at + 2;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex) ++i;
        const std::size_t digits = i;
        while (i < text.size() && text[i] == '0') ++i;
        if (i > digits && i < text.size() && text[i] == ';') return true;
    }
    return false;
}

// Refuses a DOCTYPE anywhere and bounds depth, elements and attributes, without recursion.
bool WithinBounds(const pugi::xml_document& document, const XmlBounds& bounds) {
    std::size_t elements = 0;
    std::size_t attributes = 0;
    std::size_t depth = 1;  // of the top-level nodes
    pugi::xml_node node = document.first_child();
    while (node) {
        if (node.type() == pugi::node_doctype) return false;
        if (node.type() == pugi::node_element) {
            if (++elements > bounds.elements) return false;
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                if (++attributes > bounds.attributes) return false;
        }
        if (node.first_child()) {
            if (++depth > bounds.depth) return false;
            node = node.first_child();
            continue;
        }
        while (node != document && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node == document) return true;
        node = node.next_sibling();
    }
    return true;
}

}  // namespace

bool LoadBoundedXml(pugi::xml_document& document, std::string_view text, const XmlBounds& bounds) {
    if (HoldsZeroCharacter(text)) return false;
    // parse_doctype keeps a DOCTYPE as a node, so that it can be seen and refused; pugixml
    // expands no entity beyond the five predefined ones and character references anyway.
    const unsigned options = pugi::parse_default | pugi::parse_doctype;
    return document.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8) &&
           WithinBounds(document, bounds);
}
