#pragma once
// What the replies to one apply of the network settings page mean, and when the wait for them
// ends. An apply sends its commands on both channels; the replies cannot be told apart by
// command, but each carries the camera's record after its command, so the settings it shows
// say how far the camera has come.

#include <cstdint>
#include <string>
#include <vector>

#include "base/change_log.h"

enum class ApplyVerdict {
    kWaiting,   // no decisive reply yet, and the exchange window is still open
    kDone,      // a reply with status 200 shows every requested setting
    kRefused,   // 401: wrong user or password
    kRejected,  // 400, 500 or another status: the camera could not take a value
    kNoReply,   // the window ended without a decisive reply
};

struct ApplyReply {
    std::int32_t code = 0;  // the camera's status
    std::string text;       // as the library gives it ("400 Bad Request")
    CameraSettings seen;    // the camera's record after the command
    std::string takenIp;    // the address the camera holds after it
};

struct ApplyJudgement {
    ApplyVerdict verdict = ApplyVerdict::kWaiting;
    // kRejected: the status text; kRejected and kNoReply: the requested settings that no
    // reply has shown ("Port", "Name", ... as ChangedSettings labels them).
    std::string status;
    std::vector<std::string> notShown;
};

// The verdict of the replies so far. A 200 that shows everything requested decides, also after
// a refusal (a refusal may be an unproven one); a refusal or a rejection decides at once;
// `windowEnded` turns waiting into no reply.
ApplyJudgement JudgeReplies(const CameraSettings& requested, const std::vector<ApplyReply>& replies,
                            bool windowEnded);

// The change log's word for a verdict.
ChangeOutcome VerdictOutcome(ApplyVerdict verdict);
