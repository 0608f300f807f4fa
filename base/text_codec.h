#pragma once
// Text conversion at the edges: the camera speaks UTF-8, and so does the local code page of a
// Linux desktop, so both directions decode and re-encode UTF-8 into its well-formed shortest
// form. Decoding accepts 1- to 4-byte sequences and also the three-byte forms that older
// tools wrote for characters from U+0080 to U+07FF; each malformed sequence (a stray byte, a
// surrogate, an overlong form of an ASCII character, a value above U+10FFFF) becomes one
// U+FFFD. A sequence cut short by the end of the text is dropped, not half-copied.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Reads text up to its first zero byte or maxBytes bytes, whichever comes first.
std::string Utf8ToLocal(const char* text, std::size_t maxBytes);

// Reads text up to its first zero byte.
std::string LocalToUtf8(const std::string& text);

// True when every byte of text belongs to a sequence that the decoding above accepts.
bool IsValidUtf8(std::string_view text);

// True when text is well-formed UTF-8 with every character in its shortest form: what a device
// may keep and send on, where no older tool's three-byte form is excused.
bool IsStrictUtf8(std::string_view text);

// The first control character in well-formed UTF-8 `text`: C0 (U+0000 to U+001F), DEL or C1
// (U+0080 to U+009F), with the byte offset where it starts.
struct ControlCharacter {
    std::size_t offset;
    unsigned codePoint;
};
std::optional<ControlCharacter> FindControlCharacter(std::string_view text);

// Whether well-formed UTF-8 `text` holds a control character (as FindControlCharacter).
bool HasControlCharacter(std::string_view text);

// The length of the longest prefix of text, at most maxBytes long, that does not end inside a
// character: a text cut there to fit a fixed field never keeps half a character.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes);
