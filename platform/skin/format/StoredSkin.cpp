/*
 * Takes a stored skin through its layers: length word, packed skin file, archive, description.
 * Each reading step either hands its bytes to the next or ends with a status, so callers get one
 * result that tells no skin, an older version, damage and success apart. The entry points start at
 * different layers and share the later ones. Packing runs the same layers in the opposite
 * direction.
 */
#include "StoredSkin.h"

#include "Lzhuf.h"
#include "SkinDescription.h"

#include <limits>

namespace telvane::skin {

namespace {

using Status = StoredSkinResult::Status;

StoredSkinResult Damaged(std::string message) {
    // One line, whatever a member name or description text put into it.
    for (char& c : message)
        if (c == '\r' || c == '\n') c = ' ';
    return {Status::Damaged, std::move(message), {}};
}

// Needs at least four bytes. The sign matters: FF FF FF FF becomes -1, which the caller treats as
// no skin.
std::int32_t LengthWord(std::span<const std::uint8_t> b) {
    return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                     std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
}

} // namespace

// The result is a view into stored, so those bytes have to stay alive while it is used. Bytes
// beyond the N announced are ignored.
Expected<std::span<const std::uint8_t>> StoredSkinFile(std::span<const std::uint8_t> stored) {
    if (stored.size() < 4)
        return Error{"stored skin of " + std::to_string(stored.size()) +
                     " bytes is shorter than its length word"};
    const std::int32_t n = LengthWord(stored);
    // Tested before the cast below, which would turn a negative length into a huge one.
    if (n <= 0) return std::span<const std::uint8_t>{};
    if (static_cast<std::uint64_t>(n) > stored.size() - 4)
        return Error{"length word says " + std::to_string(n) + " bytes, but " +
                     std::to_string(stored.size() - 4) + " follow"};
    return stored.subspan(4, static_cast<std::size_t>(n));
}

Expected<SkinArchive> UnpackSkinFile(std::span<const std::uint8_t> file,
                                     const SkinReadOptions& options) {
    Expected<std::vector<std::uint8_t>> unpacked = LzhufDecode(file, options.maxUnpackedSize);
    if (!unpacked) return Error{"skin file: " + unpacked.message()};
    // The parser copies the members, so the unpacked buffer may go away on return.
    return ParseSkinArchive(*unpacked);
}

StoredSkinResult LoadSkin(const SkinArchive& archive, std::vector<std::string>* notes) {
    // Checked before the members are looked at, because ReadSkinFile passes an archive that has a
    // version and nothing else.
    if (archive.version != kSkinArchiveVersion)
        return {Status::Older,
                "skin version " + std::to_string(archive.version) + ", not " +
                    std::to_string(kSkinArchiveVersion),
                {}};
    const SkinMember* description = archive.description();
    if (!description) return Damaged("the skin has no description (no member named *.ini*)");
    const std::string_view text(reinterpret_cast<const char*>(description->data.data()),
                                description->data.size());
    // Hands out views into the archive's members without copying; they hold as long as the archive
    // does.
    const MemberLookup lookup =
        [&archive](std::string_view name) -> std::optional<std::span<const std::uint8_t>> {
        if (const SkinMember* m = archive.find(name)) return std::span(m->data);
        return std::nullopt;
    };
    Expected<Skin> skin = ReadSkinDescription(text, lookup, notes);
    if (!skin) return Damaged("description \"" + description->name + "\": " + skin.message());
    return {Status::Loaded, {}, std::move(skin).value()};
}

StoredSkinResult ReadSkinFile(std::span<const std::uint8_t> file, const SkinReadOptions& options) {
    Expected<std::vector<std::uint8_t>> unpacked = LzhufDecode(file, options.maxUnpackedSize);
    if (!unpacked) return Damaged("skin file: " + unpacked.message());
    const std::optional<std::uint32_t> version = SkinArchiveVersion(*unpacked);
    if (!version) return Damaged("skin archive is shorter than its version word");
    // The version decides before the table is parsed, since another version need not follow this
    // layout and would be reported as damaged instead of older.
    if (*version != kSkinArchiveVersion) {
        SkinArchive older;
        older.version = *version;
        return LoadSkin(older);
    }
    Expected<SkinArchive> archive = ParseSkinArchive(*unpacked);
    if (!archive) return Damaged("skin archive: " + archive.message());
    return LoadSkin(*archive);
}

StoredSkinResult ReadStoredSkin(std::span<const std::uint8_t> stored,
                                const SkinReadOptions& options) {
    // Nothing stored means no skin, but one to three bytes are damage, as the length word is
    // incomplete.
    if (stored.empty()) return {};
    Expected<std::span<const std::uint8_t>> file = StoredSkinFile(stored);
    if (!file) return Damaged(file.message());
    // Empty only when the length word was 0 or less; a positive length yields that many bytes or
    // an error.
    if (file->empty()) return {};
    return ReadSkinFile(*file, options);
}

Expected<std::vector<std::uint8_t>> PackSkinFile(const SkinArchive& archive) {
    Expected<std::vector<std::uint8_t>> bytes = WriteSkinArchive(archive);
    if (!bytes) return bytes;
    return LzhufEncode(*bytes);
}

// Wraps the bytes without looking into them. An empty skin file gets length 0 and so reads back as
// no skin.
Expected<std::vector<std::uint8_t>> MakeStoredSkin(std::span<const std::uint8_t> skinFile) {
    if (skinFile.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return Error{"skin file is too large for a stored skin's length word"};
    const auto n = static_cast<std::uint32_t>(skinFile.size());
    std::vector<std::uint8_t> out;
    out.reserve(4 + skinFile.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    out.insert(out.end(), skinFile.begin(), skinFile.end());
    return out;
}

} // namespace telvane::skin
