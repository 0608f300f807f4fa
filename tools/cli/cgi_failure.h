#pragma once
// What orvane-cli makes of a failed call of the camera CGI client: a word for its output, a
// sentence for the user and a distinct exit status.

#include "configure/cgi_client.h"

// "refused", "unreachable", "no-answer", "rejected", "too-large", "check-failed", "deadline", ...
const char* CgiFailureName(CgiFailure failure);
// One sentence about what went wrong, for stderr.
const char* CgiFailureText(CgiFailure failure);
// kExitRefused, kExitUnreachable, kExitCameraError, or kExitFailed for the rest.
int CgiFailureExit(CgiFailure failure);
