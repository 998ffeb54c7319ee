/*
 * Writes skin archives and parses them back, and parses raw archives whose tables are right or
 * wrong on purpose. Whole archives go through the writer; RawArchive instead takes the name text,
 * the size table and the data separately, so that they can contradict each other. Damaged tables
 * must come back as an error with a message. The writer must refuse archives whose names or member
 * count would not survive reading.
 */
#include "platform/skin/format/SkinArchive.h"

#include "SkinFixtures.h"

#include <gtest/gtest.h>

using namespace telvane::skin;
using namespace telvane::skin::testing;

namespace {

// Names change case on the way through, but order, contents and the two reserved words do not. The
// empty member takes no data and must still keep its place.
TEST(SkinArchive, WrittenArchiveReadsBackWithLowerCasedNames) {
    SkinArchive a = Archive({Text("Skin.INI", "[Colours]\r\n"), Member("Title.bmp", Bmp(3, 2)),
                             Member("empty.bmp", {})});
    a.reserved = {0x01020304, 0xA0B0C0D0};
    const Bytes bytes = WriteSkinArchive(a).value();
    const Expected<SkinArchive> read = ParseSkinArchive(bytes);
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(read->version, kSkinArchiveVersion);
    EXPECT_EQ(read->reserved, a.reserved);
    ASSERT_EQ(read->members.size(), 3u);
    EXPECT_EQ(read->members[0].name, "skin.ini");
    EXPECT_EQ(read->members[1].name, "title.bmp");
    EXPECT_EQ(read->members[2].name, "empty.bmp");
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(read->members[i].data, a.members[i].data);
    // Both lookups return pointers into the members of the parsed archive, so they are compared by
    // address. The search takes the name as it is: "Title.bmp" finds nothing because the stored
    // name is in lower case.
    EXPECT_EQ(read->description(), &read->members[0]);
    EXPECT_EQ(read->find("title.bmp"), &read->members[1]);
    EXPECT_EQ(read->find("Title.bmp"), nullptr);
}

struct NameTextCase {
    const char* text;
    std::vector<std::string> names;
};

class MemberNameText : public ::testing::TestWithParam<NameTextCase> {};

TEST_P(MemberNameText, SplitsIntoTheseNames) {
    const NameTextCase& c = GetParam();
    // One zero size for each expected name, so a wrong split shows in the names and not as a lack
    // of member data.
    std::vector<std::uint32_t> sizes(c.names.size(), 0);
    const Expected<SkinArchive> a = ParseSkinArchive(RawArchive(20000, c.text, sizes, {}));
    ASSERT_TRUE(a) << a.message();
    std::vector<std::string> names;
    for (const SkinMember& m : a->members)
        names.push_back(m.name);
    EXPECT_EQ(names, c.names);
}

// CR LF is one line end, while a lone CR or LF is one each. In "a.ini\n\r" the LF ends the first
// name and the CR ends an empty second one. A line end at the very end opens no further name, but
// an empty line in the middle is kept as an empty name.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, MemberNameText,
    ::testing::Values(NameTextCase{"", {}}, NameTextCase{"a.ini", {"a.ini"}},
                      NameTextCase{"a.ini\r\nb.bmp\r\n", {"a.ini", "b.bmp"}},
                      NameTextCase{"a.ini\nb.bmp\n", {"a.ini", "b.bmp"}},
                      NameTextCase{"a.ini\rb.bmp", {"a.ini", "b.bmp"}},
                      NameTextCase{"a.ini\r\nb.bmp\nc.bmp\rd.bmp",
                                   {"a.ini", "b.bmp", "c.bmp", "d.bmp"}},
                      NameTextCase{"a.ini\r\n\r\nb.bmp\r\n", {"a.ini", "", "b.bmp"}},
                      NameTextCase{"a.ini\n\r", {"a.ini", ""}},
                      NameTextCase{"A.INI\r\nMiXeD.Bmp", {"a.ini", "mixed.bmp"}}));

TEST(SkinArchive, TrailingBytesAfterTheLastMemberAreIgnored) {
    // The one member takes two of the four data bytes; both z bytes are left over.
    Bytes bytes = RawArchive(20000, "a\r\n", {2}, {'x', 'y', 'z', 'z'});
    const Expected<SkinArchive> a = ParseSkinArchive(bytes);
    ASSERT_TRUE(a) << a.message();
    EXPECT_EQ(a->members[0].data, (Bytes{'x', 'y'}));
}

TEST(SkinArchive, ExactlyTheMostMembersIsAccepted) {
    // The last name also ends in a line feed; counting an empty name after it would push the
    // archive over the limit.
    std::string names;
    for (std::size_t i = 0; i < kMaxSkinMembers; ++i)
        names += "m" + std::to_string(i) + "\n";
    const Expected<SkinArchive> a = ParseSkinArchive(
        RawArchive(20000, names, std::vector<std::uint32_t>(kMaxSkinMembers, 0), {}));
    ASSERT_TRUE(a) << a.message();
    EXPECT_EQ(a->members.size(), kMaxSkinMembers);
}

struct DamagedCase {
    const char* name;
    Bytes bytes;
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedArchive : public ::testing::TestWithParam<DamagedCase> {};

// The message is only required not to be empty; its wording is left open.
TEST_P(DamagedArchive, IsRefusedWithAMessage) {
    const Expected<SkinArchive> a = ParseSkinArchive(GetParam().bytes);
    ASSERT_FALSE(a);
    EXPECT_FALSE(a.message().empty());
}

Bytes TooManyNames() {
    std::string names;
    // The <= gives one name more than the limit. The size table grows with it, so the count is the
    // only thing wrong.
    for (std::size_t i = 0; i <= kMaxSkinMembers; ++i)
        names += "m\n";
    return RawArchive(20000, names, std::vector<std::uint32_t>(kMaxSkinMembers + 1, 0), {});
}

// Cuts an archive without members down to its first n bytes; an n beyond its size would pad it
// with zeros instead.
Bytes HeaderOnly(std::size_t n) {
    Bytes b = RawArchive(20000, "", {}, {});
    b.resize(n);
    return b;
}

// Sizes are tested against the data and against 32-bit wrap-around. Members of 2 and 5 bytes do
// not fit in 4. Two sizes of 0x80000000 add up to 0x100000000, which is 0 in 32 bits, so a check
// on a 32-bit sum would let them through.
INSTANTIATE_TEST_SUITE_P(
    Tables, DamagedArchive,
    ::testing::Values(
        DamagedCase{"empty", {}}, DamagedCase{"header_cut", HeaderOnly(15)},
        DamagedCase{"names_past_end", RawArchive(20000, "a.ini", {0}, {}, 1000)},
        DamagedCase{"name_length_max", RawArchive(20000, "a.ini", {0}, {}, 0xFFFFFFFF)},
        DamagedCase{"too_many_names", TooManyNames()},
        DamagedCase{"size_table_past_end", RawArchive(20000, "a\nb\nc\n", {1}, {})},
        DamagedCase{"member_past_end", RawArchive(20000, "a\nb\n", {2, 5}, {1, 2, 3, 4})},
        DamagedCase{"member_size_max", RawArchive(20000, "a\nb\n", {1, 0xFFFFFFFF}, {1, 2, 3})},
        DamagedCase{"sizes_sum_overflows_32_bits",
                    RawArchive(20000, "a\nb\n", {0x80000000, 0x80000000}, {1, 2})}),
    [](const auto& info) { return std::string(info.param.name); });

// A line break inside a name would read back as two names and shift the names after it against
// their sizes.
TEST(SkinArchiveWriter, RefusesWhatAReaderCouldNotReadBack) {
    SkinArchive tooMany;
    tooMany.members.resize(kMaxSkinMembers + 1, Text("m", ""));
    EXPECT_FALSE(WriteSkinArchive(tooMany));

    EXPECT_FALSE(WriteSkinArchive(Archive({Text("two\nlines.ini", "")})));
    EXPECT_FALSE(WriteSkinArchive(Archive({Text("cr\r.ini", "")})));
}

// A version other than the usual 20000 is still reported. The second input holds the low bytes of
// 20000 (0x4E20) but only three of the four a version word needs, so there is no version.
TEST(SkinArchive, VersionWordIsReadBeforeAnyTable) {
    EXPECT_EQ(SkinArchiveVersion(RawArchive(19000, "", {}, {})), 19000u);
    EXPECT_EQ(SkinArchiveVersion(Bytes{0x20, 0x4E, 0}), std::nullopt);
}

} // namespace
