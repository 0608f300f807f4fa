#pragma once
// Device texts come from the network: they are escaped before they reach a terminal or a JSON
// reader, so control characters and broken UTF-8 cannot do anything there; texts of ours that
// go into a URL or a URI are percent-encoded.

#include <string>
#include <string_view>

// The text as is when it is plain (printable UTF-8, no blank, quote or backslash, not empty),
// else in double quotes with \", \\, \n, \t, \xHH (bytes that are not UTF-8) and \u{HHHH}
// (control characters).
std::string QuoteForLine(std::string_view text);

// A JSON string literal, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

// Every byte except A-Z a-z 0-9 - . _ ~ as %XX (upper-case hex).
std::string PercentEncode(std::string_view text);

// Text for HTML or XML content and quoted attributes: & < > " as entities.
std::string MarkupEscape(std::string_view text);
