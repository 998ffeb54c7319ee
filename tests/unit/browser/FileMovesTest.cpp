/*
 * Tests how finished downloads get their final name and how the private folders that hold them are
 * made and cleared. One table of cases describes what may already sit at the wanted name; Check
 * sets each case up, calls MoveIntoPlace and looks at every file involved. The table runs twice,
 * within one file system and across two, because a plain rename cannot cross that border. The
 * PrivateFolder tests then cover permissions, sweeping of leftovers and a root that is a link.
 */
#include "platform/browser/FileMoves.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

using telvane::browser::MoveIntoPlace;

namespace {

// A file that cannot be opened reads as an empty string, so comparing with the expected text fails
// instead of throwing.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the next line runs.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// This test follows links, so a dangling link counts as not existing.
bool Exists(const std::string& path) {
    return g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

// A folder of its own, removed with what is in it.
struct Folder {
    explicit Folder(const char* under = nullptr) {
        std::string tmpl = std::string(under ? under : g_get_tmp_dir()) + "/movetest-XXXXXX";
        // g_mkdtemp fills in the X's in place and returns null on failure; path then stays empty,
        // which the tests and the destructor look for.
        char* made = g_mkdtemp(tmpl.data());
        if (made) path = made;
    }
    // Only one level is cleared: g_unlink does not remove folders, and g_rmdir needs an empty one.
    // A test that makes a subfolder has to remove it before this runs.
    ~Folder() {
        if (path.empty()) return;
        if (GDir* d = g_dir_open(path.c_str(), 0, nullptr)) {
            while (const char* n = g_dir_read_name(d))
                g_unlink((path + "/" + n).c_str());
            g_dir_close(d);
        }
        g_rmdir(path.c_str());
    }
    std::string operator/(const char* name) const { return path + "/" + name; }
    std::string path;
};

// What stands at the wanted name before the move.
enum class AtName { Nothing, OtherFile, AgreedFile, SwappedFile, Link, DanglingLink };

struct Case {
    const char* name;
    AtName there;
    const char* placedAs; // where the data ends up
};

const Case kCases[] = {
    {"a free name", AtName::Nothing, "report.pdf"},
    {"a taken name gets the next free one", AtName::OtherFile, "report (2).pdf"},
    {"the file the user agreed to replace", AtName::AgreedFile, "report.pdf"},
    {"agreed, but another file is there now", AtName::SwappedFile, "report (2).pdf"},
    {"a link to the user's other file", AtName::Link, "report (2).pdf"},
    {"a link to nowhere", AtName::DanglingLink, "report (2).pdf"},
};

// Runs one case and leaves the folders as it found them. It returns void because the ASSERT macros
// need that; a failed one leaves this function but not the calling test.
void Check(const Folder& from, const Folder& to, const Folder& home, const Case& c) {
    SCOPED_TRACE(c.name);
    std::string source = from / "data", target = to / "report.pdf";
    std::string other = home / ".bashrc";
    Write(source, "new report");
    Write(other, "the user's settings");
    // Left as it is, this means that the user agreed to replace nothing. Only two of the cases
    // fill it in.
    telvane::browser::FileIdentity agreed;
    switch (c.there) {
    case AtName::Nothing:
        break;
    case AtName::OtherFile:
        Write(target, "the user's own file");
        break;
    case AtName::AgreedFile:
        Write(target, "the user's own file");
        agreed = telvane::browser::RegularFileAt(target);
        break;
    case AtName::SwappedFile:
        Write(target, "the user's own file");
        agreed = telvane::browser::RegularFileAt(target);
        // The agreed file is renamed, not deleted, so it still exists when the next line creates
        // its successor. Its inode number therefore cannot be reused, and the two are certain to
        // be different files.
        g_rename(target.c_str(), (to / "kept").c_str());
        Write(target, "someone else's file");
        break;
    case AtName::Link:
        ASSERT_EQ(symlink(other.c_str(), target.c_str()), 0);
        break;
    case AtName::DanglingLink:
        ASSERT_EQ(symlink((home / "nothing").c_str(), target.c_str()), 0);
        break;
    }
    std::string placed, error;
    ASSERT_TRUE(MoveIntoPlace(source, to.path, "report.pdf", agreed, 255, placed, error)) << error;
    EXPECT_EQ(placed, to / c.placedAs);
    EXPECT_EQ(Read(placed), "new report");
    EXPECT_TRUE(telvane::browser::RegularFileAt(placed).Known()) << "a file of its own";
    // The source must be gone even where the data had to be copied to another file system.
    EXPECT_FALSE(Exists(source));
    EXPECT_EQ(Read(other), "the user's settings") << "no link is followed";
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(Exists(home / "nothing"));
    if (c.there == AtName::SwappedFile) {
        EXPECT_EQ(Read(target), "someone else's file");
    } else if (c.there == AtName::OtherFile) {
        EXPECT_EQ(Read(target), "the user's own file");
    } else if (c.there == AtName::Link || c.there == AtName::DanglingLink) {
        // Looks at the link itself, which must still be there beside the new "report (2).pdf".
        EXPECT_TRUE(g_file_test(target.c_str(), G_FILE_TEST_IS_SYMLINK));
    }
    // The next case uses the same folders, and a name left behind would push its file on to
    // another number. Names that this case did not create simply fail to unlink.
    for (const char* n : {"report.pdf", "report (2).pdf", "kept"})
        g_unlink((to / n).c_str());
    g_unlink(other.c_str());
}

} // namespace

TEST(FileMoves, InTheSameFileSystem) {
    Folder folder, home;
    ASSERT_FALSE(folder.path.empty());
    for (const Case& c : kCases)
        Check(folder, folder, home, c);
}

TEST(FileMoves, ToAnotherFileSystem) {
    Folder here, there("/dev/shm");
    struct stat a {
    }, b{};
    // Differing device numbers prove that there are two file systems. Where /dev/shm is missing,
    // or the temporary folder lies on it too, the test is skipped.
    if (there.path.empty() || g_stat(here.path.c_str(), &a) != 0 ||
        g_stat(there.path.c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system beside the temporary folder";
    for (const Case& c : kCases)
        Check(here, there, here, c);
}

TEST(FileMoves, AMissingFolderSaysWhyAndKeepsTheData) {
    Folder folder;
    std::string source = folder / "data";
    Write(source, "new report");
    std::string placed, error;
    // The empty braces are an identity for which nobody agreed to a replacement.
    EXPECT_FALSE(MoveIntoPlace(source, folder / "gone", "report.pdf", {}, 255, placed, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_EQ(Read(source), "new report");
}

TEST(PrivateFolder, IsPrivateAndGoesWithWhatItHolds) {
    Folder cache;
    std::string root = cache / "downloads", error;
    auto folder = telvane::browser::PrivateFolder::Make(root, error);
    ASSERT_TRUE(folder) << error;
    struct stat st {};
    ASSERT_EQ(g_stat(folder->Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(g_stat(root.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    Write(folder->Path() + "/data.wkdownload", "half");
    std::string path = folder->Path();
    // A running download's folder is left alone; one left by an ended program goes.
    telvane::browser::PrivateFolder::Sweep(root);
    EXPECT_TRUE(Exists(path + "/data.wkdownload"));
    // Made by hand, so no PrivateFolder object in the program stands for it.
    std::string leftover = root + "/left";
    g_mkdir(leftover.c_str(), 0700);
    Write(leftover + "/data", "old");
    telvane::browser::PrivateFolder::Sweep(root);
    EXPECT_FALSE(Exists(leftover));
    // Destroying the object removes its folder together with the half-written file in it.
    folder.reset();
    EXPECT_FALSE(Exists(path));
    // The root outlives the PrivateFolder, and Folder's destructor does not remove subfolders.
    g_rmdir(root.c_str());
}

TEST(PrivateFolder, AWideRootIsMadePrivateALinkIsRefused) {
    Folder cache, elsewhere;
    std::string root = cache / "downloads", error;
    g_mkdir(root.c_str(), 0777);
    // The umask cuts the mode given to g_mkdir, for example to 0755 with 022; chmod sets all the
    // bits.
    chmod(root.c_str(), 0777);
    auto folder = telvane::browser::PrivateFolder::Make(root, error);
    ASSERT_TRUE(folder) << error;
    struct stat st {};
    ASSERT_EQ(g_stat(root.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    folder.reset();
    g_rmdir(root.c_str());
    std::string linked = cache / "linked";
    // The link leads to an existing folder of the same user, so being a link is the only reason
    // left to refuse it.
    ASSERT_EQ(symlink(elsewhere.path.c_str(), linked.c_str()), 0);
    EXPECT_FALSE(telvane::browser::PrivateFolder::Make(linked, error));
    EXPECT_NE(error, "");
    g_unlink(linked.c_str());
}
