/*
 * Converts between the bytes of an unpacked skin archive and a list of named members. Reading
 * splits the name text first, because the number of names decides how long the size table is, then
 * walks sizes and contents in step and copies each member out, so the result does not depend on
 * the input bytes. Member order is the only link: the i-th name, size and block of contents belong
 * together.
 */
#include "SkinArchive.h"

#include "IniDocument.h"

#include <limits>

namespace telvane::skin {

namespace {

// Does no bounds check; callers first make sure four bytes exist at that offset. Widening before
// the shift keeps a high top byte out of an int's sign bit. 20 4E 00 00 reads as 0x4E20, which is
// 20000.
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::string Quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

} // namespace

// The match is case-sensitive, so callers pass lower-case names for a parsed archive. The first of
// several equal names wins, and the pointer is valid only while members stays unchanged.
const SkinMember* SkinArchive::find(std::string_view name) const {
    for (const SkinMember& m : members)
        if (m.name == name) return &m;
    return nullptr;
}

const SkinMember* SkinArchive::description() const {
    for (const SkinMember& m : members)
        if (m.name.find(".ini") != std::string::npos) return &m;
    return nullptr;
}

std::vector<std::string> SplitMemberNames(std::string_view text, std::size_t limit) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < text.size() && names.size() < limit) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        names.emplace_back(text.substr(pos, end - pos));
        pos = end;
        // Steps over one break: the first increment passes a CR or LF, the second only the LF of a
        // CR LF pair. "a\n\rb" therefore holds two breaks and gives a, an empty name and b.
        if (pos < text.size() && text[pos++] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return names;
}

std::optional<std::uint32_t> SkinArchiveVersion(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return std::nullopt;
    return Le32(bytes, 0);
}

Expected<SkinArchive> ParseSkinArchive(std::span<const std::uint8_t> bytes) {
    const std::size_t size = bytes.size();
    if (size < 16)
        return Error{"archive of " + std::to_string(size) + " bytes is shorter than its header"};
    SkinArchive archive;
    archive.version = Le32(bytes, 0);
    const std::uint64_t nameLength = Le32(bytes, 4);
    archive.reserved = {Le32(bytes, 8), Le32(bytes, 12)};
    if (nameLength > size - 16)
        return Error{"member-name text of " + std::to_string(nameLength) +
                     " bytes runs past the end of the archive"};

    const std::string_view rawNames(reinterpret_cast<const char*>(bytes.data() + 16),
                                    static_cast<std::size_t>(nameLength));
    // One name beyond the limit is enough to detect too many, so a text of bare line breaks can't
    // produce a string per byte.
    std::vector<std::string> names = SplitMemberNames(AsciiLower(rawNames), kMaxSkinMembers + 1);
    if (names.size() > kMaxSkinMembers)
        return Error{"archive names more than " + std::to_string(kMaxSkinMembers) + " members"};

    const std::uint64_t tableAt = 16 + nameLength;
    // 64-bit sums can't wrap even where size_t has 32 bits. With 14 bytes of names for two
    // members, the table is at 30 and the contents start at 38.
    std::uint64_t dataAt = tableAt + 4 * std::uint64_t{names.size()};
    if (dataAt > size)
        return Error{"size table of " + std::to_string(names.size()) +
                     " members runs past the end of the archive"};

    archive.members.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::uint64_t memberSize = Le32(bytes, static_cast<std::size_t>(tableAt + 4 * i));
        // dataAt is never above size here, so the subtraction can't wrap, and passing this test
        // keeps that true for the next member.
        if (memberSize > size - dataAt)
            return Error{"member " + Quoted(names[i]) + " of " + std::to_string(memberSize) +
                         " bytes runs past the end of the archive"};
        const auto* first = bytes.data() + dataAt;
        archive.members.push_back({std::move(names[i]), {first, first + memberSize}});
        dataAt += memberSize;
    }
    return archive;
}

Expected<std::vector<std::uint8_t>> WriteSkinArchive(const SkinArchive& archive) {
    if (archive.members.size() > kMaxSkinMembers)
        return Error{"an archive holds at most " + std::to_string(kMaxSkinMembers) +
                     " members, not " + std::to_string(archive.members.size())};
    std::string names;
    std::uint64_t total = 0;
    for (const SkinMember& m : archive.members) {
        // A break inside a name would read back as two names and shift the sizes that follow.
        if (m.name.find_first_of("\r\n") != std::string::npos)
            return Error{"member name " + Quoted(m.name) + " contains a line break"};
        if (m.data.size() > std::numeric_limits<std::uint32_t>::max())
            return Error{"member " + Quoted(m.name) + " is larger than 4 GiB"};
        names += m.name;
        // The last name is ended too; otherwise a final empty name would be lost on reading.
        names += "\r\n";
        total += m.data.size();
    }
    if (names.size() > std::numeric_limits<std::uint32_t>::max())
        return Error{"member-name text is larger than 4 GiB"};

    std::vector<std::uint8_t> out;
    out.reserve(16 + names.size() + 4 * archive.members.size() + total);
    Put32(out, archive.version);
    Put32(out, static_cast<std::uint32_t>(names.size()));
    Put32(out, archive.reserved[0]);
    Put32(out, archive.reserved[1]);
    out.insert(out.end(), names.begin(), names.end());
    for (const SkinMember& m : archive.members)
        Put32(out, static_cast<std::uint32_t>(m.data.size()));
    for (const SkinMember& m : archive.members)
        out.insert(out.end(), m.data.begin(), m.data.end());
    return out;
}

} // namespace telvane::skin
