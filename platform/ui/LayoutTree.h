// The stored layout of a form: a tree of named components with their property values, as read
// from the layout text. Pure data, no GTK.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace telvane::ui {

struct LayoutProperty;

struct LayoutValue {
    enum class Kind { Integer, Float, String, Identifier, Set, StringList, Binary, Collection };
    Kind kind = Kind::Integer;
    std::int64_t integer = 0;
    double number = 0;
    std::string text;                // String (UTF-8) and Identifier
    std::vector<std::string> items;  // Set members, StringList lines
    std::vector<std::uint8_t> bytes; // Binary
    // Collection: one property list per item.
    std::vector<std::vector<LayoutProperty>> collection;

    bool IsIdent(const char* name) const;
};

struct LayoutProperty {
    std::string name; // dotted for nested objects: "Font.Name", "Constraints.MinWidth"
    LayoutValue value;
    int line = 0;
};

struct LayoutObject {
    std::string name;
    std::string className;
    int line = 0;
    std::vector<LayoutProperty> properties;
    std::vector<LayoutObject> children;
};

} // namespace telvane::ui
