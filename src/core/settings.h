// The per-user settings file, settings.ini: "key = value" lines under "[section]" headers, with
// "#" or ";" comment lines. The program reads it at start and writes back only the values it
// changes; every other line (comments, keys of a newer version, a player's own notes) is kept
// as it was, so a hand edit survives the program saving a window position.
#pragma once
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"

namespace tarrowin {

inline constexpr std::string_view kSettingsFileName = "settings.ini";
// Larger than any file the program writes by far; a bigger one is not read at all.
inline constexpr std::size_t kSettingsSizeLimit = std::size_t{64} * 1024;

class SettingsFile {
public:
    // Never fails: a line that is neither a header, a comment, a blank nor "key = value" is kept
    // as it is and named in problems().
    static SettingsFile parse(std::string_view text);

    // The value of `key` in `section` (section "" is the part before the first header), with
    // surrounding blanks removed; the last one wins when a key is given twice.
    [[nodiscard]] std::optional<std::string> get(std::string_view section, std::string_view key) const;
    // Replaces the value in place, or adds the key at the end of its section (adding the section
    // at the end of the file when it is new). Line breaks in `value` are replaced by spaces.
    void set(std::string_view section, std::string_view key, std::string_view value);
    // Removes every line giving `key` in `section`.
    void erase(std::string_view section, std::string_view key);

    [[nodiscard]] std::string text() const;
    // "第 N 行：…" for each line that could not be read.
    [[nodiscard]] const std::vector<std::string>& problems() const { return problems_; }

private:
    struct Line {
        std::string raw;
        std::string section;  // the section the line is in
        std::string key;      // empty unless a "key = value" line
        std::string value;
    };
    std::vector<Line> lines_;
    std::vector<std::string> problems_;
};

// The settings file's path: the platform's per-user settings folder + settings.ini.
[[nodiscard]] std::optional<std::string> settings_path(Platform& p);

// Reads the settings file. A missing file gives empty settings silently; an unreadable, too
// large or partly unreadable one is logged (one line per problem) and whatever could be read is
// used: settings never fail a start.
SettingsFile load_settings(Platform& p);

// Writes the settings file atomically (a complete new file replaces the old one, or nothing
// changes), making its folder when needed. The error says what failed, for the log.
[[nodiscard]] std::expected<void, std::string> save_settings(Platform& p, const SettingsFile& settings);

}  // namespace tarrowin
