// A JSON text written front to back: objects and arrays nested to any depth, keys in the order
// written. Strings are taken as UTF-8; what is not valid UTF-8 comes out as U+FFFD, so that the
// text always parses.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

namespace telvane::probe {

class JsonWriter {
public:
    // Containers, as a value (at the top, in an array, or after Key).
    JsonWriter& BeginObject();
    JsonWriter& BeginArray();
    // Ends the innermost open container.
    JsonWriter& End();

    // The next value's key; only directly inside an object.
    JsonWriter& Key(std::string_view key);

    JsonWriter& Value(std::string_view s);
    JsonWriter& Value(const std::string& s) { return Value(std::string_view(s)); }
    // A null pointer reads as the empty string (what the toolkit's getters return for none).
    JsonWriter& Value(const char* s) { return Value(std::string_view(s ? s : "")); }
    template <std::integral T> JsonWriter& Value(T v) {
        if constexpr (std::same_as<T, bool>)
            return Bool(v);
        else
            return Integer(static_cast<long long>(v));
    }
    JsonWriter& Null();

    template <class T> JsonWriter& Field(std::string_view key, const T& v) {
        return Key(key).Value(v);
    }

    // The whole text; throws std::logic_error while a container is open or nothing was written.
    std::string Take();

    static std::string Quote(std::string_view s);

private:
    JsonWriter& Bool(bool v);
    JsonWriter& Integer(long long v);
    // Before any value: the comma, and the check that a value may come here.
    void StartValue();

    enum class Open { Object, Array };
    struct Level {
        Open kind;
        bool empty = true;
        bool keyed = false; // an object's key is written, its value not yet
    };
    std::string out_;
    std::vector<Level> levels_;
    bool done_ = false; // the top value is complete
};

} // namespace telvane::probe
