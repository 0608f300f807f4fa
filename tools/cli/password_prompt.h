#pragma once
// The camera password asked for on the terminal when no option or variable gives it.

#include <optional>
#include <string>

// Prints `prompt` on stderr and reads one line from standard input with echo off, when standard
// input is a terminal; the terminal's settings come back afterwards, also on Ctrl-C. Nothing
// when standard input is not a terminal or the input ended.
std::optional<std::string> AskPassword(const std::string& prompt);
