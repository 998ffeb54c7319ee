// skinpack as a user runs it, and the skin the build packs with it.
#include "platform/skin/format/StoredSkin.h"

#include "SkinFixtures.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

using namespace telvane::skin;
using namespace telvane::skin::testing;
namespace fs = std::filesystem;

namespace {

// Result of one run of the tool. ok means that it could be started and exited with status 0, so a
// usage error, a refused skin and a death by signal all leave it false; tests that care which one
// happened look at err as well.
struct ToolRun {
    bool ok = false;
    std::string out, err;
};

// Runs the real executable and waits for it. args is taken by value because argv holds raw
// pointers into those strings, which have to stay alive and writable until the spawn returns. No
// shell is involved, so spaces or odd characters in a path reach the tool unchanged.
ToolRun Skinpack(std::vector<std::string> args) {
    std::vector<char*> argv = {const_cast<char*>(SKINPACK_EXE)};
    for (std::string& a : args)
        argv.push_back(a.data());
    // g_spawn_sync finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    ToolRun run;
    // This fails only when the process could not be run. An exit status other than 0 still counts
    // as a successful spawn and is judged below from status.
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
                      &status, &error)) {
        ADD_FAILURE() << "cannot run skinpack: " << error->message;
        g_error_free(error);
        return run;
    }
    // Turns the raw wait status into yes or no: true only for a normal exit with 0. The null error
    // pointer drops GLib's description, since the tool's own stderr is kept.
    run.ok = g_spawn_check_wait_status(status, nullptr);
    run.out = out ? out : "";
    run.err = err ? err : "";
    g_free(out);
    g_free(err);
    return run;
}

// Maps each file name in one folder to its contents, without going into subfolders. Comparing two
// such maps checks names, count and bytes at once, whatever order the directory iterator gives.
// Dotfiles are included, which the .bashrc member relies on.
std::map<std::string, Bytes> FilesIn(const fs::path& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename()] = ReadBytes(e.path());
    return files;
}

class SkinpackTool : public ::testing::Test {
protected:
    // Gives each test its own empty folder. create_directory returns false if the name is already
    // there, so the loop moves on: with a leftover skinpack-test-4711-0 the test gets
    // skinpack-test-4711-1. Other errors throw and end the loop.
    void SetUp() override {
        // Named in lower case, so that an absolute member name can point back into it.
        for (int i = 0; root.empty(); ++i) {
            const fs::path dir =
                fs::temp_directory_path() /
                ("skinpack-test-" + std::to_string(getpid()) + "-" + std::to_string(i));
            if (fs::create_directory(dir)) root = dir;
        }
    }
    // The error code overload keeps a cleanup problem from throwing out of the teardown.
    // remove_all deletes a symbolic link itself and not what it points to.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    fs::path root;
};

const fs::path kSkinSources = TELVANE_SKIN_SOURCES;

// Unpack gets no kind flag in either round, so this also checks that the tool tells a stored skin
// from a bare one by itself. Pack lower-cases names and skips dotfiles, so the source folder must
// hold only lower-case, visible names for the maps to match.
TEST_F(SkinpackTool, PackThenUnpackGivesBackTheSourceFiles) {
    const auto sources = FilesIn(kSkinSources);
    // Without this an empty or wrong source folder could make the comparison below pass on next to
    // nothing.
    ASSERT_GT(sources.size(), 1u);
    for (bool bare : {false, true}) {
        SCOPED_TRACE(bare ? "bare skin file" : "stored skin");
        const fs::path packed = root / (bare ? "skin.bare" : "skin.stored");
        const fs::path out = root / (bare ? "out-bare" : "out-stored");
        std::vector<std::string> pack = {"pack", kSkinSources.string(), packed.string()};
        // The flag goes in after the command word, which has to stay the first argument.
        if (bare) pack.insert(pack.begin() + 1, "--bare");
        const ToolRun p = Skinpack(pack);
        ASSERT_TRUE(p.ok) << p.err;
        const ToolRun u = Skinpack({"unpack", packed.string(), out.string()});
        ASSERT_TRUE(u.ok) << u.err;
        EXPECT_EQ(FilesIn(out), sources);
    }
}

TEST_F(SkinpackTool, StoredAndBareOutputsDifferByTheLengthWordOnly) {
    ASSERT_TRUE(Skinpack({"pack", kSkinSources.string(), (root / "s").string()}).ok);
    ASSERT_TRUE(Skinpack({"pack", "--bare", kSkinSources.string(), (root / "b").string()}).ok);
    const Bytes stored = ReadBytes(root / "s"), bare = ReadBytes(root / "b");
    // StoredSkinFile takes the length word off, so what remains must be as long as the bare
    // output. The next check skips the same four bytes by hand and compares the contents.
    EXPECT_EQ(StoredSkinFile(stored).value().size(), bare.size());
    EXPECT_TRUE(std::equal(bare.begin(), bare.end(), stored.begin() + 4));
}

TEST_F(SkinpackTool, ListShowsMembersAndColours) {
    ASSERT_TRUE(Skinpack({"pack", kSkinSources.string(), (root / "s").string()}).ok);
    const ToolRun l = Skinpack({"list", (root / "s").string()});
    ASSERT_TRUE(l.ok) << l.err;
    // The tool pads the size to ten columns and puts two spaces before the name. Searching for the
    // number, two spaces and the name matches that line without depending on the padding.
    for (const auto& [name, bytes] : FilesIn(kSkinSources))
        EXPECT_NE(l.out.find(std::to_string(bytes.size()) + "  " + name), std::string::npos)
            << name << " in\n"
            << l.out;
    EXPECT_NE(l.out.find("ButtonFace"), std::string::npos) << l.out;
}

// Member names come from the skin, so they must not steer where unpack writes.
class UnsafeMemberName : public SkinpackTool, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnsafeMemberName, IsRefusedAndNothingIsWritten) {
    // The target lies three levels below root, so that a name climbing out of it still lands where
    // the test can see it: ../../escaped.bmp would become root/a/escaped.bmp, not a file outside
    // the test folder.
    const fs::path dir = root / "a" / "b" / "target";
    fs::create_directories(dir);
    std::string name = GetParam();
    // The root folder is not known when the parameters are listed, so a marker stands there and
    // becomes a real absolute path here.
    if (name == "<absolute>") name = (root / "absolute.bmp").string();
    const Bytes skin =
        Stored(RawArchive(20000, "skin.ini\r\n" + name + "\r\n", {0, 5}, AsBytes("pwned")));
    WriteBytes(root / "evil.skin", skin);
    const ToolRun u = Skinpack({"unpack", (root / "evil.skin").string(), dir.string()});
    EXPECT_FALSE(u.ok);
    EXPECT_FALSE(u.err.empty());
    std::vector<fs::path> written;
    // Searches all of root, not just the target, because an escaped file would be elsewhere. The
    // input skin is the one file that the test itself wrote there.
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().filename() != "evil.skin") written.push_back(e.path());
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(written.empty()) << written.front();
}

// The names cover each kind of refusal except control characters: slashes going up, down and from
// the root, a backslash, a colon, the two folder names and the empty name.
INSTANTIATE_TEST_SUITE_P(Names, UnsafeMemberName,
                         ::testing::Values("../escaped.bmp", "../../escaped.bmp", "..", ".",
                                           "<absolute>", "sub/dir.bmp", "..\\escaped.bmp",
                                           "c:escaped.bmp", ""));

TEST_F(SkinpackTool, UnpackDoesNotFollowALinkInTheTargetFolder) {
    ASSERT_TRUE(Skinpack({"pack", kSkinSources.string(), (root / "s").string()}).ok);
    const fs::path dir = root / "target";
    fs::create_directories(dir);
    WriteBytes(root / "outside.txt", AsBytes("keep me"));
    // The link carries the name of a member of the packed skin. Writing through it would change
    // outside.txt, which is why that file's contents are compared after both attempts.
    fs::create_symlink(root / "outside.txt", dir / "telvane.ini");
    EXPECT_FALSE(Skinpack({"unpack", (root / "s").string(), dir.string()}).ok);
    EXPECT_EQ(ReadBytes(root / "outside.txt"), AsBytes("keep me"));

    // Not even when told to overwrite, and then nothing else is written either.
    const ToolRun forced = Skinpack({"unpack", "--force", (root / "s").string(), dir.string()});
    EXPECT_FALSE(forced.ok);
    EXPECT_NE(forced.err.find("telvane.ini"), std::string::npos) << forced.err;
    EXPECT_EQ(ReadBytes(root / "outside.txt"), AsBytes("keep me"));
    // The one entry left is the link. Only the count is checked, because reading the entry would
    // follow the link to outside.txt.
    EXPECT_EQ(FilesIn(dir).size(), 1u);
}

// A small skin that reads, with a dotfile among its members.
const char* kSmallDescription = "[Title]\r\nActive=title.bmp\r\n";

SkinArchive SmallArchive() {
    return Archive({Text("skin.ini", kSmallDescription), Member("title.bmp", Bmp(40, 24)),
                    Text(".bashrc", "from the skin")});
}

// Files already in the target folder are kept unless --force says otherwise.
class UnpackOverExistingFile : public SkinpackTool,
                               public ::testing::WithParamInterface<const char*> {};

// The file already there takes the place of a different member in each run. If the tool checked
// and wrote member by member, a clash on title.bmp or .bashrc would leave skin.ini behind, and the
// map comparison would show it.
TEST_P(UnpackOverExistingFile, IsRefusedWithoutForceAndNothingIsWritten) {
    const std::string name = GetParam();
    WriteBytes(root / "small.skin", Stored(SmallArchive()));
    const fs::path dir = root / "target";
    fs::create_directories(dir);
    WriteBytes(dir / name, AsBytes("mine"));

    const ToolRun refused = Skinpack({"unpack", (root / "small.skin").string(), dir.string()});
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.err.find((dir / name).string()), std::string::npos) << refused.err;
    EXPECT_EQ(FilesIn(dir), (std::map<std::string, Bytes>{{name, AsBytes("mine")}}));

    const ToolRun forced =
        Skinpack({"unpack", "--force", (root / "small.skin").string(), dir.string()});
    ASSERT_TRUE(forced.ok) << forced.err;
    // With --force the clashing file is replaced and the other members appear beside it, so the
    // folder must equal the archive exactly, dotfile included.
    std::map<std::string, Bytes> expected;
    for (const SkinMember& m : SmallArchive().members)
        expected[m.name] = m.data;
    EXPECT_EQ(FilesIn(dir), expected);
}

// The first member, the last (a dotfile) and one between.
INSTANTIATE_TEST_SUITE_P(Names, UnpackOverExistingFile,
                         ::testing::Values("skin.ini", "title.bmp", ".bashrc"));

// A skin that does not read cleanly is not unpacked at all.
struct DamagedSkinCase {
    // Also becomes the suffix of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    // A function rather than the bytes, so that the archive is encoded inside the test and not
    // while the parameters are being set up. Lambdas used here must not capture anything, or they
    // do not convert to a pointer.
    Bytes (*stored)();
    // Text that must appear both in unpack's stderr and in list's status line, so rewording a
    // message in the tool can mean changing it here.
    const char* fragment;
};

// GoogleTest finds this by the parameter's type, so it has to stay in the same namespace. Without
// it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const DamagedSkinCase& c, std::ostream* os) {
    *os << c.name;
}

class UnpackDamagedSkin : public SkinpackTool,
                          public ::testing::WithParamInterface<DamagedSkinCase> {};

TEST_P(UnpackDamagedSkin, IsRefusedAndNothingIsWritten) {
    WriteBytes(root / "damaged.skin", GetParam().stored());
    const fs::path dir = root / "target";
    const ToolRun u = Skinpack({"unpack", (root / "damaged.skin").string(), dir.string()});
    EXPECT_FALSE(u.ok);
    EXPECT_NE(u.err.find(GetParam().fragment), std::string::npos) << u.err;
    // The target was not created beforehand, so this checks that unpack judges the skin before it
    // even makes the folder.
    EXPECT_FALSE(fs::exists(dir));
}

// list says what unpack decides, and why.
TEST_P(UnpackDamagedSkin, ListSaysWhatUnpackDecides) {
    WriteBytes(root / "damaged.skin", GetParam().stored());
    const ToolRun l = Skinpack({"list", (root / "damaged.skin").string()});
    EXPECT_FALSE(l.ok);
    // The status line comes last in the listing. Its presence means that the tool's more lenient
    // first reading got through, so a case added here must be damage of that kind; a file which
    // fails the first reading prints no status at all.
    const std::size_t status = l.out.find("status: does not unpack: ");
    ASSERT_NE(status, std::string::npos) << l.out << l.err;
    // The search starts at the status line because a name such as spare.bmp already appears
    // further up in the member list, where it would prove nothing.
    EXPECT_NE(l.out.find(GetParam().fragment, status), std::string::npos) << l.out;
}

// The skin file with its last bytes gone, stored under a length word that matches again.
Bytes CutStoredSkin() {
    Bytes file = LzhufEncode(WriteSkinArchive(SmallArchive()).value()).value();
    // The length word is made from the shortened file, so it fits, and the missing 40 bytes can be
    // noticed only while decoding the stream.
    file.erase(file.end() - 40, file.end());
    return MakeStoredSkin(file).value();
}

INSTANTIATE_TEST_SUITE_P(
    Skins, UnpackDamagedSkin,
    ::testing::Values(
        DamagedSkinCase{"cut_with_its_length_word_fixed", CutStoredSkin, "packed data ends"},
        DamagedSkinCase{"bytes_after_the_stream",
                        [] {
                            Bytes file =
                                LzhufEncode(WriteSkinArchive(SmallArchive()).value()).value();
                            // The extra byte is counted in the new length word, so only a reader
                            // that wants the stream to end exactly with the file objects to it.
                            file.push_back(0);
                            return MakeStoredSkin(file).value();
                        },
                        "goes on for 1 bytes"},
        DamagedSkinCase{"bitmap_the_description_names_is_missing",
                        [] { return Stored(Archive({Text("skin.ini", kSmallDescription)})); },
                        "title.bmp"},
        DamagedSkinCase{"bitmap_with_a_gigabyte_header",
                        [] {
                            SkinArchive a = SmallArchive();
                            // Bytes 14 to 17 of a BMP hold the info-header size, lowest byte
                            // first. Setting the highest one to 0xF0 claims at least 0xF0000000,
                            // or 4026531840 bytes.
                            a.members[1].data[17] = 0xF0; // info-header size
                            return Stored(a);
                        },
                        "info header of"},
        DamagedSkinCase{"bitmap_nothing_names_is_broken",
                        [] {
                            SkinArchive a = SmallArchive();
                            // The description names only title.bmp, so loading the skin does not
                            // need this member. It is refused because unpack decodes each bitmap
                            // member, named or not.
                            a.members.push_back(Text("spare.bmp", "BM but nothing more"));
                            return Stored(a);
                        },
                        "spare.bmp"}),
    [](const auto& info) { return std::string(info.param.name); });

// Cuts and flipped bytes anywhere in a stored skin (its length word fixed, as a copy cut short
// and stored again would have it): list's exit status is unpack's every time, and a cut stream
// is blamed on the member it was coding.
TEST_F(SkinpackTool, ListAndUnpackAgreeOnDamagedSkins) {
    ASSERT_TRUE(Skinpack({"pack", kSkinSources.string(), (root / "good").string()}).ok);
    const Bytes good = ReadBytes(root / "good");
    const auto inner = StoredSkinFile(good).value();
    // inner is a span and owns no bytes, so a copy is made from which the cut and flipped variants
    // are built.
    const Bytes file(inner.begin(), inner.end());
    struct Damage {
        std::string name;
        Bytes stored;
        // True for a shortened stream, where the status line must also say which part was hit; a
        // flipped byte carries no such promise.
        bool cut;
    };
    std::vector<Damage> damages;
    for (std::size_t keep : {file.size() - 1, file.size() - 7, file.size() * 3 / 4, file.size() / 2,
                             file.size() / 5, std::size_t{40}, std::size_t{9}}) {
        Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep));
        damages.push_back({"cut to " + std::to_string(keep), MakeStoredSkin(cut).value(), true});
    }
    // Starts at 4 to leave the unpacked size in the header alone, then spreads the flips evenly:
    // for a file of 10000 bytes the step is 434, which gives 24 positions. The file must have at
    // least 23 bytes, or the step would be 0 and the loop would not end.
    for (std::size_t at = 4; at < file.size(); at += file.size() / 23) {
        Bytes flipped = file;
        flipped[at] ^= 0x5A;
        damages.push_back(
            {"byte " + std::to_string(at) + " flipped", MakeStoredSkin(flipped).value(), false});
    }
    int refused = 0;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        WriteBytes(root / "damaged.skin", d.stored);
        // Files from the previous round would make unpack refuse to overwrite them, and it would
        // then disagree with list for a reason that has nothing to do with the damage.
        fs::remove_all(root / "out");
        const ToolRun l = Skinpack({"list", (root / "damaged.skin").string()});
        const ToolRun u =
            Skinpack({"unpack", (root / "damaged.skin").string(), (root / "out").string()});
        // Agreement is all that is asked here. A flipped byte may still give a skin that reads,
        // and then both must accept it.
        EXPECT_EQ(l.ok, u.ok) << l.out << l.err << "\nunpack: " << u.err;
        if (!u.ok) ++refused;
        if (l.ok) {
            EXPECT_NE(l.out.find("status: loads"), std::string::npos) << l.out;
        }
        // When even the lenient reading fails, list stops before it prints anything, so there is
        // no status line to look at.
        if (d.cut && !l.out.empty()) {
            const std::size_t status = l.out.find("status: does not unpack: ");
            ASSERT_NE(status, std::string::npos) << l.out;
            const std::string line = l.out.substr(status);
            EXPECT_TRUE(line.find("member \"") != std::string::npos ||
                        line.find("member list") != std::string::npos)
                << line;
        }
    }
    // Seven is the number of cut lengths above and has to follow that list. Refused flips are
    // counted too, so the total may be higher.
    EXPECT_GE(refused, 7) << "every cut is refused";
}

TEST_F(SkinpackTool, PackRefusesAFolderThatDoesNotMakeASkin) {
    const fs::path src = root / "src";
    fs::create_directories(src);
    WriteBytes(src / "skin.ini", AsBytes("[Title]\nActive=missing.bmp\n"));
    const ToolRun p = Skinpack({"pack", src.string(), (root / "out").string()});
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.err.find("missing.bmp"), std::string::npos) << p.err;
    EXPECT_FALSE(fs::exists(root / "out"));

    // Supplies the bitmap that was missing, which leaves the clash between the two names as the
    // reason for the second refusal.
    WriteBytes(src / "missing.bmp", Bmp(2, 2));
    WriteBytes(src / "MISSING.bmp", Bmp(3, 3));
    EXPECT_FALSE(Skinpack({"pack", src.string(), (root / "out").string()}).ok)
        << "two files with one lower-case name";
}

TEST_F(SkinpackTool, LzhCommandsRoundTripAndRefuseBadInput) {
    const fs::path vectors = fs::path(TELVANE_TEST_DATA_DIR) / "lzhuf";
    const fs::path packed = root / "p.lzh", unpacked = root / "u.bin";
    ASSERT_TRUE(
        Skinpack({"lzh-encode", (vectors / "07_mixed130k.bin").string(), packed.string()}).ok);
    ASSERT_TRUE(Skinpack({"lzh-decode", packed.string(), unpacked.string()}).ok);
    EXPECT_EQ(ReadBytes(unpacked), ReadBytes(vectors / "07_mixed130k.bin"));

    EXPECT_FALSE(
        Skinpack({"lzh-decode", (vectors / "12_header_short.lzh").string(), (root / "x").string()})
            .ok);
    // The packed file has just been decoded without trouble, so the limit of 1000 bytes is what
    // refuses it. This also exercises the short spelling of --max-size.
    EXPECT_FALSE(
        Skinpack({"lzh-decode", "--max", "1000", packed.string(), (root / "y").string()}).ok);
    EXPECT_FALSE(fs::exists(root / "x"));
    EXPECT_FALSE(fs::exists(root / "y"));
}

// lzh-decode takes the output size from the header, up to a limit, and wants exactly that.
struct LzhDecodeCase {
    const char* name;
    Bytes (*packed)();
    std::vector<std::string> options;
    const char* fragment;
};

void PrintTo(const LzhDecodeCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds a 12-byte file: the claimed size in four bytes, lowest first, then eight zero bytes. For
// 67108865 the header is 01 00 00 04. It tests how a claim is judged without needing a large file.
Bytes Claiming(std::uint32_t u) {
    Bytes p;
    PutLe32(p, u);
    p.resize(12, 0);
    return p;
}

class LzhDecodeRefusal : public SkinpackTool,
                         public ::testing::WithParamInterface<LzhDecodeCase> {};

TEST_P(LzhDecodeRefusal, NamesTheReasonAndWritesNothing) {
    const LzhDecodeCase& c = GetParam();
    WriteBytes(root / "in.lzh", c.packed());
    std::vector<std::string> args = {"lzh-decode"};
    // Options go between the command and the two paths, and the input path comes before the output
    // path.
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back((root / "in.lzh").string());
    args.push_back((root / "out.bin").string());
    const ToolRun d = Skinpack(args);
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.err.find(c.fragment), std::string::npos) << d.err;
    EXPECT_FALSE(fs::exists(root / "out.bin"));
}

Bytes LzhVector(const char* name) {
    return ReadBytes(fs::path(TELVANE_TEST_DATA_DIR) / "lzhuf" / name);
}

// The first two cases share one header, 67108865, one byte above the default of 64 MiB. Under the
// default the limit refuses it; raised to 134217728 the limit lets it pass, and the few bytes that
// follow are then found too short for such a size.
INSTANTIATE_TEST_SUITE_P(
    Streams, LzhDecodeRefusal,
    ::testing::Values(
        LzhDecodeCase{"above_the_default_limit",
                      [] { return Claiming((64u << 20) + 1); },
                      {},
                      "more than the limit of 67108864"},
        // Raised, the limit lets the header through to the next check.
        LzhDecodeCase{"raised_limit",
                      [] { return Claiming((64u << 20) + 1); },
                      {"--max-size", "134217728"},
                      "cannot hold"},
        LzhDecodeCase{"lowered_limit",
                      [] { return LzhVector("05_text20k.lzh"); },
                      {"--max-size", "20028"},
                      "more than the limit of 20028"},
        LzhDecodeCase{"cut", [] { return LzhVector("09_truncated.lzh"); }, {}, "ends"},
        LzhDecodeCase{
            "header_claiming_more", [] { return LzhVector("10_overclaim.lzh"); }, {}, "ends after"},
        LzhDecodeCase{"header_claiming_less",
                      [] { return LzhVector("11_underclaim.lzh"); },
                      {},
                      "codes more than"}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit is inclusive: a file whose output is exactly as long as the limit must decode.
// Together with the refusals above, this pins the comparison from both sides.
TEST_F(SkinpackTool, LzhDecodeTakesExactlyTheLimitItIsGiven) {
    const Bytes original = LzhVector("05_text20k.bin");
    WriteBytes(root / "in.lzh", LzhVector("05_text20k.lzh"));
    const std::string limit = std::to_string(original.size());
    const ToolRun d = Skinpack({"lzh-decode", "--max-size", limit, (root / "in.lzh").string(),
                                (root / "out.bin").string()});
    ASSERT_TRUE(d.ok) << d.err;
    EXPECT_EQ(ReadBytes(root / "out.bin"), original);
}

TEST_F(SkinpackTool, UsageErrorsFail) {
    EXPECT_FALSE(Skinpack({}).ok);
    EXPECT_FALSE(Skinpack({"frobnicate"}).ok);
    EXPECT_FALSE(Skinpack({"pack", kSkinSources.string()}).ok);
    EXPECT_FALSE(Skinpack({"list", "--max", "3", (root / "s").string()}).ok);
    EXPECT_FALSE(Skinpack({"list", "--force", (root / "s").string()}).ok);
    // A minus sign needs its own check in the tool, because strtoull accepts it and wraps -1 round
    // to a huge count.
    EXPECT_FALSE(Skinpack({"lzh-decode", "--max-size", "-1", "a", "b"}).ok);
    EXPECT_FALSE(Skinpack({"list", (root / "does-not-exist").string()}).ok);
}

// --- The skin the build packs ------------------------------------------------------------------

TEST(OwnSkin, LoadsWithEveryPieceTheEngineDraws) {
    const StoredSkinResult r = ReadStoredSkin(ReadBytes(TELVANE_STORED_SKIN));
    ASSERT_EQ(r.status, StoredSkinResult::Status::Loaded) << r.message;
    const Skin& s = r.skin;
    const SkinColours& c = s.colours;
    // Each colour is optional in the type, so a skin can leave one out; this test asks the built
    // skin for all of those listed.
    for (const auto* colour :
         {&c.buttonFace, &c.buttonText, &c.buttonTextHot, &c.buttonTextPressed,
          &c.buttonTextDefault, &c.disabledText, &c.titleText, &c.titleTextInactive, &c.menuText,
          &c.menuTextSelected, &c.menuSelected})
        EXPECT_TRUE(colour->has_value());

    EXPECT_FALSE(s.title.active.empty());
    EXPECT_FALSE(s.title.inactive.empty());
    EXPECT_EQ(s.title.active.height, s.title.height);
    EXPECT_FALSE(s.border.active.image.empty());
    EXPECT_FALSE(s.border.inactive.image.empty());
    EXPECT_GT(s.border.active.margins.left, 0);
    EXPECT_GT(s.border.active.margins.bottom, 0);
    EXPECT_TRUE(s.button.present());
    EXPECT_FALSE(s.menu.frame.image.empty());

    // Caption buttons sit inside the title bar, right to left, without overlapping.
    const CaptionButton* order[] = {&s.close, &s.maximize, &s.minimize};
    // right is a button's distance from the right end of the bar, so right plus width is its left
    // edge measured the same way. A button at 4 with a width of 20 ends at 24, and the next must
    // start at 24 or more.
    int leftEdgeOfPrevious = 0;
    for (const CaptionButton* b : order) {
        ASSERT_TRUE(b->present());
        EXPECT_LE(b->top + b->height, s.title.height);
        EXPECT_GE(b->right, leftEdgeOfPrevious);
        leftEdgeOfPrevious = b->right + b->width;
    }
    EXPECT_TRUE(s.restore.present());
    // Restore takes maximize's place, so it is compared with that button and kept out of the
    // overlap loop.
    EXPECT_EQ(s.restore.right, s.maximize.right);

    // The title bar and frame are opaque: nothing behind them shows through.
    for (const Image* img : {&s.title.active, &s.title.inactive, &s.border.active.image})
        for (std::uint32_t px : img->pixels)
            ASSERT_EQ(px >> 24, 0xFFu);
}

} // namespace
