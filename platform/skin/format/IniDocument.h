// INI-style text as skin descriptions use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace telvane::skin {

// Lines end with CR LF, LF or CR. "[Name]" opens a section; "key=value" lines hold entries,
// with blanks trimmed around keys and values and one pair of enclosing double quotes removed
// from a value. Lines starting with ';' or '#' are comments, other lines are ignored. Section
// and key names compare without regard to ASCII case; when a key repeats in a section (also
// across repeated section headers) the first value counts. Entries before any header belong to
// the section "". Parsing never fails.
class IniDocument {
public:
    static IniDocument Parse(std::string_view text);

    std::optional<std::string_view> value(std::string_view section, std::string_view key) const;

    // The entries of a section in text order, first occurrences only.
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;

    std::vector<std::string> sections() const;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    const Section* find(std::string_view name) const;

    std::vector<Section> sections_;
};

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
std::string AsciiLower(std::string_view text);

} // namespace telvane::skin
