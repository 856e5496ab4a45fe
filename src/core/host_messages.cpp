/*
 * Queues messages for the page's one standing "listen" call: while a call is held, queue answers
 * it at once through send_, otherwise messages wait in order and listen hands out the oldest.
 * States set by set_state are kept and replayed by page_started, which also bumps the document
 * count so that calls from a replaced page are dropped.
 */
#include "core/host_messages.h"

#include <algorithm>

#include "core/bridge.h"

namespace tarrowin {

using nlohmann::json;

void HostMessages::queue(Message m) {
    if (held_) {
        const json id = *held_;
        held_.reset();  // before sending: the call is answered, whatever the transport does next
        send_(bridge_ok_reply(id, {{"name", m.name}, {"value", m.value}}));
        return;
    }
    waiting_.push_back(std::move(m));
}

void HostMessages::post(std::string_view name, const json& value) { queue({std::string(name), value}); }

void HostMessages::set_state(std::string_view name, const json& value) {
    const auto same = [&](const Message& m) { return m.name == name; };
    std::erase_if(waiting_, same);  // an older value the page has not seen yet is of no use
    std::erase_if(states_, same);
    states_.push_back({std::string(name), value});
    queue(states_.back());
}

void HostMessages::page_started() {
    ++document_;
    held_.reset();
    // Posted messages still waiting carry over to the new page; only states are deduplicated.
    for (const Message& s : states_) {
        std::erase_if(waiting_, [&](const Message& m) { return m.name == s.name; });
        waiting_.push_back(s);
    }
}

std::optional<std::string> HostMessages::listen(const json& id, unsigned from) {
    if (from != document_) return std::nullopt;
    if (held_) return bridge_error_reply(id, "already listening for host messages");
    if (waiting_.empty()) {
        held_ = id;
        return std::nullopt;
    }
    const Message next = waiting_.front();
    waiting_.erase(waiting_.begin());
    return bridge_ok_reply(id, {{"name", next.name}, {"value", next.value}});
}

}  // namespace tarrowin
