/*
 * Tests the reading of a skin from the bottom up: INI text, single values, bitmaps and whole
 * descriptions. The description fixture ties these together, since it passes INI text to the
 * reader with a callback that serves bitmap files from a map in memory. Values that cannot be used
 * are refused with a message naming the key or the file, while references to other kinds of file
 * are only noted. The bitmap header tests start from a good file, change one field and look for
 * the matching message.
 */
#include "platform/skin/format/SkinDescription.h"
#include "platform/skin/format/Bitmap.h"
#include "platform/skin/format/IniDocument.h"

#include "SkinFixtures.h"

#include <gtest/gtest.h>

#include <map>

using namespace telvane::skin;
using namespace telvane::skin::testing;

namespace {

// --- INI text --------------------------------------------------------------------------------

TEST(IniDocument, ReadsSectionsAndKeysWithoutRegardToCase) {
    // The text mixes a byte order mark, three kinds of line end, both comment signs, a line
    // without an equals sign, repeated keys and a section opened twice under different case.
    const IniDocument doc = IniDocument::Parse("\xEF\xBB\xBF"
                                               "; comment\r\n"
                                               "top=level\r\n"
                                               "[Colours]\r\n"
                                               "  ButtonFace =  #ECEFF4  \r\n"
                                               "# another comment\n"
                                               "no equals sign here\n"
                                               "Quoted=\"a value\"\r"
                                               "ButtonFace=#000000\n"
                                               "[Other]\n"
                                               "k=1\n"
                                               "[colours]\n"
                                               "buttonface=#111111\n"
                                               "Later=yes");
    // A key before the first section is filed under the empty section name.
    EXPECT_EQ(doc.value("", "top"), "level");
    // The first value wins: the later #000000 and the #111111 from the reopened section are both
    // ignored. The spaces around the value are gone too.
    EXPECT_EQ(doc.value("COLOURS", "buttonFACE"), "#ECEFF4");
    // The surrounding quotes are dropped, and the lone CR after them ends the line.
    EXPECT_EQ(doc.value("Colours", "Quoted"), "a value");
    // The second [colours] adds its new key to the first section instead of replacing it.
    EXPECT_EQ(doc.value("Colours", "Later"), "yes");
    EXPECT_EQ(doc.value("Colours", "# another comment"), std::nullopt);
    EXPECT_EQ(doc.value("Other", "k"), "1");
    EXPECT_EQ(doc.value("Missing", "k"), std::nullopt);
    const auto entries = doc.entries("Colours");
    // ButtonFace, Quoted and Later: repeats, comments and the line without an equals sign add no
    // entry. The name keeps the spelling of its first appearance, although lookups ignore case.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].first, "ButtonFace");
}

// --- Values ----------------------------------------------------------------------------------

struct ColourCase {
    const char* text;
    // No value means that the text must be refused.
    std::optional<Rgb> colour;
};

class ColourText : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourText, Parses) {
    EXPECT_EQ(ParseColour(GetParam().text), GetParam().colour);
}

// The same colour as #ECEFF4: 0xEC is 236, 0xEF is 239 and 0xF4 is 244.
constexpr Rgb kFace{236, 239, 244};

// In the # form red comes first, in the numeric forms last: 16052204 is 0xF4EFEC, so blue is 0xF4
// and red is 0xEC, and plain 255 is pure red. $1000000 is one above the largest 24-bit number.
// Wrong digit counts, parts above 255, negative numbers and colour names are refused.
INSTANTIATE_TEST_SUITE_P(
    Forms, ColourText,
    ::testing::Values(ColourCase{"#ECEFF4", kFace}, ColourCase{"#eceff4", kFace},
                      ColourCase{"236,239,244", kFace}, ColourCase{" 236 , 239 , 244 ", kFace},
                      // Windows colour numbers hold blue in the high byte.
                      ColourCase{"$F4EFEC", kFace}, ColourCase{"0xF4EFEC", kFace},
                      ColourCase{"16052204", kFace}, ColourCase{"255", Rgb{255, 0, 0}},
                      ColourCase{"#ECEFF", std::nullopt}, ColourCase{"#ECEFF4A", std::nullopt},
                      ColourCase{"256,0,0", std::nullopt}, ColourCase{"1,2", std::nullopt},
                      ColourCase{"-1", std::nullopt}, ColourCase{"$1000000", std::nullopt},
                      ColourCase{"clBtnFace", std::nullopt}, ColourCase{"", std::nullopt}));

struct ReferenceCase {
    const char* reference;
    // No value means that the reference names no bitmap member.
    std::optional<std::string> member;
};

class BitmapReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(BitmapReference, NamesThisMember) {
    EXPECT_EQ(BitmapMemberName(GetParam().reference), GetParam().member);
}

// What follows the last slash or backslash counts, and it must end in lower-case .bmp before the
// name itself is lowered. So Title.bmp gives title.bmp, while TITLE.BMP gives nothing. In
// dir.bmp\picture.png the .bmp belongs to the folder and does not help.
INSTANTIATE_TEST_SUITE_P(Names, BitmapReference,
                         ::testing::Values(ReferenceCase{"title.bmp", "title.bmp"},
                                           ReferenceCase{"Title.bmp", "title.bmp"},
                                           ReferenceCase{"TITLE.BMP", std::nullopt},
                                           ReferenceCase{"title.Bmp", std::nullopt},
                                           ReferenceCase{"skins\\Steel\\Title.bmp", "title.bmp"},
                                           ReferenceCase{"skins/Steel/Title.bmp", "title.bmp"},
                                           ReferenceCase{"C:\\skins/mixed\\Frame.bmp", "frame.bmp"},
                                           ReferenceCase{"dir.bmp\\picture.png", std::nullopt},
                                           ReferenceCase{"title.bmp.png", std::nullopt},
                                           ReferenceCase{"title", std::nullopt},
                                           ReferenceCase{"  padded.bmp  ", "padded.bmp"}));

// --- Bitmaps ---------------------------------------------------------------------------------

TEST(Bitmap, OpaqueImageComesBackExactlyTopRowFirst) {
    // Seven pixels of 3 bytes make 21, and rows are filled up to a multiple of 4, here 24. A wrong
    // row step would shift the rows against each other.
    const Image original = PatternImage(7, 5); // odd width: rows need padding
    const Bytes bmp = EncodeBmp(original);
    // Byte 28 is the low byte of the header's bit count; an opaque image is written without alpha.
    EXPECT_EQ(bmp[28], 24); // bits per pixel
    const Expected<Image> decoded = DecodeBmp(bmp);
    ASSERT_TRUE(decoded) << decoded.message();
    EXPECT_EQ(decoded->width, 7);
    EXPECT_EQ(decoded->height, 5);
    EXPECT_EQ(decoded->pixels, original.pixels);
}

TEST(Bitmap, AlphaSurvivesAndIsPremultiplied) {
    Image original;
    original.width = 3;
    original.height = 1;
    // Opaque red; fully transparent; white at half coverage, premultiplied.
    original.pixels = {0xFFFF0000, 0x00000000, 0x80808080};
    const Bytes bmp = EncodeBmp(original);
    // Pixels that are not opaque make the encoder choose 32 bits.
    EXPECT_EQ(bmp[28], 32);
    const Expected<Image> decoded = DecodeBmp(bmp);
    ASSERT_TRUE(decoded) << decoded.message();
    // The half-covered white is alpha 0x80 with each colour also 0x80, as 255 x 128 / 255 = 128.
    // Multiplying by alpha once too often or once too seldom on the way would change it.
    EXPECT_EQ(decoded->pixels, original.pixels);
}

TEST(Bitmap, RefusesWhatIsNotAWholeSaneBitmap) {
    Bytes bmp = Bmp(16, 16);
    // Half the file keeps the start of the header, so the refusal has to come from the missing
    // data.
    Bytes cut(bmp.begin(), bmp.begin() + static_cast<std::ptrdiff_t>(bmp.size() / 2));
    EXPECT_FALSE(DecodeBmp(cut));

    // A PNG signature and the start of its first chunk: a real image, but not a bitmap.
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0,    0,
                       13,   'I', 'H', 'D', 'R',  0,    0,    0,    1,    0,    0,
                       0,    1,   8,   2,   0,    0,    0,    0x90, 0x77, 0x53, 0xDE};
    EXPECT_FALSE(DecodeBmp(png));
    // The right signature with nothing behind it.
    EXPECT_FALSE(DecodeBmp(AsBytes("BM")));

    // A header claiming 100,000 x 100,000 pixels is refused before anything is allocated.
    Bytes huge = Bmp(2, 2);
    // 100,000 is 0x186A0, stored low byte first as A0 86 01 00, in the width at offset 18 and the
    // height at offset 22.
    huge[18] = 0xA0, huge[19] = 0x86, huge[20] = 0x01, huge[21] = 0x00;
    huge[22] = 0xA0, huge[23] = 0x86, huge[24] = 0x01, huge[25] = 0x00;
    const Expected<Image> refused = DecodeBmp(huge);
    // The size in pixels is 10,000,000,000, which does not fit in 32 bits, so the limit must hold
    // against a product that would wrap there.
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.message().find("too large"), std::string::npos) << refused.message();
}

// Writes a 16-bit field low byte first. at() throws if the offset lies outside the file, so a
// mistyped offset cannot write past the buffer.
void Set16(Bytes& b, std::size_t at, std::uint32_t v) {
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

// The low half goes first: 0xF0000000 becomes 00 00 00 F0.
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
    Set16(b, at, v & 0xFFFF);
    Set16(b, at + 2, v >> 16);
}

// Narrowed to 32 bits, the width of the header fields it is written into.
std::uint32_t SizeOf(const Bytes& b) {
    return static_cast<std::uint32_t>(b.size());
}

// These three builders are plain functions so that their addresses can serve as the good bitmap in
// the header cases.
Bytes Rgb24() {
    return Bmp(5, 3);
}
Bytes Indexed8() {
    return IndexedBmp(5, 3, 8);
}
Bytes Rle8() {
    return IndexedBmp(5, 3, 8, true);
}

struct IndexedCase {
    int bits;
    // Selects run-length compression; the cases below use it only with 8 bits.
    bool rle8;
};

class IndexedBitmap : public ::testing::TestWithParam<IndexedCase> {};

// Checks each pixel against a grey computed from its position, so a wrong row order, bit order or
// palette entry shows at its coordinates.
TEST_P(IndexedBitmap, ReadsThroughItsPalette) {
    const IndexedCase c = GetParam();
    const Expected<Image> decoded = DecodeBmp(IndexedBmp(7, 3, c.bits, c.rle8));
    ASSERT_TRUE(decoded) << decoded.message();
    ASSERT_EQ(decoded->width, 7);
    ASSERT_EQ(decoded->height, 3);
    const int colours = 1 << c.bits;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            // Spreads the palette index over 0 to 255: with 4 bits, index 5 gives 5 x 255 / 15 =
            // 85. With 1 bit the pixels alternate between 0 and 255, and with 8 bits the index is
            // the grey itself.
            const std::uint32_t grey = static_cast<std::uint32_t>((x + y) % colours) * 255 /
                                       static_cast<std::uint32_t>(colours - 1);
            EXPECT_EQ(decoded->pixels[static_cast<std::size_t>(y * 7 + x)],
                      0xFF000000 | grey << 16 | grey << 8 | grey)
                << x << "," << y;
        }
}

// Seven pixels do not fill whole bytes at 1 or 4 bits, so these depths also test the unused bits
// at the end of a row.
INSTANTIATE_TEST_SUITE_P(Depths, IndexedBitmap,
                         ::testing::Values(IndexedCase{1, false}, IndexedCase{4, false},
                                           IndexedCase{8, false}, IndexedCase{8, true}));

// One header field wrong in an otherwise good bitmap.
struct DamagedHeader {
    const char* name;
    // Builds a fresh bitmap for each case, since the damage is done in place.
    Bytes (*good)();
    void (*damage)(Bytes&);
    // Part of the expected message, which ties the refusal to the field that was changed.
    const char* fragment;
};

void PrintTo(const DamagedHeader& c, std::ostream* os) {
    *os << c.name;
}

class BitmapHeader : public ::testing::TestWithParam<DamagedHeader> {};

// The bitmap must decode before the damage; without that check, a builder that made bad files
// would let every case get as far as its refusal for the wrong reason.
TEST_P(BitmapHeader, FieldThatDoesNotFitIsRefusedBeforeDecoding) {
    const DamagedHeader& c = GetParam();
    Bytes bmp = c.good();
    ASSERT_TRUE(DecodeBmp(bmp)) << "the good bitmap must read";
    c.damage(bmp);
    const Expected<Image> refused = DecodeBmp(bmp);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.message().find(c.fragment), std::string::npos) << refused.message();
}

// Offsets follow the bitmap header: 2 file size, 10 start of pixels, 14 info header size, 18
// width, 22 height, 26 planes, 28 bit count, 30 compression, 46 palette size. A height of
// 0xFFFFFFFD is -3 when read as signed, and a negative height means rows from the top down, which
// run lengths do not allow. A pixel start of 54 is the end of the 14- and 40-byte headers, just
// where the palette begins.
INSTANTIATE_TEST_SUITE_P(
    Fields, BitmapHeader,
    ::testing::Values(
        DamagedHeader{"file_size_past_the_data", Rgb24,
                      [](Bytes& b) { Set32(b, 2, SizeOf(b) + 1); }, "says it is"},
        DamagedHeader{"info_size_of_gigabytes", Rgb24, [](Bytes& b) { Set32(b, 14, 0xF0000000); },
                      "info header of 4026531840 bytes"},
        DamagedHeader{"info_size_of_no_kind", Rgb24, [](Bytes& b) { Set32(b, 14, 20); },
                      "info header of 20 bytes"},
        DamagedHeader{"info_header_past_the_data", Rgb24, [](Bytes& b) { Set32(b, 14, 124); },
                      "header is cut short"},
        DamagedHeader{"no_width", Rgb24, [](Bytes& b) { Set32(b, 18, 0); }, "no pixels"},
        DamagedHeader{"no_planes", Rgb24, [](Bytes& b) { Set16(b, 26, 0); }, "0 colour planes"},
        DamagedHeader{"two_planes", Rgb24, [](Bytes& b) { Set16(b, 26, 2); }, "2 colour planes"},
        DamagedHeader{"depth_2", Rgb24, [](Bytes& b) { Set16(b, 28, 2); },
                      "2 bits per pixel are not supported"},
        DamagedHeader{"depth_48", Rgb24, [](Bytes& b) { Set16(b, 28, 48); },
                      "48 bits per pixel are not supported"},
        DamagedHeader{"unknown_compression", Rgb24, [](Bytes& b) { Set32(b, 30, 7); },
                      "compression 7 does not go with"},
        DamagedHeader{"run_lengths_of_24_bits", Rgb24, [](Bytes& b) { Set32(b, 30, 1); },
                      "compression 1 does not go with 24"},
        DamagedHeader{"bit_fields_of_24_bits", Rgb24, [](Bytes& b) { Set32(b, 30, 3); },
                      "compression 3 does not go with 24"},
        DamagedHeader{"pixels_inside_the_header", Rgb24, [](Bytes& b) { Set32(b, 10, 20); },
                      "overlaps its headers"},
        DamagedHeader{"pixels_past_the_data", Rgb24, [](Bytes& b) { Set32(b, 10, SizeOf(b)); },
                      "cut short"},
        DamagedHeader{"rows_past_the_data", Rgb24, [](Bytes& b) { Set32(b, 22, 4); },
                      "its pixels need"},
        DamagedHeader{"palette_beyond_the_depth", Indexed8, [](Bytes& b) { Set32(b, 46, 257); },
                      "palette of 257 colours"},
        DamagedHeader{"pixels_inside_the_palette", Indexed8, [](Bytes& b) { Set32(b, 10, 54); },
                      "overlaps its headers and palette"},
        DamagedHeader{"run_lengths_of_4_bits", Rle8, [](Bytes& b) { Set16(b, 28, 4); },
                      "compression 1 does not go with 4"},
        DamagedHeader{"run_lengths_top_down", Rle8, [](Bytes& b) { Set32(b, 22, 0xFFFFFFFD); },
                      "top-down"},
        DamagedHeader{"run_lengths_past_the_data", Rle8, [](Bytes& b) { Set32(b, 10, SizeOf(b)); },
                      "cut short"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Descriptions ----------------------------------------------------------------------------

class Description : public ::testing::Test {
protected:
    // Clears the notes first, so a second call in one test does not see those of the first. The
    // callback hands out views of the bytes in the map without copying, so the members must stay
    // unchanged while the description is being read.
    Expected<Skin> read(std::string_view text) {
        notes.clear();
        return ReadSkinDescription(
            text,
            [this](std::string_view name) -> std::optional<std::span<const std::uint8_t>> {
                // The map is keyed by std::string and its default comparison takes no string_view,
                // hence the temporary string.
                const auto it = members.find(std::string(name));
                // No value reports a missing file, which is not the same as a file without bytes.
                if (it == members.end()) return std::nullopt;
                return std::span<const std::uint8_t>(it->second);
            },
            &notes);
    }

    // Keys are in lower case because references are lowered before the lookup. The strips divide
    // evenly into cells 20 wide: 60 by 3 and 100 by 5. The width of 61 divides by neither, and
    // broken.bmp has only the right first two letters.
    std::map<std::string, Bytes> members = {
        {"title.bmp", Bmp(40, 24)},   {"strip3.bmp", Bmp(60, 20, true)},
        {"strip5.bmp", Bmp(100, 20)}, {"frame.bmp", Bmp(12, 12)},
        {"odd.bmp", Bmp(61, 20)},     {"broken.bmp", AsBytes("BM not really a bitmap")},
    };
    // Filled by the reader with remarks that do not stop the skin from loading.
    std::vector<std::string> notes;
};

TEST_F(Description, ReadsTheFullKeySet) {
    const Expected<Skin> skin =
        read("[Colours]\n"
             "ButtonFace=#ECEFF4\nButtonTextHot=1,2,3\nMenuSelected=$030201\n"
             "[Title]\nActive=title.bmp\nMargins=5,6\nIconSize=16\nTextLeft=28\n"
             "[Border]\nActive=frame.bmp\nInactive=Frame.bmp\nMargins=4,0,4,4\n"
             "[CloseButton]\nImage=strip3.bmp\nRight=6\nTop=3\n"
             "[PushButton]\nImage=strip5.bmp\nMargins=3,3,3,3\n"
             "[Menu]\nImage=frame.bmp\nMargins=2,2,2,2\n");
    ASSERT_TRUE(skin) << skin.message();
    EXPECT_EQ(skin->colours.buttonFace, kFace);
    EXPECT_EQ(skin->colours.buttonTextHot, (Rgb{1, 2, 3}));
    // The numeric form holds blue in the high byte, so $030201 is the same colour as 1,2,3.
    EXPECT_EQ(skin->colours.menuSelected, (Rgb{1, 2, 3}));
    // A key that is not given stays unset, so it can be told from a colour that was chosen.
    EXPECT_EQ(skin->colours.buttonText, std::nullopt);

    EXPECT_EQ(skin->title.height, 24) << "defaults to the bitmap's height";
    EXPECT_EQ(skin->title.marginLeft, 5);
    EXPECT_EQ(skin->title.marginRight, 6);
    EXPECT_EQ(skin->title.textLeft, 28);
    // Without an Inactive key the title gets no second image; the active one is not copied into
    // it.
    EXPECT_TRUE(skin->title.inactive.empty());

    // One Margins key serves both border images. Frame.bmp and frame.bmp lead to the same member,
    // so the pixels agree as well.
    EXPECT_EQ(skin->border.inactive.margins, (Margins{4, 0, 4, 4}));
    EXPECT_EQ(skin->border.inactive.image.pixels, skin->border.active.image.pixels);

    EXPECT_TRUE(skin->close.present());
    // The width is that of one cell, 60 / 3, and not of the whole strip.
    EXPECT_EQ(skin->close.width, 20);
    EXPECT_EQ(skin->close.height, 20);
    EXPECT_EQ(skin->close.right, 6);
    // The pressed cell is the third in the strip and starts at 2 x 20 = 40.
    EXPECT_EQ(skin->close.image.cell(CaptionButton::Pressed, CaptionButton::kCells),
              (Rect{40, 0, 20, 20}));
    // A button without a section counts as not present, which is no error.
    EXPECT_FALSE(skin->maximize.present());

    // 100 pixels over five cells.
    EXPECT_EQ(skin->button.cellWidth, 20);
    EXPECT_EQ(skin->menu.frame.margins, (Margins{2, 2, 2, 2}));
    EXPECT_TRUE(notes.empty());
}

TEST_F(Description, ReferenceWithAnotherExtensionIsLeftOutAndNoted) {
    // The file does exist under its lower-case name, so the first reference fails only because of
    // its upper-case extension.
    members["title.bmp"] = Bmp(10, 10);
    const Expected<Skin> skin = read("[Title]\nActive=TITLE.BMP\nInactive=title.png\n");
    ASSERT_TRUE(skin) << skin.message();
    EXPECT_TRUE(skin->title.active.empty());
    EXPECT_TRUE(skin->title.inactive.empty());
    // One note for each reference that was left out. Such references do not refuse the skin,
    // unlike a .bmp that cannot be found.
    EXPECT_EQ(notes.size(), 2u);
}

TEST_F(Description, EmptyDescriptionIsASkinWithNothingSet) {
    const Expected<Skin> skin = read("");
    ASSERT_TRUE(skin) << skin.message();
    EXPECT_EQ(skin->colours.buttonFace, std::nullopt);
    EXPECT_FALSE(skin->close.present());
    EXPECT_FALSE(skin->button.present());
}

// An empty colour would be refused if it were parsed, so emptiness has to be checked before the
// value is read. The height falls back to the bitmap's 24 and the margins to 0.
TEST_F(Description, EmptyValuesCountAsAbsent) {
    const Expected<Skin> skin =
        read("[Colours]\nButtonFace=\n[Title]\nActive=title.bmp\nHeight=\nMargins=\n");
    ASSERT_TRUE(skin) << skin.message();
    EXPECT_EQ(skin->colours.buttonFace, std::nullopt);
    EXPECT_EQ(skin->title.height, 24);
    EXPECT_EQ(skin->title.marginLeft, 0);
}

struct BadCase {
    const char* name;
    const char* text;
    const char* mentions; // the message names what is wrong
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

// Description already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in Test a second time.
class BadDescription : public Description, public ::testing::WithParamInterface<BadCase> {};

// It uses the same members and callback as the good descriptions, so only the text makes the
// difference.
TEST_P(BadDescription, IsRefusedNamingTheKey) {
    const Expected<Skin> skin = read(GetParam().text);
    ASSERT_FALSE(skin);
    EXPECT_NE(skin.message().find(GetParam().mentions), std::string::npos) << skin.message();
}

// Left and right margins together must fit the width they cut: 7 + 6 = 13 is over the 12-pixel
// frame and 30 + 11 = 41 over the 40-pixel title. For the push button one cell counts and not the
// strip, so 10 + 11 = 21 is over 20. Both cell cases use the 61-pixel strip. Bitmap faults name
// the file, the others the section and key.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadDescription,
    ::testing::Values(
        BadCase{"missing_bitmap", "[Title]\nActive=gone.bmp\n", "gone.bmp"},
        BadCase{"broken_bitmap", "[Menu]\nImage=broken.bmp\n", "broken.bmp"},
        BadCase{"bad_colour", "[Colours]\nButtonFace=bluish\n", "[Colours] ButtonFace"},
        BadCase{"bad_number", "[CloseButton]\nImage=strip3.bmp\nRight=six\n",
                "[CloseButton] Right"},
        BadCase{"negative_number", "[Title]\nHeight=-3\n", "[Title] Height"},
        BadCase{"margins_count", "[Border]\nActive=frame.bmp\nMargins=4,4\n", "[Border] Margins"},
        BadCase{"margins_too_wide", "[Border]\nActive=frame.bmp\nMargins=7,0,6,0\n",
                "[Border] Margins"},
        BadCase{"title_margins_too_wide", "[Title]\nActive=title.bmp\nMargins=30,11\n",
                "[Title] Margins"},
        BadCase{"caption_cells_uneven", "[MinimizeButton]\nImage=odd.bmp\n",
                "[MinimizeButton] Image"},
        BadCase{"button_cells_uneven", "[PushButton]\nImage=odd.bmp\n", "[PushButton] Image"},
        BadCase{"button_margins_too_wide", "[PushButton]\nImage=strip5.bmp\nMargins=10,0,11,0\n",
                "[PushButton] Margins"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
