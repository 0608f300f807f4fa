/*
 * Reads and writes comma-separated text. CsvField passes text through Utf8ToLocal, guards a
 * formula-like start with an apostrophe and quotes the field when it has to; CsvRecord joins
 * fields with commas and ends the record with CRLF. ReadCsv checks the whole size and skips a
 * leading byte-order mark. It then drives Reader record by record, calling Field and then More
 * until the record ends, and takes the guard off each field. Every row must have exactly `columns`
 * fields, and errors name the line where the problem lies.
 */
#include "base/csv.h"

#include "base/text_codec.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool StartsFormula(std::string_view text) {
    // An empty field never counts as a formula.
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string::npos;
}

// Takes the guard of a formula-like field off again.
std::string Unguarded(std::string field) {
    // Only one apostrophe comes off, and only when a formula-like byte follows, so "'=1" reads as
    // "=1" while "'abc" and a lone "'" stay as they are.
    if (field.size() >= 2 && field.front() == '\'' &&
        StartsFormula(std::string_view(field).substr(1)))
        field.erase(0, 1);
    return field;
}

std::string Plural(std::size_t count, const char* one) {
    return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

// Keeps a reference to the limits, which must outlive it. m_line counts from 1 and also counts
// line feeds inside quoted fields.
class Reader {
public:
    Reader(std::string_view text, const CsvLimits& limits) : m_text(text), m_limits(limits) {}

    // Reads one field at the current place; false with m_error set when it is malformed.
    bool Field(std::string& field) {
        // An unquoted field ends at a comma, a line end or the end of the text, and may be empty.
        if (Peek() == '"') return Quoted(field);
        while (m_at < m_text.size() && m_text[m_at] != ',' && m_text[m_at] != '\n' &&
               m_text[m_at] != '\r') {
            if (m_text[m_at] == '"')
                return Fail(
                    "a quote inside a field that does not start with one (quote the "
                    "whole field and double its quotes)");
            field += m_text[m_at++];
        }
        return Bounded(field);
    }

    // After a field: true when another field of the record follows; the end of the record is
    // taken (line end or the end of the text). False with m_error set for a CR alone.
    bool More(bool& more) {
        // At the end of the text nothing is consumed and more stays false, which ends the last
        // record.
        more = false;
        if (Peek() == ',') {
            ++m_at;
            more = true;
        } else if (Peek() == '\r') {
            // A CR must be followed by an LF.
            if (m_at + 1 >= m_text.size() || m_text[m_at + 1] != '\n')
                return Fail("a carriage return that does not end the line");
            m_at += 2;
            ++m_line;
        } else if (Peek() == '\n') {
            ++m_at;
            ++m_line;
        }
        return true;
    }

    bool AtEnd() const { return m_at >= m_text.size(); }
    std::size_t Line() const { return m_line; }
    void Skip(std::size_t bytes) { m_at += bytes; }
    const std::string& Error() const { return m_error; }
    bool Fail(const std::string& what) {
        m_error = "line " + std::to_string(m_line) + ": " + what;
        return false;
    }

private:
    char Peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }

    bool Quoted(std::string& field) {
        const std::size_t opened = m_line;
        ++m_at;
        for (;;) {
            if (m_at >= m_text.size()) {
                // The error then names the line where the quote opened, not the last line.
                m_line = opened;
                return Fail("a quoted field is not closed");
            }
            const char c = m_text[m_at++];
            if (c == '"') {
                // A doubled quote gives one quote in the field; a single quote closes it.
                if (Peek() != '"') break;
                ++m_at;
            } else if (c == '\n') {
                ++m_line;
            }
            field += c;
        }
        if (!AtEnd() && Peek() != ',' && Peek() != '\r' && Peek() != '\n')
            return Fail("text after the closing quote of a field");
        return Bounded(field);
    }

    // Runs on the finished field, so the byte limit counts content after doubled quotes are
    // undone.
    bool Bounded(const std::string& field) {
        if (field.size() > m_limits.fieldBytes)
            return Fail("a field longer than " + std::to_string(m_limits.fieldBytes) + " bytes");
        if (!IsStrictUtf8(field)) return Fail("a field that is not UTF-8");
        if (field.find('\0') != std::string::npos) return Fail("a zero byte in a field");
        return true;
    }

    std::string_view m_text;
    const CsvLimits& m_limits;
    std::size_t m_at = 0;
    std::size_t m_line = 1;
    std::string m_error;
};

}  // namespace

std::string CsvField(std::string_view text) {
    std::string field = Utf8ToLocal(text.data(), text.size());
    // The guard goes on before the quoting check, so "=SUM(A1)" is written unquoted as
    // "'=SUM(A1)".
    if (StartsFormula(field)) field.insert(0, 1, '\'');
    // A leading U+FEFF in quotes, so that the first field of a file never reads as a byte-order
    // mark.
    if (field.find_first_of(",\"\r\n") == std::string::npos && !field.starts_with(kByteOrderMark))
        return field;
    std::string quoted = "\"";
    // For example, a"b becomes "a""b".
    for (const char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string CsvRecord(const std::vector<std::string>& fields) {
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) record += ',';
        record += CsvField(fields[i]);
    }
    return record + "\r\n";
}

std::optional<std::vector<CsvRow>> ReadCsv(std::string_view text, std::size_t columns,
                                           const CsvLimits& limits, std::string& error) {
    if (text.size() > limits.bytes) {
        error = "longer than " + std::to_string(limits.bytes) + " bytes";
        return std::nullopt;
    }
    Reader reader(text, limits);
    if (text.starts_with(kByteOrderMark)) reader.Skip(kByteOrderMark.size());
    std::vector<CsvRow> rows;
    while (!reader.AtEnd()) {
        // This is checked before a record is read, so exactly `records` rows pass. A final CRLF
        // leaves AtEnd true, so it adds no row.
        if (rows.size() == limits.records) {
            reader.Fail("more than " + Plural(limits.records, "line"));
            error = reader.Error();
            return std::nullopt;
        }
        // A blank line reads as a record of one empty field.
        CsvRow row{reader.Line(), {}};
        for (bool more = true; more;) {
            std::string field;
            if (!reader.Field(field) || !reader.More(more)) {
                error = reader.Error();
                return std::nullopt;
            }
            row.fields.push_back(Unguarded(std::move(field)));
            // Parsing stops at the first field too many, because the row is rejected anyway.
            if (row.fields.size() > columns) break;
        }
        if (row.fields.size() != columns) {
            error = "line " + std::to_string(row.line) + ": " +
                    (row.fields.size() > columns ? "more than " + Plural(columns, "field")
                                                 : Plural(row.fields.size(), "field")) +
                    ", " + std::to_string(columns) + " expected";
            return std::nullopt;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
