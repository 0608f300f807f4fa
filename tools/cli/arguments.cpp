#include "tools/cli/arguments.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

std::string OptionWord(std::string_view name) {
    return "--" + std::string(name);
}

}  // namespace

Arguments::Arguments(std::vector<std::string> words) : m_words(std::move(words)) {}

void Arguments::Reject(std::string message) {
    if (m_error.empty()) m_error = std::move(message);
}

std::optional<std::string> Arguments::Value(std::string_view name) {
    const std::string option = OptionWord(name);
    auto found = std::find(m_words.begin(), m_words.end(), option);
    if (found == m_words.end()) return std::nullopt;
    if (found + 1 == m_words.end()) {
        Reject(option + " needs a value");
        m_words.erase(found);
        return std::nullopt;
    }
    std::string value = *(found + 1);
    m_words.erase(found, found + 2);
    return value;
}

std::string Arguments::Required(std::string_view name) {
    auto value = Value(name);
    if (!value) Reject(OptionWord(name) + " is required");
    return value.value_or("");
}

bool Arguments::Flag(std::string_view name) {
    auto found = std::find(m_words.begin(), m_words.end(), OptionWord(name));
    if (found == m_words.end()) return false;
    m_words.erase(found);
    return true;
}

std::string Arguments::Positional(std::string_view what) {
    auto value = OptionalPositional();
    if (!value) Reject("missing " + std::string(what));
    return value.value_or("");
}

std::optional<std::string> Arguments::OptionalPositional() {
    auto found = std::find_if(m_words.begin(), m_words.end(),
                              [](const std::string& word) { return !word.starts_with("--"); });
    if (found == m_words.end()) return std::nullopt;
    std::string value = *found;
    m_words.erase(found);
    return value;
}

double Arguments::Number(std::string_view name, double fallback, double low, double high) {
    auto text = Value(name);
    if (!text) return fallback;
    double number = 0;
    const char* end = text->data() + text->size();
    auto [last, error] = std::from_chars(text->data(), end, number);
    if (error != std::errc() || last != end || number < low || number > high) {
        char range[64];
        std::snprintf(range, sizeof range, " must be a number from %g to %g", low, high);
        Reject(OptionWord(name) + range);
        return fallback;
    }
    return number;
}

bool Arguments::WantsHelp() const {
    return std::any_of(m_words.begin(), m_words.end(),
                       [](const std::string& word) { return word == "--help" || word == "-h"; });
}

bool Arguments::Finish() {
    if (!m_words.empty()) Reject("unexpected argument: " + m_words.front());
    return m_error.empty();
}
