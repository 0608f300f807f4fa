/*
 * Splits and escapes comma-separated key=value lists, honouring backslash escapes in keys and
 * values alike.
 */
#include "key_values.h"

namespace camsim {

std::optional<KeyValues> SplitKeyValues(std::string_view text) {
    KeyValues result;
    if (text.empty()) return result;
    std::string key;
    std::string value;
    bool inValue = false;
    auto finishItem = [&]() {
        if (!inValue || key.empty()) return false;
        result.emplace_back(std::move(key), std::move(value));
        key.clear();
        value.clear();
        inValue = false;
        return true;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ',') {
            if (!finishItem()) return std::nullopt;
            continue;
        }
        // Only the first unescaped '=' separates key from value, so "a=b=c" gives the key a and
        // the value "b=c".
        if (c == '=' && !inValue) {
            inValue = true;
            continue;
        }
        if (c == '\\') {
            if (++i == text.size()) return std::nullopt;
            c = text[i];
        }
        (inValue ? value : key) += c;
    }
    // Closes the last item, so a trailing comma leaves nothing open and fails, while an empty
    // value such as "a=" is accepted.
    if (!finishItem()) return std::nullopt;
    return result;
}

std::string EscapeValue(std::string_view value) {
    std::string escaped;
    for (char c : value) {
        if (c == ',' || c == '\\' || c == '=') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace camsim
