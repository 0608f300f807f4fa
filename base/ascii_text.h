#pragma once
// Small text rules of protocol and settings texts (header names, authentication words, the
// WiFi page's choice names, INI sections and keys): ASCII only, independent of the locale.

#include <algorithm>
#include <string_view>

inline char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// `text` without the blanks (spaces and tabs) at either end.
inline std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}
