#pragma once
// One client's Listen stream: the targets it watches, what each currently holds, and the watch
// messages that keep the client's view equal to the server's. After each committed batch every
// affected target gets its changes, then one global snapshot marker, so a batch is never seen
// half applied. A target added again (with or without a resume token) is reset and sent in
// full, so a client never keeps a stale or missing document.
// Threading: io_context thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "firestore/documents.hpp"

namespace lc::firestore {

class WatchStream {
public:
    // One ListenResponse as JSON text, in ASCII.
    using Send = std::function<void(std::string message)>;
    WatchStream(Engine& engine, Caller caller, Send send);
    ~WatchStream();
    WatchStream(const WatchStream&) = delete;
    WatchStream& operator=(const WatchStream&) = delete;

    // One ListenRequest: addTarget or removeTarget.
    void handle(const nlohmann::json& request);
    std::size_t target_count() const { return targets_.size(); }

private:
    struct Target {
        std::int32_t id = 0;
        std::vector<std::string> documents;  // a documents target
        std::optional<Query> query;          // a query target
        std::map<std::string, Timestamp> current;  // path -> update time of what the client holds
    };

    void add_target(const nlohmann::json& target);
    void remove_target(std::int32_t target_id);
    void on_commit(const CommitEvent& event);
    // Adds the messages that bring `target` to `now` (path -> document) to the outgoing list.
    void diff(Target& target, const std::map<std::string, const Document*>& now, Timestamp read_time,
              const std::vector<std::string>* touched);
    std::map<std::string, const Document*> evaluate(const Target& target) const;
    void reject_target(std::int32_t target_id, const Error& error);
    void send_snapshot(Timestamp read_time);
    void send(const nlohmann::json& message);

    Engine& engine_;
    Caller caller_;
    Send send_;
    std::map<std::int32_t, Target> targets_;
    std::uint64_t observer_id_ = 0;
};

// The opaque token a target can resume from; it names the read time.
std::string resume_token_for(Timestamp read_time);

}  // namespace lc::firestore
