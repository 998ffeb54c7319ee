/*
 * Checks the two steps that turn layout text into components. ReadLayout parses text into a tree
 * of LayoutObject, with the line of each object and property kept for error messages;
 * LoadLayoutText also applies such a tree to a root component, finding each property in the tables
 * of its class and creating the child objects. The tests go in the same order: valid text, syntax
 * errors, the nesting limit, then applying, with small display-less components that record what
 * was done to them. Errors from both steps arrive as LayoutError and are checked by line, property
 * and part of the message.
 */
#include "platform/ui/LayoutReader.h"
#include "platform/ui/Component.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <map>
#include <memory>
#include <string>

using namespace telvane::ui;

namespace {

const char* kValid = R"(object Form_Test: TTestForm
  Caption = 'It''s '#23435#20307' ok'
  Left = -12
  Colour = $FF00
  Ratio = 19.05
  Style = [fsBold, fsItalic]
  Lines.Strings = (
    'one'
    'two' + 'three')
  Panels = <
    item
      Width = 0
    end
    item
      Text = 'x'
      Width = 100
    end>
  Data = {
    0A0b
    FF}
  object Child: TTestChild
    OnPing = Ping
    object Grandchild: TTestChild
    end
  end
end
)";

// The program runs in the user's locale; decimal numbers in layouts must not follow it.
TEST(LayoutReader, ReadsDecimalsTheSameInEveryLocale) {
    // The name is copied into a string because later setlocale calls may overwrite the buffer that
    // the returned pointer refers to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // German uses a comma as its decimal sign, so a conversion that followed the locale would stop
    // at the point and read 19.05 as 19.
    for (const char* locale : {"C", "de_DE.UTF-8", "zh_CN.UTF-8"}) {
        SCOPED_TRACE(locale);
        ASSERT_NE(std::setlocale(LC_NUMERIC, locale), nullptr)
            << locale << " is not installed (scripts/test generates it)";
        LayoutObject root = ReadLayout("object A: T\n  Ratio = 19.05\n  Neg = -0.5\nend\n", "n");
        EXPECT_DOUBLE_EQ(root.properties[0].value.number, 19.05);
        EXPECT_DOUBLE_EQ(root.properties[1].value.number, -0.5);
    }
    std::setlocale(LC_NUMERIC, before.c_str());
}

TEST(LayoutReader, ReadsAValidTree) {
    LayoutObject root = ReadLayout(kValid, "test.layout");
    EXPECT_EQ(root.name, "Form_Test");
    EXPECT_EQ(root.className, "TTestForm");
    ASSERT_EQ(root.properties.size(), 8u);
    // A doubled quote inside a literal stands for one quote, and a # code gives a character by its
    // decimal number: 23435 is U+5B8B and 20307 is U+4F53. Literals and codes written without a
    // gap form one string.
    EXPECT_EQ(root.properties[0].value.text, "It's \u5B8B\u4F53 ok");
    EXPECT_EQ(root.properties[1].value.integer, -12);
    EXPECT_EQ(root.properties[1].line, 3);
    EXPECT_EQ(root.properties[2].value.integer, 0xFF00);
    EXPECT_DOUBLE_EQ(root.properties[3].value.number, 19.05);
    EXPECT_EQ(root.properties[4].value.items, (std::vector<std::string>{"fsBold", "fsItalic"}));
    EXPECT_EQ(root.properties[5].name, "Lines.Strings");
    // The plus sign joins two literals into one entry, so three literals give two strings.
    EXPECT_EQ(root.properties[5].value.items, (std::vector<std::string>{"one", "twothree"}));
    ASSERT_EQ(root.properties[6].value.collection.size(), 2u);
    // Each collection item is a list of properties, so [1][0] is the first property of the second
    // item, Text.
    EXPECT_EQ(root.properties[6].value.collection[1][0].value.text, "x");
    // Hexadecimal digits may be in either case, and the line break between pairs adds no byte.
    EXPECT_EQ(root.properties[7].value.bytes, (std::vector<std::uint8_t>{0x0A, 0x0B, 0xFF}));
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].children.at(0).name, "Grandchild");
    EXPECT_EQ(root.children[0].line, 21);
}

// The line is where the reader reports the error, which can be later than the mistake itself. The
// property is empty when the error names none, and the fragment need only occur somewhere in the
// message.
struct SyntaxCase {
    const char* text;
    int line;
    const char* property;
    const char* fragment;
};

class LayoutSyntaxErrors : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(LayoutSyntaxErrors, NameTheLayoutLineAndProperty) {
    const SyntaxCase& c = GetParam();
    try {
        ReadLayout(c.text, "broken.layout");
        FAIL() << "no error for: " << c.text;
    } catch (const LayoutError& e) {
        EXPECT_EQ(e.layout(), "broken.layout");
        EXPECT_EQ(e.line(), c.line) << e.what();
        EXPECT_EQ(e.property(), c.property) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the layout name and line.
        EXPECT_EQ(std::string(e.what()).rfind("broken.layout:" + std::to_string(c.line) + ":", 0),
                  0u)
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutSyntaxErrors,
    ::testing::Values(
        SyntaxCase{"object A: TA\n  Width = 1\n", 3, "", "not terminated"},
        SyntaxCase{"object A: TA\n  object B: TB\n    Left = 1\n  end\n", 5, "",
                   "'A' is not terminated"},
        SyntaxCase{"object A: TA\n  Caption = 'open\nend\n", 2, "", "unterminated string"},
        SyntaxCase{"object A: TA\n  Width = \nend\n", 3, "Width", "value expected"},
        SyntaxCase{"object A: TA\n  Width 5\nend\n", 2, "Width", "'=' expected"},
        SyntaxCase{"object A: TA\n  Set = [a b]\nend\n", 2, "Set", "',' or ']' expected"},
        SyntaxCase{"object A: TA\n  Data = {0A0\n}\nend\n", 3, "Data", "odd number"},
        SyntaxCase{"object A: TA\n  Data = {0AZZ}\nend\n", 2, "Data", "hexadecimal"},
        SyntaxCase{"object A: TA\n  Items = <\n    item\n      W = 1\n", 3, "Items",
                   "item is not terminated"},
        SyntaxCase{"object A TA\nend\n", 1, "", "':'"},
        SyntaxCase{"object A: TA\nend\nend\n", 3, "", "after the last 'end'"},
        SyntaxCase{"object A: TA\n  N = 99999999999999999999\nend\n", 2, "", "out of range"}));

// Layouts nested `levels` deep, one level opened per line, so the innermost one opens on line
// `levels`.
struct NestingCase {
    const char* kind;
    std::string (*build)(int levels);
    const char* property;      // named by the error for the innermost level
    const char* outerProperty; // and for the levels around it
};

std::string Repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

// Line k opens level k, which lets the test expect the error at the line just past the limit.
std::string NestedObjects(int levels) {
    return Repeat("object O: TO\n", levels) + Repeat("end\n", levels);
}

std::string NestedCollections(int levels) {
    return "object A: TA\n" + Repeat("P = < item\n", levels - 1) + Repeat("end >\n", levels - 1) +
           "end\n";
}

// The object and the set take one level each, which leaves levels - 2 for the collections and puts
// the set on line `levels`. This builder needs at least two levels.
std::string SetInsideCollections(int levels) {
    return "object A: TA\n" + Repeat("P = < item\n", levels - 2) + "S = [a, b]\n" +
           Repeat("end >\n", levels - 2) + "end\n";
}

// The list's opening parenthesis is on line `levels`, after levels - 1 objects; its string on the
// next line adds no level.
std::string ListInsideObjects(int levels) {
    return Repeat("object O: TO\n", levels - 1) + "L = (\n'x')\n" + Repeat("end\n", levels - 1);
}

// Declared ahead because the overload for property lists and the one for values call each other.
int Depth(const LayoutValue& v);

int Depth(const std::vector<LayoutProperty>& properties) {
    int deepest = 0;
    for (const LayoutProperty& p : properties)
        deepest = std::max(deepest, Depth(p.value));
    return deepest;
}

int Depth(const LayoutValue& v) {
    using Kind = LayoutValue::Kind;
    // A set or list counts as one level even when empty, as its brackets do in the text; plain
    // values count as none.
    if (v.kind == Kind::Set || v.kind == Kind::StringList) return 1;
    if (v.kind != Kind::Collection) return 0;
    int deepest = 0;
    for (const auto& item : v.collection)
        deepest = std::max(deepest, Depth(item));
    return 1 + deepest;
}

// An object adds one level to the deeper of its properties and its children. An object with a
// collection whose item holds a set gives 1 + 1 + 1 = 3.
int Depth(const LayoutObject& o) {
    int deepest = Depth(o.properties);
    for (const LayoutObject& child : o.children)
        deepest = std::max(deepest, Depth(child));
    return 1 + deepest;
}

class LayoutNesting : public ::testing::TestWithParam<NestingCase> {};

TEST_P(LayoutNesting, ReadsUpToTheLimit) {
    const LayoutObject root = ReadLayout(GetParam().build(kMaxLayoutNesting), "deep.layout");
    // Measuring the tree also checks the builders: if one made fewer levels than asked, the limit
    // would not really be reached.
    EXPECT_EQ(Depth(root), kMaxLayoutNesting);
}

TEST_P(LayoutNesting, StopsOneLevelPastTheLimitHoweverDeepTheText) {
    // The far deeper ones overflowed the stack before there was a limit.
    for (int levels : {kMaxLayoutNesting + 1, kMaxLayoutNesting + 2, 100000}) {
        SCOPED_TRACE(levels);
        try {
            ReadLayout(GetParam().build(levels), "deep.layout");
            FAIL() << "no error";
        } catch (const LayoutError& e) {
            EXPECT_EQ(e.layout(), "deep.layout");
            EXPECT_EQ(e.line(), kMaxLayoutNesting + 1) << e.what();
            // One level too many makes the innermost construct the one refused, so the set case
            // names S. With more levels the refused one is a surrounding construct, so the same
            // case names P. The line stays the same in both.
            const char* property =
                levels == kMaxLayoutNesting + 1 ? GetParam().property : GetParam().outerProperty;
            EXPECT_EQ(e.property(), property) << e.what();
            EXPECT_NE(std::string(e.what()).find("nested more than"), std::string::npos)
                << e.what();
        }
    }
}

// The last argument turns the kind into the test's name suffix, so a kind must be unique and made
// of characters that GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(Kinds, LayoutNesting,
                         ::testing::Values(NestingCase{"objects", NestedObjects, "", ""},
                                           NestingCase{"collections", NestedCollections, "P", "P"},
                                           NestingCase{"set", SetInsideCollections, "S", "P"},
                                           NestingCase{"list", ListInsideObjects, "L", ""}),
                         [](const auto& info) { return std::string(info.param.kind); });

// Components without a display, enough to see how a layout is applied.
class TTestChild : public TComponent {
    TELVANE_COMPONENT(TTestChild)
    using TComponent::TComponent;
    // The table is given the base class's table, which is how a name absent here, such as Tag, is
    // still found.
    static const PropertyTable<TComponent>& Properties() {
        using P = Property<TTestChild>;
        static const PropertyTable<TComponent> table(
            TComponent::Properties(),
            {
                P::Int("Count",
                       [](TTestChild& c, int v) {
                           c.Count = v;
                           log.push_back(c.Name() + ".Count");
                       }),
                P::Event<TNotifyEvent>("OnPing",
                                       [](TTestChild& c, const TNotifyEvent& e) {
                                           c.OnPing = e;
                                           log.push_back(c.Name() + ".OnPing");
                                       }),
            });
        return table;
    }
    // Records the enclosing object, which differs from the owner for nested components.
    void SetParentComponent(TComponent* p) override { parent = p; }
    void Loaded() override {
        TComponent::Loaded();
        loadedOrder.push_back(Name());
    }
    int Count = 0;
    TNotifyEvent OnPing;
    TComponent* parent = nullptr;
    // Shared by all instances, because the order across components is what the tests compare. The
    // fixture must clear both lists, or entries from an earlier test would remain.
    static inline std::vector<std::string> log, loadedOrder;
};

TELVANE_STORED_ENUM(TTestKind, kA, kB, kC)

// A part of a component set through "Part.<name>", and a collection item.
struct TTestPart {
    int Size = 0;
    std::string Label = "default";
    static const PropertyTable<TTestPart>& Properties() {
        using P = Property<TTestPart>;
        static const PropertyTable<TTestPart> table{
            P::Int("Size", &TTestPart::Size),
            P::String("Label", &TTestPart::Label),
        };
        return table;
    }
};

class TTestForm : public TTestChild {
    TELVANE_COMPONENT(TTestForm)
    explicit TTestForm() : TTestChild(nullptr) {
        RegisterHandler("Ping", TNotifyEvent([this](TObject*) { ++pings; }));
        // Registered with another event type, so that binding OnPing to it fails on the kind of
        // handler and not on a missing name.
        RegisterHandler("Query", TCloseQueryEvent([](TObject*, bool&) {}));
    }
    // Names with a prefix are resolved in two ways. "Part.Size" is looked up as Size in the part's
    // own table, while "Extra.Any.Thing" passes the rest, "Any.Thing", to a function that accepts
    // any name.
    static const PropertyTable<TComponent>& Properties() {
        using P = Property<TTestForm>;
        static const PropertyTable<TComponent> table(
            TTestChild::Properties(),
            {
                // Takes over the base's Tag.
                P::Int("Tag", &TTestForm::formTag),
                P::Enum<TTestKind>("Kind", &TTestForm::kind),
                P::Set<TTestKind>("Kinds", "test kind", &TTestForm::kinds),
                P::Bool("Flag", &TTestForm::flag),
                P::Nested("Part.", TTestPart::Properties(), &TTestForm::part, &TTestForm::part),
                P::Under("Extra.",
                         [](TTestForm& f, std::string_view rest, const LayoutValue& v) {
                             f.extra[std::string(rest)] = v.text;
                         }),
                P::Collection<TTestPart>(
                    "Items", "items", "a test item",
                    [](TTestForm&) { return std::make_unique<TTestPart>(); }, &TTestForm::items),
            });
        return table;
    }
    int pings = 0;
    int formTag = 0;
    TTestKind kind = kA;
    std::vector<TTestKind> kinds;
    bool flag = false;
    TTestPart part;
    std::map<std::string, std::string> extra;
    std::vector<std::unique_ptr<TTestPart>> items;
};

class LayoutApply : public ::testing::Test {
protected:
    // Only the child class is registered, since the loader creates children by class name while
    // the test makes the root form itself.
    void SetUp() override {
        RegisterComponentClass<TTestChild>();
        TTestChild::log.clear();
        TTestChild::loadedOrder.clear();
    }
};

TEST_F(LayoutApply, CreatesInStoredOrderThenTellsAllLoaded) {
    TTestForm form;
    LoadLayoutText(
        &form,
        "object F: TTestForm\n Count = 1\n object A: TTestChild\n  Count = 2\n  OnPing = Ping\n"
        "  object B: TTestChild\n   Count = 3\n  end\n end\n object C: TTestChild\n end\nend\n",
        "ok.layout");
    ASSERT_EQ(form.Components().size(), 3u);
    EXPECT_EQ(form.Components()[0]->Name(), "A");
    EXPECT_EQ(form.Components()[1]->Name(), "B");
    EXPECT_EQ(form.Components()[2]->Name(), "C");
    // Everything is owned by the root; the enclosing object is the parent.
    auto* b = static_cast<TTestChild*>(form.FindComponent("B"));
    EXPECT_EQ(b->Owner(), &form);
    EXPECT_EQ(b->parent, form.FindComponent("A"));
    // An object's own properties are applied before its children's, so A is finished before B
    // starts. C stores no properties and leaves no entry.
    EXPECT_EQ(TTestChild::log,
              (std::vector<std::string>{"F.Count", "A.Count", "A.OnPing", "B.Count"}));
    EXPECT_EQ(TTestChild::loadedOrder, (std::vector<std::string>{"F", "A", "B", "C"}));
    EXPECT_FALSE(form.Loading());
    auto* a = static_cast<TTestChild*>(form.FindComponent("A"));
    // Calling the event shows that the name Ping was bound to the form's handler, not merely
    // accepted.
    a->OnPing(a);
    EXPECT_EQ(form.pings, 1);
}

TEST_F(LayoutApply, LooksANameUpInTheClassThenUpItsBases) {
    TTestForm form;
    LoadLayoutText(&form,
                   "object F: TTestForm\n Count = 4\n Tag = 5\n Kind = kB\n Kinds = [kC, kA]\n"
                   " Flag = True\n Part.Size = 3\n Extra.Any.Thing = 'x'\n"
                   " Items = <\n  item\n   Size = 1\n  end\n  item\n   Label = 'two'\n  end>\n"
                   " object A: TTestChild\n  Tag = 6\n end\nend\n",
                   "ok.layout");
    EXPECT_EQ(form.Count, 4);   // the base class's entry
    EXPECT_EQ(form.formTag, 5); // the class's own entry, not TComponent's
    EXPECT_EQ(form.Tag, 0);
    EXPECT_EQ(form.FindComponent("A")->Tag, 6); // TComponent's, two classes up
    EXPECT_EQ(form.kind, kB);
    EXPECT_EQ(form.kinds, (std::vector<TTestKind>{kC, kA}));
    EXPECT_TRUE(form.flag);
    EXPECT_EQ(form.part.Size, 3); // one part property, the others kept
    EXPECT_EQ(form.part.Label, "default");
    EXPECT_EQ(form.extra, (std::map<std::string, std::string>{{"Any.Thing", "x"}}));
    ASSERT_EQ(form.items.size(), 2u);
    // Each item starts from a new TTestPart, so what an item leaves out keeps its default and
    // nothing carries over from the item before.
    EXPECT_EQ(form.items[0]->Size, 1);
    EXPECT_EQ(form.items[0]->Label, "default");
    EXPECT_EQ(form.items[1]->Label, "two");
}

// Members with values given and without, as the language counts them.
TELVANE_STORED_ENUM_OF(TTestValued, int, tvLow = -2, tvNext, tvHex = 0x10, tvAfter, tvZero = 0)

TEST(StoredEnum, NamesAndValuesComeFromTheOneList) {
    // A member without a value follows the one before it: -2 leads to -1, and 0x10 to 17. The list
    // keeps the declared order, so tvZero stays last despite its value.
    const std::vector<std::pair<std::string_view, int>> expected = {
        {"tvLow", -2}, {"tvNext", -1}, {"tvHex", 16}, {"tvAfter", 17}, {"tvZero", 0}};
    ASSERT_EQ(StoredNames<TTestValued>.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(StoredNames<TTestValued>[i].name, expected[i].first);
        EXPECT_EQ(int(StoredNames<TTestValued>[i].value), expected[i].second);
        EXPECT_EQ(StoredValue<TTestValued>(expected[i].first), StoredNames<TTestValued>[i].value);
    }
    EXPECT_EQ(int(tvAfter), 17); // the enum itself agrees
    EXPECT_EQ(StoredNameOf(tvHex), "tvHex");
    // Names match by exact case. The value 5 on the next line belongs to no member and gives an
    // empty name.
    EXPECT_EQ(StoredValue<TTestValued>("tvlow"), std::nullopt);
    EXPECT_EQ(StoredNameOf(TTestValued(5)), "");
}

struct ApplyCase {
    const char* text;
    int line;
    const char* property;
    const char* fragment;
};

// Takes the registration and clearing from LayoutApply and adds only the parameter, as that base
// is a plain fixture.
class LayoutApplyErrors : public LayoutApply, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(LayoutApplyErrors, NameTheLayoutLineAndProperty) {
    const ApplyCase& c = GetParam();
    TTestForm form;
    try {
        LoadLayoutText(&form, c.text, "bad.layout");
        FAIL() << "no error for: " << c.text;
    } catch (const LayoutError& e) {
        EXPECT_EQ(e.line(), c.line) << e.what();
        EXPECT_EQ(e.property(), c.property) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutApplyErrors,
    ::testing::Values(
        ApplyCase{"object F: TTestForm\n object A: TNoSuchClass\n end\nend\n", 2, "",
                  "unknown class 'TNoSuchClass'"},
        ApplyCase{"object F: TTestForm\n object A: TTestChild\n  Colour = 1\n end\nend\n", 3,
                  "Colour", "unknown property"},
        ApplyCase{"object F: TTestForm\n Count = 'many'\nend\n", 2, "Count", "integer expected"},
        ApplyCase{"object F: TTestForm\n Count = 4294967296\nend\n", 2, "Count", "out of range"},
        ApplyCase{"object F: TTestForm\n object A: TTestChild\n  OnPing = Missing\n end\nend\n", 3,
                  "OnPing", "no handler 'Missing'"},
        ApplyCase{"object F: TTestForm\n object A: TTestChild\n  OnPing = Query\n end\nend\n", 3,
                  "OnPing", "of the right kind"},
        ApplyCase{"object F: TOther\nend\n", 1, "", "not a TTestForm"},
        // The tables' conversions and lookups.
        ApplyCase{"object F: TTestForm\n Colour = 1\nend\n", 2, "Colour",
                  "unknown property of TTestForm"},
        ApplyCase{"object F: TTestForm\n object A: TTestChild\n  Tag = 'x'\n end\nend\n", 3, "Tag",
                  "integer expected"},
        ApplyCase{"object F: TTestForm\n Flag = 1\nend\n", 2, "Flag", "True or False expected"},
        ApplyCase{"object F: TTestForm\n Kind = kD\nend\n", 2, "Kind", "unknown value 'kD'"},
        ApplyCase{"object F: TTestForm\n Kind = 'kA'\nend\n", 2, "Kind", "identifier expected"},
        ApplyCase{"object F: TTestForm\n Kinds = [kA, kZ]\nend\n", 2, "Kinds",
                  "unknown test kind 'kZ'"},
        ApplyCase{"object F: TTestForm\n Kinds = kA\nend\n", 2, "Kinds", "set expected"},
        ApplyCase{"object F: TTestForm\n Part.Size = 'big'\nend\n", 2, "Part.Size",
                  "integer expected"},
        ApplyCase{"object F: TTestForm\n Part.Colour = 1\nend\n", 2, "Part.Colour",
                  "unknown property of TTestForm"},
        ApplyCase{"object F: TTestForm\n Part = 1\nend\n", 2, "Part",
                  "unknown property of TTestForm"},
        ApplyCase{"object F: TTestForm\n Items = 1\nend\n", 2, "Items",
                  "collection of items expected"},
        ApplyCase{
            "object F: TTestForm\n Items = <\n  item\n   Size = 1\n   Colour = 2\n  end>\nend\n", 5,
            "Items.Colour", "unknown property of a test item"},
        ApplyCase{"object F: TTestForm\n Items = <\n  item\n   Size = True\n  end>\nend\n", 4,
                  "Items.Size", "integer expected"},
        ApplyCase{
            "object F: TTestForm\n object A: TTestChild\n end\n object A: TTestChild\n end\nend\n",
            4, "", "exists already"}));

} // namespace
