/*
 * Suggests settings for a camera from a PC address. StartSuggestion stores the address and
 * restarts a 100 ms timer whose callback runs GetSuggestion. With m_nState 1, GetSuggestion takes
 * mask and gateway from the adapter that holds the address and sets the state to 0. Otherwise it
 * probes the address's subnet for a host number that no echo answers. Both paths hold
 * m_suggestionMutex, which guards m_strAddress and m_suggestion.
 */
#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string_view>

#include "base/text_field.h"
#include "net/address_text.h"
#include "net/icmp_echo.h"

namespace {

constexpr auto kSuggestionDelay = std::chrono::milliseconds(100);
constexpr std::uint32_t kFreeAddressEchoTimeoutMs = 10;

// The decimal number at the start of `digits`, 0 when there is none or it does not fit.
unsigned long long LeadingNumber(std::string_view digits) {
    unsigned long long value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

}  // namespace

void CIcmpEcho::StartSuggestion(const char* address) {
    // The pending timer is cancelled before the new one starts, so a new address restarts the 100
    // ms delay.
    m_timer.Cancel();
    {
        std::lock_guard lock(m_suggestionMutex);
        m_strAddress = address ? address : "";
    }
    m_timer.Start(kSuggestionDelay, [this] { GetSuggestion(nullptr); });
}

void CIcmpEcho::GetSuggestion(DeviceRecord** out) {
    std::lock_guard lock(m_suggestionMutex);
    if (m_nState == 1) {
        // When the adapters cannot be read, the state stays 1 and nothing is handed out, so a
        // later call tries again.
        if (!LookUpMaskAndGateway()) return;
        m_nState = 0;
    } else {
        FindFreeAddress(m_strAddress.c_str(), m_suggestion.ip);
    }
    if (out) {
        // The caller gets a pointer to the member itself, which the next suggestion overwrites.
        m_suggestion.dhcp = 0;
        *out = &m_suggestion;
    }
}

bool CIcmpEcho::LookUpMaskAndGateway() {
    auto adapters = m_sources.adapters.ReadAdapters();
    // A failed read is tried once more before giving up.
    if (!adapters) adapters = m_sources.adapters.ReadAdapters();
    if (!adapters) return false;
    for (const AdapterInfo& adapter : *adapters) {
        for (const AdapterAddress& address : adapter.addresses) {
            if (address.address != m_strAddress) continue;
            CopyToField(m_suggestion.mask, address.mask);
            CopyToField(m_suggestion.gateway,
                        adapter.gateways.empty() ? "" : adapter.gateways.front());
            return true;
        }
    }
    // An address that no adapter holds still counts as done, and mask and gateway keep their
    // earlier values.
    return true;
}

void CIcmpEcho::FindFreeAddress(const char* base, char* out) {
    if (!base || !*base || !out) return;
    const std::string_view text(base);
    const std::size_t lastDot = text.rfind('.');
    if (lastDot == std::string_view::npos) return;
    const std::string prefix(text.substr(0, lastDot + 1));
    const int start = static_cast<int>(LeadingNumber(text.substr(lastDot + 1)) % 256);

    auto isFree = [&](int host) {
        const std::string candidate = prefix + std::to_string(host);
        const auto address = ParseAddressText(candidate);
        // A candidate that does not parse is skipped like one that answered.
        if (!address || SendEcho(htonl(*address), kFreeAddressEchoTimeoutMs) == kEchoAnswered) {
            return false;
        }
        // The candidate passed ParseAddressText, so it has at most 15 characters and 16 bytes hold
        // it with its terminator.
        std::strncpy(out, candidate.c_str(), 16);
        return true;
    };
    // 0, 1 and 255 are never proposed; the numbers above the PC's come first.
    for (int host = std::max(start + 1, 2); host <= 254; ++host) {
        if (isFree(host)) return;
    }
    // Then wraps around below the start; for example, start 100 tries 101 to 254, then 2 to 99,
    // never 100 itself.
    for (int host = 2; host < start; ++host) {
        if (isFree(host)) return;
    }
}
