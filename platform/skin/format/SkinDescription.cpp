/*
 * Turns the INI text of a skin description into a Skin, fetching bitmaps by name through a lookup
 * the caller supplies. One reader object lives for one description and fills the skin section by
 * section; its helpers fetch a value, convert it and check it against the bitmap it applies to.
 * Problems do not stop the reading: a helper records the failure, returns a harmless default, and
 * the outcome is decided once at the end. Colour and bitmap-name parsing are free functions that
 * keep no state.
 */
#include "SkinDescription.h"

#include "Bitmap.h"
#include "IniDocument.h"

#include <charconv>
#include <map>

namespace telvane::skin {

namespace {

// Caps each number read, so the sum of two margins is at most 200000 and can't overflow an int.
constexpr int kMaxPixels = 100000;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Accepts the text only if the number uses it up: "12px", an empty string and an out-of-range
// value all give none. from_chars skips neither blanks nor a 0x prefix, so callers strip those
// first.
template <class T> std::optional<T> ParseWhole(std::string_view s, int base = 10) {
    T v{};
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v, base);
    if (s.empty() || ec != std::errc{} || p != end) return std::nullopt;
    return v;
}

// Keeps empty parts, so "1,,3" gives three parts and "1,2," ends with an empty one. The number
// parser then rejects the empty part instead of values silently moving up a place.
std::vector<std::string_view> SplitCommas(std::string_view s) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t comma = s.find(',');
        parts.push_back(Trim(s.substr(0, comma)));
        if (comma == std::string_view::npos) return parts;
        s.remove_prefix(comma + 1);
    }
}

class DescriptionReader {
public:
    DescriptionReader(std::string_view text, const MemberLookup& members,
                      std::vector<std::string>* notes)
        : doc_(IniDocument::Parse(text)), members_(members), notes_(notes) {}

    // Runs through all sections even after a failure, so the order of these calls decides which
    // error is reported when there are several. A skin with an error is dropped as a whole.
    Expected<Skin> read() {
        Skin skin;
        readColours(skin.colours);
        readTitle(skin.title);
        readBorder(skin.border);
        readCaptionButton("CloseButton", skin.close);
        readCaptionButton("MaximizeButton", skin.maximize);
        readCaptionButton("RestoreButton", skin.restore);
        readCaptionButton("MinimizeButton", skin.minimize);
        readPushButton(skin.button);
        readSliced("Menu", "Image", skin.menu.frame);
        if (error_) return Error{*error_};
        return skin;
    }

private:
    // Keeps the first message only. Later failures may just follow from the defaults returned
    // after the first one.
    void fail(std::string_view section, std::string_view key, const std::string& what) {
        if (!error_) error_ = "[" + std::string(section) + "] " + std::string(key) + ": " + what;
    }

    // An absent or empty value gives none without an error; only text that can't be parsed is
    // recorded as a failure.
    std::optional<Rgb> colour(std::string_view key) {
        const auto text = doc_.value("Colours", key);
        if (!text || text->empty()) return std::nullopt;
        std::optional<Rgb> c = ParseColour(*text);
        if (!c) fail("Colours", key, "\"" + std::string(*text) + "\" is not a colour");
        return c;
    }

    // The result has exactly count entries in every case, so callers index it without checking.
    // Absent, empty or bad values give zeros, and a bad one also records an error. For a count of
    // 2, "4,6" gives 4 and 6, while "4" or "4,-1" fails.
    std::vector<int> numbers(std::string_view section, std::string_view key, std::size_t count) {
        std::vector<int> values(count, 0);
        const auto text = doc_.value(section, key);
        if (!text || text->empty()) return values;
        const std::vector<std::string_view> parts = SplitCommas(*text);
        bool good = parts.size() == count;
        for (std::size_t i = 0; good && i < count; ++i) {
            const std::optional<int> v = ParseWhole<int>(parts[i]);
            good = v && *v >= 0 && *v <= kMaxPixels;
            if (good) values[i] = *v;
        }
        if (!good) {
            fail(section, key,
                 "expected " +
                     std::string(count == 1
                                     ? "a number"
                                     : std::to_string(count) + " numbers separated by commas") +
                     " of pixels, found \"" + std::string(*text) + "\"");
            // One bad entry discards the good ones before it too, so no half-read list gets out.
            return std::vector<int>(count, 0);
        }
        return values;
    }

    // The fallback stands in for an absent or empty value only; a malformed number yields 0
    // together with a recorded error.
    int number(std::string_view section, std::string_view key, int fallback) {
        const auto text = doc_.value(section, key);
        if (!text || text->empty()) return fallback;
        return numbers(section, key, 1)[0];
    }

    Margins margins(std::string_view section) {
        const std::vector<int> v = numbers(section, "Margins", 4);
        return {v[0], v[1], v[2], v[3]};
    }

    // Returns an empty image when there is nothing to show, which the size checks below accept. A
    // value that isn't a bitmap name is merely noted, whereas a named bitmap that is missing or
    // can't be decoded fails the skin.
    Image bitmap(std::string_view section, std::string_view key) {
        const auto reference = doc_.value(section, key);
        if (!reference || reference->empty()) return {};
        const std::optional<std::string> name = BitmapMemberName(*reference);
        if (!name) {
            if (notes_)
                notes_->push_back("[" + std::string(section) + "] " + std::string(key) + ": \"" +
                                  std::string(*reference) + "\" is not a .bmp name, left out");
            return {};
        }
        // Several keys may name the same member; it is decoded once and copied from here
        // afterwards. Failures are not cached.
        if (auto cached = decoded_.find(*name); cached != decoded_.end()) return cached->second;
        const std::optional<std::span<const std::uint8_t>> bytes = members_(*name);
        if (!bytes) {
            fail(section, key, "bitmap \"" + *name + "\" is not in the skin");
            return {};
        }
        Expected<Image> image = DecodeBmp(*bytes);
        if (!image) {
            fail(section, key, "bitmap \"" + *name + "\": " + image.message());
            return {};
        }
        decoded_.emplace(*name, *image);
        return std::move(image).value();
    }

    // Opposite margins may meet but not overlap: 8 and 8 fit a cell 20 pixels wide, 12 and 12 do
    // not. The width is passed in because a bitmap may hold several cells side by side.
    void checkFits(std::string_view section, std::string_view key, const Image& image,
                   const Margins& m, int cellWidth) {
        if (image.empty()) return;
        if (m.left + m.right > cellWidth || m.top + m.bottom > image.height)
            fail(section, "Margins",
                 "margins do not fit the " + std::to_string(cellWidth) + " x " +
                     std::to_string(image.height) + " pixels of " + std::string(key));
    }

    // Returns 0 both for no bitmap and for a width that doesn't divide evenly; only the second is
    // an error. A width of 100 with five cells gives 20.
    int cells(std::string_view section, std::string_view key, const Image& image, int count) {
        if (image.empty()) return 0;
        if (image.width % count != 0) {
            fail(section, key,
                 "bitmap width " + std::to_string(image.width) + " is not " +
                     std::to_string(count) + " equal cells");
            return 0;
        }
        return image.width / count;
    }

    void readColours(SkinColours& c) {
        c.buttonFace = colour("ButtonFace");
        c.buttonText = colour("ButtonText");
        c.buttonTextHot = colour("ButtonTextHot");
        c.buttonTextPressed = colour("ButtonTextPressed");
        c.buttonTextDefault = colour("ButtonTextDefault");
        c.disabledText = colour("DisabledText");
        c.titleText = colour("TitleText");
        c.titleTextInactive = colour("TitleTextInactive");
        c.menuText = colour("MenuText");
        c.menuTextSelected = colour("MenuTextSelected");
        c.menuSelected = colour("MenuSelected");
    }

    void readTitle(TitleBar& t) {
        constexpr std::string_view s = "Title";
        t.active = bitmap(s, "Active");
        t.inactive = bitmap(s, "Inactive");
        // The active bitmap has to be read before this line, since its height is the default.
        t.height = number(s, "Height", t.active.height);
        const std::vector<int> m = numbers(s, "Margins", 2);
        t.marginLeft = m[0];
        t.marginRight = m[1];
        // The title has no top or bottom margins, so zeros are passed and only the width is
        // tested.
        for (const auto& [image, key] : {std::pair{&t.active, "Active"}, {&t.inactive, "Inactive"}})
            checkFits(s, key, *image, {t.marginLeft, 0, t.marginRight, 0}, image->width);
        t.iconLeft = number(s, "IconLeft", 0);
        t.iconSize = number(s, "IconSize", 0);
        t.textLeft = number(s, "TextLeft", 0);
    }

    void readBorder(Border& b) {
        constexpr std::string_view s = "Border";
        b.active.image = bitmap(s, "Active");
        b.inactive.image = bitmap(s, "Inactive");
        // Both frames share one set of margins, so each bitmap has to fit them on its own.
        b.active.margins = b.inactive.margins = margins(s);
        checkFits(s, "Active", b.active.image, b.active.margins, b.active.image.width);
        checkFits(s, "Inactive", b.inactive.image, b.inactive.margins, b.inactive.image.width);
    }

    void readSliced(std::string_view s, std::string_view key, SlicedImage& out) {
        out.image = bitmap(s, key);
        out.margins = margins(s);
        checkFits(s, key, out.image, out.margins, out.image.width);
    }

    void readCaptionButton(std::string_view s, CaptionButton& b) {
        b.image = bitmap(s, "Image");
        b.width = cells(s, "Image", b.image, CaptionButton::kCells);
        // Tied to the width, so a button without usable cells has no size at all rather than a
        // height alone.
        b.height = b.width > 0 ? b.image.height : 0;
        b.right = number(s, "Right", 0);
        b.top = number(s, "Top", 0);
    }

    void readPushButton(PushButton& b) {
        constexpr std::string_view s = "PushButton";
        b.image = bitmap(s, "Image");
        b.cellWidth = cells(s, "Image", b.image, PushButton::kCells);
        b.margins = margins(s);
        // Margins apply to a single cell, not the whole strip. If the cells were uneven, the width
        // of 0 may fail here as well, but the earlier message stands.
        checkFits(s, "Image", b.image, b.margins, b.cellWidth);
    }

    IniDocument doc_;
    // Held by reference, so the caller's lookup has to outlive the reader.
    const MemberLookup& members_;
    std::vector<std::string>* notes_;
    std::map<std::string, Image, std::less<>> decoded_;
    std::optional<std::string> error_;
};

} // namespace

// "C:\Skins\Close.bmp" gives "close.bmp", matching the lower-cased names of a parsed archive. The
// extension is compared before lower-casing, so "Close.BMP" gives none.
std::optional<std::string> BitmapMemberName(std::string_view reference) {
    reference = Trim(reference);
    const std::size_t slash = reference.find_last_of("\\/");
    const std::string_view file =
        slash == std::string_view::npos ? reference : reference.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || file.substr(dot) != ".bmp") return std::nullopt;
    return AsciiLower(file);
}

// The leading characters or a comma choose the notation. "#FF8000", "255,128,0", "$0080FF",
// "0x0080FF" and "33023" all give red 255, green 128, blue 0.
std::optional<Rgb> ParseColour(std::string_view text) {
    text = Trim(text);
    auto fromColorref = [](std::uint32_t v) -> std::optional<Rgb> {
        // Colour numbers hold red in the lowest byte, the reverse of the # form. Bits above the 24
        // used make the value invalid instead of being cut off.
        if (v > 0xFFFFFF) return std::nullopt;
        return Rgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                   static_cast<std::uint8_t>(v >> 16)};
    };
    if (text.starts_with('#')) {
        // Exactly six digits are required here, while the $ and 0x forms also take fewer.
        const auto v =
            text.size() == 7 ? ParseWhole<std::uint32_t>(text.substr(1), 16) : std::nullopt;
        if (!v) return std::nullopt;
        return Rgb{static_cast<std::uint8_t>(*v >> 16), static_cast<std::uint8_t>(*v >> 8),
                   static_cast<std::uint8_t>(*v)};
    }
    if (text.find(',') != std::string_view::npos) {
        const std::vector<std::string_view> parts = SplitCommas(text);
        if (parts.size() != 3) return std::nullopt;
        std::uint8_t c[3];
        for (int i = 0; i < 3; ++i) {
            const auto v = ParseWhole<unsigned>(parts[static_cast<std::size_t>(i)]);
            if (!v || *v > 255) return std::nullopt;
            c[i] = static_cast<std::uint8_t>(*v);
        }
        return Rgb{c[0], c[1], c[2]};
    }
    if (text.starts_with('$')) {
        const auto v = ParseWhole<std::uint32_t>(text.substr(1), 16);
        return v ? fromColorref(*v) : std::nullopt;
    }
    if (text.starts_with("0x") || text.starts_with("0X")) {
        const auto v = ParseWhole<std::uint32_t>(text.substr(2), 16);
        return v ? fromColorref(*v) : std::nullopt;
    }
    const auto v = ParseWhole<std::uint32_t>(text);
    return v ? fromColorref(*v) : std::nullopt;
}

Expected<Skin> ReadSkinDescription(std::string_view text, const MemberLookup& members,
                                   std::vector<std::string>* notes) {
    return DescriptionReader(text, members, notes).read();
}

} // namespace telvane::skin
