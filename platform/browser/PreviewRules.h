// The print preview's arithmetic and its stored choices, without the toolkit: how large a page
// is shown for each zoom, which page a key leads to, which rendered pages the small cache keeps,
// and the print choices kept for the next run (printer, paper, orientation; nothing else).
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
    std::string orientation; // "portrait", "landscape", "reverse-portrait", "reverse-landscape"

    bool operator==(const PrintChoices&) const = default;
    std::string Serialize() const;
    // Unknown keys and malformed lines are skipped; a value with a control character is refused.
    static PrintChoices Parse(const std::string& text);
};

// Writes contents to path through a temporary file beside it, readable by the user alone
// (0600), renamed over path once complete. On failure path is untouched and error says why.
bool WritePrivateFile(const std::string& path, const std::string& contents, std::string& error);

} // namespace telvane::browser
