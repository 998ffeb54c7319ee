/*
 * Turns INI text into an ordered list of sections in one pass, then answers lookups by linear
 * search over it. Parsing already merges repeated headers and drops repeated keys, so a lookup can
 * stop at its first match. Names keep the spelling of their first occurrence, and parsing and
 * lookups compare them with the same ASCII folding.
 */
#include "IniDocument.h"

#include <algorithm>

namespace telvane::skin {

namespace {

// Bytes outside A-Z, UTF-8 sequences included, pass unchanged whatever the locale.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

IniDocument IniDocument::Parse(std::string_view text) {
    IniDocument doc;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    Section* current = nullptr;
    // push_back may move the sections and invalidate earlier pointers; `current` is the only one
    // kept, and each call's result overwrites it.
    auto sectionNamed = [&doc](std::string_view name) {
        for (Section& s : doc.sections_)
            if (EqualsIgnoringAsciiCase(s.name, name)) return &s;
        doc.sections_.push_back({std::string(name), {}});
        return &doc.sections_.back();
    };

    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end;
        // Steps over one line ending. For "a\r\nb", pos goes from 1 to 2 past the CR, then to 3
        // past the LF; a lone CR or LF moves it once.
        if (pos < text.size() && text[pos++] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;

        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // The last ']' closes the name, so "[a]b]" opens "a]b". A header without one is
            // skipped, and later entries stay in the previous section.
            const std::size_t close = line.rfind(']');
            if (close == std::string_view::npos || close == 0) continue;
            current = sectionNamed(Trim(line.substr(1, close - 1)));
            continue;
        }
        // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c".
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, eq));
        std::string_view value = Trim(line.substr(eq + 1));
        // Trimming came first, so blanks inside the quotes survive. The size check keeps a lone
        // quote as the value.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Dropped before the next step, so "=x" alone does not create the section "".
        if (key.empty()) continue;
        if (!current) current = sectionNamed("");
        const bool seen =
            std::any_of(current->entries.begin(), current->entries.end(),
                        [&](const auto& e) { return EqualsIgnoringAsciiCase(e.first, key); });
        if (!seen) current->entries.emplace_back(std::string(key), std::string(value));
    }
    return doc;
}

const IniDocument::Section* IniDocument::find(std::string_view name) const {
    for (const Section& s : sections_)
        if (EqualsIgnoringAsciiCase(s.name, name)) return &s;
    return nullptr;
}

std::optional<std::string_view> IniDocument::value(std::string_view section,
                                                   std::string_view key) const {
    // The view points into the document's own string and is valid only while that string lives.
    if (const Section* s = find(section))
        for (const auto& [k, v] : s->entries)
            if (EqualsIgnoringAsciiCase(k, key)) return std::string_view(v);
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>>
IniDocument::entries(std::string_view section) const {
    if (const Section* s = find(section)) return s->entries;
    return {};
}

std::vector<std::string> IniDocument::sections() const {
    std::vector<std::string> names;
    for (const Section& s : sections_)
        names.push_back(s.name);
    return names;
}

} // namespace telvane::skin
