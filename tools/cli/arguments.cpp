/*
 * Each query removes the words it consumes and records its option in m_known. Finish then judges
 * the leftovers: a leftover "--" word that is known is a repeat (the first copy was taken), an
 * unknown one gets a suggestion from Closest, and any other leftover is unexpected. Reject keeps
 * only the first error, but Finish overwrites it with an option error.
 */
#include "tools/cli/arguments.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

namespace {

std::string OptionWord(std::string_view name) {
    return "--" + std::string(name);
}

// Edits (insert, delete, replace, swap of neighbours) from one word to the other.
std::size_t Distance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The known option closest to a mistyped one, when it is close enough to be meant.
std::string Closest(const std::string& word, const std::vector<std::string>& known) {
    std::string best;
    // The distance must be below the starting bound: at most 1 edit for words under 7 characters
    // ("--" included), at most 2 for longer ones. The comparison is strict, so on a tie the first
    // known option wins.
    std::size_t bestDistance = word.size() >= 7 ? 3 : 2;  // "--" and a short name: one slip
    for (const std::string& option : known) {
        const std::size_t distance = Distance(word, option);
        if (distance < bestDistance) {
            best = option;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

Arguments::Arguments(std::vector<std::string> words) : m_words(std::move(words)) {}

void Arguments::Reject(std::string message) {
    if (m_error.empty()) m_error = std::move(message);
}

// Only the first occurrence is taken, so a second copy stays for Finish to report. The next word
// is taken as the value even if it starts with "--": "--ip --port" gives "--port". A trailing
// option is removed along with its error, so Finish does not report it again as a repeat.
std::optional<std::string> Arguments::Value(std::string_view name) {
    const std::string option = OptionWord(name);
    m_known.push_back(option);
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
    m_known.push_back(OptionWord(name));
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

// Takes the first word without "--" anywhere in the list, including "-h". If this runs before the
// Value of an option, it takes that option's value, so options are read first.
std::optional<std::string> Arguments::OptionalPositional() {
    auto found = std::find_if(m_words.begin(), m_words.end(),
                              [](const std::string& word) { return !word.starts_with("--"); });
    if (found == m_words.end()) return std::nullopt;
    std::string value = *found;
    m_words.erase(found);
    return value;
}

// from_chars must consume the whole text, so "5s" is rejected. Any rejection records, for example,
// "--delay must be a number from 0 to 10" and returns the fallback.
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

// Only looks; the words stay where they are.
bool Arguments::WantsHelp() const {
    return std::any_of(m_words.begin(), m_words.end(),
                       [](const std::string& word) { return word == "--help" || word == "-h"; });
}

// The first leftover "--" word decides the error, which is assigned directly, replacing any
// earlier error so the option problem is named first.
bool Arguments::Finish() {
    for (const std::string& word : m_words) {
        if (!word.starts_with("--")) continue;
        if (std::find(m_known.begin(), m_known.end(), word) != m_known.end()) {
            m_error = word + " is given more than once";
            return false;
        }
        m_error = "unknown option " + word;
        if (const std::string meant = Closest(word, m_known); !meant.empty())
            m_error += "; did you mean " + meant + "?";
        return false;
    }
    if (!m_words.empty()) Reject("unexpected argument: " + m_words.front());
    return m_error.empty();
}
