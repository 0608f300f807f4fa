#pragma once
// Why a search found nothing, from what it saw, in words a user can act on: the same for
// orvane-cli and the device list page, which differ only in how an adapter is chosen.

#include <cstdint>
#include <string>
#include <vector>

// What a search saw, besides the devices it found.
struct SearchFacts {
    bool adapterWithAddress = false;  // some adapter holds an IPv4 address
    std::string unsentReason;         // why a probe could not be sent; empty when all left
    bool probesHeard = false;         // a probe came in: the PC's own or another PC's
    // The search was told to end before its probes' answers could all come in: how many
    // seconds a search must last for that; 0 when it waited for them.
    double secondsNeeded = 0;
};

// Notes in facts what a search callback's code says of a probe (heard, or not sent with its
// reason as text); false for any other code, an answer.
bool NoteProbeReport(std::int32_t code, const char* text, SearchFacts& facts);

enum class DiagnosisFront { kCommandLine, kWizard };

struct SearchDiagnosis {
    std::string summary;               // one short line, fit for the page's hint line
    std::vector<std::string> details;  // what to do about it, a line each; may be empty
};

SearchDiagnosis DiagnoseEmptySearch(const SearchFacts& facts, DiagnosisFront front);

// For a search that found devices but was told to end before every answer could come in
// (secondsNeeded): a warning that the list may lack some, with the time to give instead;
// empty for a search that waited.
std::string ShortSearchWarning(const SearchFacts& facts);
