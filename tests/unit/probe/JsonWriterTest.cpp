#include "probe/JsonWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>

using telvane::probe::JsonWriter;

namespace {

struct QuoteCase {
    std::string in, out;
};

// Control characters must be escaped (a raw newline or NUL breaks the parse); text in other
// scripts goes through as UTF-8; bytes that are not UTF-8 become U+FFFD, never raw bytes that a
// strict reader refuses.
TEST(JsonWriter, QuotesStrings) {
    const QuoteCase cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\dir", R"("C:\\dir")"},
        {"a\nb\tc\rd", R"("a\u000ab\u0009c\u000dd")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"\x1f\x7f", "\"\\u001f\x7f\""},
        {"确认退出系统？", "\"确认退出系统？\""},
        {"E_Mail：é 😀", "\"E_Mail：é 😀\""},
        {"a\x80z", R"("a\ufffdz")"},                           // a lone continuation byte
        {"\xe7\xa1", R"("\ufffd\ufffd")"},                     // a sequence cut short by the end
        {"\xe7\xa1z", R"("\ufffd\ufffdz")"},                   // and by a plain byte
        {"\xc0\x80", R"("\ufffd\ufffd")"},                     // an overlong NUL
        {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},           // a surrogate
        {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"}, // past U+10FFFF
        {"\xff", R"("\ufffd")"},
    };
    for (const QuoteCase& c : cases)
        EXPECT_EQ(JsonWriter::Quote(c.in), c.out) << "for " << testing::PrintToString(c.in);
}

TEST(JsonWriter, NestsObjectsAndArraysWithCommasInPlace) {
    JsonWriter w;
    w.BeginObject();
    w.Key("forms").BeginArray();
    w.BeginObject().Field("name", "A").Key("pointer").BeginArray().Value(3).Value(-4).End().End();
    w.BeginObject().Key("components").BeginArray().End().Key("stop").Null().End();
    w.BeginArray().BeginObject().End().End();
    w.End();
    w.Field("flag", false).Field("n", LLONG_MIN).Field("u", 4000000000u).Field("none", nullptr);
    w.Key("empty").BeginObject().End();
    w.End();
    EXPECT_EQ(w.Take(), R"({"forms":[{"name":"A","pointer":[3,-4]},{"components":[],"stop":null},)"
                        R"([{}]],"flag":false,"n":-9223372036854775808,"u":4000000000,"none":"",)"
                        R"("empty":{}})");
}

TEST(JsonWriter, KeysAreQuotedAsStringsAre) {
    JsonWriter w;
    w.BeginObject().Field("a\"b\n", 1).End();
    EXPECT_EQ(w.Take(), R"({"a\"b\u000a":1})");
}

// A describer that writes out of order would produce text that does not parse, or parses into
// something else; the writer refuses instead.
TEST(JsonWriter, RefusesMisplacedCalls) {
    auto refuses = [](auto write) {
        JsonWriter w;
        EXPECT_THROW(
            {
                write(w);
                w.Take();
            },
            std::logic_error);
    };
    refuses([](JsonWriter& w) { w.BeginObject().Value(1); });          // a value without a key
    refuses([](JsonWriter& w) { w.BeginObject().Key("a").Key("b"); }); // two keys
    refuses([](JsonWriter& w) { w.BeginObject().Key("a").End(); });    // a key without a value
    refuses([](JsonWriter& w) { w.BeginArray().Key("a"); });           // a key in an array
    refuses([](JsonWriter& w) { w.Key("a"); });                        // a key at the top
    refuses([](JsonWriter& w) { w.End(); });                           // nothing open
    refuses([](JsonWriter& w) { w.BeginArray().End().End(); });        // one End too many
    refuses([](JsonWriter& w) { w.BeginObject(); });                   // left open
    refuses([](JsonWriter& w) { w.BeginArray().End().BeginArray(); }); // a second top value
    refuses([](JsonWriter&) {});                                       // nothing at all
}

TEST(JsonWriter, StartsAfreshAfterTake) {
    JsonWriter w;
    w.Value("one");
    EXPECT_EQ(w.Take(), R"("one")");
    w.BeginArray().Value(true).End();
    EXPECT_EQ(w.Take(), "[true]");
}

} // namespace
