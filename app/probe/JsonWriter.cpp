/*
 * Builds JSON in one string and throws std::logic_error on calls that would make it malformed. A
 * stack holds the open objects and arrays, each noting whether it is still empty and whether a key
 * awaits its value. StartValue checks that state before a value is appended, and Key does the same
 * for members. When the outermost value ends, done_ bars a second one until Take hands the text
 * over.
 */
#include "JsonWriter.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace telvane::probe {

namespace {

// The length of the valid UTF-8 sequence at s[i], 0 when there is none.
size_t Utf8Length(std::string_view s, size_t i) {
    auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = at(i);
    // The lead byte gives the length; a continuation byte such as 0x80 cannot start a sequence and
    // gives 0.
    size_t n = c < 0x80             ? 1
               : (c & 0xE0) == 0xC0 ? 2
               : (c & 0xF0) == 0xE0 ? 3
               : (c & 0xF8) == 0xF0 ? 4
                                    : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((at(i + k) & 0xC0) != 0x80) return 0;
    // The mask keeps the lead byte's payload bits. For C3 A9, n is 2 and the mask 0x1F: 3 shifted
    // by 6, joined with 0x29, is 0xE9.
    unsigned cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (at(i + k) & 0x3F);
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    static const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    return n;
}

} // namespace

std::string JsonWriter::Quote(std::string_view s) {
    std::string q = "\"";
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += char(c);
            ++i;
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            q += buf;
            ++i;
        } else if (size_t n = Utf8Length(s, i)) {
            q.append(s.substr(i, n));
            i += n;
        } else {
            // Only the one bad byte is replaced, so valid text right after it survives.
            q += "\\ufffd";
            ++i;
        }
    }
    return q + "\"";
}

void JsonWriter::StartValue() {
    if (done_) throw std::logic_error("JSON: a second top-level value");
    if (levels_.empty()) return;
    Level& l = levels_.back();
    if (l.kind == Open::Object) {
        if (!l.keyed) throw std::logic_error("JSON: a value in an object without a key");
        l.keyed = false;
        return;
    }
    // Commas between object members come from Key, so only array items need one here.
    if (!l.empty) out_ += ',';
    l.empty = false;
}

JsonWriter& JsonWriter::BeginObject() {
    StartValue();
    out_ += '{';
    levels_.push_back({Open::Object});
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    StartValue();
    out_ += '[';
    levels_.push_back({Open::Array});
    return *this;
}

JsonWriter& JsonWriter::End() {
    if (levels_.empty()) throw std::logic_error("JSON: End with nothing open");
    // Catches an object closed straight after a key.
    if (levels_.back().keyed) throw std::logic_error("JSON: a key without a value");
    out_ += levels_.back().kind == Open::Object ? '}' : ']';
    levels_.pop_back();
    // True only when the outermost level has closed.
    done_ = levels_.empty();
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
    if (levels_.empty() || levels_.back().kind != Open::Object || levels_.back().keyed)
        throw std::logic_error("JSON: a key outside an object or after another key");
    Level& l = levels_.back();
    if (!l.empty) out_ += ',';
    l.empty = false;
    l.keyed = true;
    out_ += Quote(key);
    out_ += ':';
    return *this;
}

JsonWriter& JsonWriter::Value(std::string_view s) {
    StartValue();
    out_ += Quote(s);
    done_ = levels_.empty();
    return *this;
}

JsonWriter& JsonWriter::Bool(bool v) {
    StartValue();
    out_ += v ? "true" : "false";
    done_ = levels_.empty();
    return *this;
}

JsonWriter& JsonWriter::Integer(long long v) {
    StartValue();
    out_ += std::to_string(v);
    done_ = levels_.empty();
    return *this;
}

JsonWriter& JsonWriter::Null() {
    StartValue();
    out_ += "null";
    done_ = levels_.empty();
    return *this;
}

std::string JsonWriter::Take() {
    // done_ is needed too: a fresh writer has no open levels but no text either.
    if (!levels_.empty() || !done_) throw std::logic_error("JSON: the text is not complete");
    // Together with emptying out_, this lets the writer be used again.
    done_ = false;
    return std::exchange(out_, {});
}

} // namespace telvane::probe
