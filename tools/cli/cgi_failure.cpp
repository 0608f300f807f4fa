/*
 * Turns each CgiFailure into one fixed set of facts: a short word for output, a sentence for
 * stderr and an exit status. All three live in one switch, so the three lookups below cannot
 * disagree about a failure; each lookup calls Facts and returns one field.
 */
#include "tools/cli/cgi_failure.h"

#include "tools/cli/commands.h"

namespace {

// The two texts are string literals with static storage, so the pointers handed out by the lookups
// stay valid for the whole run and must not be freed.
struct FailureFacts {
    const char* name;
    const char* text;
    int exit;
};

// Several failures share an exit status: kUnreachable, kNoAnswer and kDeadline all give
// kExitUnreachable, so only the name tells them apart.
FailureFacts Facts(CgiFailure failure) {
    switch (failure) {
        case CgiFailure::kNone:
            return {"none", "no failure", kExitOk};
        case CgiFailure::kArguments:
            return {"arguments", "the request could not be made", kExitFailed};
        case CgiFailure::kUnreachable:
            return {"unreachable", "no connection to the camera's web port", kExitUnreachable};
        case CgiFailure::kNoAnswer:
            return {"no-answer", "the camera did not answer in time", kExitUnreachable};
        case CgiFailure::kRefused:
            return {"refused", "the camera refused the account (wrong user or password)",
                    kExitRefused};
        case CgiFailure::kRejected:
            return {"rejected", "the camera answered with an error", kExitCameraError};
        case CgiFailure::kTooLarge:
            return {"too-large", "the camera's answer was too large", kExitCameraError};
        case CgiFailure::kCancelled:
            return {"cancelled", "the call was cancelled", kExitFailed};
        case CgiFailure::kCheckFailed:
            return {"check-failed", "the camera's WiFi check did not succeed", kExitCameraError};
        case CgiFailure::kDeadline:
            return {"deadline", "the camera's answer did not come to an end before the deadline",
                    kExitUnreachable};
        case CgiFailure::kBadChallenge:
            return {"bad-challenge",
                    "the camera asked for the account with control characters: not answered",
                    kExitCameraError};
    }
    // A value matching none of the cases, such as one cast from an integer, leaves the switch and
    // is reported as "unknown" with kExitFailed.
    return {"unknown", "unknown failure", kExitFailed};
}

}  // namespace

const char* CgiFailureName(CgiFailure failure) {
    return Facts(failure).name;
}

const char* CgiFailureText(CgiFailure failure) {
    return Facts(failure).text;
}

int CgiFailureExit(CgiFailure failure) {
    return Facts(failure).exit;
}
