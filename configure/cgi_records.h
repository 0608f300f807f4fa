#pragma once
// How the values of an accepted answer are stored in the caller's records. Only the fields a
// command reads are written; texts too long for their field are cut at a character boundary
// and always end in a zero byte.

#include <vector>

#include "configure/cgi_answer.h"
#include "configure/cgi_client.h"

// dhcpflag, dnsstat and networktype always; the six texts only when the answer gives them
// (otherwise they keep the caller's bytes).
void FillNetAttr(const AnswerValues& values, NetAttr& attr);

// wf_ssid and wf_key always (empty when missing); each number only when the answer gives it.
void FillWirelessAttr(const AnswerValues& values, WirelessAttr& attr);

// One entry per network the answer's "waccess_points" counts, numbered from 1, even when the
// answer lacks some of its values; nothing when the count is below 1.
void AppendSurvey(const AnswerValues& values, std::vector<WirelessAccessPoint>& list);

// The camera's WiFi check passed: "chkres" reads 1.
bool CheckResultPassed(const AnswerValues& values);
