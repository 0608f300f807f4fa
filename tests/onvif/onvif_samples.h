/*
 * Builds WS-Discovery messages as XML strings by splicing the caller's values into fixed SOAP 1.2
 * envelopes. ProbeMatches answers a probe, and Announcement gives a Hello or a Bye. The two
 * builders bind the SOAP, addressing and discovery namespaces to different prefixes, so a parser
 * under test meets both spellings of the same names. Values go in unescaped, so callers must pass
 * text without XML markup characters.
 */
#pragma once
// WS-Discovery messages as ONVIF devices send them, for the reader's and the client's tests.

#include <string>

namespace onvif_samples {

// A ProbeMatches in the prefixes most devices use, answering probe `relatesTo`.
inline std::string ProbeMatches(const std::string& relatesTo, const std::string& endpoint,
                                const std::string& xaddrs, const std::string& scopes) {
    // The MessageID, the device type dn:NetworkVideoTransmitter and MetadataVersion 1 are fixed.
    // relatesTo fills RelatesTo so the reply matches the probe's MessageID, and scopes and xaddrs
    // go in verbatim as the whole text of their elements.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://www.w3.org/2003/05/soap-envelope" xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing" xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery" xmlns:dn="http://www.onvif.org/ver10/network/wsdl">
<SOAP-ENV:Header><wsa:MessageID>urn:uuid:0a6dc791-2e1c-4a4b-8bc4-6a2b7bb0c001</wsa:MessageID><wsa:RelatesTo>)" +
           relatesTo +
           R"(</wsa:RelatesTo><wsa:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:To><wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</wsa:Action></SOAP-ENV:Header>
<SOAP-ENV:Body><d:ProbeMatches><d:ProbeMatch><wsa:EndpointReference><wsa:Address>)" +
           endpoint +
           R"(</wsa:Address></wsa:EndpointReference><d:Types>dn:NetworkVideoTransmitter</d:Types><d:Scopes>)" +
           scopes + "</d:Scopes><d:XAddrs>" + xaddrs +
           R"(</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion></d:ProbeMatch></d:ProbeMatches></SOAP-ENV:Body></SOAP-ENV:Envelope>)";
}

// A Hello or a Bye (`kind`) of `endpoint`.
inline std::string Announcement(const std::string& kind, const std::string& endpoint,
                                const std::string& xaddrs) {
    // kind names the Action and also opens and closes the body element: with "Bye" the Action ends
    // in discovery/Bye and the body is d:Bye. Only "Hello" carries Types, which declares dn itself
    // because the envelope does not. Scopes are fixed and MetadataVersion is 2.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope" xmlns:w="http://schemas.xmlsoap.org/ws/2004/08/addressing" xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery">
<e:Header><w:MessageID>urn:uuid:7c1e4a52-9f3d-4e0b-a1c2-5d6e7f800001</w:MessageID><w:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</w:To><w:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/)" +
           kind + "</w:Action></e:Header><e:Body><d:" + kind + "><w:EndpointReference><w:Address>" +
           endpoint + "</w:Address></w:EndpointReference>" +
           (kind == "Hello" ? "<d:Types xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">"
                              "dn:NetworkVideoTransmitter</d:Types>"
                            : "") +
           "<d:Scopes>onvif://www.onvif.org/name/Gate</"
           "d:Scopes><d:XAddrs>" +
           xaddrs + "</d:XAddrs><d:MetadataVersion>2</d:MetadataVersion></d:" + kind +
           "></e:Body></e:Envelope>";
}

}  // namespace onvif_samples
