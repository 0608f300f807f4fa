#pragma once
// The WS-Discovery Probe that the device search sends beside its own probes: SOAP 1.2 with
// WS-Addressing 2004/08, asking for ONVIF video transmitters (tdn:NetworkVideoTransmitter)
// and ONVIF devices (tds:Device).

#include <string>

// A fresh "urn:uuid:" message id: a random (version 4) UUID.
std::string NewMessageId();

// The Probe's text with `messageId` as its wsa:MessageID.
std::string ProbeText(const std::string& messageId);
