/*
 * Rewrites a caption by two literal substitutions, in a fixed order.
 */
#include "CaptionRule.h"

namespace telvane::browser {

std::string RetitledCaption(std::string caption, std::string_view title) {
    constexpr std::string_view maker = "Microsoft ";
    constexpr std::string_view product = "Internet Explorer";
    // With title "Telvane", "Microsoft Internet Explorer" becomes "Internet Explorer", then
    // "Telvane".
    if (size_t at = caption.find(maker); at != std::string::npos) caption.erase(at, maker.size());
    if (size_t at = caption.find(product); at != std::string::npos)
        caption.replace(at, product.size(), title);
    return caption;
}

} // namespace telvane::browser
