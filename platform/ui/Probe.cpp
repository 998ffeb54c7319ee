/*
 * Builds one JSON object as text: the Field overloads encode their value and pass it to Raw, which
 * appends it under its key, and Take closes the object and empties the buffer for the next one.
 */
#include "Probe.h"

#include <cstdio>

namespace telvane::ui {

std::string ProbeWriter::Quote(const std::string& s) {
    std::string q = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as below 0x20 and pass through
    // unchanged.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            q += '\\';
            q += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            q += buf;
        } else {
            q += char(c);
        }
    }
    return q + "\"";
}

void ProbeWriter::Raw(const char* key, const std::string& json) {
    // An empty buffer means no field yet, so the first opens the brace.
    out_ += out_.empty() ? "{" : ",";
    out_ += Quote(key) + ":" + json;
}
void ProbeWriter::Field(const char* key, const std::string& value) {
    Raw(key, Quote(value));
}
void ProbeWriter::Field(const char* key, long long value) {
    Raw(key, std::to_string(value));
}
void ProbeWriter::Field(const char* key, bool value) {
    Raw(key, value ? "true" : "false");
}
std::string ProbeWriter::Take() {
    std::string s = out_.empty() ? "{}" : out_ + "}";
    out_.clear();
    return s;
}

} // namespace telvane::ui
