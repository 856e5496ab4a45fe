// Messages from the host to the page, carried by the bridge itself: the page keeps one "listen"
// call open, and the host answers it with the next message (an ordinary bridge reply,
// {"id":…,"ok":true,"value":{"name":…,"value":…}}); the page then listens again. A message sent
// while no call is open waits for the next one, so nothing is lost while the page loads.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarrowin {

class HostMessages {
public:
    // `send` delivers the answer to a call that was held open (the adapter's transport).
    explicit HostMessages(std::function<void(const std::string&)> send) : send_(std::move(send)) {}

    // A message for the page to see once: the page now listening, or the next one that listens.
    void post(std::string_view name, const nlohmann::json& value);
    // A state the page shows (replacing a queued older value of it), and that every page loaded
    // later is told again.
    void set_state(std::string_view name, const nlohmann::json& value);
    // A new document starts loading: the old one's open call is dropped unanswered (its id may be
    // reused by the new document), and the states are queued for the new one.
    void page_started();
    // The document loaded now, a number page_started() changes. Adapters answer messages from
    // their event loop, after they came: they note this when one comes and pass it to listen().
    [[nodiscard]] unsigned document() const { return document_; }
    // The page's "listen" call with this id, sent by document `from`: the answer now when a
    // message waits, else nothing and the call is held open. A second call while one is held is
    // refused. A call from a document replaced since gets nothing and is not held: an answer
    // would reach the new document, whose own call is the one to answer.
    [[nodiscard]] std::optional<std::string> listen(const nlohmann::json& id, unsigned from);
    [[nodiscard]] bool holding_call() const { return held_.has_value(); }

private:
    struct Message {
        std::string name;
        nlohmann::json value;
    };
    void queue(Message m);

    std::function<void(const std::string&)> send_;
    std::vector<Message> waiting_;
    std::vector<Message> states_;
    std::optional<nlohmann::json> held_;  // the id of the open call
    unsigned document_ = 0;
};

}  // namespace tarrowin
