// Enumerations whose members a stored layout names: the enum and its stored names come from one
// list, so that a member cannot be added to one and forgotten in the other.
//
//     TELVANE_STORED_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized)
//     TELVANE_STORED_ENUM_OF(TCursor, int, crDefault = 0, crArrow = -2)
//
// declare the enum and, next to it, StoredNamesOf(E), found by argument-dependent lookup;
// StoredNames<E> is the table of {name, value} in declared order. Values given in the list must
// be integer literals. Namespace scope only.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace telvane::ui {

template <class E> struct StoredName {
    std::string_view name;
    E value;
};

namespace stored_enum {

constexpr std::size_t Count(std::string_view list) {
    std::size_t n = 1;
    for (char c : list)
        n += c == ',' ? 1 : 0;
    return n;
}

constexpr std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

constexpr long long Literal(std::string_view s) {
    bool negative = !s.empty() && s.front() == '-';
    if (negative) s = Trim(s.substr(1));
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) throw "a stored enum's value must be an integer literal";
    long long v = 0;
    for (char c : s) {
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : 99;
        if (d >= base) throw "a stored enum's value must be an integer literal";
        v = v * base + d;
    }
    return negative ? -v : v;
}

// The enumerator list as the preprocessor spells it, read by the language's own rule: a member
// without a value is the one before it plus one.
template <class E, std::size_t N>
constexpr std::array<StoredName<E>, N> Parse(std::string_view list) {
    std::array<StoredName<E>, N> out{};
    long long next = 0;
    for (std::size_t i = 0; i < N; ++i) {
        std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        std::size_t eq = item.find('=');
        if (eq != std::string_view::npos) next = Literal(Trim(item.substr(eq + 1)));
        out[i] = {Trim(item.substr(0, eq)), E(next)};
        ++next;
    }
    return out;
}

} // namespace stored_enum

template <class E> inline constexpr auto StoredNames = StoredNamesOf(E{});

// The member of that stored name, if any.
template <class E> constexpr std::optional<E> StoredValue(std::string_view name) {
    for (const StoredName<E>& n : StoredNames<E>)
        if (n.name == name) return n.value;
    return std::nullopt;
}

// The stored name of a member ("" for a value that is not one).
template <class E> constexpr std::string_view StoredNameOf(E value) {
    for (const StoredName<E>& n : StoredNames<E>)
        if (n.value == value) return n.name;
    return {};
}

} // namespace telvane::ui

#define TELVANE_STORED_ENUM_NAMES_(Name, ...)                                                      \
    constexpr auto StoredNamesOf(Name) {                                                           \
        return ::telvane::ui::stored_enum::Parse<Name, ::telvane::ui::stored_enum::Count(          \
                                                           #__VA_ARGS__)>(#__VA_ARGS__);           \
    }

#define TELVANE_STORED_ENUM(Name, ...)                                                             \
    enum Name { __VA_ARGS__ };                                                                     \
    TELVANE_STORED_ENUM_NAMES_(Name, __VA_ARGS__)

#define TELVANE_STORED_ENUM_OF(Name, Type, ...)                                                    \
    enum Name : Type { __VA_ARGS__ };                                                              \
    TELVANE_STORED_ENUM_NAMES_(Name, __VA_ARGS__)
