/*
 * Checks the text DiagnoseEmptySearch gives for a search that found no camera, and
 * ShortSearchWarning for a list that did come back. Each case gives the facts and the front, which
 * is the command line or the wizard. It then lists the fragments the joined text must hold and the
 * ones it must not, so the fact that explains the silence first must crowd out every later one.
 * The summary is always held to a single line.
 */
#include "discovery/search_diagnosis.h"

#include <gtest/gtest.h>

namespace {

// Summary and details are joined with newlines so a fragment can be found wherever it lands; the
// summary comes first.
std::string Joined(const SearchDiagnosis& diagnosis) {
    std::string text = diagnosis.summary;
    for (const std::string& line : diagnosis.details) text += "\n" + line;
    return text;
}

TEST(SearchDiagnosis, TheFirstFactThatExplainsTheSilenceDecides) {
    // shown fragments must each appear in the joined text; notShown fragments must all be absent,
    // for example no firewall advice when the PC has no address at all.
    struct Case {
        const char* name;
        SearchFacts facts;
        DiagnosisFront front;
        std::vector<const char*> shown;
        std::vector<const char*> notShown;
    };
    // The same send error is given to several cases, so the adapter flag and the front decide
    // whether the error is shown and what advice follows it.
    const std::string unreachable = "Network is unreachable";
    const Case cases[] = {
        // Without an address nothing else matters: sends fail and nothing comes back.
        {"no adapter",
         {false, unreachable, false},
         DiagnosisFront::kCommandLine,
         {"No network card has an IPv4 address"},
         {"firewall", "--interface", "not sent"}},
        {"no route, command line",
         {true, unreachable, false},
         DiagnosisFront::kCommandLine,
         {"Probes not sent (Network is unreachable)", "--interface NAME", "orvane-cli adapters"},
         {"firewall"}},
        {"no route, wizard",
         {true, unreachable, false},
         DiagnosisFront::kWizard,
         {"Probes not sent (Network is unreachable)", "choose another network card"},
         {"--interface", "firewall"}},
        {"own probes never came back",
         {true, "", false},
         DiagnosisFront::kWizard,
         {"own probes came back: a firewall drops the answers", "UDP ports 12109 and 12222",
          "sudo nft insert rule inet filter input udp dport { 12109, 12222 } accept",
          "sudo ufw allow 12109/udp && sudo ufw allow 12222/udp",
          "sudo firewall-cmd --permanent --add-port=12109/udp --add-port=12222/udp && sudo "
          "firewall-cmd --reload"},
         {}},
        // Told to end before any answer could come: that, not the cable, explains it.
        {"too short, command line",
         {true, "", true, 0.6003},
         DiagnosisFront::kCommandLine,
         {"The search ended before the cameras could answer",
          "search for at least 0.7 s (--seconds 0.7)"},
         {"cable"}},
        {"too short, wizard",
         {true, "", true, 0.6},
         DiagnosisFront::kWizard,
         {"The search ended before the cameras could answer."},
         {"cable", "--seconds"}},
        {"probes heard, no camera",
         {true, "", true},
         DiagnosisFront::kCommandLine,
         {"No camera answered, though answers can get in"},
         {"firewall", "not sent"}},
    };
    // SCOPED_TRACE puts the case name on every failure, and the fragment streamed after each
    // EXPECT names the part that was missing or unwanted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The front only changes the advice: the command line names flags such as --interface and
        // --seconds, and the wizard never does.
        const SearchDiagnosis diagnosis = DiagnoseEmptySearch(c.facts, c.front);
        const std::string text = Joined(diagnosis);
        for (const char* part : c.shown) EXPECT_NE(text.find(part), std::string::npos) << part;
        for (const char* part : c.notShown) EXPECT_EQ(text.find(part), std::string::npos) << part;
        EXPECT_EQ(diagnosis.summary.find('\n'), std::string::npos);
    }
}

TEST(SearchDiagnosis, AListFromATooShortSearchSaysCamerasMayBeMissing) {
    // A duration of 0 gives no warning. In the table above, 0.6003 s asks for at least 0.7 s while
    // 0.6 s here asks for 0.6 s, so the suggested time is rounded up to the next tenth.
    EXPECT_EQ(ShortSearchWarning({true, "", true, 0}), "");
    EXPECT_EQ(ShortSearchWarning({true, "", true, 0.6}),
              "The search ended before every camera could answer, so some may be missing: "
              "search for at least 0.6 s (--seconds 0.6).");
}

}  // namespace
