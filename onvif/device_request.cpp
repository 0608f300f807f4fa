/*
 * Builds the text of device service requests and keeps no state. A caller makes a body with one of
 * the builders, wraps it with SoapEnvelope (adding a security header when there is one), then puts
 * it behind an HTTP/1.1 POST header with SoapPost. Every caller text that goes into a body passes
 * through MarkupEscape, while numbers are written with std::to_string. The envelope declares the
 * s, tds and tt prefixes that the bodies use.
 */
#include "onvif/device_request.h"

#include "base/text_escape.h"

std::string SoapEnvelope(std::string_view header, std::string_view body) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
        "xmlns:tt=\"http://www.onvif.org/ver10/schema\">";
    // With no token, as for GetSystemDateAndTime, the Header element is left out entirely rather
    // than sent empty.
    if (!header.empty()) text += "<s:Header>" + std::string(header) + "</s:Header>";
    return text + "<s:Body>" + std::string(body) + "</s:Body></s:Envelope>";
}

std::string SoapPost(std::string_view host, std::uint16_t port, std::string_view path,
                     std::string_view operation, std::string_view envelope,
                     std::string_view authorization) {
    std::string text = "POST " + std::string(path) + " HTTP/1.1\r\nHost: " + std::string(host);
    // Port 80 is the HTTP default, so the Host header names a port only otherwise: "cam:8080", but
    // plain "cam" on 80.
    if (port != 80) text += ":" + std::to_string(port);
    // The SOAP action travels as the Content-Type's action parameter. Content-Length counts the
    // envelope's bytes, and Connection: close matches sending one request per connection.
    text +=
        "\r\nContent-Type: application/soap+xml; charset=utf-8; "
        "action=\"http://www.onvif.org/ver10/device/wsdl/" +
        std::string(operation) + "\"\r\nContent-Length: " + std::to_string(envelope.size()) +
        "\r\nConnection: close\r\n";
    if (!authorization.empty()) text += "Authorization: " + std::string(authorization) + "\r\n";
    return text + "\r\n" + std::string(envelope);
}

std::string EmptyBody(std::string_view operation) {
    return "<tds:" + std::string(operation) + "/>";
}

std::string SetNetworkInterfacesBody(std::string_view token, bool dhcp, std::string_view address,
                                     int prefixLength) {
    std::string body = "<tds:SetNetworkInterfaces><tds:InterfaceToken>" + MarkupEscape(token) +
                       "</tds:InterfaceToken><tds:NetworkInterface><tt:Enabled>true</tt:Enabled>"
                       "<tt:IPv4><tt:Enabled>true</tt:Enabled>";
    // Under DHCP no Manual element is sent at all, so `address` and `prefixLength` are ignored; a
    // fixed address puts Manual before the DHCP flag.
    if (!dhcp)
        body += "<tt:Manual><tt:Address>" + MarkupEscape(address) +
                "</tt:Address><tt:PrefixLength>" + std::to_string(prefixLength) +
                "</tt:PrefixLength></tt:Manual>";
    body += dhcp ? "<tt:DHCP>true</tt:DHCP>" : "<tt:DHCP>false</tt:DHCP>";
    return body + "</tt:IPv4></tds:NetworkInterface></tds:SetNetworkInterfaces>";
}

std::string SetNetworkDefaultGatewayBody(std::string_view gateway) {
    return "<tds:SetNetworkDefaultGateway><tds:IPv4Address>" + MarkupEscape(gateway) +
           "</tds:IPv4Address></tds:SetNetworkDefaultGateway>";
}

std::string SetHttpPortBody(std::uint16_t port) {
    // Lists only the HTTP protocol, enabled, on the single given port.
    return "<tds:SetNetworkProtocols><tds:NetworkProtocols><tt:Name>HTTP</tt:Name>"
           "<tt:Enabled>true</tt:Enabled><tt:Port>" +
           std::to_string(port) + "</tt:Port></tds:NetworkProtocols></tds:SetNetworkProtocols>";
}

std::string SetScopesBody(const std::vector<std::string>& scopes) {
    std::string body = "<tds:SetScopes>";
    // Each scope becomes its own Scopes element; an empty vector gives an empty SetScopes.
    for (const std::string& scope : scopes)
        body += "<tds:Scopes>" + MarkupEscape(scope) + "</tds:Scopes>";
    return body + "</tds:SetScopes>";
}
