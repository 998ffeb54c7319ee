/*
 * Does the arithmetic and the file work behind a print preview without calling the toolkit. The
 * page functions are made to be chained: PreviewScale turns a zoom and a view size into pixels per
 * point, and PreviewPixels turns that scale into whole device pixels. PrintChoices goes out as
 * key=value text and comes back through Parse, which drops what it cannot use. PlaceNewFile and
 * WritePrivateFile both fill a temporary file in the target's own folder, sync it, and only then
 * give it the target's name, so that a half-written file never stands under that name.
 */
#include "PreviewRules.h"

#include "DownloadNames.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace telvane::browser {

namespace {

// A point is 1/72 inch, so a page at its real size takes 96 / 72 = 1.333 pixels for each point.
constexpr double kPointsPerInch = 72.0;
constexpr double kScreenDpi = 96.0;
// The least scale shown: a page in a tiny window stays a few pixels wide rather than vanish.
constexpr double kLeastScale = 0.05;

// False for zero, negative, infinite and NaN sizes. It guards the divisions in PreviewScale and
// the conversions to int in PreviewPixels.
bool Usable(double pageWidth, double pageHeight) {
    return std::isfinite(pageWidth) && std::isfinite(pageHeight) && pageWidth > 0 && pageHeight > 0;
}

std::string Number(double v) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << v;
    return s.str();
}

// Reads the leading number and ignores what follows, so "210 mm" gives 210. Text, negative and
// non-finite values give 0, which PrintChoices takes as "not set".
double ParseNumber(const std::string& s) {
    std::istringstream in(s);
    in.imbue(std::locale::classic());
    double v = 0;
    if (!(in >> v) || !std::isfinite(v) || v < 0) return 0;
    return v;
}

} // namespace

// For a page of 595 x 842 points in a view of 824 x 624 with a margin of 12, across is 800 / 595 =
// 1.345 and down is 600 / 842 = 0.713. FitWidth returns the first, FitPage the smaller of the two.
double PreviewScale(PreviewZoom zoom, double pageWidth, double pageHeight, int viewWidth,
                    int viewHeight, int margin) {
    const double actual = kScreenDpi / kPointsPerInch;
    if (zoom == PreviewZoom::Actual || !Usable(pageWidth, pageHeight)) return actual;
    // A view narrower than its margins would give a negative room (20 - 24 = -4); at least one
    // pixel is assumed instead.
    double across = double(std::max(1, viewWidth - 2 * margin)) / pageWidth;
    double down = double(std::max(1, viewHeight - 2 * margin)) / pageHeight;
    double scale = zoom == PreviewZoom::FitWidth ? across : std::min(across, down);
    return std::max(scale, kLeastScale);
}

PixelSize PreviewPixels(double pageWidth, double pageHeight, double scale, int deviceScale) {
    // Written as !(scale > 0) so that a NaN scale is refused too. The 1 x 1 answer is still a size
    // an image can be made with.
    if (!Usable(pageWidth, pageHeight) || !(scale > 0)) return {1, 1};
    double f = scale * std::max(1, deviceScale);
    // Rounds up so that no part of the page is cut off. The small subtraction absorbs
    // floating-point noise: 96.0000000001 stays 96 pixels instead of becoming 97.
    return {std::max(1, int(std::ceil(pageWidth * f - 1e-6))),
            std::max(1, int(std::ceil(pageHeight * f - 1e-6)))};
}

int PreviewPageAfter(PreviewKey key, int current, int count) {
    // Without pages the clamp below would get an upper bound of -1 under its lower bound of 0,
    // which std::clamp does not allow.
    if (count <= 0) return 0;
    int next = current;
    switch (key) {
    case PreviewKey::First:
        next = 0;
        break;
    case PreviewKey::Previous:
        next = current - 1;
        break;
    case PreviewKey::Next:
        next = current + 1;
        break;
    case PreviewKey::Last:
        next = count - 1;
        break;
    }
    return std::clamp(next, 0, count - 1);
}

// The page is erased before it goes in front, so it is held once. With a capacity of 3 and pages
// 4, 3, 2, using 5 leaves 5, 4, 3 and returns 2; using 3 instead leaves 3, 4, 2 and returns
// nothing. The caller must free whatever it keeps for the returned page.
std::optional<int> RecentPages::Use(int page) {
    std::erase(pages_, page);
    pages_.insert(pages_.begin(), page);
    if (pages_.size() <= capacity_) return std::nullopt;
    int dropped = pages_.back();
    pages_.pop_back();
    return dropped;
}

bool RecentPages::Holds(int page) const {
    return std::find(pages_.begin(), pages_.end(), page) != pages_.end();
}

// Values at their defaults are left out, and Parse starts from the same defaults. A scale of 100
// is left out as well, and so reads back as 0.
std::string PrintChoices::Serialize() const {
    std::string out = "# The print choices of the last print; rewritten by every print.\n";
    auto line = [&out](const char* key, const std::string& value) {
        if (!value.empty()) out += std::string(key) + "=" + value + "\n";
    };
    line("printer", printer);
    line("paper", paper);
    if (paperWidthMm > 0 && paperHeightMm > 0) {
        line("paper-width-mm", Number(paperWidthMm));
        line("paper-height-mm", Number(paperHeightMm));
    }
    line("orientation", orientation);
    if (scalePercent > 0 && std::abs(scalePercent - 100) > 1e-9)
        line("scale", Number(scalePercent));
    line("duplex", duplex);
    if (collate) line("collate", "true");
    line("output-folder", outputFolder);
    return out;
}

// Keys are taken in the order of the text, so the later of two lines with the same usable key
// wins.
PrintChoices PrintChoices::Parse(const std::string& text) {
    PrintChoices c;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Splits at the first '=' only, so a printer's name may hold more of them.
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        // The unsigned char matters: bytes of UTF-8 text above 0x7f would be negative as a plain
        // char and count as control characters. A carriage return left at the end of a line makes
        // that line refused.
        if (std::any_of(value.begin(), value.end(),
                        [](unsigned char ch) { return ch < 0x20 || ch == 0x7f; }))
            continue;
        if (key == "printer")
            c.printer = value;
        else if (key == "paper")
            c.paper = value;
        else if (key == "paper-width-mm")
            c.paperWidthMm = ParseNumber(value);
        else if (key == "paper-height-mm")
            c.paperHeightMm = ParseNumber(value);
        else if (key == "orientation" &&
                 (value == "portrait" || value == "landscape" || value == "reverse-portrait" ||
                  value == "reverse-landscape"))
            c.orientation = value;
        else if (key == "scale")
            c.scalePercent = ParseNumber(value);
        else if (key == "duplex" &&
                 (value == "simplex" || value == "horizontal" || value == "vertical"))
            c.duplex = value;
        else if (key == "collate")
            c.collate = value == "true";
        else if (key == "output-folder" && !value.empty() && value[0] == '/')
            c.outputFolder = value;
    }
    // A scale the dialog would refuse is none at all.
    if (c.scalePercent < 1 || c.scalePercent > 1000) c.scalePercent = 0;
    // Width and height count only as a pair; half a size is dropped.
    if (!(c.paperWidthMm > 0 && c.paperHeightMm > 0)) c.paperWidthMm = c.paperHeightMm = 0;
    return c;
}

// The title "../Q1/Q2. " becomes "..-Q1-Q2. ", then loses its leading dots and its trailing blank
// and dot, which gives "-Q1-Q2.pdf". The fallback does not pass through these steps, so it must be
// a usable file name already.
std::string ReportFileName(const std::string& title, const std::string& fallback,
                           std::size_t nameMax) {
    std::string name;
    for (unsigned char ch : title) {
        if (ch < 0x20 || ch == 0x7f) {
            name += ' ';
            continue;
        }
        name += ch == '/' || ch == '\\' ? '-' : char(ch);
    }
    std::size_t start = name.find_first_not_of(" .\t");
    name = start == std::string::npos ? std::string() : name.substr(start);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.pop_back();
    if (name.empty()) name = fallback;
    return ShortenedFileName(name + ".pdf", nameMax);
}

// The answer holds only for the moment of the check, as another program may take the name before
// it is used. PlaceNewFile therefore makes its own test when it puts the file there.
std::string UnusedFileName(const std::string& folder, const std::string& name,
                           std::size_t nameMax) {
    // lstat looks at a link itself, so a dangling one counts as taken. So does a name that cannot
    // be examined, for example for lack of permission.
    auto taken = [&folder](const std::string& n) {
        struct stat st;
        return lstat((folder + "/" + n).c_str(), &st) == 0 || errno != ENOENT;
    };
    if (!taken(name)) return name;
    std::size_t dot = name.rfind('.');
    // A dot in front starts a hidden name, not an extension: ".notes" becomes ".notes (2)", while
    // "a.tar.gz" becomes "a.tar (2).gz".
    if (dot == 0 || dot == std::string::npos) dot = name.size();
    std::string stem = name.substr(0, dot), ext = name.substr(dot);
    for (int i = 2; i < 10000; ++i) {
        std::string numbered = stem;
        numbered += " (" + std::to_string(i) + ")";
        numbered += ext;
        std::string candidate = ShortenedFileName(numbered, nameMax);
        if (!taken(candidate)) return candidate;
    }
    return name;
}

namespace {

// A file made beside path, exclusively (O_EXCL: never a name that exists, a link included),
// with the mode a new file gets under the user's umask.
int MakeBeside(const std::string& path, std::string& made) {
    // The temporary file must share the target's folder because a rename cannot cross file
    // systems. "out.pdf" gives the folder ".", and "/out.pdf" gives "/".
    std::string folder = ".", base = path;
    if (auto slash = path.rfind('/'); slash != std::string::npos) {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        base = path.substr(slash + 1);
    }
    // Hidden, and short enough for any name the folder takes.
    std::string tmpl = folder + "/." + base.substr(0, 32) + ".XXXXXX";
    // mkostemp writes the chosen letters over the X's, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // The umask can be read only by setting it, so it is put back at once. mkostemp makes the file
    // 0600; with a umask of 022 the fchmod turns that into 0644.
    mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) {
        // close and unlink may change errno, which the callers turn into their message.
        int saved = errno;
        close(fd);
        unlink(name.data());
        errno = saved;
        return -1;
    }
    made = name.data();
    return fd;
}

} // namespace

// The "x" only gives MakeBeside a path to split; the file made for the test is named ".x." and six
// random characters.
bool FolderTakesFiles(const std::string& folder, std::string& error) {
    std::string made;
    int fd = MakeBeside(folder + "/x", made);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(made.c_str());
    return true;
}

bool PlaceNewFile(const std::string& path, const void* data, std::size_t size, bool mayReplace,
                  std::string& error) {
    std::string made;
    int fd = MakeBeside(path, made);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const char* p = static_cast<const char*>(data);
    std::size_t left = size;
    bool ok = true;
    // write may take fewer bytes than it was given, so the loop goes on from where it stopped. An
    // interrupted call is repeated; a result of 0 ends the loop as a failure rather than spin
    // forever.
    while (ok && left) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            p += n;
            left -= std::size_t(n);
        }
    }
    // The data reaches the disk before the name does, so that a crash after the rename does not
    // leave an empty or partial file under it.
    ok = ok && fsync(fd) == 0;
    int saved = errno;
    // close stands on the left of && so that the descriptor is released even when the writing
    // failed.
    ok = close(fd) == 0 && ok;
    if (!ok) {
        error = std::strerror(saved ? saved : errno);
        unlink(made.c_str());
        return false;
    }
    // The kernel tests for an existing name and renames in a single step, which leaves no gap for
    // another program to fill.
    if (renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int why = errno;
    if (why == EEXIST && mayReplace) {
        // Only a regular file is replaced: the rename takes the name's place, and never writes
        // into what a link there points at.
        struct stat st;
        bool regular = lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        if (regular && rename(made.c_str(), path.c_str()) == 0) return true;
        // A link or anything else there stays, and is said to exist.
        why = regular ? errno : EEXIST;
    } else if (why == EINVAL || why == ENOSYS) {
        // A file system without the exclusive rename: a hard link fails on an existing name too.
        if (link(made.c_str(), path.c_str()) == 0) {
            unlink(made.c_str());
            return true;
        }
        why = errno;
    }
    error = std::strerror(why);
    unlink(made.c_str());
    return false;
}

// Unlike PlaceNewFile, this replaces an existing file without being asked. A link at path is
// itself replaced, and the file it points at is left alone.
bool WritePrivateFile(const std::string& path, const std::string& contents, std::string& error) {
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = fchmod(fd, 0600) == 0;
    const char* p = contents.data();
    std::size_t left = contents.size();
    while (ok && left) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            p += n;
            left -= std::size_t(n);
        }
    }
    ok = ok && fsync(fd) == 0;
    int saved = errno;
    ok = close(fd) == 0 && ok;
    if (ok && rename(name.data(), path.c_str()) == 0) return true;
    error = std::strerror(ok ? errno : saved ? saved : errno);
    unlink(name.data());
    return false;
}

} // namespace telvane::browser
