#include "core/single_instance.h"

#include <charconv>

namespace tarrowin {
namespace {
constexpr std::string_view kNormalWord = "normal";
constexpr std::string_view kPortableWord = "portable";
}  // namespace

std::string holder_record(long pid, Edition edition) {
    return std::to_string(pid) + " " +
           std::string(edition == Edition::portable ? kPortableWord : kNormalWord) + "\n";
}

std::optional<ProfileHolder> read_holder_record(std::string_view text) {
    if (!text.ends_with('\n')) return std::nullopt;
    text.remove_suffix(1);
    const auto space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    ProfileHolder h;
    const std::string_view digits = text.substr(0, space);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), h.pid);
    if (ec != std::errc() || end != digits.data() + digits.size() || h.pid <= 0) return std::nullopt;
    const std::string_view word = text.substr(space + 1);
    if (word == kPortableWord) h.edition = Edition::portable;
    else if (word != kNormalWord) return std::nullopt;
    return h;
}

SecondStart second_start(bool answered, const std::optional<ProfileHolder>& holder, Edition mine) {
    if (!answered) return SecondStart::not_answering;
    // A holder whose record could not be read is taken for the same edition: the window the
    // player asked for is in front either way.
    if (holder && holder->edition != mine) return SecondStart::other_edition;
    return SecondStart::handed_over;
}

}  // namespace tarrowin
