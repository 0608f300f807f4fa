#pragma once
// The one reader of the program's INI files (string file and settings file).
//
// It keeps the rules that existing files were written for: section and key compared without
// regard to case, blanks around keys and values ignored, a value in matching single or double
// quotes loses them, ';' starts a comment line, lines without '=' are ignored, the first
// occurrence of a key wins, a UTF-8 byte-order mark is ignored. A file that is not valid
// UTF-8 is read as GB18030, the encoding of older translation files. Values come back as
// UTF-8, cut to kMaxProfileValueChars characters.

#include <cstddef>
#include <string>

inline constexpr std::size_t kMaxProfileValueChars = 199;

// The value of key in section of the file at path; empty when the file, the section or the
// key is missing or the file cannot be read. Reads the file on every call; thread-safe.
std::string ReadProfileString(const std::string& path, const std::string& section,
                              const std::string& key);
