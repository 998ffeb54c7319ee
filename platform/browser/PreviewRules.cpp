/*
 * Works out page scales, pixel sizes and page steps for the print preview, and turns the print
 * choices into text and back. PreviewPixels takes its scale in pixels per point, the unit
 * PreviewScale returns, so one result can feed the other. Parse reads the key=value lines
 * Serialize writes, and WritePrivateFile puts any text on disk. Only RecentPages keeps state
 * between calls.
 */
#include "PreviewRules.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace telvane::browser {

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kScreenDpi = 96.0;
// The least scale shown: a page in a tiny window stays a few pixels wide rather than vanish.
constexpr double kLeastScale = 0.05;

// Guards the divisions by page size and the casts to int below; infinity would pass the > 0 tests
// alone.
bool Usable(double pageWidth, double pageHeight) {
    return std::isfinite(pageWidth) && std::isfinite(pageHeight) && pageWidth > 0 && pageHeight > 0;
}

// The classic locale keeps the point as decimal sign, so ParseNumber reads 215.9 back whatever the
// user's language.
std::string Number(double v) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << v;
    return s.str();
}

// 0 means no usable size; Parse then drops the pair.
double ParseNumber(const std::string& s) {
    std::istringstream in(s);
    in.imbue(std::locale::classic());
    double v = 0;
    if (!(in >> v) || !std::isfinite(v) || v < 0) return 0;
    return v;
}

} // namespace

double PreviewScale(PreviewZoom zoom, double pageWidth, double pageHeight, int viewWidth,
                    int viewHeight, int margin) {
    const double actual = kScreenDpi / kPointsPerInch;
    if (zoom == PreviewZoom::Actual || !Usable(pageWidth, pageHeight)) return actual;
    // A 595 x 842 page in an 800 x 600 view with margin 20 gives 760/595 = 1.28 across and 560/842
    // = 0.67 down; FitPage takes the smaller. Margins wider than the view leave 1 pixel, not a
    // negative size.
    double across = double(std::max(1, viewWidth - 2 * margin)) / pageWidth;
    double down = double(std::max(1, viewHeight - 2 * margin)) / pageHeight;
    double scale = zoom == PreviewZoom::FitWidth ? across : std::min(across, down);
    return std::max(scale, kLeastScale);
}

PixelSize PreviewPixels(double pageWidth, double pageHeight, double scale, int deviceScale) {
    if (!Usable(pageWidth, pageHeight) || !(scale > 0)) return {1, 1};
    double f = scale * std::max(1, deviceScale);
    // Rounds up so that no part of the page is cut off; the 1e-6 stops a rounding error just above
    // a whole number from adding a pixel.
    return {std::max(1, int(std::ceil(pageWidth * f - 1e-6))),
            std::max(1, int(std::ceil(pageHeight * f - 1e-6)))};
}

int PreviewPageAfter(PreviewKey key, int current, int count) {
    // Without pages the clamp below would get an upper bound under its lower one, which is
    // undefined.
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

// With capacity 3 and pages 5 4 3, Use(4) gives 4 5 3 and drops nothing; Use(7) then gives 7 4 5
// and returns 3. A call adds at most one page, so dropping one is enough.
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
    return out;
}

PrintChoices PrintChoices::Parse(const std::string& text) {
    PrintChoices c;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Splits at the first '=', so a printer name may contain more of them.
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        // Unsigned, because bytes of UTF-8 names would be negative as signed char and count as
        // control characters.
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
    }
    if (!(c.paperWidthMm > 0 && c.paperHeightMm > 0)) c.paperWidthMm = c.paperHeightMm = 0;
    return c;
}

bool WritePrivateFile(const std::string& path, const std::string& contents, std::string& error) {
    // Beside path, so that rename stays within one file system and replaces the old file in one
    // step.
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
        // write may take only part of the data, so the loop goes on from where it stopped.
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            p += n;
            left -= std::size_t(n);
        }
    }
    // Flushed before the rename, so that path does not name data still unwritten after a crash.
    ok = ok && fsync(fd) == 0;
    // Kept because close may overwrite errno.
    int saved = errno;
    ok = close(fd) == 0 && ok;
    if (ok && rename(name.data(), path.c_str()) == 0) return true;
    error = std::strerror(ok ? errno : saved ? saved : errno);
    unlink(name.data());
    return false;
}

} // namespace telvane::browser
