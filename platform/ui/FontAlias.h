#pragma once

#include <string>
#include <vector>

namespace telvane::ui {

// Makes `family` resolve to the first installed of `candidates` (a fontconfig alias registered
// from memory). Returns false when fontconfig refused the rule.
bool RegisterFontAlias(const std::string& family, const std::vector<std::string>& candidates);

} // namespace telvane::ui
