/*
 * Reads stored skins built byte by byte and checks the status, the message and, for some rows, the
 * skin that results. An input is made from the inside out: members go into an archive, the archive
 * is packed behind its unpacked size, and a little-endian length word goes in front of that. The
 * table holds builder functions instead of bytes, so a row's input is made when its own test runs.
 * Two separate tests cover the caller's unpack limit and the agreement between the writing and
 * reading functions.
 */
#include "platform/skin/format/StoredSkin.h"

#include "SkinFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace telvane::skin;
using namespace telvane::skin::testing;
using Status = StoredSkinResult::Status;

namespace {

// Names title.bmp, so an archive that uses this text must hold that member to load. The colour
// #ECEFF4 is 236, 239, 244 in decimal, which the "good" row expects back.
const char* kDescription = "[Colours]\r\nButtonFace=#ECEFF4\r\n"
                           "[Title]\r\nActive=title.bmp\r\n";

// The archive that loads. Damaged rows start from it where they can, so that a single change
// explains the failure.
SkinArchive GoodArchive() {
    return Archive({Text("skin.ini", kDescription), Member("title.bmp", Bmp(8, 6))});
}

// Writes n as given and does not compare it with the size of rest, which lets a row promise more
// or less than follows. The cast keeps the bit pattern, so -1 is stored as FF FF FF FF.
Bytes WithLength(std::int32_t n, const Bytes& rest) {
    Bytes out;
    PutLe32(out, static_cast<std::uint32_t>(n));
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// A stored skin whose skin file is LZHUF data with this header and no usable stream.
Bytes ClaimingUnpackedSize(std::uint32_t u) {
    Bytes file;
    PutLe32(file, u);
    // The outer length is 4 and four bytes follow, so the length word is in order and the refusal
    // has to come from a deeper layer.
    return WithLength(static_cast<std::int32_t>(file.size()), file);
}

std::string BmpName(int i) {
    return "b" + std::to_string(i) + ".bmp";
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores. A row without a check is judged by its status alone.
struct OutcomeCase {
    const char* name;
    std::function<Bytes()> stored;
    Status status;
    std::function<void(const Skin&)> check = nullptr;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the
// struct's raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

class StoredSkinOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(StoredSkinOutcome, Is) {
    const OutcomeCase& c = GetParam();
    const StoredSkinResult r = ReadStoredSkin(c.stored());
    EXPECT_EQ(r.status, c.status) << r.message;
    // Switches on the expected status, not the returned one, so a row with the wrong status still
    // gets the message checks it was written for.
    switch (c.status) {
    case Status::NoSkin:
        EXPECT_EQ(r.message, "");
        break;
    case Status::Damaged:
    case Status::Older:
        EXPECT_FALSE(r.message.empty());
        EXPECT_EQ(r.message.find_first_of("\r\n"), std::string::npos) << r.message;
        break;
    case Status::Loaded:
        // The expectation above does not stop the test, so the returned status is tested again
        // before the skin is looked at.
        if (c.check && r.status == Status::Loaded) c.check(r.skin);
        break;
    }
}

std::vector<OutcomeCase> Cases() {
    return {
        {"nothing_stored", [] { return Bytes{}; }, Status::NoSkin},
        {"length_zero", [] { return WithLength(0, Stored(GoodArchive())); }, Status::NoSkin},
        {"length_negative", [] { return WithLength(-1, Stored(GoodArchive())); }, Status::NoSkin},
        {"length_most_negative", [] { return WithLength(INT32_MIN, {}); }, Status::NoSkin},
        {"good", [] { return Stored(GoodArchive()); }, Status::Loaded,
         [](const Skin& s) {
             EXPECT_EQ(s.colours.buttonFace, (Rgb{236, 239, 244}));
             EXPECT_EQ(s.title.active.width, 8);
         }},
        {"bytes_after_the_skin_file",
         [] {
             Bytes b = Stored(GoodArchive());
             // The length word says where the skin file ends; the 100 bytes behind it are ignored
             // and do no harm.
             b.insert(b.end(), 100, 0xEE);
             return b;
         },
         Status::Loaded},
        {"length_word_cut",
         [] {
             // Three bytes cannot hold the four-byte length. Something is stored, though, so this
             // counts as damage and not as the absence of a skin.
             return Bytes{5, 0, 0};
         },
         Status::Damaged},
        {"length_past_end",
         [] {
             Bytes b = Stored(GoodArchive());
             // The length word is left as it was and now promises one byte more than there is.
             b.pop_back();
             return b;
         },
         Status::Damaged},
        {"skin_file_shorter_than_its_header",
         [] {
             // The length is honest here: two bytes are promised and two follow. They are too few
             // for the four-byte unpacked size.
             return WithLength(2, {1, 0});
         },
         Status::Damaged},
        {"unpacked_size_over_the_limit", [] { return ClaimingUnpackedSize((64u << 20) + 1); },
         Status::Damaged},
        {"archive_shorter_than_version_word", [] { return ClaimingUnpackedSize(3); },
         Status::Damaged},
        {"older_version",
         [] {
             SkinArchive a = GoodArchive();
             a.version = 19999;
             return Stored(a);
         },
         Status::Older},
        {"older_version_with_a_table_of_another_layout",
         [] { return Stored(RawArchive(10000, "", {}, {})); }, Status::Older},
        {"version_zero", [] { return Stored(Bytes(64, 0)); }, Status::Older},
        {"names_past_end", [] { return Stored(RawArchive(20000, "skin.ini", {0}, {}, 5000)); },
         Status::Damaged},
        {"too_many_names",
         [] {
             std::string names;
             // One name more than the "most_members" row, which loads with 1001 members, so the
             // two rows pin the limit from both sides.
             for (int i = 0; i < 1002; ++i)
                 names += "x.ini\n";
             return Stored(RawArchive(20000, names, std::vector<std::uint32_t>(1002, 0), {}));
         },
         Status::Damaged},
        {"sizes_past_end", [] { return Stored(RawArchive(20000, "a.ini\nb.bmp\n", {0}, {})); },
         Status::Damaged},
        {"member_past_end",
         [] { return Stored(RawArchive(20000, "a.ini\n", {0x7FFFFFFF}, AsBytes("[x]"))); },
         Status::Damaged},
        {"no_description", [] { return Stored(Archive({Member("title.bmp", Bmp(8, 6))})); },
         Status::Damaged},
        {"missing_bitmap", [] { return Stored(Archive({Text("skin.ini", kDescription)})); },
         Status::Damaged},
        {"broken_bitmap",
         [] {
             return Stored(Archive({Text("skin.ini", kDescription),
                                    Member("title.bmp", AsBytes("BM....garbage...."))}));
         },
         Status::Damaged},
        {"truncated_bitmap",
         [] {
             Bytes bmp = Bmp(8, 6);
             bmp.resize(bmp.size() - 20);
             return Stored(Archive({Text("skin.ini", kDescription), Member("title.bmp", bmp)}));
         },
         Status::Damaged},
        {"bitmap_info_header_of_gigabytes",
         [] {
             // The loader would have asked for the 4 GB this claims.
             Bytes bmp = Bmp(8, 6);
             // Bytes 14 to 17 are the info header's own size field, low byte first: 00 00 00 F0
             // reads as 0xF0000000.
             bmp[14] = 0x00, bmp[15] = 0x00, bmp[16] = 0x00, bmp[17] = 0xF0;
             return Stored(Archive({Text("skin.ini", kDescription), Member("title.bmp", bmp)}));
         },
         Status::Damaged},
        {"upper_case_extension_is_not_a_bitmap",
         [] {
             return Stored(Archive({Text("skin.ini", "[Title]\nActive=title.BMP\n"),
                                    Member("title.bmp", Bmp(8, 6))}));
         },
         Status::Loaded, [](const Skin& s) { EXPECT_TRUE(s.title.active.empty()); }},
        {"upper_case_extension_needs_no_member",
         [] { return Stored(Archive({Text("skin.ini", "[Title]\nActive=Gone.BMP\n")})); },
         Status::Loaded},
        {"found_by_the_file_part_in_lower_case",
         [] {
             // Both kinds of slash separate folders, and only the part after the last one is
             // looked up, in lower case: Skins\Steel\Title.bmp finds title.bmp.
             return Stored(
                 Archive({Text("skin.ini", "[Title]\nActive=Skins\\Steel\\Title.bmp\n"
                                           "Inactive=../other/TITLE2.bmp\n"),
                          Member("title.bmp", Bmp(8, 6)), Member("title2.bmp", Bmp(9, 6))}));
         },
         Status::Loaded,
         [](const Skin& s) {
             // The two bitmaps differ in width, so a mix-up of active and inactive would show.
             EXPECT_EQ(s.title.active.width, 8);
             EXPECT_EQ(s.title.inactive.width, 9);
         }},
        {"member_names_are_lower_cased",
         [] {
             return Stored(
                 Archive({Text("SKIN.INI", kDescription), Member("TITLE.Bmp", Bmp(8, 6))}));
         },
         Status::Loaded},
        {"first_ini_member_is_the_description",
         [] {
             // The name a.ini.bak counts although .ini is not its ending, and the later skin.ini
             // is then not read: the colour is 1, 2, 3 and no title bitmap is set.
             return Stored(Archive({Member("title.bmp", Bmp(8, 6)),
                                    Text("a.ini.bak", "[Colours]\nButtonFace=1,2,3\n"),
                                    Text("skin.ini", kDescription)}));
         },
         Status::Loaded,
         [](const Skin& s) {
             EXPECT_EQ(s.colours.buttonFace, (Rgb{1, 2, 3}));
             EXPECT_TRUE(s.title.active.empty());
         }},
        {"face_colour_absent",
         [] { return Stored(Archive({Text("skin.ini", "[Colours]\nButtonText=#000000\n")})); },
         Status::Loaded, [](const Skin& s) { EXPECT_EQ(s.colours.buttonFace, std::nullopt); }},
        {"most_members",
         [] {
             std::vector<SkinMember> members = {Text("skin.ini", "")};
             // Gives 1000 bitmaps beside skin.ini. Their contents are empty, which does not matter
             // because the blank description refers to none of them.
             for (int i = 1; i < 1001; ++i)
                 members.push_back(Member(BmpName(i), {}));
             return Stored(Archive(std::move(members)));
         },
         Status::Loaded},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, StoredSkinOutcome, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoredSkin, UnpackLimitIsTheCallers) {
    const Bytes stored = Stored(GoodArchive());
    // The limit is on the archive's size before packing and is inclusive: exactly this many bytes
    // load, and a limit one byte lower makes the same input Damaged.
    const std::size_t unpacked = WriteSkinArchive(GoodArchive())->size();
    EXPECT_EQ(ReadStoredSkin(stored, {.maxUnpackedSize = unpacked}).status, Status::Loaded);
    EXPECT_EQ(ReadStoredSkin(stored, {.maxUnpackedSize = unpacked - 1}).status, Status::Damaged);
}

TEST(StoredSkin, WriterAndReaderAgreeOnTheLayers) {
    const Bytes archive = WriteSkinArchive(GoodArchive()).value();
    const Bytes file = PackSkinFile(GoodArchive()).value();
    const Bytes stored = MakeStoredSkin(file).value();
    // Stops the test on a mismatch, because the comparison below walks file.size() bytes from
    // offset 4 and would otherwise run past the end.
    ASSERT_EQ(stored.size(), file.size() + 4);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), stored.begin() + 4));
    EXPECT_EQ(StoredSkinFile(stored)->size(), file.size());
    EXPECT_EQ(UnpackSkinFile(file)->members.size(), 2u);
    EXPECT_EQ(ReadSkinFile(file).status, Status::Loaded);
    // The skin file starts with the archive's unpacked size.
    EXPECT_EQ(file[0] | file[1] << 8 | file[2] << 16, static_cast<int>(archive.size()));
}

} // namespace
