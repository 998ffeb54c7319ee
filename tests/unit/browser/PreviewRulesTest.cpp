/*
 * Tests the rules behind the print preview that need no window: zoom and pixel sizes, moving
 * between pages, the cache of drawn pages, the remembered print choices and the names and writing
 * of files. The first group is plain arithmetic and text, checked with tables of cases. The file
 * tests use the PrivateFile fixture, which gives each test a new folder and deletes it afterwards.
 * They look at what is on the disk after a success and after a refusal, including links, older
 * files and temporary files.
 */
#include "platform/browser/PreviewRules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using telvane::browser::FolderTakesFiles;
using telvane::browser::PlaceNewFile;
using telvane::browser::PreviewKey;
using telvane::browser::PreviewPageAfter;
using telvane::browser::PreviewPixels;
using telvane::browser::PreviewScale;
using telvane::browser::PreviewZoom;
using telvane::browser::PrintChoices;
using telvane::browser::RecentPages;
using telvane::browser::ReportFileName;
using telvane::browser::UnusedFileName;
using telvane::browser::WritePrivateFile;

// A4 in points of 1/72 inch: 210 mm / 25.4 * 72 = 595.28, and 297 mm gives 841.89.
constexpr double kA4W = 595.28, kA4H = 841.89;

TEST(PreviewRules, ZoomScales) {
    struct Case {
        const char* what;
        PreviewZoom zoom;
        double w, h;
        int viewW, viewH;
        double scale;
    } cases[] = {
        // 100 %: a point is 96/72 of a pixel, whatever the view.
        {"actual", PreviewZoom::Actual, kA4W, kA4H, 300, 200, 96.0 / 72},
        // Fit width: the page's width fills the view less both margins.
        {"width, portrait", PreviewZoom::FitWidth, kA4W, kA4H, 620, 400, 600 / kA4W},
        {"width, landscape", PreviewZoom::FitWidth, kA4H, kA4W, 620, 400, 600 / kA4H},
        // Fit page: the smaller of both fits, here the height.
        {"page, portrait, wide view", PreviewZoom::FitPage, kA4W, kA4H, 1000, 620, 600 / kA4H},
        {"page, landscape, tall view", PreviewZoom::FitPage, kA4H, kA4W, 620, 1000, 600 / kA4H},
        // A view smaller than its margins, or no page size at all, still gives a page to see.
        {"tiny view", PreviewZoom::FitPage, kA4W, kA4H, 5, 5, 0.05},
        {"no page size", PreviewZoom::FitWidth, 0, 0, 620, 400, 96.0 / 72},
    };
    // The margin of 10 counts on both sides, so a view of 620 leaves 600. For the landscape page
    // in the tall view the width decides: 600 / 841.89 = 0.71 against 980 / 595.28 = 1.65. The
    // view of 5 would leave -15, and the lower limit of 0.05 takes over.
    for (const Case& c : cases)
        EXPECT_NEAR(PreviewScale(c.zoom, c.w, c.h, c.viewW, c.viewH, 10), c.scale, 1e-9) << c.what;
}

TEST(PreviewRules, PixelsFollowTheDeviceScale) {
    auto one = PreviewPixels(kA4W, kA4H, 96.0 / 72, 1);
    auto two = PreviewPixels(kA4W, kA4H, 96.0 / 72, 2);
    // 595.28 * 96 / 72 = 793.71.
    EXPECT_EQ(one.width, 794); // A4 at 96 dpi
    EXPECT_EQ(one.height, 1123);
    // Twice the pixels on a double-density screen, not the same ones stretched.
    EXPECT_EQ(two.width, 1588);
    // 841.89 * 96 / 72 * 2 = 2245.04, so even a small part of a pixel gets a whole one.
    EXPECT_EQ(two.height, 2246);
    // An exact fit does not round up a pixel more than the view has.
    EXPECT_EQ(PreviewPixels(600, 800, 1.0, 1).width, 600);
    // One missing side makes both 1, although the height is valid; the result is never an empty
    // image.
    auto none = PreviewPixels(0, kA4H, 1.0, 1);
    EXPECT_EQ(none.width, 1);
    EXPECT_EQ(none.height, 1);
}

TEST(PreviewRules, KeysStayWithinThePages) {
    struct Case {
        PreviewKey key;
        int current, count, page;
    } cases[] = {
        {PreviewKey::Next, 0, 50, 1},     {PreviewKey::Next, 49, 50, 49},
        {PreviewKey::Previous, 3, 50, 2}, {PreviewKey::Previous, 0, 50, 0},
        {PreviewKey::First, 30, 50, 0},   {PreviewKey::Last, 3, 50, 49},
        {PreviewKey::Last, 0, 1, 0},      {PreviewKey::Next, 0, 0, 0},
    };
    // Pages count from 0, so 49 is the last of 50. With no pages at all the answer stays 0 and
    // does not become -1.
    for (const Case& c : cases)
        EXPECT_EQ(PreviewPageAfter(c.key, c.current, c.count), c.page)
            << int(c.key) << " from " << c.current << " of " << c.count;
}

TEST(PreviewRules, CacheDropsTheLeastRecentlyUsed) {
    RecentPages cache(3);
    // The result tests as false while nothing has to go, and otherwise equals the page that was
    // dropped.
    EXPECT_FALSE(cache.Use(0));
    EXPECT_FALSE(cache.Use(1));
    EXPECT_FALSE(cache.Use(2));
    EXPECT_FALSE(cache.Use(0)); // used again: now the most recent
    // Before this call the order is 0, 2, 1 from the most recent on, so 1 is dropped.
    EXPECT_EQ(cache.Use(3), 1);
    EXPECT_TRUE(cache.Holds(0));
    EXPECT_FALSE(cache.Holds(1));
    // Most recent first. Asking Holds(0) just before did not move page 0 to the front: only Use
    // changes the order.
    EXPECT_EQ(cache.Pages(), (std::vector<int>{3, 0, 2}));
}

TEST(PreviewRules, ChoicesRoundTripAndRefuseWhatTheyDoNotKnow) {
    // The values follow the order of the fields: printer, paper, its width and height,
    // orientation, scale, duplex, collate and output folder.
    PrintChoices c{"Office Laser", "iso_a4",          210, 297, "landscape", 150, "vertical",
                   true,           "/home/clerk/报告"};
    EXPECT_EQ(PrintChoices::Parse(c.Serialize()), c);
    // Each bad line costs only its own field, which keeps its default; the good printer line still
    // counts. Unknown keys and lines without an equals sign are passed over.
    PrintChoices odd = PrintChoices::Parse("printer=Laser=2\n"
                                           "output-uri=file:///tmp/x.pdf\n"
                                           "orientation=sideways\n"
                                           "paper=na_letter\r\n"
                                           "paper-width-mm=-3\n"
                                           "scale=0.001\n"
                                           "duplex=sideways\n"
                                           "output-folder=relative/path\n"
                                           "garbage line\n");
    // Only the first equals sign separates key and value, so a printer's name may contain one.
    EXPECT_EQ(odd.printer, "Laser=2");
    EXPECT_EQ(odd.orientation, "");
    EXPECT_EQ(odd.paper, ""); // carried a carriage return
    EXPECT_EQ(odd.paperWidthMm, 0);
    EXPECT_EQ(odd.scalePercent, 0);
    EXPECT_EQ(odd.duplex, "");
    EXPECT_EQ(odd.outputFolder, "");
    // The defaults are not written at all.
    EXPECT_EQ(PrintChoices{}.Serialize().find('='), std::string::npos);
    // Nothing but the choices is written, whatever else the settings held: never copies or
    // page ranges, which belong to one print.
    std::string text = c.Serialize();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // A line without an equals sign is taken whole as the key, and so fails the check below.
        std::string key = line.substr(0, line.find('='));
        EXPECT_TRUE(key == "printer" || key == "paper" || key == "paper-width-mm" ||
                    key == "paper-height-mm" || key == "orientation" || key == "scale" ||
                    key == "duplex" || key == "collate" || key == "output-folder")
            << line;
    }
}

// Gives each test an empty folder of its own.
class PrivateFile : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
        char tmpl[] = "/tmp/preview-rules-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    // The single quotes are enough, as neither the template nor what mkdtemp fills in contains
    // one. If SetUp failed, dir_ is empty and nothing is removed.
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    // Counts the visible names at the top level, a subfolder as one. Names that start with a dot
    // are left out, among them the folder's own two entries.
    int Entries() const {
        int n = 0;
        DIR* d = opendir(dir_.c_str());
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
        return n;
    }
    std::string dir_;
};

TEST_F(PrivateFile, WrittenWholeForTheUserAlone) {
    std::string path = dir_ + "/print-settings", error;
    // With this common mask an ordinary new file would get 0644, so the 0600 below has to be the
    // function's own doing.
    umask(022);
    ASSERT_TRUE(WritePrivateFile(path, "first\n", error)) << error;
    // The second write meets an existing file and must replace it; appending would show both
    // lines.
    ASSERT_TRUE(WritePrivateFile(path, "second\n", error)) << error;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(all, "second\n");
    EXPECT_EQ(Entries(), 1); // no temporary file left beside it
}

TEST_F(PrivateFile, AFailureLeavesTheOldFile) {
    std::string error;
    EXPECT_FALSE(WritePrivateFile(dir_ + "/missing/print-settings", "x", error));
    EXPECT_FALSE(error.empty());
    // A folder in the way of the rename: the old name stays, the temporary file goes.
    std::string blocked = dir_ + "/taken";
    ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
    // With something inside, the folder could not be cleared away by a simple remove either.
    ASSERT_EQ(mkdir((blocked + "/inside").c_str(), 0700), 0);
    EXPECT_FALSE(WritePrivateFile(blocked, "x", error));
    EXPECT_EQ(Entries(), 1);
}

} // namespace

namespace {

// Follow "../../etc/passwd": the slashes become hyphens, giving "..-..-etc-passwd", then the dots
// at the start go, leaving "-..-etc-passwd". Spaces and dots are trimmed at both ends, control
// characters turn into spaces, and a title with nothing left takes the fallback name.
TEST(PreviewRules, ReportFileNamesAreSafeForTheFileSystem) {
    struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"项目月报 2026/12", "项目月报 2026-12.pdf"},
        {"../../etc/passwd", "-..-etc-passwd.pdf"},
        {"  .hidden report. ", "hidden report.pdf"},
        {"tab\there\nnew", "tab here new.pdf"},
        {"a\\b", "a-b.pdf"},
        {"", "Report.pdf"},
        {" . ", "Report.pdf"},
    };
    for (auto& c : cases)
        EXPECT_EQ(ReportFileName(c.title, "Report"), c.name) << c.title;
    // Cut between whole characters, the extension kept.
    std::string longTitle;
    // 200 characters of three bytes each make 600 bytes, far over the 255 allowed.
    for (int i = 0; i < 200; ++i)
        longTitle += "页";
    std::string name = ReportFileName(longTitle, "Report");
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 4), ".pdf");
    // Without ".pdf" the length must be a multiple of three, or a character was cut apart. At most
    // 83 of them fit: 249 + 4 = 253 bytes.
    EXPECT_EQ((name.size() - 4) % 3, 0u);
}

TEST_F(PrivateFile, AProposedNameNamesNothingThere) {
    EXPECT_EQ(UnusedFileName(dir_, "月报.pdf"), "月报.pdf");
    std::ofstream(dir_ + "/月报.pdf") << "old";
    std::ofstream(dir_ + "/月报 (2).pdf") << "old";
    // A dangling link takes a name as much as a file does.
    ASSERT_EQ(symlink("/nonexistent/target", (dir_ + "/月报 (3).pdf").c_str()), 0);
    // The plain name, (2) and (3) are taken. A check that followed links would find nothing behind
    // the third and offer it.
    EXPECT_EQ(UnusedFileName(dir_, "月报.pdf"), "月报 (4).pdf");
    std::ofstream(dir_ + "/README") << "old";
    // Without an extension the number goes at the end.
    EXPECT_EQ(UnusedFileName(dir_, "README"), "README (2)");
}

std::string Contents(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(PrivateFile, APlacedFileFollowsAndReplacesNothingItDidNotMake) {
    // Stands for a file of the user that the planted link points to; writing through the link
    // would change it.
    std::string other = dir_ + "/bashrc";
    std::ofstream(other) << "the clerk's own";
    std::string link = dir_ + "/planted.pdf";
    ASSERT_EQ(symlink(other.c_str(), link.c_str()), 0);
    std::string existing = dir_ + "/kept.pdf";
    std::ofstream(existing) << "earlier report";
    std::string error;
    struct {
        const char* name;
        std::string path;
        bool mayReplace;
        bool placed;
    } cases[] = {
        {"a new name", dir_ + "/new.pdf", false, true},
        {"a link there", link, false, false},
        {"a link there, replace allowed", link, true, false},
        {"a file there", existing, false, false},
    };
    // Permission to replace covers a regular file only: the link is refused with it and without
    // it.
    for (auto& c : cases) {
        // The string is shared by all rows, and an old message would spoil the next check.
        error.clear();
        EXPECT_EQ(PlaceNewFile(c.path, "%PDF-new", 8, c.mayReplace, error), c.placed) << c.name;
        // A message must be there exactly when the file was not placed.
        EXPECT_EQ(error.empty(), c.placed) << c.name << ": " << error;
    }
    EXPECT_EQ(Contents(dir_ + "/new.pdf"), "%PDF-new");
    EXPECT_EQ(Contents(other), "the clerk's own");
    struct stat st;
    // lstat looks at the link itself, where stat would describe the file behind it.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Contents(existing), "earlier report");
    // The dialog asked: the regular file there is replaced whole.
    EXPECT_TRUE(PlaceNewFile(existing, "%PDF-newer", 10, true, error)) << error;
    EXPECT_EQ(Contents(existing), "%PDF-newer");
    // Nothing else left behind: the five names above and no temporary file.
    EXPECT_EQ(Entries(), 4);
    DIR* d = opendir(dir_.c_str());
    // Entries passes over names with a dot in front, so hidden leftovers are counted here.
    int hidden = 0;
    while (dirent* e = readdir(d))
        hidden +=
            e->d_name[0] == '.' && std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    closedir(d);
    EXPECT_EQ(hidden, 0);
}

TEST_F(PrivateFile, AFolderThatTakesNoFileSaysWhy) {
    // Root writes into any folder of its own, but not into sysfs.
    std::string locked = geteuid() == 0 ? "/sys" : dir_ + "/locked";
    if (geteuid() != 0) {
        // Mode 0500 lets the owner list and enter the folder but create nothing in it.
        ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
    }
    std::string error;
    EXPECT_FALSE(FolderTakesFiles(locked, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    // Being allowed to replace does not help where the folder itself takes no file.
    EXPECT_FALSE(PlaceNewFile(locked + "/r.pdf", "x", 1, true, error));
    EXPECT_FALSE(error.empty());
    // The counterpart: a folder that can be written to must be accepted.
    EXPECT_TRUE(FolderTakesFiles(dir_, error));
    // Gives the write permission back, so that TearDown could also delete anything inside.
    if (geteuid() != 0) chmod(locked.c_str(), 0700);
}

} // namespace
