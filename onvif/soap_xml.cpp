/*
 * Matches SOAP elements by the namespace URI their prefix resolves to, found by walking up to the
 * nearest xmlns declaration, and reads field texts. FieldText gathers every text and CDATA piece
 * through ElementText, trims XML space, then checks length, UTF-8 and control characters with
 * CleanText.
 */
#include "onvif/soap_xml.h"

#include "base/text_codec.h"

std::string_view XmlLocalName(std::string_view qualified) {
    // Only the first colon splits: "a:b:c" gives prefix "a" and local name "b:c".
    const std::size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::string_view XmlPrefix(std::string_view qualified) {
    const std::size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
}

std::string_view NamespaceAt(pugi::xml_node node, std::string_view prefix) {
    const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    // The walk stops at the document node, whose type is not element, so a prefix declared nowhere
    // gives an empty URI.
    for (; node && node.type() == pugi::node_element; node = node.parent()) {
        if (const pugi::xml_attribute a = node.attribute(attribute.c_str())) return a.value();
    }
    return {};
}

bool IsElement(pugi::xml_node node, std::span<const std::string_view> uris, std::string_view name) {
    if (node.type() != pugi::node_element || XmlLocalName(node.name()) != name) return false;
    const std::string_view uri = NamespaceAt(node, XmlPrefix(node.name()));
    for (std::string_view u : uris)
        if (u == uri) return true;
    return false;
}

pugi::xml_node ChildElement(pugi::xml_node parent, std::span<const std::string_view> uris,
                            std::string_view name) {
    for (pugi::xml_node child : parent.children())
        if (IsElement(child, uris, name)) return child;
    return {};
}

std::string_view TrimXmlSpace(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    // Example: "  ab \n" has its first non-space at 2 and its last at 3, so the length is 3 - 2 +
    // 1 = 2, giving "ab".
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

bool CleanText(std::string_view text, std::size_t limit) {
    return text.size() <= limit && IsStrictUtf8(text) && !HasControlCharacter(text);
}

std::optional<std::string> ElementText(pugi::xml_node node, std::size_t limit) {
    std::string text;
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) continue;
        text += child.value();
        // The limit is checked as the text grows, so an oversized element is refused before all of
        // it is gathered.
        if (text.size() > limit) return std::nullopt;
    }
    return text;
}

std::optional<std::string> FieldText(pugi::xml_node node, std::size_t limit,
                                     std::size_t wholeLimit) {
    // The whole limit bounds the gathering; the field limit is applied after trimming, so the
    // space around the text does not count against it.
    const auto whole = ElementText(node, wholeLimit);
    if (!whole) return std::nullopt;
    const std::string_view text = TrimXmlSpace(*whole);
    if (!CleanText(text, limit)) return std::nullopt;
    return std::string(text);
}
