#pragma once
// One request to a camera over a connection of its own: connect within 1000 ms, send within
// 1000 ms per wait, read the answer until it is complete, close on every path. Every wait looks
// at the caller's CgiCancel at least every 50 ms and ends at the call's deadline.

#include <chrono>
#include <cstdint>
#include <string_view>

#include "configure/cgi_client.h"
#include "configure/http_answer.h"

using CgiDeadline = std::chrono::steady_clock::time_point;

// `host` is dotted IPv4 text, used as it is, or a host name, looked up for IPv4 (a text that
// cannot be a host name never reaches the resolver; the lookup is waited for at most 5 s, and
// a cancel or the deadline ends the wait). `request` is the whole request text. kNone when an
// answer was read: the camera closed, the length its head announced arrived, or `timeoutMs`
// passed without new data; `answer` then holds what arrived, perhaps nothing. Otherwise
// kUnreachable, kNoAnswer (a receive error), kTooLarge, kCancelled or kDeadline.
CgiFailure FetchAnswer(const char* host, uint16_t port, std::string_view request, int timeoutMs,
                       CgiDeadline deadline, const CgiCancel* cancel, AnswerReader& answer);
