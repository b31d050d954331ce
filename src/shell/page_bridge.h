#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace glintdeck {

// The one native object each page sees on its web channel. The page script built from
// page_bridge.js wraps it as window.glintdeck.
class PageBridge : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(int id, const QString& command, const QString& argsJson)> invoke;
        std::function<void(const QString& event)> listen;
        std::function<void(const QString& event)> unlisten;
        std::function<void(int id)> closeWindow;
    };

    explicit PageBridge(Hooks hooks, QObject* parent = nullptr);

    void sendEvent(const QString& event, const QString& payload) { Q_EMIT event_(event, payload); }
    void sendAnswer(int id, bool ok, const QString& payload) { Q_EMIT answer(id, ok, payload); }

    // The page script of the bridge, for injection before any page script runs.
    static QString pageScript();

public Q_SLOTS:
    void invoke(int id, const QString& command, const QString& argsJson);
    void listen(const QString& event);
    void unlisten(const QString& event);
    void closeWindow(int id);

Q_SIGNALS:
    // Named with a trailing underscore because `event` is taken by QObject; the page sees "event_".
    void event_(const QString& name, const QString& payload);
    void answer(int id, bool ok, const QString& payload);

private:
    Hooks hooks_;
};

} // namespace glintdeck
