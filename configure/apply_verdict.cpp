/*
 * Judges the replies to one apply in arrival order. The first 200 whose record shows every
 * requested setting decides at once, even after an earlier failure. Otherwise the first non-200
 * decides: 401 means refused, and any other status means rejected, listing what its record lacks.
 * With neither, the verdict stays waiting until the window ends, then becomes no reply.
 */
#include "configure/apply_verdict.h"

#include <algorithm>

#include "configure/settings_checks.h"

namespace {

// The labels of the requested settings that `seen` does not show. With DHCP the address,
// mask and gateway are the server's choice and are not compared.
std::vector<std::string> NotShown(const CameraSettings& requested, const CameraSettings& seen) {
    // An unset dhcp counts as a static address, so all three addresses are compared.
    const bool dhcp = requested.dhcp.value_or(false);
    std::vector<std::string> labels;
    for (const SettingChange& change : ChangedSettings(seen, requested)) {
        const bool serverChoice = change.label == "IP address" || change.label == "Subnet mask" ||
                                  change.label == "Gateway";
        if (!(dhcp && serverChoice)) labels.push_back(change.label);
    }
    return labels;
}

}  // namespace

ApplyJudgement JudgeReplies(const CameraSettings& requested, const std::vector<ApplyReply>& replies,
                            bool windowEnded) {
    ApplyJudgement judgement;
    const ApplyReply* failure = nullptr;
    std::vector<std::string> fewestMissing;
    bool anyDone = false;
    for (const ApplyReply& reply : replies) {
        if (reply.code == 200) {
            std::vector<std::string> missing = NotShown(requested, reply.seen);
            if (missing.empty()) return {ApplyVerdict::kDone, reply.text, {}};
            // The first 200 is always kept. A later one replaces it only if it lacks fewer
            // settings: {Port, Name} then {Name} keeps {Name}.
            if (!anyDone || missing.size() < fewestMissing.size()) fewestMissing = missing;
            anyDone = true;
        } else if (!failure) {
            failure = &reply;
        }
    }
    if (failure) {
        judgement.verdict = failure->code == 401 ? ApplyVerdict::kRefused : ApplyVerdict::kRejected;
        judgement.status = failure->text;
        if (judgement.verdict == ApplyVerdict::kRejected)
            judgement.notShown = NotShown(requested, failure->seen);
        return judgement;
    }
    // Still waiting, so status and notShown stay empty.
    if (!windowEnded) return judgement;
    judgement.verdict = ApplyVerdict::kNoReply;
    if (anyDone) judgement.notShown = fewestMissing;
    return judgement;
}

ChangeOutcome VerdictOutcome(ApplyVerdict verdict) {
    switch (verdict) {
        case ApplyVerdict::kDone:
            return ChangeOutcome::kDone;
        case ApplyVerdict::kRefused:
            return ChangeOutcome::kRefused;
        case ApplyVerdict::kRejected:
            return ChangeOutcome::kRejected;
        // Both kWaiting and kNoReply fall here.
        default:
            return ChangeOutcome::kNoAnswer;
    }
}
