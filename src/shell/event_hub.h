#pragma once

#include "shell/status.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace glintdeck {

// Carries events from any thread to the main thread and hands each to the sinks that listen for
// its name. Subscriptions live on the main thread only, so delivery needs no lock.
// A `mouse-update` reaches a sink only when it differs from the last one delivered to that sink:
// the mouse sampler emits every pass, and a page that hears the same reading again has nothing to
// do with it. Subscribing to it again, or a reload, forgets that reading, so the next one arrives.
class EventHub : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const QString& event, const QString& payload)>;

    explicit EventHub(QObject* parent = nullptr);

    // Any thread. Fails only when there is no event loop to carry the event.
    Status emitEvent(const std::string& event, const std::string& payloadJson);

    // Main thread. A sink hears an event while its count for that name is above zero.
    int addSink(Sink sink);
    void removeSink(int id);
    void subscribe(int sinkId, const QString& event);
    void unsubscribe(int sinkId, const QString& event);
    void unsubscribeAll(int sinkId);

private:
    void deliver(const QString& event, const QString& payload);

    struct Entry {
        Sink sink;
        std::map<QString, int> listening;
        // The last `mouse-update` payload delivered; none when the next one must go through.
        std::optional<QString> lastMouseUpdate;
    };
    std::map<int, Entry> sinks_;
    int nextId_ = 1;
};

} // namespace glintdeck
