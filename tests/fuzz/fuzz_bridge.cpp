// The bridge handler on any text from any document: it must answer every message with a JSON
// object that says whether it succeeded, and never crash, whatever the page sends; only the
// page's "listen" call may be held open, and then the host messages hold it.
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/bridge.h"
#include "core/host_messages.h"

namespace {

// A window whose commands do nothing: the rules in front of them are what is fuzzed.
struct QuietHost final : tarrowin::WindowHost {
    tarrowin::ClipboardResult copy_to_clipboard(const std::string&) override { return {}; }
    void close_window() override {}
    tarrowin::WindowResult resize_window(double, double) override { return {}; }
    std::expected<void, tarrowin::LinkError> open_url(const std::string&) override { return {}; }
    tarrowin::WindowResult set_always_on_top(bool) override { return {}; }
    bool is_portable() override { return false; }
    std::optional<tarrowin::MonitorFacts> monitor() override {
        return tarrowin::MonitorFacts{1920, 1080, 1.5};
    }
    void begin_drag() override {}
    void begin_resize(tarrowin::WindowEdge) override {}
    tarrowin::SaveChoice choose_save_path(const tarrowin::SaveDialogRequest&) override {
        return std::optional<std::string>("/tmp/x.json");
    }
    std::expected<void, tarrowin::FileWriteError> replace_file(const std::string&,
                                                               std::string_view) override {
        return {};
    }
};

void check_reply(const std::string& reply) {
    const auto parsed = nlohmann::json::parse(reply, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("ok") || !parsed["ok"].is_boolean()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    QuietHost host;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Bit 0: from the app origin; bit 1: a host message waits; bit 2: a new document started
    // after the message came.
    tarrowin::HostMessages messages(check_reply);
    if (data[0] & 2) messages.post("notice", "fuzz");
    const unsigned document = messages.document();
    if (data[0] & 4) messages.page_started();
    const auto reply = tarrowin::handle_bridge_message(text, data[0] & 1, tarrowin::dispatch_command, host,
                                                       messages, document);
    if (!reply) {
        // Only the current document's "listen" call is held; an old document's is dropped.
        if (messages.holding_call() != (document == messages.document())) std::abort();
        messages.post("notice", "later");  // answers the held call, through check_reply
        return 0;
    }
    check_reply(*reply);
    check_reply(tarrowin::handle_bridge_message(text, data[0] & 1, tarrowin::dispatch_command, host));
    return 0;
}
