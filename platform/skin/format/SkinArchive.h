// The unpacked skin archive: a table of named members and their contents.
//
//   offset 0       version word, 32-bit little-endian (20000 for this layout)
//   offset 4       L, length of the member-name text
//   offset 8       two 32-bit words with no meaning to the reader, kept as they are
//   offset 16      the member-name text, L bytes, one name per line
//   16 + L         K sizes, 32-bit each, K being the number of names (at most 1,001)
//   16 + L + 4K    the contents, concatenated in the order of the names
//
// The name text is lower-cased (ASCII) before it is split. Lines end with CR LF, LF or a lone CR;
// a break at the very end of the text does not start another name, but an empty line before
// other names is a member with an empty name. The writer ends every name with CR LF.
#pragma once

#include "Expected.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace telvane::skin {

inline constexpr std::uint32_t kSkinArchiveVersion = 20000;
inline constexpr std::size_t kMaxSkinMembers = 1001;

struct SkinMember {
    std::string name;
    std::vector<std::uint8_t> data;
};

struct SkinArchive {
    std::uint32_t version = kSkinArchiveVersion;
    std::array<std::uint32_t, 2> reserved{};
    std::vector<SkinMember> members;

    const SkinMember* find(std::string_view name) const;
    // The skin description: the first member whose name contains ".ini".
    const SkinMember* description() const;
};

// The version word alone; none when there are fewer than 4 bytes.
std::optional<std::uint32_t> SkinArchiveVersion(std::span<const std::uint8_t> bytes);

// Parses the table of an archive in this layout whatever its version word says (callers check
// it first). Every count and size is checked against the bytes; bytes after the last member are
// ignored.
Expected<SkinArchive> ParseSkinArchive(std::span<const std::uint8_t> bytes);

// Fails for more than 1,001 members, a name with a line break, or sizes beyond 32 bits.
Expected<std::vector<std::uint8_t>> WriteSkinArchive(const SkinArchive& archive);

// The member names of a name text by the rule above, at most `limit` of them.
std::vector<std::string> SplitMemberNames(std::string_view text,
                                          std::size_t limit = static_cast<std::size_t>(-1));

} // namespace telvane::skin
