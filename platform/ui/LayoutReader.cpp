/*
 * Parses the text form of a layout into a tree of objects, properties and values, by recursive
 * descent with one token of lookahead. ReadLayout creates a Parser, which reads the first token at
 * once, and ParseRoot then takes a single root object up to the end of the text. The parse methods
 * share tok_: each starts with it on the first token of its construct and leaves it on the first
 * token after. The first error throws a LayoutError with the layout's name and a line, so no
 * partial tree is returned.
 */
#include "LayoutReader.h"

#include <cctype>
#include <charconv>
#include <cstring>

namespace telvane::ui {

// Case matters here, unlike for the parser's own keywords, which IsKeyword matches in either case.
bool LayoutValue::IsIdent(const char* name) const {
    return kind == Kind::Identifier && text == name;
}

namespace {

// The property part is left out when there is none. With one, the message reads like "main:12:
// property 'Left': value expected".
std::string FormatMessage(const std::string& layout, int line, const std::string& property,
                          const std::string& what) {
    std::string m = layout + ":" + std::to_string(line) + ": ";
    if (!property.empty()) m += "property '" + property + "': ";
    return m + what;
}

// The caller must pass a valid code point; ReadString refuses surrogates and values above 0x10FFFF
// before it calls this. For example, 0xE9 becomes the two bytes C3 A9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

enum class Tok { End, Ident, Integer, Float, String, Symbol };

struct Token {
    Tok kind = Tok::End;
    std::string text; // identifier, symbol, or decoded string
    std::int64_t integer = 0;
    double number = 0;
    int line = 1;
};

class Parser {
public:
    // The text is viewed, not copied, so it must outlive the parser. Next runs in the body, after
    // every member has its initial value, and gives the parse methods their first token.
    Parser(std::string_view text, const std::string& name) : src_(text), name_(name) { Next(); }

    LayoutObject ParseRoot() {
        LayoutObject root = ParseObject();
        if (tok_.kind != Tok::End) Fail(tok_.line, "", "unexpected text after the last 'end'");
        return root;
    }

private:
    [[noreturn]] void Fail(int line, const std::string& property, const std::string& what) {
        throw LayoutError(name_, line, property, what);
    }

    bool IsSymbol(const char* s) const { return tok_.kind == Tok::Symbol && tok_.text == s; }
    // Only the token's letters are lowered, so `s` must be given in lower case: "End" and "END"
    // both match "end".
    bool IsKeyword(const char* s) const {
        if (tok_.kind != Tok::Ident || tok_.text.size() != std::strlen(s)) return false;
        for (size_t i = 0; i < tok_.text.size(); ++i)
            if (std::tolower((unsigned char)tok_.text[i]) != s[i]) return false;
        return true;
    }

    void SkipSpace() {
        while (pos_ < src_.size()) {
            char c = src_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '/') {
                // Stops on the line break instead of passing it, so that the next round of the
                // loop counts the line.
                while (pos_ < src_.size() && src_[pos_] != '\n')
                    ++pos_;
            } else {
                break;
            }
        }
    }

    void Next() {
        SkipSpace();
        tok_ = Token{};
        // Taken after the space is skipped, so it is the line the token starts on.
        tok_.line = line_;
        // The fresh token already has kind End, so further calls at the end of the text keep
        // giving End.
        if (pos_ >= src_.size()) return;
        char c = src_[pos_];
        if (std::isalpha((unsigned char)c) || c == '_') {
            size_t start = pos_;
            // Dots belong to the identifier, which makes a property path such as "Font.Name" a
            // single token.
            while (pos_ < src_.size() && (std::isalnum((unsigned char)src_[pos_]) ||
                                          src_[pos_] == '_' || src_[pos_] == '.'))
                ++pos_;
            tok_.kind = Tok::Ident;
            tok_.text = std::string(src_.substr(start, pos_ - start));
        } else if (std::isdigit((unsigned char)c) || c == '-' || c == '$') {
            ReadNumber();
        } else if (c == '\'' || c == '#') {
            ReadString();
        } else {
            // Unknown characters are not refused here; they become symbols, and the parse method
            // that meets one reports what it expected instead.
            tok_.kind = Tok::Symbol;
            tok_.text = std::string(1, c);
            ++pos_;
        }
    }

    // Reads a decimal integer, a hexadecimal one after '$', or a decimal fraction. The sign comes
    // before the '$': "-$10" is -16.
    void ReadNumber() {
        size_t start = pos_;
        bool negative = false;
        if (src_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        int base = 10;
        if (pos_ < src_.size() && src_[pos_] == '$') {
            base = 16;
            ++pos_;
        }
        size_t digits = pos_;
        while (pos_ < src_.size() && (base == 16 ? std::isxdigit((unsigned char)src_[pos_])
                                                 : std::isdigit((unsigned char)src_[pos_])))
            ++pos_;
        if (digits == pos_) Fail(line_, "", "malformed number");
        bool isFloat = false;
        // The point counts only with a digit after it: "5." gives the integer 5 and then a '.'
        // symbol. Exponents are not read either, so "1.5e3" gives 1.5 and then the identifier
        // "e3".
        if (base == 10 && pos_ < src_.size() && src_[pos_] == '.' && pos_ + 1 < src_.size() &&
            std::isdigit((unsigned char)src_[pos_ + 1])) {
            isFloat = true;
            ++pos_;
            while (pos_ < src_.size() && std::isdigit((unsigned char)src_[pos_]))
                ++pos_;
        }
        // Without the sign and the '$', as from_chars does not take a '$' prefix. The fraction
        // below is converted with its sign, which from_chars does accept.
        std::string_view digitsText = src_.substr(digits, pos_ - digits);
        if (isFloat) {
            tok_.kind = Tok::Float;
            // Not strtod: it reads the decimal separator of the user's locale ("19,05" in
            // German), and the layouts are the same everywhere.
            std::string_view text = src_.substr(start, pos_ - start);
            double value = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error != std::errc() || end != text.data() + text.size())
                Fail(line_, "", "malformed number");
            tok_.number = value;
            return;
        }
        std::uint64_t v = 0;
        auto [p, ec] =
            std::from_chars(digitsText.data(), digitsText.data() + digitsText.size(), v, base);
        // The magnitude is held to INT64_MAX so that it can be negated without overflow. The
        // lowest 64-bit value, one further from zero, is therefore refused.
        if (ec != std::errc() || v > std::uint64_t(INT64_MAX))
            Fail(line_, "", "number out of range");
        tok_.kind = Tok::Integer;
        tok_.integer = negative ? -std::int64_t(v) : std::int64_t(v);
    }

    // 'abc'#13#10'def' ...: quoted runs and code points, adjacent parts joined.
    void ReadString() {
        // For example, 'It''s'#33 gives the text It's! as one token.
        tok_.kind = Tok::String;
        while (pos_ < src_.size()) {
            char c = src_[pos_];
            if (c == '\'') {
                ++pos_;
                for (;;) {
                    // A quoted run must end on its own line, so there are no line breaks to count
                    // while reading it.
                    if (pos_ >= src_.size() || src_[pos_] == '\n')
                        Fail(tok_.line, "", "unterminated string");
                    if (src_[pos_] == '\'') {
                        // A doubled quote stands for one quote in the text; a single one ends the
                        // run.
                        if (pos_ + 1 < src_.size() && src_[pos_ + 1] == '\'') {
                            tok_.text += '\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    tok_.text += src_[pos_++];
                }
            } else if (c == '#') {
                ++pos_;
                std::uint32_t cp = 0;
                size_t start = pos_;
                // The limit is tested before each digit, so cp stays below about 11 million and
                // cannot wrap, however many digits follow. A number over the limit is then refused
                // below.
                while (pos_ < src_.size() && std::isdigit((unsigned char)src_[pos_]) &&
                       cp <= 0x10FFFF)
                    cp = cp * 10 + std::uint32_t(src_[pos_++] - '0');
                if (start == pos_ || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                    Fail(line_, "", "malformed character code");
                AppendUtf8(tok_.text, cp);
            } else {
                // Space ends the token too, so parts set apart by it are separate strings, which
                // ParseValue joins only across a '+'.
                break;
            }
        }
    }

    // One level of nesting, held while its object or value is read. Each level costs several
    // stack frames, so a crafted layout must not decide how many there are.
    class Level {
    public:
        // The depth is tested before it is raised, so kMaxLayoutNesting levels are allowed and the
        // next one fails. A throw from here leaves the count unchanged, which matches the
        // destructor not running for an object that was never completed.
        Level(Parser& parser, int line, const std::string& property) : parser_(parser) {
            if (parser_.depth_ == kMaxLayoutNesting)
                parser_.Fail(line, property,
                             "nested more than " + std::to_string(kMaxLayoutNesting) +
                                 " levels deep");
            ++parser_.depth_;
        }
        ~Level() { --parser_.depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        Parser& parser_;
    };

    // Tests the current token and moves past it; `what` is the message for when it is something
    // else.
    void Expect(const char* symbol, const std::string& property, const char* what) {
        if (!IsSymbol(symbol)) Fail(tok_.line, property, what);
        Next();
    }

    LayoutObject ParseObject() {
        // The three keywords are treated alike, and the object does not record which one was used.
        if (!IsKeyword("object") && !IsKeyword("inherited") && !IsKeyword("inline"))
            Fail(tok_.line, "", "'object' expected");
        // Lives until the object is returned, so child objects and nested values inside it all
        // count on top of this level.
        const Level level(*this, tok_.line, "");
        LayoutObject obj;
        obj.line = tok_.line;
        Next();
        if (tok_.kind != Tok::Ident) Fail(tok_.line, "", "component name expected");
        obj.name = tok_.text;
        Next();
        Expect(":", "", "':' and a class name expected after the component name");
        if (tok_.kind != Tok::Ident) Fail(tok_.line, "", "class name expected");
        obj.className = tok_.text;
        Next();
        for (;;) {
            // Tested before anything else so that the message names the object left open;
            // ParseProperty would only report a missing property name.
            if (tok_.kind == Tok::End)
                Fail(tok_.line, "", "object '" + obj.name + "' is not terminated ('end' missing)");
            if (IsKeyword("end")) {
                Next();
                return obj;
            }
            if (IsKeyword("object") || IsKeyword("inherited") || IsKeyword("inline")) {
                // The recursion consumes the child's own 'end', so the 'end' seen by this loop is
                // this object's.
                obj.children.push_back(ParseObject());
                continue;
            }
            // Properties come first: once an object has a child, another property is an error.
            if (!obj.children.empty()) Fail(tok_.line, tok_.text, "property after a child object");
            obj.properties.push_back(ParseProperty());
        }
    }

    LayoutProperty ParseProperty() {
        if (tok_.kind != Tok::Ident) Fail(tok_.line, "", "property name expected");
        LayoutProperty prop;
        prop.name = tok_.text;
        prop.line = tok_.line;
        Next();
        Expect("=", prop.name, "'=' expected");
        prop.value = ParseValue(prop.name);
        return prop;
    }

    // Chooses the kind of value by its first token. `property` serves only for error messages, and
    // items inside a collection pass their own names when they read their values.
    LayoutValue ParseValue(const std::string& property) {
        LayoutValue v;
        switch (tok_.kind) {
        case Tok::End:
            Fail(tok_.line, property, "value expected");
        case Tok::Integer:
            v.kind = LayoutValue::Kind::Integer;
            v.integer = tok_.integer;
            Next();
            return v;
        case Tok::Float:
            v.kind = LayoutValue::Kind::Float;
            v.number = tok_.number;
            Next();
            return v;
        case Tok::String:
            v.kind = LayoutValue::Kind::String;
            v.text = tok_.text;
            Next();
            // A long string may be split into pieces, on several lines if need be: 'abc' + 'def'
            // gives "abcdef". A '+' must be followed by another string.
            while (IsSymbol("+")) {
                Next();
                if (tok_.kind != Tok::String)
                    Fail(tok_.line, property, "string expected after '+'");
                v.text += tok_.text;
                Next();
            }
            return v;
        case Tok::Ident:
            // A missing value before the object's end would otherwise read 'end' as the value.
            if (IsKeyword("end") || IsKeyword("object"))
                Fail(tok_.line, property, "value expected");
            v.kind = LayoutValue::Kind::Identifier;
            v.text = tok_.text;
            Next();
            return v;
        case Tok::Symbol:
            break;
        }
        if (IsSymbol("[")) {
            // Holds the level until the closing bracket is passed, and gives it back on a throw as
            // well.
            const Level level(*this, tok_.line, property);
            v.kind = LayoutValue::Kind::Set;
            Next();
            // "[]" gives an empty set, and a comma before the ']' is accepted: "[fsBold,]" has one
            // member. Two members without a comma between them fail below.
            while (!IsSymbol("]")) {
                if (tok_.kind != Tok::Ident) Fail(tok_.line, property, "set member expected");
                v.items.push_back(tok_.text);
                Next();
                if (IsSymbol(","))
                    Next();
                else if (!IsSymbol("]"))
                    Fail(tok_.line, property, "',' or ']' expected");
            }
            Next();
            return v;
        }
        if (IsSymbol("(")) {
            const Level level(*this, tok_.line, property);
            v.kind = LayoutValue::Kind::StringList;
            Next();
            // Items have no separator: a string that follows without '+' starts a new item. ('a'
            // 'b' + 'c') gives the two items "a" and "bc".
            while (!IsSymbol(")")) {
                if (tok_.kind != Tok::String) Fail(tok_.line, property, "string or ')' expected");
                std::string line = tok_.text;
                Next();
                while (IsSymbol("+")) {
                    Next();
                    if (tok_.kind != Tok::String)
                        Fail(tok_.line, property, "string expected after '+'");
                    line += tok_.text;
                    Next();
                }
                v.items.push_back(std::move(line));
            }
            Next();
            return v;
        }
        if (IsSymbol("{")) {
            v.kind = LayoutValue::Kind::Binary;
            // Must come before any Next, while pos_ is still just after the '{'; the tokenizer
            // would take the digits for numbers and identifiers. No Level is needed, since a
            // binary value cannot nest.
            ReadBinary(v.bytes, property);
            Next();
            return v;
        }
        if (IsSymbol("<")) {
            const Level level(*this, tok_.line, property);
            v.kind = LayoutValue::Kind::Collection;
            Next();
            // An item is just a list of properties between 'item' and 'end'. Their values may be
            // collections again, and each of those takes a further level.
            while (!IsSymbol(">")) {
                if (!IsKeyword("item")) Fail(tok_.line, property, "'item' or '>' expected");
                int itemLine = tok_.line;
                Next();
                std::vector<LayoutProperty> item;
                while (!IsKeyword("end")) {
                    // Reports the line of the 'item' keyword, as the end of the text says little
                    // about which item was left open.
                    if (tok_.kind == Tok::End)
                        Fail(itemLine, property, "item is not terminated ('end' missing)");
                    item.push_back(ParseProperty());
                }
                Next();
                v.collection.push_back(std::move(item));
            }
            Next();
            return v;
        }
        Fail(tok_.line, property, "value expected");
    }

    // Hex digits up to '}' (the tokenizer stands on '{'; pos_ is just after it).
    void ReadBinary(std::vector<std::uint8_t>& out, const std::string& property) {
        int startLine = tok_.line;
        // The first digit of a pair, or -1 when none is waiting. It survives space and line
        // breaks, so "4 1" still gives the byte 0x41.
        int high = -1;
        // An upper bound, two digits to a byte, taken from all the text that is left and not from
        // this value alone.
        out.reserve((src_.size() - pos_) / 2);
        for (;;) {
            if (pos_ >= src_.size())
                Fail(startLine, property, "binary value is not terminated ('}' missing)");
            char c = src_[pos_++];
            if (c == '}') break;
            if (c == '\n') {
                // This loop reads past the tokenizer, so it must count lines itself or later
                // errors would name the wrong line.
                ++line_;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r') continue;
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                Fail(line_, property, "hexadecimal digit expected in binary value");
            if (high < 0) {
                high = d;
            } else {
                out.push_back(std::uint8_t(high << 4 | d));
                high = -1;
            }
        }
        // A digit still waiting at the '}' has no partner, and the value is refused instead of
        // being padded.
        if (high >= 0) Fail(line_, property, "odd number of hexadecimal digits");
        // Leave the '}' as the current token so that the caller's Next() moves past it.
        tok_.kind = Tok::Symbol;
        tok_.text = "}";
    }

    // Not owned; the tokens copy what they keep from it.
    std::string_view src_;
    std::string name_;
    // The first character after tok_, so the parser is one token ahead of what it has accepted.
    size_t pos_ = 0;
    // The line of pos_, which may be past the line where tok_ began.
    int line_ = 1;
    // Levels open now, objects and bracketed values together; changed only by Level.
    int depth_ = 0;
    Token tok_;
};

} // namespace

// The base class is initialised before the members, so the message is built from `layout` and
// `property` before they are moved from.
LayoutError::LayoutError(std::string layout, int line, std::string property,
                         const std::string& what)
    : std::runtime_error(FormatMessage(layout, line, property, what)), layout_(std::move(layout)),
      line_(line), property_(std::move(property)) {}

// Throws LayoutError on the first error. Empty text is one too: its first token is End, where
// ParseObject wants an object.
LayoutObject ReadLayout(std::string_view text, const std::string& layoutName) {
    Parser p(text, layoutName);
    return p.ParseRoot();
}

} // namespace telvane::ui
