/*
 * Checks MoveIntoPlace on real files, with the target free or taken and replacing allowed or not,
 * first within one file system and then across two. Each move must either put the new data under
 * the target name or leave both files as they were and give a reason. Folder supplies temporary
 * directories that are removed when a test ends, and Check runs one row of the table in them.
 */
#include "platform/browser/FileMoves.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

using telvane::browser::MoveIntoPlace;

namespace {

// A file that cannot be opened reads as an empty string, so the texts compared are never empty.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the data is in the file before
    // the move starts.
    std::ofstream(path) << text;
}

bool Exists(const std::string& path) {
    return g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

// A folder of its own, removed with what is in it.
struct Folder {
    explicit Folder(const char* under = nullptr) {
        std::string tmpl = std::string(under ? under : g_get_tmp_dir()) + "/movetest-XXXXXX";
        // g_mkdtemp fills in the X's within tmpl itself and returns null on failure; path then
        // stays empty, which the tests check before using the folder.
        char* made = g_mkdtemp(tmpl.data());
        if (made) path = made;
    }
    ~Folder() {
        if (path.empty()) return;
        if (GDir* d = g_dir_open(path.c_str(), 0, nullptr)) {
            // Removes plain files only; a subfolder would stay and make the g_rmdir below fail.
            while (const char* n = g_dir_read_name(d))
                g_unlink((path + "/" + n).c_str());
            g_dir_close(d);
        }
        g_rmdir(path.c_str());
    }
    std::string operator/(const char* name) const { return path + "/" + name; }
    std::string path;
};

struct Case {
    const char* name;
    bool targetExists;
    bool mayReplace;
    bool moved;
};

const Case kCases[] = {
    {"a new name", false, false, true},
    {"a new name, replacing allowed", false, true, true},
    {"an existing name, not to be replaced", true, false, false},
    {"an existing name, replacing allowed", true, true, true},
};

void Check(const Folder& from, const Folder& to, const Case& c) {
    SCOPED_TRACE(c.name);
    std::string source = from / "report.part", target = to / "report.pdf";
    Write(source, "new report");
    if (c.targetExists) Write(target, "the user's own file");
    std::string error;
    EXPECT_EQ(MoveIntoPlace(source, target, c.mayReplace, error), c.moved);
    if (c.moved) {
        EXPECT_EQ(Read(target), "new report");
        EXPECT_FALSE(Exists(source));
        EXPECT_EQ(error, "");
    } else {
        EXPECT_EQ(Read(target), "the user's own file") << "an existing file is never touched";
        EXPECT_EQ(Read(source), "new report") << "the data stays where it was";
        EXPECT_NE(error, "");
    }
    // Rows share their folders and file names, so both files must go or the next row would not
    // start from its own targetExists. After a successful move the source is already gone and this
    // call just fails.
    g_unlink(source.c_str());
    g_unlink(target.c_str());
}

} // namespace

TEST(FileMoves, InTheSameFileSystem) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    for (const Case& c : kCases)
        Check(folder, folder, c);
}

TEST(FileMoves, ToAnotherFileSystem) {
    Folder here, there("/dev/shm");
    struct stat a {
    }, b{};
    // Equal device numbers mean one file system, where a plain rename would do and the crossing
    // would go untested.
    if (there.path.empty() || g_stat(here.path.c_str(), &a) != 0 ||
        g_stat(there.path.c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system beside the temporary folder";
    for (const Case& c : kCases)
        Check(here, there, c);
}

TEST(FileMoves, AMissingFolderSaysWhyAndKeepsTheData) {
    Folder folder;
    std::string source = folder / "report.part";
    Write(source, "new report");
    std::string error;
    EXPECT_FALSE(MoveIntoPlace(source, folder / "gone/report.pdf", false, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_EQ(Read(source), "new report");
}
