#pragma once

#include <string>

namespace telvane::ui {

// The text of the default error display: the message, with a full stop appended when its last
// character sorts after the full stop.
std::string ErrorDisplayText(const std::string& message);

} // namespace telvane::ui
