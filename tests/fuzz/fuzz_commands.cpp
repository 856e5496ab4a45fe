// Each command's argument checking on any name and any JSON arguments: an answer every time,
// and a command that runs only with arguments of the right types.
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/commands.h"

namespace {

struct CheckingHost final : tarrowin::CommandHost {
    tarrowin::ClipboardResult copy_to_clipboard(const std::string&) override { return {}; }
    void close_window() override {}
    tarrowin::WindowResult resize_window(double w, double h) override {
        if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1)
            std::abort();  // the size check let it through
        return {};
    }
    std::expected<void, tarrowin::LinkError> open_url(const std::string&) override { return {}; }
    tarrowin::WindowResult set_always_on_top(bool) override { return {}; }
    bool is_portable() override { return true; }
    tarrowin::SaveChoice choose_save_path(const tarrowin::SaveDialogRequest& r) override {
        if (!tarrowin::suggested_file_name_allowed(r.suggested_name))
            std::abort();  // the name check let it through
        return std::optional<std::string>("/tmp/x.json");
    }
    std::expected<void, tarrowin::FileWriteError> replace_file(const std::string&,
                                                               std::string_view) override {
        return {};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    const std::string_view name = input.substr(0, split);
    const std::string_view args =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    const auto json = nlohmann::json::parse(args, nullptr, false);
    if (json.is_discarded()) return 0;
    CheckingHost host;
    const auto reply = tarrowin::dispatch_command(name, json, host);
    if (reply.ok && !nlohmann::json::accept(reply.value)) std::abort();
    return 0;
}
