// Text helpers shared by the readers of hand-edited text (the settings file, key combinations).
#pragma once
#include <string_view>

namespace tarrowin {

// `s` without the spaces, tabs and carriage returns at either end.
[[nodiscard]] constexpr std::string_view trim(std::string_view s) {
    constexpr std::string_view kBlanks = " \t\r";
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace tarrowin
