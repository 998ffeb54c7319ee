#include "DownloadNames.h"

namespace telvane::browser {

std::string ProposedFileName(std::string_view suggested) {
    // Servers write names for other systems too: both kinds of separator end a directory.
    if (size_t slash = suggested.find_last_of("/\\"); slash != std::string_view::npos)
        suggested.remove_prefix(slash + 1);
    std::string name;
    for (char c : suggested)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) name += c;
    size_t start = name.find_first_not_of(". ");
    if (start == std::string::npos) return "download";
    name.erase(0, start);
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

std::string PartialFileTemplate(std::string_view chosenPath) {
    return std::string(chosenPath) + ".XXXXXX.part";
}

} // namespace telvane::browser
