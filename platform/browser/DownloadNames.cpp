#include "DownloadNames.h"

#include <algorithm>

namespace telvane::browser {

namespace {

// Longer than this, what follows the last dot is part of the name, not its type.
constexpr size_t kMaxExtensionBytes = 12;

bool IsExtension(std::string_view ext) {
    if (ext.size() < 2 || ext.size() > kMaxExtensionBytes || ext[0] != '.') return false;
    return std::all_of(ext.begin() + 1, ext.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// The extension of a name: its last one, with a ".tar" before it.
size_t ExtensionStart(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || !IsExtension(name.substr(dot)))
        return name.size();
    constexpr std::string_view kTar = ".tar";
    if (dot > kTar.size() && name.substr(dot - kTar.size(), kTar.size()) == kTar)
        dot -= kTar.size();
    return dot;
}

// The longest start of text of at most maxBytes that ends between two UTF-8 characters.
std::string_view CutUtf8(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

} // namespace

std::string ShortenedFileName(std::string_view name, size_t maxBytes) {
    if (name.size() <= maxBytes) return std::string(name);
    std::string_view ext = name.substr(ExtensionStart(name));
    if (ext.size() >= maxBytes) ext = {}; // no room for any of the name before it
    std::string_view stem =
        CutUtf8(name.substr(0, name.size() - ext.size()), maxBytes - ext.size());
    // A cut that ends in blanks or dots would look like a different kind of name.
    stem = stem.substr(0, stem.find_last_not_of(". ") + 1);
    if (stem.empty()) return std::string(CutUtf8(name, maxBytes));
    return std::string(stem) + std::string(ext);
}

std::string ProposedFileName(std::string_view suggested, size_t nameMax) {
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
    return ShortenedFileName(name, nameMax);
}

std::string NumberedFileName(std::string_view name, int number, size_t nameMax) {
    size_t extStart = ExtensionStart(name);
    std::string_view ext = name.substr(extStart);
    std::string tag = " (" + std::to_string(number) + ")";
    if (tag.size() + ext.size() >= nameMax) ext = {};
    size_t room = nameMax > tag.size() + ext.size() ? nameMax - tag.size() - ext.size() : 0;
    std::string_view stem = CutUtf8(name.substr(0, extStart), room);
    return std::string(stem) + tag + std::string(ext);
}

} // namespace telvane::browser
