/*
 * Decides whether a camera's raw HTTP answer counts as accepted and reads the NAME = VALUE lines
 * of its body into a map. IsAcceptedAnswer combines the header helpers below; AnswerValues splits
 * the body into lines in its constructor, ReadLine parses each one, and Text and Number only look
 * values up afterwards.
 */
#include "configure/cgi_answer.h"

#include "base/ascii_text.h"
#include "base/settings.h"
#include "http/http_answer.h"

namespace {

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// A lone quote character becomes empty; quotes are stripped only when both ends hold the same
// kind, so a value opening with one kind and closing with the other is kept whole.
std::string_view Unquote(std::string_view value) {
    if (value.size() == 1 && IsQuote(value.front())) return {};
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

constexpr int kOk = 200;

// The media type of a Content-Type value: the text before its parameters, without blanks.
std::string_view MediaType(std::string_view value) {
    return TrimBlanks(value.substr(0, value.find(';')));
}

bool ReadsAsHtmlSuccess(std::string_view answer) {
    if (StatusCode(answer) != kOk) return false;
    for (std::string_view value : HeaderValues(answer, "Content-Type"))
        if (EqualsIgnoreCase(MediaType(value), "text/html")) return true;
    return false;
}

// The texts the cameras' answers have always been searched for.
bool HoldsTheClassicTexts(std::string_view answer) {
    return answer.find("200 OK") != std::string_view::npos &&
           answer.find("Content-Type:text/html") != std::string_view::npos;
}

// Empty Content-Encoding values are skipped, so only a named coding other than identity marks the
// answer as encoded.
bool IsEncoded(std::string_view answer) {
    for (std::string_view value : HeaderValues(answer, "Content-Encoding"))
        if (!value.empty() && !EqualsIgnoreCase(value, "identity")) return true;
    return false;
}

}  // namespace

bool IsAcceptedAnswer(std::string_view answer) {
    return answer.find("[Error]") == std::string_view::npos && !IsEncoded(answer) &&
           (ReadsAsHtmlSuccess(answer) || HoldsTheClassicTexts(answer));
}

AnswerValues::AnswerValues(std::string_view body) {
    std::size_t pos = 0;
    while (pos < body.size()) {
        const std::size_t end = body.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            ReadLine(body.substr(pos), false);
            break;
        }
        ReadLine(body.substr(pos, end - pos), true);
        // A CR LF pair is consumed as one ending; two LFs in a row give an empty line, which
        // ReadLine drops for lacking '='.
        pos = body.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    }
}

void AnswerValues::ReadLine(std::string_view line, bool ended) {
    line = TrimBlanks(line);
    if (!ended && !line.ends_with(';')) return;
    // The "var" prefix is dropped only when a blank follows it, so "variable=1" keeps the name
    // "variable"; the line var ssid = "home"; stores ssid as home.
    if (line.size() > 3 && line.starts_with("var") && IsBlank(line[3]))
        line = TrimBlanks(line.substr(3));
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view name = TrimBlanks(line.substr(0, equals));
    if (name.empty()) return;
    std::string_view value = TrimBlanks(line.substr(equals + 1));
    if (value.ends_with(';')) value = TrimBlanks(value.substr(0, value.size() - 1));
    m_values.emplace(name, Unquote(value));
}

std::string_view AnswerValues::Text(const std::string& name) const {
    const auto found = m_values.find(name);
    // "" rather than an empty view: the value may go to memcpy, which takes no null pointer.
    return found == m_values.end() ? std::string_view("") : std::string_view(found->second);
}

int AnswerValues::Number(const std::string& name) const {
    return ParseDecimal(std::string(Text(name)));
}
