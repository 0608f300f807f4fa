/*
 * Reads UDP RcvbufErrors from /proc/net/snmp by pairing the Udp header line with its value line.
 * It gives -1 when the file, either line or the column is missing.
 */
#include "bench/lab/udp_counters.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

long long ReceiveBufferErrors() {
    std::FILE* snmp = std::fopen("/proc/net/snmp", "r");
    if (snmp == nullptr) return -1;
    std::vector<std::string> udp;
    char line[1024];
    while (std::fgets(line, sizeof line, snmp) != nullptr) {
        if (std::strncmp(line, "Udp: ", 5) == 0) udp.emplace_back(line);
    }
    std::fclose(snmp);
    if (udp.size() < 2) return -1;
    // The first Udp line names the columns, the second holds the values.
    std::istringstream names(udp[0]);
    std::istringstream values(udp[1]);
    std::string name;
    std::string value;
    // Names and values advance in step, so the column's position picks its value.
    while (names >> name && values >> value) {
        if (name == "RcvbufErrors") return std::atoll(value.c_str());
    }
    return -1;
}
