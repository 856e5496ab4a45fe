/*
 * Keeps settings.ini as a list of lines, each holding its raw text, section, key and value, so
 * text() writes untouched lines back as they were. parse builds the list and collects problems,
 * get, set and erase change it in memory, and load_settings and save_settings move it to and from
 * disk through the platform, logging what could not be read.
 */
#include "core/settings.h"

#include <algorithm>

#include "core/log.h"
#include "core/messages.h"
#include "core/platform.h"
#include "core/text.h"

namespace tarrowin {
namespace {

// Turns CR and LF into spaces so a value passed to set cannot become a second line or a header on
// the next parse: "a\r\nb" becomes "a  b".
std::string one_line(std::string_view value) {
    std::string out(value);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return out;
}

}  // namespace

SettingsFile SettingsFile::parse(std::string_view text) {
    SettingsFile file;
    while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // byte-order marks, from Notepad
    std::string section;
    std::size_t number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // When no LF remains, the rest is the last line; a file ending in LF leaves text empty, so
        // no extra blank line is added.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        Line line{std::string(raw), section, {}, {}};  // a CR of a CRLF file stays with its line
        const std::string_view body = trim(raw);
        if (body.empty() || body.front() == '#' || body.front() == ';') {
            // blank or comment
        } else if (body.front() == '[' && body.back() == ']' && body.size() > 2) {
            section = std::string(trim(body.substr(1, body.size() - 2)));
            line.section = section;
        } else if (const auto eq = body.find('=');
                   eq != std::string_view::npos && eq > 0 && !trim(body.substr(0, eq)).empty()) {
            // Only the first '=' splits, so "a = b=c" gives value "b=c"; a blank key such as "= x"
            // falls through to a problem, while an empty value is allowed.
            line.key = std::string(trim(body.substr(0, eq)));
            line.value = std::string(trim(body.substr(eq + 1)));
        } else {
            // The bad line is still kept below, so text() writes it back unchanged; number counts
            // from 1.
            file.problems_.push_back(settings_bad_line(number, body));
        }
        file.lines_.push_back(std::move(line));
    }
    return file;
}

std::optional<std::string> SettingsFile::get(std::string_view section, std::string_view key) const {
    std::optional<std::string> found;
    // Scans all lines without stopping, so of a key given twice the later value wins.
    for (const Line& l : lines_)
        if (!l.key.empty() && l.section == section && l.key == key) found = l.value;
    return found;
}

void SettingsFile::set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string v = one_line(trim(value));
    const std::string raw = std::string(key) + " = " + v;
    auto last = lines_.end();
    // Only the last duplicate is rewritten, matching get; its raw becomes "key = value", dropping
    // the player's own spacing on that line.
    for (auto it = lines_.begin(); it != lines_.end(); ++it)
        if (!it->key.empty() && it->section == section && it->key == key) last = it;
    if (last != lines_.end()) {
        *last = Line{raw, std::string(section), std::string(key), v};
        return;
    }
    // After the section's last key or its header; a new section goes at the end of the file,
    // and keys outside any section before the first header.
    auto after = lines_.end();
    bool seen = section.empty();
    for (auto it = lines_.begin(); it != lines_.end(); ++it) {
        if (it->section != section) continue;
        // Comments and blanks inside the section do not move `after`, so a new key lands after the
        // last key or the header, ahead of trailing comments.
        const bool header = it->key.empty() && trim(it->raw).starts_with('[');
        if (header || !it->key.empty()) {
            after = it + 1;
            seen = true;
        }
    }
    if (!seen) {
        // Separates a new section with one blank line unless the file already ends blank; the
        // blank keeps the previous line's section.
        if (!lines_.empty() && !trim(lines_.back().raw).empty())
            lines_.push_back({"", lines_.back().section, {}, {}});
        lines_.push_back({"[" + std::string(section) + "]", std::string(section), {}, {}});
        after = lines_.end();
    } else if (section.empty() && after == lines_.end()) {
        // A key outside any section goes before the first line with a section, the first header;
        // with no header, find_if gives the end.
        after = std::find_if(lines_.begin(), lines_.end(), [](const Line& l) { return !l.section.empty(); });
    }
    lines_.insert(after, Line{raw, std::string(section), std::string(key), v});
}

void SettingsFile::erase(std::string_view section, std::string_view key) {
    std::erase_if(lines_,
                  [&](const Line& l) { return !l.key.empty() && l.section == section && l.key == key; });
}

std::string SettingsFile::text() const {
    std::string out;
    for (const Line& l : lines_) {
        // Every line gets an LF, so a file without a final LF gains one on save, and a CR kept in
        // raw stays before it.
        out += l.raw;
        out += '\n';
    }
    return out;
}

std::optional<std::string> settings_path(Platform& p) {
    auto folder = p.settings_folder();
    if (!folder) return std::nullopt;
    return join_path(p, *folder, kSettingsFileName);
}

SettingsFile load_settings(Platform& p) {
    const auto path = settings_path(p);
    if (!path) return {};
    auto text = p.read_small_file(*path, kSettingsSizeLimit);
    if (!text) {
        // Only a missing file is silent; any other read error is logged once and empty settings
        // are used.
        if (text.error().missing()) return {};
        append_log_line(p, settings_unreadable_line(*path, file_read_error_text(text.error())));
        return {};
    }
    SettingsFile settings = SettingsFile::parse(*text);
    for (const std::string& problem : settings.problems())
        append_log_line(p, settings_problem_line(*path, problem));
    return settings;
}

std::expected<void, std::string> save_settings(Platform& p, const SettingsFile& settings) {
    const auto path = settings_path(p);
    if (!path) return std::unexpected(std::string(kNoSettingsFolder));
    if (!p.make_folders(std::string(parent_folder(p, *path))))
        return std::unexpected(cannot_create_folder(parent_folder(p, *path)));
    if (auto written = p.replace_file(*path, settings.text()); !written)
        return std::unexpected(file_write_error_text(written.error()));
    return {};
}

}  // namespace tarrowin
