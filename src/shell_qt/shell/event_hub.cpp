#include "shell/event_hub.h"

#include "overlays/page_events.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace glintdeck {

namespace {

bool deliveredLatestOnly(const QString& event) {
    return deliveryOf(event.toStdString()) == Delivery::latestOnly;
}

} // namespace

EventHub::EventHub(QObject* parent) : QObject(parent) {}

Status EventHub::emitEvent(const std::string& event, const std::string& payloadJson) {
    return queue(event, payloadJson, std::nullopt);
}

Status EventHub::emitEventTo(const std::string& label, const std::string& event, const std::string& payloadJson) {
    return queue(event, payloadJson, label);
}

bool EventHub::repeatsQueued(const std::optional<std::string>& target, const std::string& event,
                             const std::string& payloadJson) {
    std::lock_guard<std::mutex> lock(queuedMutex_);
    Queued& last = (target ? queuedTo_[*target] : queuedToAll_)[event];
    const uint64_t forgetting = forgetting_.load();
    if (last.payload == payloadJson && last.forgetting == forgetting) return true;
    last.payload = payloadJson;
    last.forgetting = forgetting;
    return false;
}

Status EventHub::queue(const std::string& event, const std::string& payloadJson, std::optional<std::string> target) {
    if (!QCoreApplication::instance()) return Status::failure("no event loop");
    const bool latestOnly = deliveryOf(event) == Delivery::latestOnly;
    if (latestOnly && repeatsQueued(target, event, payloadJson)) return Status::success();
    const QString name = QString::fromStdString(event);
    const QString payload = QString::fromStdString(payloadJson);
    // Always queued, even on the main thread: an emitter never re-enters a page handler, and
    // events keep the order in which they were emitted.
    const bool queued = QMetaObject::invokeMethod(
        this, [this, name, payload, target, latestOnly] { deliver(name, payload, target, latestOnly); },
        Qt::QueuedConnection);
    if (!queued && latestOnly) {
        std::lock_guard<std::mutex> lock(queuedMutex_);
        (target ? queuedTo_[*target] : queuedToAll_)[event].payload.reset();
    }
    return queued ? Status::success() : Status::failure("event loop unavailable");
}

int EventHub::addSink(Sink sink, std::string label) {
    const int id = nextId_++;
    sinks_[id].sink = std::move(sink);
    sinks_[id].label = std::move(label);
    return id;
}

void EventHub::removeSink(int id) {
    auto it = sinks_.find(id);
    if (it == sinks_.end()) return;
    const std::string label = it->second.label;
    sinks_.erase(it);
    if (!label.empty() && !hasSinkFor(label)) forgetQueuedTo(label);
}

bool EventHub::hasSinkFor(const std::string& label) const {
    for (const auto& [id, entry] : sinks_)
        if (entry.label == label) return true;
    return false;
}

void EventHub::forgetQueuedTo(const std::string& label) {
    std::lock_guard<std::mutex> lock(queuedMutex_);
    queuedTo_.erase(label);
}

size_t EventHub::readingsKept() const {
    std::lock_guard<std::mutex> lock(queuedMutex_);
    return queuedTo_.size();
}

void EventHub::subscribe(int sinkId, const QString& event) {
    auto it = sinks_.find(sinkId);
    if (it == sinks_.end()) return;
    ++it->second.listening[event];
    // The new listener has heard no reading yet.
    if (deliveredLatestOnly(event)) forgetReading(it->second, event);
}

void EventHub::unsubscribe(int sinkId, const QString& event) {
    auto it = sinks_.find(sinkId);
    if (it == sinks_.end()) return;
    auto l = it->second.listening.find(event);
    if (l != it->second.listening.end() && --l->second <= 0) {
        it->second.listening.erase(l);
        if (deliveredLatestOnly(event)) forgetReading(it->second, event);
    }
}

void EventHub::unsubscribeAll(int sinkId) {
    auto it = sinks_.find(sinkId);
    if (it == sinks_.end()) return;
    it->second.listening.clear();
    forgetReading(it->second, std::nullopt);
}

void EventHub::forgetReading(Entry& entry, const std::optional<QString>& event) {
    if (event)
        entry.lastReading.erase(*event);
    else
        entry.lastReading.clear();
    ++forgetting_;
}

void EventHub::deliver(const QString& event, const QString& payload, const std::optional<std::string>& target,
                       bool latestOnly) {
    // A sink may close its window while handling; iterate over a snapshot of ids.
    std::vector<int> ids;
    bool addresseeKnown = !target;
    for (auto& [id, entry] : sinks_) {
        if (target) {
            if (entry.label != *target) continue;
            addresseeKnown = true;
        }
        if (!entry.listening.count(event)) continue;
        if (latestOnly) {
            // Recorded before the call: a sink that resubscribes inside its handler clears it again.
            const auto [last, first] = entry.lastReading.try_emplace(event, payload);
            if (!first) {
                if (last->second == payload) continue;
                last->second = payload;
            }
        }
        ids.push_back(id);
    }
    // A reading queued for a window that is gone (the sampler had not yet heard of it) would
    // otherwise be kept for good.
    if (latestOnly && !addresseeKnown) forgetQueuedTo(*target);
    for (int id : ids) {
        auto it = sinks_.find(id);
        if (it != sinks_.end()) it->second.sink(event, payload);
    }
}

} // namespace glintdeck
