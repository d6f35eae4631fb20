#pragma once
// A host for the engine's tests: it registers an observer for every event, the error
// observer and the send observer, and records what the engine sent and raised, reading
// every key of every table before releasing it, as the client does.

#include "QeluDll.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelu::test {

using Value = std::optional<std::string>; // nullopt: a null value
using Pairs = std::vector<std::pair<std::string, Value>>;

struct RecordedEvent {
    std::string name;
    std::optional<Pairs> table; // nullopt: the observer received a null pointer
    bool operator==(const RecordedEvent&) const = default;
};
void PrintTo(const RecordedEvent& event, std::ostream* os);

struct RecordedError {
    int source;
    int code;
    bool operator==(const RecordedError&) const = default;
};
void PrintTo(const RecordedError& error, std::ostream* os);

// Every event name the engine raises.
extern const std::vector<std::string> kAllEvents;

class RecordingHost {
public:
    // Registers the observers on first use; later calls only clear what was recorded.
    static RecordingHost& install();

    void clear();
    // Feeds text through Qelu_ReceiveData; returns what it consumed.
    int receive(std::string_view text);

    std::vector<std::string> sent;
    std::vector<RecordedEvent> events;
    std::vector<RecordedError> errors;

    // The single text sent since the last clear (fails the test otherwise).
    std::string onlySent() const;
    // The id attribute of a sent stanza.
    static std::string idOf(std::string_view stanza);
    // Number of requests still waiting for their answer.
    static int pendingCount();

private:
    RecordingHost() = default;
};

// One answer scenario of a service reader: the request that makes its id pending (none:
// the answers carry an id nobody waits for), the query contents answered under that id,
// each in an iq of its own, and what must come of them.
struct AnswerRow {
    const char* name;
    void (*request)();
    const char* iqType;
    std::vector<std::string> answers;
    std::vector<RecordedEvent> events;
    std::vector<RecordedError> errors;
    int pendingAfter;
};
void PrintTo(const AnswerRow& row, std::ostream* os);

// An iq of the given type and id whose query in namespace `ns` holds `content`.
std::string answerIq(const char* type, const std::string& id, const char* ns, const std::string& content);
// Sends the row's request, feeds its answers in order and checks the events, the errors
// and the requests left pending.
void runAnswers(const AnswerRow& row, const char* ns);

// Shorthands for expected events.
RecordedEvent event(std::string name, Pairs pairs);
RecordedEvent nullEvent(std::string name);

} // namespace qelu::test
