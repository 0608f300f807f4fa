#include "discovery/search_diagnosis.h"

#include <cmath>
#include <cstdio>

#include "veskor.h"

namespace {

// What to give --seconds, rounded up to a tenth.
std::string LongerSearch(double seconds) {
    char needed[32];
    std::snprintf(needed, sizeof needed, "%.1f", std::ceil(seconds * 10 - 1e-9) / 10);
    return std::string("search for at least ") + needed + " s (--seconds " + needed + ").";
}

}  // namespace

bool NoteProbeReport(std::int32_t code, const char* text, SearchFacts& facts) {
    if (code == VESKOR_PROBE_HEARD) {
        facts.probesHeard = true;
    } else if (code == VESKOR_PROBE_NOT_SENT) {
        facts.unsentReason = text != nullptr ? text : "";
    } else {
        return false;
    }
    return true;
}

SearchDiagnosis DiagnoseEmptySearch(const SearchFacts& facts, DiagnosisFront front) {
    const bool wizard = front == DiagnosisFront::kWizard;
    if (!facts.adapterWithAddress) {
        return {"No network card has an IPv4 address: connect it to the cameras' network.", {}};
    }
    if (!facts.unsentReason.empty()) {
        // Without a default route a probe leaves only through a chosen adapter.
        const std::string cause = "Probes not sent (" + facts.unsentReason + ")";
        if (wizard) return {cause + ": choose another network card.", {}};
        return {cause +
                    ": name the cameras' adapter with --interface NAME (see 'orvane-cli "
                    "adapters').",
                {}};
    }
    if (!facts.probesHeard) {
        // The group and the broadcast address send every probe back to its sender, through the
        // same input path as the answers: when not even those arrive, the answers are dropped
        // on this PC.
        return {"Not even this PC's own probes came back: a firewall drops the answers.",
                {"On Linux that is almost always a host firewall. Allow UDP ports 12109 and 12222 "
                 "in, for example:",
                 "nftables:  sudo nft insert rule inet filter input udp dport { 12109, 12222 } "
                 "accept",
                 "ufw:       sudo ufw allow 12109/udp && sudo ufw allow 12222/udp",
                 "firewalld: sudo firewall-cmd --permanent --add-port=12109/udp "
                 "--add-port=12222/udp && sudo firewall-cmd --reload"}};
    }
    if (facts.secondsNeeded > 0) {
        // Cameras answer at a random moment within a window: silence this early proves nothing.
        const std::string cause = "The search ended before the cameras could answer";
        if (wizard) return {cause + ".", {}};
        return {cause + ": " + LongerSearch(facts.secondsNeeded), {}};
    }
    return {"No camera answered, though answers can get in: check its cable and power.", {}};
}

std::string ShortSearchWarning(const SearchFacts& facts) {
    if (facts.secondsNeeded <= 0) return {};
    return "The search ended before every camera could answer, so some may be missing: " +
           LongerSearch(facts.secondsNeeded);
}
