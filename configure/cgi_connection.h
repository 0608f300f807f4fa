#pragma once
// One request to a camera over a connection of its own: connect within 1000 ms, send within
// 1000 ms per wait, read the answer until it is complete, close on every path. Every wait looks
// at the caller's CgiCancel at least every 50 ms.

#include <cstdint>
#include <string>
#include <string_view>

#include "configure/cgi_client.h"

// `host` is dotted IPv4 text, used as it is, or a host name, looked up for IPv4 (a text that
// cannot be a host name never reaches the resolver). `request` is the whole request text.
// kNone when an answer was read: the camera closed, the length its head announced arrived, or
// `timeoutMs` passed without new data; `answer` then holds what arrived, perhaps nothing.
// Otherwise kUnreachable, kNoAnswer (a receive error), kTooLarge or kCancelled.
CgiFailure FetchAnswer(const char* host, uint16_t port, std::string_view request, int timeoutMs,
                       const CgiCancel* cancel, std::string& answer);
