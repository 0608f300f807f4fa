// "key=value,key=value" lists of the command line and the config file. A backslash makes the
// next character literal, so values may hold commas ("name=Hall\, east").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace camsim {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// nullopt when an item has no "=" or an empty key, or the text ends in a lone backslash.
std::optional<KeyValues> SplitKeyValues(std::string_view text);

// Makes a value safe to put back into such a list.
std::string EscapeValue(std::string_view value);

}  // namespace camsim
