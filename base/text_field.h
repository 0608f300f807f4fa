#pragma once
// Fixed-size text fields (NUL-terminated, as in the device record and the adapter table):
// reading never runs past the field, writing never past its last byte.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// The field's text up to its first NUL, or the whole field when it holds none.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Writes `text` into the field, cut to N - 1 bytes, and zero-fills the rest.
template <std::size_t N>
void CopyToField(char (&field)[N], std::string_view text) {
    static_assert(N > 0);
    const std::size_t length = std::min(text.size(), N - 1);
    if (length > 0) std::memcpy(field, text.data(), length);  // an empty view may hold no data
    std::memset(field + length, 0, N - length);
}
