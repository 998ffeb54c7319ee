#include "ErrorText.h"

namespace telvane::ui {

std::string ErrorDisplayText(const std::string& message) {
    if (message.empty()) return message;
    // Any byte of a multi-byte UTF-8 character is >= 0x80, so the last byte alone decides.
    unsigned char last = static_cast<unsigned char>(message.back());
    if (last > '.') return message + ".";
    return message;
}

} // namespace telvane::ui
