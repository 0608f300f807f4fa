// The route-table reader, on the text of /proc/net/route: every gateway it gives is a strict
// dotted-decimal address, every interface a name without blanks, and a table written back from
// what it read (one default route a gateway, metrics in the order read) reads as the same.

#include <arpa/inet.h>
#include <net/route.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "net/address_text.h"
#include "net/system_sources.h"

namespace {

using Gateways = std::map<std::string, std::vector<std::string>>;

// The address as /proc/net/route holds it: its bytes in network order, read as one number.
std::uint32_t RawAddress(const std::string& address) {
    in_addr raw{};
    FUZZ_CHECK(inet_pton(AF_INET, address.c_str(), &raw) == 1);
    FUZZ_CHECK(FormatAddress(ntohl(raw.s_addr)) == address);  // strict dotted-decimal
    return raw.s_addr;
}

std::string RouteTable(const Gateways& gateways) {
    std::string table = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n";
    for (const auto& [interface, addresses] : gateways) {
        unsigned metric = 0;
        for (const std::string& address : addresses) {
            char line[128];
            std::snprintf(line, sizeof line, "\t00000000\t%08X\t%04X\t0\t0\t%u\t00000000\n",
                          RawAddress(address), RTF_UP | RTF_GATEWAY, metric++);
            table += interface + line;
        }
    }
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream routes(std::string(reinterpret_cast<const char*>(data), size));
    const Gateways gateways = ReadDefaultGateways(routes);
    for (const auto& [interface, addresses] : gateways) {
        FUZZ_CHECK(!interface.empty());
        FUZZ_CHECK(interface.find_first_of(" \t\n\v\f\r") == std::string::npos);
    }
    std::istringstream written(RouteTable(gateways));
    FUZZ_CHECK(ReadDefaultGateways(written) == gateways);
    return 0;
}
