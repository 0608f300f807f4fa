// Whole decimal numbers in command-line values, CGI parameters and command bodies.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace camsim {

// The whole text as a decimal number within [low, high]; nullopt for anything else.
inline std::optional<long> ParseDecimal(std::string_view text, long low, long high) {
    long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high)
        return std::nullopt;
    return value;
}

}  // namespace camsim
