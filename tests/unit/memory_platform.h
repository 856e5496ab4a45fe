// A platform whose files live in memory, for the portable rules that decide where files go.
#pragma once
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/platform.h"

namespace tarrowin::test_support {

// A platform whose files live in memory: folders that may be written to, files with contents.
struct MemoryPlatform : Platform {
    std::string separators = "/";
    std::optional<std::string> exe, state, temp, settings;
    std::set<std::string> writable;  // folders in which files can be created
    std::map<std::string, std::string> files;

    ShellResult run_shell(const AppConfig&, const ShellCallbacks&) override { return {}; }
    std::string_view shell_word() const override { return "Test"; }
    std::string web_runtime_line() override { return "Test = 1"; }
    bool runtime_found = true;
    bool web_runtime_found() override { return runtime_found; }
    std::optional<std::string> executable_path() override { return exe; }
    std::string_view path_separators() const override { return separators; }
    std::optional<std::string> user_state_folder() override { return state; }
    std::optional<std::string> temp_folder() override { return temp; }
    std::optional<std::string> settings_folder() override { return settings; }
    LocalTime local_time() override { return {2026, 12, 16, 8, 30, 0}; }
    bool make_folders(const std::string& folder) override {
        for (const auto& w : writable)
            if (folder == w || folder.starts_with(w + separators[0])) {
                writable.insert(folder);
                return true;
            }
        return false;
    }
    bool can_append(const std::string& path) override {
        if (!writable.contains(std::string(parent_folder(*this, path)))) return false;
        files[path];
        return true;
    }
    std::optional<std::uint64_t> file_size(const std::string& path) override {
        auto f = files.find(path);
        if (f == files.end()) return std::nullopt;
        return f->second.size();
    }
    void truncate_file(const std::string& path) override { files[path].clear(); }
    void append_to_file(const std::string& path, std::string_view bytes) override { files[path] += bytes; }
    std::expected<std::string, FileReadError> read_small_file(const std::string& path,
                                                              std::size_t max) override {
        auto f = files.find(path);
        if (f == files.end())
            return std::unexpected(FileReadError{FileReadError::Kind::missing, 0, "no such file"});
        if (f->second.size() > max)
            return std::unexpected(FileReadError{FileReadError::Kind::too_large, max, {}});
        return f->second;
    }
    std::expected<void, FileWriteError> replace_file(const std::string& path,
                                                     std::string_view bytes) override {
        if (!writable.contains(std::string(parent_folder(*this, path))))
            return std::unexpected(FileWriteError{FileWriteError::Kind::system, "read-only"});
        files[path] = bytes;
        return {};
    }
    // What the player saw: every box, caption and text. A box shown in a process that then ends
    // (a fatal report) is also written, with the log's lines, to `box_record` for the parent.
    std::vector<std::pair<std::string, std::string>> boxes;
    std::string box_record;
    void show_notice_box(std::string_view caption, std::string_view text) override {
        boxes.emplace_back(caption, text);
        if (box_record.empty()) return;
        std::string all = std::string(caption) + "\n" + std::string(text) + "\n----\n";
        for (const auto& [path, bytes] : files) all += path + "\n" + bytes;
        if (FILE* f = std::fopen(box_record.c_str(), "wb")) {
            std::fwrite(all.data(), 1, all.size(), f);
            std::fclose(f);
        }
    }
    void install_crash_handler() override {}
    void enter_host_thread(const char*) override {}
};

}  // namespace tarrowin::test_support
