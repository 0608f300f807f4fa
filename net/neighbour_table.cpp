/*
 * Reads the kernel's ARP table into address-to-MAC pairs, keeping only complete entries that have
 * a valid, non-zero MAC and a dotted-decimal address.
 */
#include "net/neighbour_table.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/ascii_text.h"
#include "net/address_text.h"

namespace {

constexpr std::size_t kMaxTableBytes = 1 << 20;
constexpr unsigned kEntryComplete = 0x2;  // ATF_COM

bool IsHex(char c) {
    const char lower = AsciiLower(c);
    // Lower-casing covers 'A'..'F'; digits are checked on the character itself.
    return (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'f');
}

}  // namespace

std::string NormalMac(std::string_view mac) {
    if (mac.size() != 17) return {};
    std::string normal;
    bool allZero = true;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const char c = mac[i];
        // Positions 2, 5, 8, 11 and 14 hold separators, so "AA-BB-CC-00-11-22" becomes
        // "aa:bb:cc:00:11:22".
        if (i % 3 == 2) {
            if (c != ':' && c != '-') return {};
            normal += ':';
            continue;
        }
        if (!IsHex(c)) return {};
        allZero = allZero && c == '0';
        normal += AsciiLower(c);
    }
    return allZero ? std::string() : normal;
}

NeighbourTable ParseArpTable(std::string_view text) {
    NeighbourTable table;
    std::istringstream lines{std::string(text)};
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, type, flags, mac;
        // Lines with fewer than four fields are skipped.
        if (!(fields >> address >> type >> flags >> mac)) continue;
        std::string_view flagText = flags;
        if (flagText.starts_with("0x")) flagText.remove_prefix(2);
        unsigned flagBits = 0;
        const auto read =
            std::from_chars(flagText.data(), flagText.data() + flagText.size(), flagBits, 16);
        // The whole flag text must be hex, so "0x2" reads as 2 and "0x2z" drops the line.
        if (read.ec != std::errc() || read.ptr != flagText.data() + flagText.size()) continue;
        const std::string normal = NormalMac(mac);
        if (!(flagBits & kEntryComplete) || normal.empty() || !ParseAddressText(address)) continue;
        // A later line for the same address replaces an earlier one.
        table[address] = normal;
    }
    return table;
}

NeighbourTable ReadNeighbourTable() {
    std::ifstream file("/proc/net/arp");
    if (!file) return {};
    // At most 1 MiB is read; text beyond that is not parsed.
    std::string text(kMaxTableBytes, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return ParseArpTable(text);
}
