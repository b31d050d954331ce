#pragma once

#include "base/status.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <map>
#include <optional>
#include <string>

namespace glintdeck {

// Carries events from any thread to the main thread and hands each to the sinks that listen for
// its name. Subscriptions live on the main thread only, so delivery needs no lock.
// An event whose delivery is `latestOnly` in the table of page events (`mouse-update`) reaches a
// sink only when it differs from the last one of its name delivered to that sink: the sampler
// emits it every pass, and a page that hears the same reading again has nothing to do with it.
// Subscribing to it again, or a reload, forgets that reading, so the next one arrives. A reading
// equal to the one of its name queued just before for the same sinks, with no sink having
// forgotten anything since, is dropped before it is queued: every listening sink would drop it,
// and the main thread need not wake 60 times a second for nothing while the cursor rests.
class EventHub : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const QString& event, const QString& payload)>;

    explicit EventHub(QObject* parent = nullptr);

    // Any thread. Fails only when there is no event loop to carry the event.
    Status emitEvent(const std::string& event, const std::string& payloadJson);
    // The same for the sinks added under `label` only, with the same repeat rule per sink.
    Status emitEventTo(const std::string& label, const std::string& event, const std::string& payloadJson);

    // Main thread. A sink hears an event while its count for that name is above zero; its label
    // (the window it belongs to) is what targeted events are addressed to.
    int addSink(Sink sink, std::string label = {});
    void removeSink(int id);
    void subscribe(int sinkId, const QString& event);
    void unsubscribe(int sinkId, const QString& event);
    void unsubscribeAll(int sinkId);

    // How many windows the hub keeps a last queued reading for: only those that have a sink, so
    // the overlays of unplugged monitors leave nothing behind. Any thread.
    size_t readingsKept() const;

private:
    void deliver(const QString& event, const QString& payload, const std::optional<std::string>& target,
                 bool latestOnly);
    Status queue(const std::string& event, const std::string& payloadJson, std::optional<std::string> target);
    // Whether this reading repeats the one of its name queued last for the same addressee;
    // remembers it if not.
    bool repeatsQueued(const std::optional<std::string>& target, const std::string& event,
                       const std::string& payloadJson);
    bool hasSinkFor(const std::string& label) const;
    void forgetQueuedTo(const std::string& label);

    struct Entry {
        Sink sink;
        std::string label;
        std::map<QString, int> listening;
        // The last reading delivered, by event; none when the next one must go through.
        std::map<QString, QString> lastReading;
    };
    // Forgets the last reading of `event` delivered to the entry (all of them when none is named).
    void forgetReading(Entry& entry, const std::optional<QString>& event);

    std::map<int, Entry> sinks_;
    int nextId_ = 1;

    // Bumped on the main thread whenever a sink forgets a reading.
    std::atomic<uint64_t> forgetting_{0};
    mutable std::mutex queuedMutex_;
    struct Queued {
        std::optional<std::string> payload;
        uint64_t forgetting = 0;
    };
    using QueuedByEvent = std::map<std::string, Queued>;
    QueuedByEvent queuedToAll_;                       // broadcast readings
    std::map<std::string, QueuedByEvent> queuedTo_;   // readings addressed to one label
};

} // namespace glintdeck
