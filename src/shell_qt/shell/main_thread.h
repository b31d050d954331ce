#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <optional>
#include <utility>

namespace glintdeck {

// Runs f on the main thread and returns its value; called from another thread it waits for the
// main thread to run it. Without an event loop to run it, returns the fallback.
template <typename R, typename F>
R onMainThread(F&& f, R fallback) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return fallback;
    if (QThread::currentThread() == app->thread()) return f();
    std::optional<R> out;
    const bool ran = QMetaObject::invokeMethod(
        app, [&] { out.emplace(f()); }, Qt::BlockingQueuedConnection);
    if (!ran || !out) return fallback;
    return std::move(*out);
}

// Queues f to run on the main thread and returns at once, never waiting for it; calls queued
// from one thread run in the order they were queued. False when there is no application to run it.
template <typename F>
bool postToMainThread(F&& f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    return QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::QueuedConnection);
}

} // namespace glintdeck
