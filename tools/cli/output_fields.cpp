/*
 * Renders a list of named values in list order, either as space-separated name=value pairs or as
 * one JSON object.
 */
#include "tools/cli/output_fields.h"

#include "base/text_escape.h"

std::string FieldsLine(const std::vector<OutputField>& fields) {
    std::string line;
    for (const OutputField& field : fields) {
        if (!line.empty()) line += ' ';
        line += field.name + "=" + QuoteForLine(field.value);
    }
    return line;
}

std::string FieldsJson(const std::vector<OutputField>& fields) {
    std::string json = "{";
    for (const OutputField& field : fields) {
        // Every field after the first gets a comma: the size passes 1 once the brace has text
        // after it.
        if (json.size() > 1) json += ',';
        json +=
            JsonString(field.name) + ":" + (field.number ? field.value : JsonString(field.value));
    }
    return json + "}";
}
