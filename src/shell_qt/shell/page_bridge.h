#pragma once

#include <QObject>
#include <QString>
#include <QWebEngineScript>
#include <functional>

namespace glintdeck {

// The script world of the web channel and the channel side of the bridge: not the pages' own.
inline constexpr quint32 kChannelWorld = QWebEngineScript::ApplicationWorld;

// The one native object on each page's web channel. The channel lives in a script world of its
// own (kChannelWorld), where channel_bridge.js holds it; page_bridge.js, in the page's world,
// is window.glintdeck and reaches it only through that script.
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

    // The two halves of the bridge, each for injection before any page script runs: the page's
    // window.glintdeck, and the channel side with the channel library put in (empty when a part is
    // missing from the build).
    static QString pageScript();
    static QString channelScript();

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
