// The print preview's arithmetic and its stored choices, without the toolkit: how large a page
// is shown for each zoom, which page a key leads to, which rendered pages the small cache keeps,
// the print choices kept for the next run, the name proposed for a report's file and how a
// printed or saved file is put in its place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace telvane::browser {

enum class PreviewZoom { FitWidth, FitPage, Actual };

// Pixels per point for a page of pageWidth x pageHeight points shown in a view of viewWidth x
// viewHeight logical pixels, with margin pixels around the page. Actual is the page's real size
// on a 96-dpi screen. Never zero or negative, however small the view.
double PreviewScale(PreviewZoom zoom, double pageWidth, double pageHeight, int viewWidth,
                    int viewHeight, int margin);

// The page's size in device pixels at that scale and the screen's scale factor (GDK_SCALE).
struct PixelSize {
    int width = 0;
    int height = 0;
};
PixelSize PreviewPixels(double pageWidth, double pageHeight, double scale, int deviceScale);

enum class PreviewKey { First, Previous, Next, Last };
// The page (0-based) a key leads to from current among count pages.
int PreviewPageAfter(PreviewKey key, int current, int count);

// The rendered pages kept: the most recently used first, at most capacity of them.
class RecentPages {
public:
    explicit RecentPages(std::size_t capacity) : capacity_(capacity) {}
    // Marks page as used; returns the page that no longer fits, if one.
    std::optional<int> Use(int page);
    bool Holds(int page) const;
    const std::vector<int>& Pages() const { return pages_; }
    void Clear() { pages_.clear(); }

private:
    std::size_t capacity_;
    std::vector<int> pages_;
};

// What the user chose, kept for the next print and the next run.
struct PrintChoices {
    std::string printer;     // the printer's name as the print dialog lists it
    std::string paper;       // the paper size's name, e.g. "iso_a4"
    double paperWidthMm = 0; // its size, for a custom one
    double paperHeightMm = 0;
    std::string orientation;  // "portrait", "landscape", "reverse-portrait", "reverse-landscape"
    double scalePercent = 0;  // the dialog's scale, when not 100
    std::string duplex;       // "simplex", "horizontal", "vertical", as the printer had it
    bool collate = false;     // the collate box, for the next print of more than one copy
    std::string outputFolder; // the folder of the last file printed or saved (absolute)

    bool operator==(const PrintChoices&) const = default;
    std::string Serialize() const;
    // Unknown keys and malformed lines are skipped; a value with a control character is refused.
    static PrintChoices Parse(const std::string& text);
};

// The file name proposed for a report titled title: the title made safe for the file system
// (no slashes, control characters, leading dots or blanks), fallback when nothing usable is
// left, ".pdf" added, at most nameMax bytes.
std::string ReportFileName(const std::string& title, const std::string& fallback,
                           std::size_t nameMax = 255);
// name in folder, or the first of "stem (2).ext", "stem (3).ext" ... that names nothing there:
// a proposal never overwrites a file.
std::string UnusedFileName(const std::string& folder, const std::string& name,
                           std::size_t nameMax = 255);

// Puts size bytes of data at path without following or replacing anything the program did not
// make: they are written into a file created beside it exclusively (never through a link
// planted there), which is then renamed to path only where no name is (RENAME_NOREPLACE). With
// mayReplace, an existing regular file at path (never a link or anything else) is replaced
// whole. Nothing is left behind on failure; error says why, in the system's words.
bool PlaceNewFile(const std::string& path, const void* data, std::size_t size, bool mayReplace,
                  std::string& error);
// Whether a new file can be made in folder at all (a file made exclusively, then removed).
bool FolderTakesFiles(const std::string& folder, std::string& error);

// Writes contents to path through a temporary file beside it, readable by the user alone
// (0600), renamed over path once complete. On failure path is untouched and error says why.
bool WritePrivateFile(const std::string& path, const std::string& contents, std::string& error);

} // namespace telvane::browser
