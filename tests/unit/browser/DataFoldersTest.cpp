/*
 * Checks on real files how damaged SQLite databases are set aside, how website databases are
 * found, how private folders are made, and how unusable home and XDG variables are replaced. Each
 * test works below a fresh temporary folder that the fixture makes and removes, so files of one
 * test are not seen by another. The umask and the environment belong to the whole process instead,
 * so the tests that change them put the old values back in their last lines.
 */
#include "platform/browser/DataFolders.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace telvane::browser;
namespace fs = std::filesystem;

namespace {

class DataFolders : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "data-folders-XXXXXX").string();
        // mkdtemp writes the real name over the X's in place, so it needs a writable buffer, and
        // root_ can take the name only afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
    }
    void TearDown() override {
        // Entries can be deleted only from a folder their owner may write and search, so those
        // bits come back before the removal.
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root_);
    }
    // A small database with one table of enough rows to span several pages.
    void MakeDatabase(const std::string& path) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // 400 rows of 100 digits make at least 40,000 bytes, and the index holds the same text
        // again. Cutting the file in half therefore loses whole pages that its header still
        // counts.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE t (v TEXT);"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                               "WHERE i < 400) INSERT INTO t SELECT printf('%0100d', i) FROM n;"
                               "CREATE INDEX ti ON t (v);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // Replaces whatever the file held. The stream is a temporary, so the text is flushed and the
    // file closed before the caller's next step reads it.
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string root_;
};

// Matching by the start of the name lets one call count a moved database together with its journal
// and any later copies.
std::vector<std::string> Kept(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with(prefix)) found.push_back(e.path().string());
    return found;
}

// Each case makes a sound database in a folder of its own, lets its function spoil it, and then
// looks at both what CheckDatabase reports and what is left on disk. An empty error is expected
// even for damage, because moving the file aside succeeded.
TEST_F(DataFolders, DamagedDatabasesAreMovedAsideWholeAndSoundOnesStay) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
        bool damaged;
    };
    const Case cases[] = {
        {"sound", [](const std::string&) {}, false},
        {"garbage", [](const std::string& p) { Write(p, std::string(5000, 'x')); }, true},
        {"empty", [](const std::string& p) { Write(p, ""); }, true},
        {"truncated", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }, true},
        {"folder",
         [](const std::string& p) {
             // The folder that takes the database's place is not empty, so it could not be cleared
             // away with a simple rmdir; it has to be moved as a whole.
             fs::remove(p);
             fs::create_directories(p + "/inside");
         },
         true},
        {"read-only", [](const std::string& p) { chmod(p.c_str(), 0444); }, false},
    };
    // A fixed time puts both checks of a case in the same second, which forces the clash of names
    // tested below. It falls in 2023, hence the names beginning ".damaged-20".
    const std::time_t when = 1700000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = root_ + "/" + c.name;
        fs::create_directories(dir);
        std::string db = dir + "/cookies.sqlite";
        MakeDatabase(db);
        // SQLite looks for a journal by the database's name, so one left behind would be matched
        // with the next database made there. The two have to move together.
        Write(db + "-journal", "left over");
        c.damage(db);
        // The sound cases are checked without a leftover journal, so that only the database itself
        // decides the result.
        if (!c.damaged) fs::remove(db + "-journal");

        DatabaseCheck found = CheckDatabase(db, when);
        EXPECT_EQ(found.damaged, c.damaged);
        EXPECT_EQ(found.error, "");
        if (c.damaged) {
            EXPECT_FALSE(fs::exists(db));
            ASSERT_EQ(Kept(dir, "cookies.sqlite.damaged-").size(), 2u)
                << "the file and its journal";
            EXPECT_TRUE(found.keptAs.starts_with(db + ".damaged-20"));
            EXPECT_TRUE(fs::exists(found.keptAs + "-journal"));
            // Damaged again the same second: kept under another name, nothing overwritten.
            Write(db, "garbage again");
            DatabaseCheck again = CheckDatabase(db, when);
            EXPECT_TRUE(again.damaged);
            EXPECT_NE(again.keptAs, found.keptAs);
            // The second damaged file had no journal beside it, so it adds one name to the two
            // already kept: 2 + 1 = 3.
            EXPECT_EQ(Kept(dir, "cookies.sqlite.damaged-").size(), 3u);
        } else {
            EXPECT_TRUE(fs::is_regular_file(db));
            EXPECT_TRUE(Kept(dir, "cookies.sqlite.damaged-").empty());
            struct stat st;
            ASSERT_EQ(stat(db.c_str(), &st), 0);
            // This matters for the read-only case, which starts at mode 0444: the database is
            // sound, so it stays in place and only its owner's write bit is restored.
            EXPECT_TRUE(st.st_mode & S_IWUSR) << "write permission given back";
        }
    }
    // A database that does not exist yet is not a damaged one.
    EXPECT_FALSE(CheckDatabase(root_ + "/none.sqlite", when).damaged);
}

// cookies.sqlite is listed although it is not made here, while the salt file in the same tree is
// passed over. The result is sorted because a directory is read in no fixed order.
TEST_F(DataFolders, WebsiteDatabasesFindsCookiesAndLocalStorage) {
    fs::create_directories(root_ + "/storage/a1/b2/LocalStorage");
    fs::create_directories(root_ + "/localstorage");
    Write(root_ + "/storage/a1/b2/LocalStorage/localstorage.sqlite3", "");
    Write(root_ + "/storage/salt", "");
    Write(root_ + "/localstorage/http_h_0.localstorage", "");
    auto found = WebsiteDatabases(root_);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{
                         root_ + "/cookies.sqlite", root_ + "/localstorage/http_h_0.localstorage",
                         root_ + "/storage/a1/b2/LocalStorage/localstorage.sqlite3"}));
}

TEST_F(DataFolders, PrivateFoldersUnderTheUsualUmask) {
    // With this umask a folder made with the usual mode 0777 would end up as 0755, so the 0700
    // expected below must come from MakePrivateFolder itself.
    mode_t old = umask(022);
    std::string data = root_ + "/share/telvane";
    std::string error;
    ASSERT_TRUE(MakePrivateFolder(data, "web", &error)) << error;
    // Gives 0 when the path cannot be read, so a folder that was not made fails the comparison
    // with 0700. The mask drops the file type and keeps the permission bits.
    auto mode = [](const std::string& p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    EXPECT_EQ(mode(data), 0700u);
    EXPECT_EQ(mode(data + "/web"), 0700u);
    // Wider ones, as an older run left them, are narrowed.
    chmod(data.c_str(), 0755);
    chmod((data + "/web").c_str(), 0775);
    ASSERT_TRUE(MakePrivateFolder(data, "web", &error)) << error;
    EXPECT_EQ(mode(data), 0700u);
    EXPECT_EQ(mode(data + "/web"), 0700u);
    // A link in their place is not followed.
    fs::create_directories(root_ + "/elsewhere");
    chmod((root_ + "/elsewhere").c_str(), 0755);
    fs::create_directory_symlink(root_ + "/elsewhere", root_ + "/linked");
    EXPECT_FALSE(MakePrivateFolder(root_ + "/linked", "", &error));
    // The target still has its wider mode, which shows that the refusal came before anything was
    // changed through the link.
    EXPECT_EQ(mode(root_ + "/elsewhere"), 0755u);
    // Below a file, nothing can be made.
    Write(root_ + "/file", "x");
    EXPECT_FALSE(MakePrivateFolder(root_ + "/file/telvane", "web", &error));
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
    umask(old);
}

// A folder is usable if it can be written or could be made; a file on the way, a relative path, or
// a place where nothing can be made rules it out. The reason comes back as an errno value.
TEST_F(DataFolders, UsableFolders) {
    Write(root_ + "/file", "x");
    int error = 0;
    EXPECT_TRUE(UsableFolder(root_, &error));
    EXPECT_TRUE(UsableFolder(root_ + "/missing/below", &error)) << "made when needed";
    EXPECT_FALSE(UsableFolder(root_ + "/file", &error));
    EXPECT_EQ(error, ENOTDIR);
    EXPECT_FALSE(UsableFolder(root_ + "/file/below", &error));
    EXPECT_EQ(error, ENOTDIR);
    EXPECT_FALSE(UsableFolder("relative/path", &error));
    EXPECT_FALSE(UsableFolder("/proc/telvane-nowhere", &error)) << "nothing is made in /proc";
    EXPECT_EQ(Kept(root_, ".telvane-check").size(), 0u) << "the trial leaves nothing";
}

TEST_F(DataFolders, EnvironmentFallsBackToGLibsDefaultsThenToAFolderOfTheRun) {
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved;
    for (const char* n :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const char* v = std::getenv(n);
        // The value is copied because later setenv calls may invalidate the pointer from getenv.
        // The flag tells an unset variable from an empty one, which have to be restored
        // differently.
        saved.push_back({n, v ? v : "", v != nullptr});
    }
    std::string home = root_ + "/home";
    fs::create_directories(home);
    Write(root_ + "/file", "x");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1); // missing: made when needed
    setenv("XDG_DATA_HOME", (root_ + "/file").c_str(), 1);
    setenv("XDG_CACHE_HOME", "relative", 1);
    setenv("XDG_RUNTIME_DIR", (root_ + "/file").c_str(), 1);

    EnvironmentCheck check = CheckEnvironment();
    // HOME is good and the missing config folder can be made, so only the other three variables
    // are noted, in the order checked below.
    ASSERT_EQ(check.notes.size(), 3u);
    EXPECT_EQ(check.notes[0].variable, "XDG_DATA_HOME");
    EXPECT_EQ(check.notes[0].error, ENOTDIR);
    EXPECT_EQ(check.notes[0].replacement, home + "/.local/share");
    EXPECT_EQ(std::getenv("XDG_DATA_HOME"), nullptr) << "GLib's default in its place";
    EXPECT_EQ(check.notes[1].variable, "XDG_CACHE_HOME");
    EXPECT_EQ(check.notes[2].variable, "XDG_RUNTIME_DIR");
    EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), nullptr);
    EXPECT_STREQ(std::getenv("XDG_CONFIG_HOME"), (root_ + "/config").c_str());
    // With a good HOME the defaults below it will do, so no folder of the run is needed.
    EXPECT_TRUE(check.temporaryRoot.empty());

    // A home that is a file: the user's home from the password database, or else a folder
    // of the run's own; either way every folder the engine binds is usable afterwards.
    setenv("HOME", (root_ + "/file").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/file").c_str(), 1);
    check = CheckEnvironment();
    ASSERT_FALSE(check.notes.empty());
    EXPECT_EQ(check.notes[0].variable, "HOME");
    EXPECT_EQ(check.notes[0].error, ENOTDIR);
    const char* nowHome = std::getenv("HOME");
    EXPECT_TRUE(!nowHome || std::string(nowHome) != root_ + "/file");
    for (auto [var, below] : {std::pair{"XDG_CONFIG_HOME", "/.config"},
                              {"XDG_DATA_HOME", "/.local/share"},
                              {"XDG_CACHE_HOME", "/.cache"}}) {
        const char* v = std::getenv(var);
        // An unset variable means GLib's default below the home, and the first note holds the home
        // now in use: a replacement of /x gives /x/.config for XDG_CONFIG_HOME.
        std::string folder = v ? v : check.notes[0].replacement + below;
        int error = 0;
        EXPECT_TRUE(UsableFolder(folder, &error)) << var << " " << folder;
    }
    if (!check.temporaryRoot.empty()) {
        // CheckEnvironment leaves its temporary folder in place for the run, so whoever called it
        // has to remove it.
        RemoveTree(check.temporaryRoot);
        EXPECT_FALSE(fs::exists(check.temporaryRoot));
    }

    for (const Saved& s : saved)
        s.set ? setenv(s.name, s.value.c_str(), 1) : unsetenv(s.name);
}

} // namespace
