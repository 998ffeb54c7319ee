// skinpack: packs a folder of skin sources into a skin, unpacks and lists skins, and encodes and
// decodes LZHUF files.
#include "platform/skin/format/Bitmap.h"
#include "platform/skin/format/IniDocument.h"
#include "platform/skin/format/Lzhuf.h"
#include "platform/skin/format/SkinArchive.h"
#include "platform/skin/format/SkinDescription.h"
#include "platform/skin/format/StoredSkin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using namespace telvane::skin;

namespace {

// Shown for --help and for a missing or unknown command, and appended when the number of arguments
// is wrong. The options listed here have to match the ones main passes to ParseFlags for each
// command.
constexpr const char* kUsage =
    "usage:\n"
    "  skinpack pack [--bare] [--no-check] DIR OUT   pack DIR's description and bitmaps\n"
    "                                                 (--bare: no length word)\n"
    "  skinpack unpack [--stored|--bare] [--force] SKIN DIR\n"
    "                                                 write a skin's members into DIR, once all\n"
    "                                                 of the skin reads; files already in DIR\n"
    "                                                 are overwritten only with --force\n"
    "  skinpack list [--stored|--bare] SKIN           members, sizes and colours of a skin,\n"
    "                                                 and whether unpack takes it (exit 0)\n"
    "  skinpack lzh-encode IN OUT                     pack a file with LZHUF\n"
    "  skinpack lzh-decode [--max-size BYTES] IN OUT  unpack an LZHUF file that codes exactly\n"
    "                                                 the length in its header, at most 64 MiB\n"
    "                                                 unless raised (--max is the same)\n"
    "SKIN is a stored skin (length word + skin file) or a bare skin file; without a flag the\n"
    "kind is told from the length word.\n";

// A header is only a claim; the user raises this for a larger file they trust.
constexpr std::size_t kDefaultDecodeLimit = std::size_t{64} << 20;

// Carries a finished message for the user. It does not derive from std::exception, so a handler
// for that type does not catch it; main and List each catch it by name.
struct Failure {
    std::string message;
};

// Being noreturn, it can end a branch without a return after it. Unwinding does not close raw
// descriptors, so Unpack closes its folder descriptor before it calls this.
[[noreturn]] void Fail(std::string message) {
    throw Failure{std::move(message)};
}

// Loads the whole file into memory. An empty file gives an empty vector and no error, so callers
// leave it to the decoders to object.
std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path.string() + ": " + std::strerror(errno));
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) Fail("cannot read " + path.string());
    return bytes;
}

// Writes next to the target and renames, so a failed run leaves no half-written output.
void WriteFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
    fs::path temp = path;
    // Appended to the full name, so skin.bmp becomes skin.bmp.part in the same folder. Staying in
    // one folder keeps the rename on one file system, where it replaces the target in a single
    // step.
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) Fail("cannot write " + temp.string() + ": " + std::strerror(errno));
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Pushes buffered bytes out, so that a full disk shows up here and not after the target
        // has been replaced. The enclosing block then closes the stream before the rename.
        if (!out.flush()) Fail("cannot write " + temp.string());
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        Fail("cannot write " + path.string() + ": " + ec.message());
    }
}

// A member name that names a file directly inside the target folder and nothing else.
std::optional<std::string> UnsafeNameReason(const std::string& name) {
    // Returns the reason for a refusal, or nullopt when the name is acceptable. Pack and
    // OpenUnpackable both use it, so pack does not store a name that unpack would turn down on
    // these grounds.
    if (name.empty()) return "empty name";
    if (name == "." || name == "..") return "names a folder";
    // Read as unsigned char so that the bytes of UTF-8 names, 0x80 and up, do not turn negative
    // where char is signed and get caught by the test for control characters.
    for (unsigned char c : name) {
        if (c == '/' || c == '\\') return "contains a path separator";
        if (c == ':') return "contains a drive or stream separator";
        if (c < 0x20 || c == 0x7F) return "contains a control character";
    }
    return std::nullopt;
}

// Auto leaves the decision to OpenSkin, which looks at the length word; the other two values
// switch that guess off.
enum class SkinKind { Auto, Stored, Bare };

struct Flags {
    SkinKind kind = SkinKind::Auto;
    // Set together with kind by --bare. Pack reads this one to choose its output format, while
    // unpack and list read kind to choose how the input is taken.
    bool bare = false;
    bool noCheck = false;
    bool force = false;
    // Empty when no limit was given, which lets LzhDecode fall back to its default; an explicit 0
    // remains a limit of 0.
    std::optional<std::size_t> max;
    std::vector<std::string> args;
};

// Sorts everything from index first on into options and positional arguments, which may be mixed.
// An option known to the tool but not in allowed is refused with its own message, so each command
// accepts only what it acts on. If both --stored and --bare are given, the later one decides kind.
Flags ParseFlags(int argc, char** argv, int first,
                 std::initializer_list<std::string_view> allowed) {
    Flags f;
    for (int i = first; i < argc; ++i) {
        const std::string_view a = argv[i];
        // False means that the argument is some other option. A match which this command does not
        // allow throws instead of returning, so the chain below stops there.
        auto takes = [&](std::string_view flag) {
            if (a != flag) return false;
            if (std::find(allowed.begin(), allowed.end(), flag) == allowed.end())
                Fail("option " + std::string(flag) + " does not apply here");
            return true;
        };
        if (takes("--stored")) {
            f.kind = SkinKind::Stored;
        } else if (takes("--bare")) {
            f.kind = SkinKind::Bare;
            f.bare = true;
        } else if (takes("--no-check")) {
            f.noCheck = true;
        } else if (takes("--force")) {
            f.force = true;
        } else if (takes("--max-size") || takes("--max")) {
            if (++i >= argc) Fail(std::string(a) + " needs a byte count");
            char* end = nullptr;
            // strtoull sets errno on overflow but does not clear it on success, so an old value
            // would look like a failure.
            errno = 0;
            const unsigned long long v = std::strtoull(argv[i], &end, 10);
            // end catches trailing text such as 12k. An empty argument leaves end on the
            // terminator and needs a check of its own, and a leading minus is refused because -1
            // would otherwise become 18446744073709551615.
            if (errno != 0 || *end != '\0' || argv[i][0] == '\0' || argv[i][0] == '-')
                Fail(std::string(a) + " needs a byte count, not \"" + std::string(argv[i]) + "\"");
            f.max = static_cast<std::size_t>(v);
        } else if (a.starts_with("--")) {
            // There is no marker that ends the options, so a path that begins with two dashes has
            // to be written as ./--name.
            Fail("unknown option " + std::string(a));
        } else {
            f.args.emplace_back(a);
        }
    }
    return f;
}

void NeedArgs(const Flags& f, std::size_t n) {
    if (f.args.size() != n) Fail(std::string("wrong number of arguments\n") + kUsage);
}

struct OpenedSkin {
    bool stored = false;
    std::size_t fileSize = 0; // the skin file's, without length word
    SkinArchive archive;
};

// Where a stream that ends early is cut: the program's reader reads on past the end with zero
// bits, so the first byte it unpacks differently when one bits follow instead is where the cut
// bites; the member holding that byte is the damaged one.
std::optional<std::string> CutMember(std::span<const std::uint8_t> file) {
    const std::size_t limit = SkinReadOptions{}.maxUnpackedSize;
    // Both decodes see the same real bytes and differ only in what follows them: zero bits here,
    // 64 bytes of ones in the copy below. As long as real bits are being read the outputs agree,
    // so their first difference marks the place where the input ran out.
    Expected<std::vector<std::uint8_t>> padded = LzhufDecode(file, limit);
    std::vector<std::uint8_t> ones(file.begin(), file.end());
    ones.insert(ones.end(), 64, 0xFF);
    Expected<std::vector<std::uint8_t>> other = LzhufDecode(ones, limit);
    // If either decode fails or the lengths differ, the outputs cannot be compared, and the caller
    // reports the error without naming a place.
    if (!padded || !other || padded->size() != other->size()) return std::nullopt;
    const std::size_t decoded = static_cast<std::size_t>(
        std::mismatch(padded->begin(), padded->end(), other->begin()).first - padded->begin());
    if (decoded == padded->size()) return std::nullopt; // not cut: read to its end
    Expected<SkinArchive> archive = ParseSkinArchive(*padded);
    if (!archive) return "in the member list";
    // The archive's layout: a 16-byte header, the names, a size word each, then the data.
    std::size_t offset = 16 + 4 * archive->members.size();
    // Each name is followed by two bytes of line end. For skin.ini, title.bmp and .bashrc the sum
    // is 16 + 12 + 10 + 11 + 9 = 58, so a difference before byte 58 lies in the member list.
    for (const SkinMember& m : archive->members)
        offset += m.name.size() + 2;
    if (decoded < offset) return "in the member list";
    // offset moves along as the start of each member's data. If the data begins at 58 and the
    // first member has 27 bytes, a difference at byte 90 is past 85 and falls to the second
    // member.
    for (const SkinMember& m : archive->members) {
        if (decoded < offset + m.data.size()) return "member \"" + m.name + "\" is cut short";
        offset += m.data.size();
    }
    return std::nullopt;
}

// `exact`: the skin file's stream must code exactly the archive its header claims, where the
// program's reader would read on past a cut with zero bits.
OpenedSkin OpenSkin(const fs::path& path, SkinKind kind, bool exact = false) {
    const std::vector<std::uint8_t> bytes = ReadFile(path);
    std::span<const std::uint8_t> file(bytes);
    // An explicit kind is taken at its word. Under Auto a file of fewer than 8 bytes counts as
    // bare, since the length word is not looked at.
    bool stored = kind == SkinKind::Stored;
    if (kind == SkinKind::Auto && bytes.size() >= 8) {
        // A length word equal to the rest of the file marks a stored skin; a skin file starts
        // with its unpacked size instead, which is that only by coincidence.
        const std::int64_t n = static_cast<std::int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                                         std::uint32_t{bytes[3]} << 24);
        // A file of 1004 bytes whose first word is 1000 is a stored skin. The word is read as
        // signed and compared in 64 bits, so a negative one cannot match.
        stored = n == static_cast<std::int64_t>(bytes.size()) - 4;
    }
    if (stored) {
        Expected<std::span<const std::uint8_t>> inner = StoredSkinFile(file);
        if (!inner) Fail(path.string() + ": " + inner.message());
        if (inner->empty()) Fail(path.string() + ": no skin is stored (length word 0 or less)");
        // From here on file covers the skin file without its length word. It is only a view, so
        // bytes has to live until the archive has been parsed.
        file = *inner;
    }
    Expected<SkinArchive> archive = Error{""};
    if (exact) {
        Expected<std::vector<std::uint8_t>> unpacked =
            LzhufDecodeExact(file, SkinReadOptions{}.maxUnpackedSize);
        if (!unpacked) {
            std::string why = path.string() + ": skin file: " + unpacked.message();
            // The place is added only when CutMember can tell it; the decoder's own message stands
            // in either case.
            if (std::optional<std::string> where = CutMember(file)) why += " (" + *where + ")";
            Fail(why);
        }
        archive = ParseSkinArchive(*unpacked);
    } else {
        // The lenient way, which list uses for its printout so that a damaged skin can still be
        // shown.
        archive = UnpackSkinFile(file);
    }
    if (!archive) Fail(path.string() + ": " + archive.message());
    if (archive->version != kSkinArchiveVersion)
        Fail(path.string() + ": older skin (version " + std::to_string(archive->version) +
             ", not " + std::to_string(kSkinArchiveVersion) + ")");
    return {stored, file.size(), std::move(archive).value()};
}

int Pack(const Flags& f) {
    NeedArgs(f, 2);
    const fs::path dir = f.args[0], out = f.args[1];
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) Fail(dir.string() + " is not a folder");

    std::vector<std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        // Dotfiles, subfolders and other special entries are left out without a message, so editor
        // and version control leftovers do not end up in the skin.
        if (name.starts_with('.') || !e.is_regular_file()) continue;
        files.push_back(name);
    }
    if (ec) Fail("cannot list " + dir.string() + ": " + ec.message());
    // The description first: readers take the first ".ini" member.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        // Names containing .ini in either case go to the front, and both groups are ordered by
        // name: b.bmp, skin.ini, a.bmp becomes skin.ini, a.bmp, b.bmp. The result does not depend
        // on the order in which the folder is read.
        const bool ia = AsciiLower(a).find(".ini") != std::string::npos;
        const bool ib = AsciiLower(b).find(".ini") != std::string::npos;
        return ia != ib ? ia : a < b;
    });

    SkinArchive archive;
    std::set<std::string> seen;
    for (const std::string& file : files) {
        const std::string name = AsciiLower(file);
        if (auto why = UnsafeNameReason(name)) Fail("cannot store \"" + file + "\": " + *why);
        // Names are stored in lower case, so Title.bmp and title.bmp would become two members with
        // one name. insert reports that the name was already there.
        if (!seen.insert(name).second)
            Fail("\"" + file + "\" has the same lower-case name as another file");
        // Stored under the lower-case name but read under the original spelling, which is the one
        // that exists on disk.
        archive.members.push_back({name, ReadFile(dir / file)});
    }

    std::vector<std::string> notes;
    // Tries the archive before anything is encoded or written. --no-check lifts only the refusal
    // below; the notes are printed all the same.
    const StoredSkinResult loaded = LoadSkin(archive, &notes);
    for (const std::string& n : notes)
        std::fprintf(stderr, "skinpack: note: %s\n", n.c_str());
    if (loaded.status != StoredSkinResult::Status::Loaded && !f.noCheck)
        Fail(dir.string() + " does not make a usable skin: " + loaded.message);

    Expected<std::vector<std::uint8_t>> archiveBytes = WriteSkinArchive(archive);
    if (!archiveBytes) Fail(archiveBytes.message());
    Expected<std::vector<std::uint8_t>> packed = LzhufEncode(*archiveBytes);
    if (!packed) Fail(packed.message());
    // Decodes the result again, with the archive's own size as the limit, and compares all of it.
    // This comes before the first write, so a mismatch leaves an existing output file as it was.
    Expected<std::vector<std::uint8_t>> check = LzhufDecode(*packed, archiveBytes->size());
    if (!check || *check != *archiveBytes) Fail("internal error: the packed skin does not unpack");

    if (f.bare) {
        WriteFileAtomically(out, *packed);
    } else {
        Expected<std::vector<std::uint8_t>> stored = MakeStoredSkin(*packed);
        if (!stored) Fail(stored.message());
        WriteFileAtomically(out, *stored);
    }
    return 0;
}

// Everything the program reads, and every bitmap member besides, so that unpack writes only a
// skin that reads cleanly.
void CheckWholeSkin(const fs::path& path, const SkinArchive& archive) {
    const StoredSkinResult loaded = LoadSkin(archive);
    if (loaded.status != StoredSkinResult::Status::Loaded)
        Fail(path.string() + " does not read cleanly: " + loaded.message);
    for (const SkinMember& m : archive.members) {
        if (!BitmapMemberName(m.name)) continue;
        if (Expected<Image> image = DecodeBmp(m.data); !image)
            Fail(path.string() + " does not read cleanly: member \"" + m.name +
                 "\": " + image.message());
    }
}

// The skin as unpack takes it, before it looks at the target folder: a stream that codes exactly
// its header's length, safe member names each once, and everything of it reading cleanly. list
// decides by the same.
OpenedSkin OpenUnpackable(const fs::path& path, SkinKind kind) {
    // true asks for the exact decode, which refuses a stream that is cut or goes on too long.
    OpenedSkin skin = OpenSkin(path, kind, true);
    std::set<std::string> seen;
    for (const SkinMember& m : skin.archive.members) {
        if (auto why = UnsafeNameReason(m.name))
            Fail("refusing member \"" + m.name + "\": " + *why);
        // With two members of one name the second would meet the file just written for the first,
        // and one of them would be lost or the run would stop halfway.
        if (!seen.insert(m.name).second) Fail("member \"" + m.name + "\" appears twice");
    }
    CheckWholeSkin(path, skin.archive);
    return skin;
}

// Works in three passes: judge the whole skin, look at each target, then write. Keep that order,
// because the first two passes can still refuse without having changed a file in the folder.
int Unpack(const Flags& f) {
    NeedArgs(f, 2);
    const OpenedSkin skin = OpenUnpackable(f.args[0], f.kind);

    const fs::path dir = f.args[1];
    // The folder is held open, and members are checked and created relative to this descriptor. If
    // the path is renamed or replaced meanwhile, both passes still work in the same folder.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 && errno == ENOENT) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        // Opened again whether or not the folder could be made, so that a failed creation is
        // reported by the check below.
        dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (dirFd < 0) Fail("cannot open " + dir.string() + ": " + std::strerror(errno));

    // Every target is looked at before the first is written, so that a refusal writes nothing.
    std::set<std::string> present;
    std::string existing;
    for (const SkinMember& m : skin.archive.members) {
        struct stat st;
        // Looks at the entry itself and not at a link's target, so even a link that points nowhere
        // counts as present. A failed lookup is taken as absent, and opening the file later
        // reports any real trouble.
        if (::fstatat(dirFd, m.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const std::string target = (dir / m.name).string();
        // --force replaces plain files only. A link, a folder or a pipe under a member's name
        // stops the run before anything is written.
        if (f.force && !S_ISREG(st.st_mode)) {
            ::close(dirFd);
            Fail("refusing to replace " + target + ": it is not a plain file");
        }
        // Remembered so that the cleanup after a failed write can tell the user's files from those
        // made by this run.
        present.insert(m.name);
        existing += (existing.empty() ? "" : ", ") + target;
    }
    if (!existing.empty() && !f.force) {
        ::close(dirFd);
        Fail("refusing to overwrite " + existing + " (--force overwrites)");
    }

    std::vector<std::string> created;
    for (const SkinMember& m : skin.archive.members) {
        // Without --force nothing may have appeared since the check; with it, a link that has
        // is still not followed.
        const int flags =
            O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (f.force ? O_TRUNC : O_EXCL);
        // Creates the file with mode 0644, less the umask, so nothing from a skin becomes
        // executable.
        const int fd = ::openat(dirFd, m.name.c_str(), flags, 0644);
        int error = fd < 0 ? errno : 0;
        // A file that was there before is not listed, so a failure under --force does not delete
        // it, though its old contents may already be gone.
        if (fd >= 0 && !present.contains(m.name)) created.push_back(m.name);
        std::size_t done = 0;
        while (error == 0 && done < m.data.size()) {
            // One write may take only part of the data, so done moves on by what was accepted. An
            // interrupted call is repeated, and a return of 0 becomes EIO so that the loop cannot
            // spin. An empty member skips the loop and leaves an empty file.
            const ssize_t n = ::write(fd, m.data.data() + done, m.data.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                error = n < 0 ? errno : EIO;
            else
                done += static_cast<std::size_t>(n);
        }
        // close can be the first call to report a failed write, so it counts as an error, but it
        // does not replace an earlier one.
        if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
        if (error != 0) {
            // What this run created goes again; a half-unpacked skin is no use to anyone.
            for (const std::string& name : created)
                ::unlinkat(dirFd, name.c_str(), 0);
            ::close(dirFd);
            Fail("cannot write " + (dir / m.name).string() + ": " + std::strerror(error));
        }
    }
    ::close(dirFd);
    return 0;
}

std::string Hex(const Rgb& c) {
    // For channels up to 255 the longest text is #FFFFFF (255,255,255), 21 characters and the
    // terminator, so 32 is enough.
    char buf[32];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X (%d,%d,%d)", c.r, c.g, c.b, c.r, c.g, c.b);
    return buf;
}

int List(const Flags& f) {
    NeedArgs(f, 1);
    // The lenient reading comes first so that there is something to print. If even that fails, the
    // error goes to main before any output is written.
    const OpenedSkin skin = OpenSkin(f.args[0], f.kind);
    std::printf("%s, skin file of %zu bytes, version %u\n",
                skin.stored ? "stored skin" : "bare skin file", skin.fileSize,
                skin.archive.version);
    std::printf("members:\n");
    for (const SkinMember& m : skin.archive.members)
        std::printf("  %10zu  %s\n", m.data.size(), m.name.c_str());

    if (const SkinMember* d = skin.archive.description()) {
        std::printf("description: %s\ncolours:\n", d->name.c_str());
        const IniDocument doc = IniDocument::Parse(
            std::string_view(reinterpret_cast<const char*>(d->data.data()), d->data.size()));
        for (const auto& [key, value] : doc.entries("Colours")) {
            // A value that is no colour is shown in quotes and does not stop the listing, so one
            // typing error does not hide the rest.
            const std::optional<Rgb> c = ParseColour(value);
            std::printf("  %-20s %s\n", key.c_str(),
                        c ? Hex(*c).c_str() : ("\"" + value + "\" (not a colour)").c_str());
        }
    }
    std::vector<std::string> notes;
    const StoredSkinResult loaded = LoadSkin(skin.archive, &notes);
    for (const std::string& n : notes)
        std::printf("note: %s\n", n.c_str());
    // Unpack's verdict: it refuses what the program's reader passes over (a cut stream read on
    // with zero bits, a broken bitmap nothing names).
    try {
        // Reads the file again from disk under unpack's strict rules and drops the result; only
        // whether it throws matters. Sharing this function is what keeps the two commands in
        // agreement.
        OpenUnpackable(f.args[0], f.kind);
    } catch (const Failure& e) {
        std::printf("status: does not unpack: %s%s\n", e.message.c_str(),
                    loaded.status == StoredSkinResult::Status::Loaded
                        ? " (the program reads it nonetheless)"
                        : "");
        // Returned here rather than thrown on, so the reason appears on stdout at the end of the
        // listing and the exit status still says no.
        return 1;
    }
    std::printf("status: loads\n");
    return 0;
}

int LzhEncode(const Flags& f) {
    NeedArgs(f, 2);
    Expected<std::vector<std::uint8_t>> packed = LzhufEncode(ReadFile(f.args[0]));
    if (!packed) Fail(f.args[0] + ": " + packed.message());
    WriteFileAtomically(f.args[1], *packed);
    return 0;
}

int LzhDecode(const Flags& f) {
    NeedArgs(f, 2);
    // The limit is checked against the size claimed in the header, and the stream must then code
    // exactly that much. Nothing is written until the decode has succeeded, so a refusal creates
    // no output file.
    Expected<std::vector<std::uint8_t>> data =
        LzhufDecodeExact(ReadFile(f.args[0]), f.max.value_or(kDefaultDecodeLimit));
    if (!data) Fail(f.args[0] + ": " + data.message());
    WriteFileAtomically(f.args[1], *data);
    return 0;
}

} // namespace

// Exit status 0 is success, 1 a command that failed and 2 a missing or unknown command. Bad
// options and a wrong number of arguments are thrown as Failure inside the try block, so they give
// 1.
int main(int argc, char** argv) {
    if (argc < 2 || std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string_view command = argv[1];
    try {
        // Each command hands over the options that it acts on. A new option needs an entry here as
        // well as a branch in ParseFlags, or it is refused as not applying.
        if (command == "pack") return Pack(ParseFlags(argc, argv, 2, {"--bare", "--no-check"}));
        if (command == "unpack")
            return Unpack(ParseFlags(argc, argv, 2, {"--stored", "--bare", "--force"}));
        if (command == "list") return List(ParseFlags(argc, argv, 2, {"--stored", "--bare"}));
        if (command == "lzh-encode") return LzhEncode(ParseFlags(argc, argv, 2, {}));
        if (command == "lzh-decode")
            return LzhDecode(ParseFlags(argc, argv, 2, {"--max-size", "--max"}));
        std::fprintf(stderr, "skinpack: unknown command \"%s\"\n%s", argv[1], kUsage);
        return 2;
    } catch (const Failure& e) {
        std::fprintf(stderr, "skinpack: %s\n", e.message.c_str());
        return 1;
    } catch (const std::exception& e) {
        // Catches what the standard library throws by itself, such as file system errors from
        // calls made without an error code, so that they also end in a message and status 1.
        std::fprintf(stderr, "skinpack: %s\n", e.what());
        return 1;
    }
}
