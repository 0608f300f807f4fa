#pragma once
// A record of named values as orvane-cli prints it: one line of name=value pairs or one JSON
// object. Values from the network are escaped, so they cannot break either format.

#include <string>
#include <vector>

struct OutputField {
    std::string name;
    std::string value;
    bool number = false;  // a decimal number: bare in JSON
};

// name=value name=value ... (values escaped by QuoteForLine).
std::string FieldsLine(const std::vector<OutputField>& fields);
// {"name":value,...} on one line.
std::string FieldsJson(const std::vector<OutputField>& fields);
